/*
 * Swaps the process-wide environment configuration for a scope's lifetime, with a reset before
 * each new one.
 */
#include "support/test_environment.h"

namespace tarvik::testing {

EnvironmentConfig defaultTestEnvironment()
{
    return {QStringLiteral("http://127.0.0.1:9"),
            QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
            ConfigKind::Test,
            {},
            {},
            {}};
}

ScopedEnvironment::ScopedEnvironment(EnvironmentConfig config)
{
    Environment &environment = Environment::instance();
    // Copied before the reset; when nothing was configured, m_previous stays empty and the
    // destructor leaves the environment unconfigured.
    if (environment.isConfigured())
        m_previous = environment.config();
    Environment::resetForTesting();
    environment.initConfig(std::move(config));
}

ScopedEnvironment::~ScopedEnvironment()
{
    Environment::resetForTesting();
    if (m_previous)
        Environment::instance().initConfig(*m_previous);
}

} // namespace tarvik::testing
