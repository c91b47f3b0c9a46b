#pragma once

#include <string>
#include <vector>

namespace tarvik::host::windows {

// The words of the process's command line after the program name, each in UTF-8; a word
// that is not valid UTF-16 becomes "" at its place. Empty when the line cannot be split.
std::vector<std::string> collectEntryArguments();

// The program's own path in UTF-8.
std::string programPath();

} // namespace tarvik::host::windows
