/*
 * Reads the command line and the executable's path from Windows as UTF-16 and returns both as
 * UTF-8 through wideToUtf8.
 */
#include "command_line.h"

#include "entry_arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace tarvik::host::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace {

std::string toUtf8(const wchar_t *text)
{
    return wideToUtf8(reinterpret_cast<const char16_t *>(text));
}

} // namespace

std::vector<std::string> collectEntryArguments()
{
    int count = 0;
    wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words)
        return {};
    std::vector<std::string> arguments;
    // Word 0 is the program name. The array and its words are one allocation, so a single
    // LocalFree releases them.
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(words[i]));
    ::LocalFree(words);
    return arguments;
}

std::string programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A result as long as the buffer means the path was cut, so the buffer doubles, from 260
        // to 520 and so on, until the path fits.
        if (length < path.size()) {
            path.resize(length);
            return toUtf8(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

} // namespace tarvik::host::windows
