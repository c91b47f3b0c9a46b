#pragma once

// How the equipment holders tell their failures apart: what never reached the server takes the
// offline path, a server's refusal is an error, and anything else is logged and an error too.

#include <QString>

#include <exception>

namespace tarvik {

enum class EquipmentFailure {
    offline, // refused, reset, host not found, timed out
    server, // the server answered with a failure
    other, // an answer of an unexpected shape, a store that cannot write, ...
};

EquipmentFailure classifyFailure(const std::exception_ptr &error);
// Logs the failure of `what` with its text.
void logFailure(const char *what, const std::exception_ptr &error);

} // namespace tarvik
