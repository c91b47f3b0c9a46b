#pragma once

// The process-wide event logger of the sign-in flow: events pass in development builds only and
// go to the console and to the daily log file, each as a readable block of short lines. A
// release build discards every event and never touches the disk. Callers pass no password,
// token, cookie value, code, phone number or badge (loggedBadge, loggedSignInName). The file and
// its folder are the user's only (0600, 0700).

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvik {

enum class LogLevel : quint8 { Debug, Info, Warning, Error };

class Logger
{
public:
    static constexpr int LineWidth = 120;

    // `development` opens the filter. `filePath` is appended to, its folder made at the first
    // event that passes. A file or folder of another user is not written to.
    Logger(bool development, QString filePath);

    void log(LogLevel level, const QString &message);
    void debug(const QString &message) { log(LogLevel::Debug, message); }
    void info(const QString &message) { log(LogLevel::Info, message); }
    void warning(const QString &message) { log(LogLevel::Warning, message); }
    void error(const QString &message) { log(LogLevel::Error, message); }

    bool accepts(LogLevel) const { return m_development; }
    const QString &filePath() const { return m_filePath; }

    // One event as lines of at most LineWidth characters: a rule, the level and time, the
    // message cut at its line breaks and at the width, a closing rule.
    static QStringList format(LogLevel level, const QString &message, const QDateTime &time);

private:
    void append(const QStringList &lines);
    bool makePrivate();

    bool m_development;
    QString m_filePath;
};

// Any build but Release and MinSizeRel (the build type is fixed when configuring).
bool isDevelopmentBuild();

// The folder of the daily log files: "tarvik-logs" in the user's documents folder (the desktop
// has no external storage). Throws std::runtime_error when the system gives none.
QString getLoggingDirectory();
// "<folder>/yyyyMMdd.log" for today's local date. The file is not created here.
QString getLoggingFile();

// Prints today's log file path, then creates `logger`. A second call throws std::logic_error, as
// does a failure to find the log folder (std::runtime_error).
void initLogger();
// Throws std::logic_error before initLogger.
Logger &logger();

// What a log line shows of a sign-in name: an e-mail address as it is, any other name by its last
// two characters at most (a badge's code signs in alone, and a remembered badge comes back as a
// user name).
QString loggedSignInName(const QString &name);
// "badge …C3": the code's last two characters at most.
QString loggedBadge(const QString &code);

// A line of the sign-in flow: to `logger` once start-up made it (so development builds keep it
// in the daily file), else to the console. Never a password, token, code or phone number.
void signInLog(LogLevel level, const QString &message);

} // namespace tarvik
