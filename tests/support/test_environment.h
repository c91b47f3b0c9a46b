#pragma once

#include "config/environment.h"

#include <optional>

namespace tarvik::testing {

// Where the tests' shared HTTP client points until a test gives it its own server: a closed
// port of this machine, so a request that was not meant to leave fails at once.
EnvironmentConfig defaultTestEnvironment();

// The process's environment configuration for one scope; the previous one comes back after.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(EnvironmentConfig config);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::optional<EnvironmentConfig> m_previous;
};

} // namespace tarvik::testing
