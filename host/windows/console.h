#pragma once

namespace tarvik::host::windows {

// Joins the console of the program that started this one; when there is none and a debugger
// watches, opens a console of its own so diagnostics are seen. Otherwise the program runs
// without a console.
void attachOrOpenConsole();

// Opens a new console and sends the standard output and error streams to it.
void openDebugConsole();

} // namespace tarvik::host::windows
