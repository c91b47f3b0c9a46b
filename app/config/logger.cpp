#include "config/logger.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

namespace tarvik {

namespace {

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
    const qsizetype room = LineWidth - margin.size();

    QStringList lines{rule};
    lines.append(margin + QLatin1String(levelName(level)) + u' '
                 + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    for (const QString &paragraph : message.split(u'\n')) {
        QString rest = paragraph;
        rest.remove(u'\r');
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

void Logger::append(const QStringList &lines)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(lcLog).noquote()
                << "Cannot write the log file" << m_filePath << ":" << file.errorString();
        return;
    }
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.flush())
        qCWarning(lcLog).noquote()
                << "Cannot write the log file" << m_filePath << ":" << file.errorString();
}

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
    return documents;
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
    const QString file = getLoggingFile();
    qCInfo(lcLog).noquote() << file;
    slot = std::make_unique<Logger>(isDevelopmentBuild(), file);
}

void signInLog(LogLevel level, const QString &message)
{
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

Logger &logger()
{
    std::unique_ptr<Logger> &slot = loggerSlot();
    if (!slot)
        throw std::logic_error("the logger is used before initLogger");
    return *slot;
}

} // namespace tarvik
