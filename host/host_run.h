#pragma once

// Portable: no Qt, so the Windows entry can call it without Qt headers.

#include <string>
#include <vector>

namespace tarvik::host {

// Runs the program: the window, the application library from "data" beside the executable,
// the native plug-ins and the event loop. `entryArguments` are the command-line words after
// the program name in UTF-8. Returns the exit status: 0 once the window has been closed, 1
// when the window or the application view cannot be made (with one line on stderr).
int runHost(int &argc, char **argv, const std::vector<std::string> &entryArguments);

} // namespace tarvik::host
