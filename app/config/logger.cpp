/*
 * Turns each event into a framed block of text, sends it to the console and then appends it to a
 * log file kept for its user alone. initLogger fills the one slot that logger() and signInLog
 * read; until then signInLog falls back to the console and logger() throws. The file is checked,
 * opened and closed again for each event that passes, so no handle stays open between events. A
 * file that cannot be written costs a console warning, not an exception.
 */
#include "config/logger.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarvik {

namespace {

// Error leaves the switch by its break, so the last return serves it and also a value outside the
// enum.
const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "DEBUG";
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Warning:
        return "WARNING";
    case LogLevel::Error:
        break;
    }
    return "ERROR";
}

constexpr QFileDevice::Permissions kLogFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Without the execute bit not even the owner could reach the files inside the folder.
constexpr QFileDevice::Permissions kLogFolderMode = kLogFileMode | QFileDevice::ExeOwner;

bool logOwnedByThisUser(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    return info.ownerId() == uint(::geteuid());
#else
    Q_UNUSED(info);
    return true;
#endif
}

// Warns through the category directly: Logger::log would come back here through append and
// makePrivate, without end.
void cannotWriteLog(const QString &path, const char *why)
{
    qCWarning(lcLog).noquote() << "Cannot write the log file" << path << ":" << why;
}

// The last two characters, and only of a text long enough to keep most of it hidden.
QString lastCharactersShown(const QString &text)
{
    // "A17BC3" shows "C3", while the five characters of "17BC3" show nothing.
    return text.size() >= 6 ? text.right(2) : QString();
}

std::unique_ptr<Logger> &loggerSlot()
{
    static std::unique_ptr<Logger> slot;
    return slot;
}

} // namespace

Logger::Logger(bool development, QString filePath)
    : m_development(development), m_filePath(std::move(filePath))
{ }

QStringList Logger::format(LogLevel level, const QString &message, const QDateTime &time)
{
    static const QString rule = QString(LineWidth, u'-');
    static const QString margin = QStringLiteral("| ");
    // The margin takes 2 of the 120 characters and leaves 118, so a paragraph of 250 becomes lines
    // of 118, 118 and 14.
    const qsizetype room = LineWidth - margin.size();

    QStringList lines{rule};
    lines.append(margin + QLatin1String(levelName(level)) + u' '
                 + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    for (const QString &paragraph : message.split(u'\n')) {
        QString rest = paragraph;
        rest.remove(u'\r');
        // The body runs before the test, so an empty paragraph still gives a line with the margin
        // alone, and one of exactly 118 characters gives no empty line after it.
        do {
            lines.append(margin + rest.left(room));
            rest = rest.mid(room);
        } while (!rest.isEmpty());
    }
    lines.append(rule);
    return lines;
}

void Logger::log(LogLevel level, const QString &message)
{
    // Tested before any formatting, so a dropped event costs nothing and leaves the disk alone.
    if (!accepts(level))
        return;
    const QStringList lines = format(level, message, QDateTime::currentDateTime());
    for (const QString &line : lines) {
        switch (level) {
        case LogLevel::Debug:
            qCDebug(lcLog).noquote() << line;
            break;
        case LogLevel::Info:
            qCInfo(lcLog).noquote() << line;
            break;
        case LogLevel::Warning:
            qCWarning(lcLog).noquote() << line;
            break;
        case LogLevel::Error:
            qCCritical(lcLog).noquote() << line;
            break;
        }
    }
    append(lines);
}

// The log tells who signed in and when: the folder and the file are the user's only, also those
// an older version made readable by others. Another user's file or folder is left alone.
bool Logger::makePrivate()
{
    const QFileInfo file(m_filePath);
    const QString folder = file.absolutePath();
    QDir().mkpath(folder);
    const QFileInfo folderInfo(folder);
    // The result of mkpath is not looked at, because a folder that could not be made fails isDir
    // here.
    if (!folderInfo.isDir() || !logOwnedByThisUser(folderInfo)) {
        cannotWriteLog(m_filePath, "its folder is not this user's own");
        return false;
    }
    if (!QFile::setPermissions(folder, kLogFolderMode)) {
        cannotWriteLog(m_filePath, "its folder cannot be made this user's only");
        return false;
    }
    // A missing file has no mode to narrow; append creates it with the right one.
    if (!file.exists())
        return true;
    if (!logOwnedByThisUser(file)) {
        cannotWriteLog(m_filePath, "it is not this user's own");
        return false;
    }
    if (!QFile::setPermissions(m_filePath, kLogFileMode)) {
        cannotWriteLog(m_filePath, "it cannot be made this user's only");
        return false;
    }
    return true;
}

void Logger::append(const QStringList &lines)
{
    if (!makePrivate())
        return;
    QFile file(m_filePath);
    // The mode counts only when this call creates the file; makePrivate has already narrowed an
    // existing one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, kLogFileMode)) {
        qCWarning(lcLog).noquote()
                << "Cannot write the log file" << m_filePath << ":" << file.errorString();
        return;
    }
    // join puts breaks only between lines, so the added one lets the next event start on a line of
    // its own.
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    // The write may only fill the buffer, so an error such as a full disk can first show at the
    // flush.
    if (!file.flush())
        qCWarning(lcLog).noquote()
                << "Cannot write the log file" << m_filePath << ":" << file.errorString();
}

