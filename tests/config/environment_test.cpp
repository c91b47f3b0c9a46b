#include "config/api_client.h"
#include "config/environment.h"
#include "models/equipment/asset_fields.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;

namespace {

struct Settings
{
    QTemporaryDir dir;

    // The INI file with `text`, or no file at all for null.
    QString file(const char *text)
    {
        const QString path = dir.filePath(QStringLiteral("tarvik.ini"));
        QFile::remove(path);
        if (text) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        return path;
    }
};

QProcessEnvironment variables(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : pairs)
        env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return env;
}

} // namespace

TEST(Environment, EachSettingComesFromTheVariableThenTheFileThenTheBuiltInConfiguration)
{
    struct Case
    {
        const char *name;
        QProcessEnvironment env;
        const char *ini;
        EnvironmentConfig expected;
    };
    const EnvironmentConfig builtIn = testConfig();
    auto servers = [&builtIn](const char *api, const QString &hub, ConfigKind kind) {
        EnvironmentConfig c = builtIn;
        c.apiHost = QString::fromLatin1(api);
        c.mercureHost = hub;
        c.kind = kind;
        return c;
    };
    EnvironmentConfig signIn = builtIn;
    signIn.openIdAuthority = QStringLiteral("https://login.tarvik.example/tenant/v2.0");
    signIn.openIdClientId = QStringLiteral("client-1");
    signIn.openIdTenantId = QStringLiteral("tenant-1");
    EnvironmentConfig limited = builtIn;
    limited.maxAnswerBytes = 8 * 1024 * 1024;
    EnvironmentConfig anyPort = builtIn;
    anyPort.openIdRedirect = QStringLiteral("http://127.0.0.1/");
    EnvironmentConfig patient = builtIn;
    patient.requestDeadlineS = 600;
    const Case cases[] = {
            {"nothing set", {}, nullptr, builtIn},
            {"the file",
             {},
             "apiHost=https://api.tarvik.example\nmercureHost=https://hub.tarvik.example/.well-"
             "known/mercure\nenvironment=preprod\n",
             servers("https://api.tarvik.example",
                     QStringLiteral("https://hub.tarvik.example/.well-known/mercure"),
                     ConfigKind::Preprod)},
            {"a variable wins over the file, setting by setting",
             variables({{"TARVIK_API_HOST", "https://other.tarvik.example"}}),
             "apiHost=https://api.tarvik.example\nenvironment=dev\n",
             servers("https://other.tarvik.example", builtIn.mercureHost, ConfigKind::Dev)},
            {"an empty variable counts as unset",
             variables({{"TARVIK_API_HOST", ""}, {"TARVIK_ENVIRONMENT", " "}}),
             "apiHost=https://api.tarvik.example\n",
             servers("https://api.tarvik.example", builtIn.mercureHost, builtIn.kind)},
            {"one trailing slash of the server goes",
             variables({{"TARVIK_API_HOST", "https://API.tarvik.example:8443/"},
                        {"TARVIK_ENVIRONMENT", "Test-OOB"}}),
             nullptr,
             servers("https://api.tarvik.example:8443", builtIn.mercureHost, ConfigKind::TestOob)},
            {"the sign-in settings",
             variables({{"TARVIK_OPENID_AUTHORITY", "https://login.tarvik.example/tenant/v2.0"},
                        {"TARVIK_OPENID_TENANT_ID", "tenant-1"}}),
             "openIdClientId=client-1\nopenIdTenantId=other\n", signIn},
            {"the answer limit", variables({{"TARVIK_MAX_ANSWER_MB", "8"}}), "maxAnswerMb=512\n",
             limited},
            {"the sign-in redirect", variables({{"TARVIK_OPENID_REDIRECT", "http://127.0.0.1"}}),
             "openIdRedirect=http://localhost:5000/\n", anyPort},
            {"the request deadline", {}, "requestDeadlineS=600\n", patient},
    };
    for (const Case &c : cases) {
        Settings settings;
        EXPECT_EQ(readEnvironmentConfig(c.env, settings.file(c.ini)), c.expected) << c.name;
    }
}

