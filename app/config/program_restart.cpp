/*
 * Starts a second, detached process of the running executable and hands it the arguments this one
 * was given. restartWindowsApp finds the executable and leaves the start to startProgram; either
 * throws on failure and neither ends the current process.
 */
#include "config/program_restart.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <optional>

namespace tarvik {

namespace {

// The optional tells an empty list that was set from none set at all: only the latter falls back
// to Qt's arguments.
std::optional<QStringList> &argumentsSlot()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

} // namespace

void setProgramArguments(QStringList arguments)
{
    argumentsSlot() = std::move(arguments);
}

QStringList programArguments()
{
    if (const auto &set = argumentsSlot())
        return *set;
    // The first entry is the program's name, which startProgram passes separately.
    return QCoreApplication::arguments().mid(1);
}

void startProgram(const QString &executable, const QStringList &arguments)
{
    // startDetached returns once the new program runs, or reports why it could not.
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw ProgramRestartError(QStringLiteral("%1 could not be started: %2")
                                          .arg(executable, process.errorString())
                                          .toStdString());
    qCInfo(lcApp) << "Started the program again as process" << pid;
}

void restartWindowsApp()
{
    const QString executable
            = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath follows symbolic links and is empty when the file no longer exists.
    if (executable.isEmpty())
        throw ProgramRestartError("the program's own executable cannot be found");
    startProgram(executable, programArguments());
}

} // namespace tarvik
