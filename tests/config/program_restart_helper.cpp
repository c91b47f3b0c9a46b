// Starts itself again as the program does after repairing its store:
// program_restart_helper <log file> [words...]. Each process appends "<pid>\t<words>" to the log
// (words joined by a unit separator). The first one then restarts and ends with status 0; the
// restarted one only writes its line. Status 3 when the restart fails.

#include "config/program_restart.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr const char *kRestartedVariable = "TARVIK_RESTART_HELPER_RESTARTED";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: program_restart_helper <log file> [words...]\n");
        return 2;
    }
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromUtf8(argv[i]));

    QFile log(QString::fromUtf8(argv[1]));
    if (!log.open(QIODevice::Append))
        return 2;
    log.write(QByteArray::number(QCoreApplication::applicationPid()) + '\t'
              + words.join(QChar(0x1f)).toUtf8() + '\n');
    log.close();

    if (qEnvironmentVariableIsSet(kRestartedVariable))
        return 0;
    qputenv(kRestartedVariable, "1");
    tarvik::setProgramArguments(words);
    try {
        tarvik::restartWindowsApp();
    } catch (const tarvik::ProgramRestartError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}