TEST(Environment, TheAuthoritiesFileOfTheSettingsFileIsFoundBesideIt)
{
    Settings settings;
    const QString ini = settings.file("trustedAuthorities=company.pem\n");
    EXPECT_EQ(readEnvironmentConfig({}, ini).trustedAuthoritiesFile,
              settings.dir.filePath(QStringLiteral("company.pem")));
    // A variable names the file as it is, and wins.
    EXPECT_EQ(readEnvironmentConfig(variables({{"TARVIK_TRUSTED_AUTHORITIES", "/etc/ca.pem"}}), ini)
                      .trustedAuthoritiesFile,
              QStringLiteral("/etc/ca.pem"));
}

TEST(Environment, PlainHttpIsRefusedExceptToThisMachine)
{
    struct Case
    {
        const char *address;
        bool accepted;
    };
    const Case cases[] = {
            {"https://api.tarvik.example", true},
            {"http://127.0.0.1:8000", true},
            {"http://127.45.6.7", true},
            {"http://[::1]:8000", true},
            {"http://localhost:8000", true},
            {"http://LocalHost", true},
            {"http://api.tarvik.example", false},
            {"http://128.0.0.1", false},
            {"http://10.0.0.1:8000", false},
            {"http://[::2]", false},
            {"http://localhost.tarvik.example", false},
            {"ftp://api.tarvik.example", false},
            {"ws://localhost:8000", false},
    };
    for (const Case &c : cases) {
        for (const char *variable :
             {"TARVIK_API_HOST", "TARVIK_MERCURE_HOST", "TARVIK_OPENID_AUTHORITY"}) {
            const auto env = variables({{variable, c.address}});
            if (c.accepted) {
                EXPECT_NO_THROW(readEnvironmentConfig(env, QString())) << c.address << variable;
                continue;
            }
            try {
                readEnvironmentConfig(env, QString());
                ADD_FAILURE() << c.address << " accepted in " << variable;
            } catch (const EnvironmentError &e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.startsWith(QLatin1String(variable))) << text.toStdString();
                EXPECT_TRUE(text.contains(QLatin1String("https"))) << text.toStdString();
            }
        }
    }
}

TEST(Environment, UnusableSettingsStopWithAMessageNamingThem)
{
    struct Case
    {
        const char *name;
        QProcessEnvironment env;
        const char *ini;
        const char *mentions;
    };
    const Case cases[] = {
            {"a server with a path", variables({{"TARVIK_API_HOST", "https://h.example/api"}}),
             nullptr, "without a path"},
            {"not an address", variables({{"TARVIK_API_HOST", "api host"}}), nullptr,
             "not a server address"},
            {"a query on the hub",
             variables({{"TARVIK_MERCURE_HOST", "https://h.example/hub?topic=x"}}), nullptr,
             "query"},
            {"an unknown kind", variables({{"TARVIK_ENVIRONMENT", "production"}}), nullptr,
             "\"production\" is not one of"},
            {"a list in the file",
             {},
             "apiHost=https://a.example,https://b.example\n",
             "apiHost in"},
            {"an answer limit that is no size", variables({{"TARVIK_MAX_ANSWER_MB", "64MB"}}),
             nullptr, "TARVIK_MAX_ANSWER_MB: \"64MB\" is not a size in megabytes"},
            {"an answer limit of nothing", {}, "maxAnswerMb=0\n", "is not a size in megabytes"},
            {"a redirect in https, which the program does not serve",
             variables({{"TARVIK_OPENID_REDIRECT", "https://127.0.0.1/"}}), nullptr,
             "TARVIK_OPENID_REDIRECT: \"https://127.0.0.1/\" must be a plain http address on "
             "this machine"},
            {"a redirect to another machine",
             {},
             "openIdRedirect=http://login.example/\n",
             "must be a plain http address on this machine"},
            {"a redirect with a query",
             variables({{"TARVIK_OPENID_REDIRECT", "http://127.0.0.1/?a=1"}}), nullptr,
             "must not hold"},
            {"a deadline too short to sign in over a slow link",
             variables({{"TARVIK_REQUEST_DEADLINE_S", "5"}}), nullptr,
             "TARVIK_REQUEST_DEADLINE_S: \"5\" is not a number of seconds from 10 to 3600"},
            {"a deadline with a unit", {}, "requestDeadlineS=180s\n", "is not a number of seconds"},
    };
    for (const Case &c : cases) {
        Settings settings;
        try {
            readEnvironmentConfig(c.env, settings.file(c.ini));
            ADD_FAILURE() << c.name << " accepted";
        } catch (const EnvironmentError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.mentions)))
                    << c.name << ": " << e.what();
        }
    }
}

