#pragma once

// Portable: no Qt, so the Windows entry can call it without Qt headers.

#include <functional>
#include <string>
#include <vector>

namespace tarvik {
class PlatformRegistry;
}

namespace tarvik::host {

// Services registered ahead of the native plug-ins, which then stand aside for them (the first
// registration of an interface serves). Only a program that runs the host in its own process
// can hand them in; the program's own entries hand in none.
using PlatformPreset = std::function<void(PlatformRegistry &)>;

// Runs the program: the window, the application library from "data" beside the executable,
// the native plug-ins and the event loop. `entryArguments` are the command-line words after
// the program name in UTF-8. Returns the exit status: 0 once the window has been closed, 1
// when the window or the application view cannot be made (with one line on stderr).
int runHost(int &argc, char **argv, const std::vector<std::string> &entryArguments,
            const PlatformPreset &preset = {});

} // namespace tarvik::host
