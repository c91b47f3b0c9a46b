#pragma once

// Portable: no Qt, no system headers, so the Windows layer can use it as it is.

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::host {

// The UTF-8 form of a NUL-terminated UTF-16 text. A null text, or one that is not valid UTF-16
// (an unpaired surrogate), gives "".
std::string wideToUtf8(const char16_t *text);

bool isValidUtf8(std::string_view text);

// The words after the program name, each kept byte for byte when it is valid UTF-8 and ""
// otherwise, so that the application only ever sees UTF-8 and every word keeps its place.
std::vector<std::string> entryArgumentsFromArgv(int argc, const char *const *argv);

} // namespace tarvik::host