TEST(Environment, AnAddressWithAPasswordIsRefusedWithoutShowingIt)
{
    try {
        readEnvironmentConfig(variables({{"TARVIK_API_HOST", "https://ann:s3cret@h.example"}}),
                              QString());
        ADD_FAILURE() << "accepted";
    } catch (const EnvironmentError &e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("s3cret"))) << e.what();
    }
}

TEST(Environment, IsSetOnceAndReadOnlyAfterwards)
{
    tarvik::testing::ScopedEnvironment scoped(testConfig());
    Environment::resetForTesting();
    EXPECT_THROW(Environment::instance().apiHost(), std::logic_error);
    Environment::instance().initConfig(testConfig());
    EXPECT_THROW(Environment::instance().initConfig(testConfig()), std::logic_error);
    EXPECT_EQ(Environment::instance().config(), testConfig());
}

// Nothing else in this program makes the shared client.
TEST(Environment, TheSharedClientAndTheAssetAddressesUseTheConfiguredServer)
{
    const EnvironmentConfig config{"https://api.tarvik.example",
                                   "https://hub.tarvik.example",
                                   ConfigKind::Test,
                                   {},
                                   {},
                                   {}};
    {
        tarvik::testing::ScopedEnvironment scoped(config);
        Environment::resetForTesting();
        EXPECT_THROW(ApiClient::shared(), std::logic_error);
    }
    tarvik::testing::ScopedEnvironment scoped(config);
    EXPECT_EQ(ApiClient::shared().baseUrl(), QUrl(config.apiHost));
    // What the readers of its answers are handed.
    EXPECT_EQ(ReadContext::forServer(ApiClient::shared().baseUrl()).apiHost, config.apiHost);
}

TEST(SiteTable, GivesTheSiteKeyOfTheLocalServerAndOfTheConfiguredOne)
{
    struct Case
    {
        const char *address;
        ConfigKind kind;
        std::optional<QString> site;
    };
    const char *configured = "https://api.tarvik.example";
    const Case cases[] = {
            {"http://localhost:8000", ConfigKind::Other, "tarvik_dev"},
            {" http://127.0.0.1:8000/ ", ConfigKind::Other, "tarvik_dev"},
            {"http://127.0.0.1:8000//", ConfigKind::Other, std::nullopt},
            {"http://LOCALHOST:8000", ConfigKind::Other, std::nullopt},
            {"http://localhost:8001", ConfigKind::Other, std::nullopt},
            {configured, ConfigKind::Dev, "tarvik_dev"},
            {configured, ConfigKind::Test, "tarvik_test"},
            {"https://api.tarvik.example/", ConfigKind::Preprod, "tarvik_preprod"},
            {configured, ConfigKind::TestOob, "tarvik_oob"},
            {configured, ConfigKind::Other, std::nullopt},
            {"https://elsewhere.tarvik.example", ConfigKind::Test, std::nullopt},
    };
    for (const Case &c : cases) {
        tarvik::testing::ScopedEnvironment scoped(
                {configured, "https://hub.tarvik.example", c.kind, {}, {}, {}});
        EXPECT_EQ(getSiteFromBaseUrl(QString::fromUtf8(c.address)), c.site)
                << c.address << " " << kindName(c.kind).toStdString();
    }
}
