#include "services/offline/offline_files.h"

#include "core/log.h"
#include "core/own_files.h"
#include "services/offline/offline_queue_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <mutex>

#include <sys/stat.h>

namespace tarvik::offline {

namespace {

// Most file systems take at most this many bytes in one name.
constexpr qsizetype kMaxNameBytes = 255;
// A longer tail after the last dot is part of the name, not its extension.
constexpr qsizetype kMaxExtensionBytes = 32;

// Characters Windows refuses in a file name, beside the control characters.
bool refusedCharacter(QChar c)
{
    return c.unicode() < 0x20 || c == QChar(0x7f) || c == u':' || c == u'<' || c == u'>'
            || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever their extension.
bool reservedOnWindows(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL")
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT"))
            && stem.at(3) >= u'1' && stem.at(3) <= u'9';
}

qsizetype utf8Bytes(QStringView text)
{
    return text.toUtf8().size();
}

// The longest head of `text` whose UTF-8 form fits in `bytes`, never cut inside a character.
QString headWithin(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        qsizetype units = 1;
        qsizetype n = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            units = 2;
            n = 4;
        }
        if (used + n > bytes)
            break;
        used += n;
        i += units;
    }
    return text.left(i);
}

// Cut to the byte limit, the extension kept.
QString bounded(const QString &name)
{
    if (utf8Bytes(name) <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString extension = name.mid(dot);
        const qsizetype extensionBytes = utf8Bytes(extension);
        if (extensionBytes <= kMaxExtensionBytes)
            return headWithin(name.left(dot), kMaxNameBytes - extensionBytes) + extension;
    }
    return headWithin(name, kMaxNameBytes);
}

struct MoveCount
{
    int moved = 0;
    int left = 0;
};

void moveEntries(const QString &from, const QString &to, uint owner, MoveCount &count)
{
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString source = entry.absoluteFilePath();
        const QString target = to + u'/' + entry.fileName();
        struct stat st;
        if (::lstat(QFile::encodeName(source).constData(), &st) != 0 || S_ISLNK(st.st_mode)
            || st.st_uid != owner) {
            ++count.left;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!QDir().mkpath(target)) {
                ++count.left;
                continue;
            }
            moveEntries(source, target, owner, count);
            QDir().rmdir(source);
            continue;
        }
        // Across file systems a rename copies: the copy is made the user's only after.
        if (QFileInfo::exists(target) || !QFile::rename(source, target)
            || !QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ++count.left;
            continue;
        }
        ++count.moved;
    }
}

QString legacyOfflineFolder()
{
    return QDir::tempPath() + QStringLiteral("/tarvik_offline");
}

} // namespace

QString safeFileName(const QString &text, const Clock &clock)
{
    QString name = text;
    const qsizetype slash
            = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name) {
        if (!refusedCharacter(c))
            clean.append(c);
    }
    clean = clean.trimmed();
    // A name made only of dots would name the folder or its parent.
    bool onlyDots = true;
    for (QChar c : clean)
        onlyDots = onlyDots && c == u'.';
    if (clean.isEmpty() || onlyDots)
        return QStringLiteral("tarvik_%1").arg(nextLocalId(clock));
    if (reservedOnWindows(clean))
        clean.prepend(QLatin1Char('_'));
    return bounded(clean);
}

QString mimeSubtype(const QString &path)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QString name = type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("image/png");
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> fileToBase64(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcStore) << "offline file cannot be read:" << f.errorString();
        return std::nullopt;
    }
    return QString::fromLatin1(f.readAll().toBase64());
}

QByteArray base64ToBytes(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("data:image/png;base64,"));
    return QByteArray::fromBase64(t.toLatin1());
}

int moveOfflineFiles(const QString &from, const QString &to, uint owner)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(from);
    if (::lstat(name.constData(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != owner) {
        // Whoever made it could have read or replaced its files: they are not taken in.
        qCWarning(lcStore).noquote()
                << "Offline files of" << from << "left in place: the folder is not this user's own";
        return 0;
    }
    MoveCount count;
    moveEntries(from, to, owner, count);
    if (count.left > 0)
        qCWarning(lcStore).noquote() << count.left << "offline entries left in" << from
                                     << "(another user's, links, or already in" << to << ")";
    else
        QDir().rmdir(from);
    if (count.moved > 0)
        qCInfo(lcStore).noquote() << count.moved << "offline files moved from" << from << "to"
                                  << to;
    return count.moved;
}

QString offlineFolder()
{
    const QString path = ownCacheFolder(QStringLiteral("tarvik_offline"));
    static std::once_flag moved;
    std::call_once(moved,
                   [&path] { moveOfflineFiles(legacyOfflineFolder(), path, currentUser()); });
    return path;
}

std::optional<QString> writeOfflineFile(const QString &name, const QByteArray &bytes)
{
    // Names made of a safe one and a prefix may have grown past the limit. A folder part is the
    // caller's own (under the offline folder), never text from elsewhere.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? name.left(slash + 1) : QString();
    try {
        const QString path = offlineFolder() + QLatin1Char('/') + folder
                + safeFileName(name.mid(slash + 1), SystemClock());
        writeOwnFile(path, bytes);
        return path;
    } catch (const OwnFolderError &e) {
        qCWarning(lcStore) << "offline file not written:" << e.what();
        return std::nullopt;
    }
}

ValueMap uploadedFileRecord(const ValueMap &answer)
{
    ValueMap record;
    record.insert("id", answer.value("fileId"));
    record.insert("nom", answer.value("nom"));
    record.insert("path", answer.value("path"));
    return record;
}

} // namespace tarvik::offline
