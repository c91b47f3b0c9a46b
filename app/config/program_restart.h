#pragma once

// Starting the program again, for the local store's recovery: the new process opens the
// repaired store, and this one ends with status 0 without showing anything.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tarvik {

// The new process could not be started; the text says why.
class ProgramRestartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The words this program was started with, after its name, as the host received them (Qt takes
// its own options out of what QCoreApplication::arguments() gives). Until set, that list
// serves.
void setProgramArguments(QStringList arguments);
QStringList programArguments();

// Starts `executable` with `arguments` and returns once the new process runs: it is not waited
// for beyond that, and outlives this one. Throws ProgramRestartError when it cannot be started.
void startProgram(const QString &executable, const QStringList &arguments);

// Starts a new process of the running program: its resolved executable with
// programArguments(). The caller then ends this process with status 0; the entry point does it
// once the host's event loop runs, so that the host still tears down in order. Throws
// ProgramRestartError, and nothing must end, when the new process cannot be started.
void restartWindowsApp();

} // namespace tarvik
