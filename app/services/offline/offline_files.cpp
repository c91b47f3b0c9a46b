#include "services/offline/offline_files.h"

#include "core/log.h"
#include "services/offline/offline_queue_keys.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSaveFile>

namespace tarvik::offline {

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
        if (c.unicode() < 0x20 || c == QChar(0x7f) || c == u':')
            continue;
        clean.append(c);
    }
    clean = clean.trimmed();
    // A name made only of dots would name the folder or its parent.
    bool onlyDots = true;
    for (QChar c : clean)
        onlyDots = onlyDots && c == u'.';
    if (clean.isEmpty() || onlyDots)
        return QStringLiteral("tarvik_%1").arg(nextLocalId(clock));
    return clean;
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

QString offlineFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/tarvik_offline");
    QDir().mkpath(path);
    return path;
}

std::optional<QString> writeOfflineFile(const QString &name, const QByteArray &bytes)
{
    const QString path = offlineFolder() + QLatin1Char('/') + name;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qCWarning(lcStore) << "offline file not written:" << f.errorString();
        return std::nullopt;
    }
    return path;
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
