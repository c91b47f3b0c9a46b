#include "entry_arguments.h"
#include "host_run.h"

// The program's entry everywhere but Windows, whose entry is in windows/.
int main(int argc, char **argv)
{
    // Taken before Qt removes its own options from argv.
    const auto arguments = tarvik::host::entryArgumentsFromArgv(argc, argv);
    return tarvik::host::runHost(argc, argv, arguments);
}
