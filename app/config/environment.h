#pragma once

// The deployment's server addresses and the kind of deployment. They come, per setting, from the
// environment variable, else from tarvik.ini beside the program, else from the built-in test
// configuration; one Environment holds the result for the whole process.

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tarvik {

enum class ConfigKind : quint8 {
    TestOob,
    Preprod,
    Test,
    Dev,
    Other,
};

struct EnvironmentConfig
{
    // The REST server: scheme and host (and port), no path, no trailing "/".
    QString apiHost;
    // The real-time hub, a full address.
    QString mercureHost;
    ConfigKind kind = ConfigKind::Test;
    // Microsoft sign-in: the OpenID Connect authority (an address), the client id registered
    // with it (empty: that sign-in fails) and the tenant id sent with each token set.
    QString openIdAuthority;
    QString openIdClientId;
    QString openIdTenantId;
    // The largest answer of the company server the HTTP client reads.
    qint64 maxAnswerBytes = 64 * 1024 * 1024;
    // Microsoft sign-in: the loopback address registered for the browser's return; without a
    // port, the system picks one at each sign-in.
    QString openIdRedirect = QStringLiteral("http://localhost:4000/");
    // The longest one request to the company server may take as a whole.
    int requestDeadlineS = 180;
    // A PEM file of authorities trusted for the company server beside the system's (a company
    // authority, a TLS-inspecting gateway's); empty for none. Read when the client is made.
    QString trustedAuthoritiesFile = {};

    bool operator==(const EnvironmentConfig &) const = default;
};

// A setting that cannot be used; the text names the setting, where it came from and why.
class EnvironmentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one configuration built into the program: the local development server.
EnvironmentConfig testConfig();

// The settings' names, in the variables and in the file.
struct EnvironmentSettingNames
{
    static constexpr const char *apiHostVariable = "TARVIK_API_HOST";
    static constexpr const char *mercureHostVariable = "TARVIK_MERCURE_HOST";
    static constexpr const char *kindVariable = "TARVIK_ENVIRONMENT";
    static constexpr const char *openIdAuthorityVariable = "TARVIK_OPENID_AUTHORITY";
    static constexpr const char *openIdClientIdVariable = "TARVIK_OPENID_CLIENT_ID";
    static constexpr const char *openIdTenantIdVariable = "TARVIK_OPENID_TENANT_ID";
    static constexpr const char *maxAnswerVariable = "TARVIK_MAX_ANSWER_MB";
    static constexpr const char *openIdRedirectVariable = "TARVIK_OPENID_REDIRECT";
    static constexpr const char *requestDeadlineVariable = "TARVIK_REQUEST_DEADLINE_S";
    static constexpr const char *trustedAuthoritiesVariable = "TARVIK_TRUSTED_AUTHORITIES";
    static constexpr const char *apiHostKey = "apiHost";
    static constexpr const char *mercureHostKey = "mercureHost";
    static constexpr const char *kindKey = "environment";
    static constexpr const char *openIdAuthorityKey = "openIdAuthority";
    static constexpr const char *openIdClientIdKey = "openIdClientId";
    static constexpr const char *openIdTenantIdKey = "openIdTenantId";
    static constexpr const char *maxAnswerKey = "maxAnswerMb";
    static constexpr const char *openIdRedirectKey = "openIdRedirect";
    static constexpr const char *requestDeadlineKey = "requestDeadlineS";
    static constexpr const char *trustedAuthoritiesKey = "trustedAuthorities";
    static constexpr const char *fileName = "tarvik.ini";
};

// The configuration from `variables` (an empty one counts as unset), then the INI file at
// `settingsFile` (a missing file counts as empty), then testConfig(). Throws EnvironmentError
// for a file that cannot be read, an unknown kind, an answer limit that is not a whole number
// of megabytes from 1 to 2048, a request deadline that is not a whole number of seconds from 10
// to 3600, or an address that is not HTTPS; plain HTTP passes only to this machine (127.0.0.0/8,
// ::1, localhost). The sign-in redirect is plain HTTP to this machine only. A relative
// authorities file in the settings file is taken from that file's folder.
EnvironmentConfig readEnvironmentConfig(const QProcessEnvironment &variables,
                                        const QString &settingsFile);

// The kinds as the settings write them: "test-oob", "preprod", "test", "dev", "other".
QString kindName(ConfigKind kind);
std::optional<ConfigKind> kindFromName(const QString &name);

// True for an address whose host is this machine.
bool isLoopbackHost(const QString &host);

class Environment
{
public:
    // `Environment()`: the one instance of the process.
    static Environment &instance();

    // Once per process; a second call throws std::logic_error, as the configuration is never
    // replaced.
    void initConfig(EnvironmentConfig config);
    bool isConfigured() const { return m_config.has_value(); }
    // Each throws std::logic_error before initConfig.
    const EnvironmentConfig &config() const;
    const QString &apiHost() const { return config().apiHost; }
    const QString &mercureHost() const { return config().mercureHost; }
    ConfigKind kind() const { return config().kind; }

    // Tests only: back to the state at start (no configuration).
    static void resetForTesting();

private:
    Environment() = default;
    std::optional<EnvironmentConfig> m_config;
};

// The site key that prefixes the application-wide hub topic, for a REST base address (trimmed,
// one trailing "/" dropped), compared exactly: the local development server on port 8000 under
// either loopback spelling, and the configured server of a dev, test, preprod or test-oob
// deployment. None for any other address, and for the configured one before initConfig.
std::optional<QString> getSiteFromBaseUrl(const QString &baseUrl);

} // namespace tarvik