// Development is the default: a build that does not define the macro logs its events.
bool isDevelopmentBuild()
{
#ifdef TARVIK_RELEASE_BUILD
    return false;
#else
    return true;
#endif
}

QString getLoggingDirectory()
{
    // Windows offers no external-storage folder, so the documents folder always serves.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw std::runtime_error("the system gives no documents folder for the log files");
    // A folder of the program's own: the documents folder's mode is the user's to choose.
    return QDir(documents).filePath(QStringLiteral("tarvik-logs"));
}

QString getLoggingFile()
{
    const QString name
            = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    return QDir::toNativeSeparators(QDir(getLoggingDirectory()).filePath(name));
}

void initLogger()
{
    std::unique_ptr<Logger> &slot = loggerSlot();
    if (slot)
        throw std::logic_error("the logger is already set");
    // Found before the slot is filled, so when this throws the slot stays empty and initLogger can
    // be called again.
    const QString file = getLoggingFile();
    qCInfo(lcLog).noquote() << file;
    slot = std::make_unique<Logger>(isDevelopmentBuild(), file);
}

QString loggedSignInName(const QString &name)
{
    const qsizetype at = name.indexOf(u'@');
    // The "@" needs text on both sides: "ana@host" is returned whole, while "@ana12" and "ana12@"
    // are cut to their last two characters.
    if (at > 0 && at < name.size() - 1)
        return name;
    return QStringLiteral("\u2026") + lastCharactersShown(name);
}

QString loggedBadge(const QString &code)
{
    return QStringLiteral("badge \u2026") + lastCharactersShown(code);
}

void signInLog(LogLevel level, const QString &message)
{
    // Once a logger exists it takes the line even if its filter then drops it; there is no second
    // try on the console.
    if (const std::unique_ptr<Logger> &slot = loggerSlot()) {
        slot->log(level, message);
        return;
    }
    switch (level) {
    case LogLevel::Debug:
    case LogLevel::Info:
        qCInfo(lcData).noquote() << message;
        return;
    case LogLevel::Warning:
    case LogLevel::Error:
        qCWarning(lcData).noquote() << message;
        return;
    }
}

// The reference stays good until the program ends, since the slot is filled once and not emptied
// before.
Logger &logger()
{
    std::unique_ptr<Logger> &slot = loggerSlot();
    if (!slot)
        throw std::logic_error("the logger is used before initLogger");
    return *slot;
}

} // namespace tarvik
