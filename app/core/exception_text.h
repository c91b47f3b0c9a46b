#pragma once

#include <QString>

#include <exception>

namespace tarvik {

// What a caught failure says, for a log line or a state's message.
QString exceptionText(const std::exception_ptr &error);

} // namespace tarvik
