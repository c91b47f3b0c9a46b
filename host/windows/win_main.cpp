#include "com_apartment.h"
#include "command_line.h"
#include "console.h"
#include "host_run.h"

#include <windows.h>

#include <string>
#include <vector>

// The program's entry on Windows (a GUI program: it has no console unless it finds one).
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    tarvik::host::windows::attachOrOpenConsole();
    const tarvik::host::windows::ComApartment com;
    // The command line is read again as UTF-16: the narrow forms lose characters.
    const std::vector<std::string> arguments = tarvik::host::windows::collectEntryArguments();

    // Qt reads its own options from these.
    std::vector<std::string> words;
    words.push_back(tarvik::host::windows::programPath());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = int(words.size());
    return tarvik::host::runHost(argc, argv.data(), arguments);
}
