/*
 * Runs sign-in and sign-out of a MicrosoftLoginService against a fake issuer, with a fake URL
 * launcher where a browser would open and an in-memory store beneath the records. The fixture
 * starts the issuer before anything else, because its address becomes the client's authority, and
 * then builds the service on the client and the shared records. Tests write tokens straight into
 * those records, run a service task to its end with runSync, and look at what was launched,
 * requested or left stored.
 */
#include "services/microsoft_login_service.h"

#include "config/secure_storage.h"
#include "core/async.h"
#include "core/clock.h"
#include "platform/fakes/fake_services.h"
#include "platform/memory_secure_store.h"
#include "platform/web_view_window.h"
#include "services/openid_client.h"
#include "services/saml_window_service.h"
#include "storages/sign_in_records.h"
#include "support/fake_server/fake_server.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Gives the SAML service a factory to be built with; no test here signs in through a window.
class NoWindows : public WebViewWindowFactory
{
public:
    std::unique_ptr<WebViewWindow> create(const QString &) override { return nullptr; }
};

class MicrosoftLoginServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(issuer.listen());
        const QString base = issuer.baseUrl().toString();
        issuer.route("GET", "/.well-known/openid-configuration",
                     FakeAnswer::json(QJsonObject{{"issuer", base},
                                                  {"authorization_endpoint", base + "/a"},
                                                  {"token_endpoint", base + "/t"},
                                                  {"end_session_endpoint", base + "/logout"},
                                                  {"jwks_uri", base + "/k"}}));
        OpenIdSettings s;
        s.authority = issuer.baseUrl();
        s.clientId = QStringLiteral("c");
        client = std::make_unique<OpenIdClient>(s, launcher, clock);
        service = std::make_unique<MicrosoftLoginService>(*client, saml, records, "tenant");
    }

    FakeServer issuer;
    fakes::FakeUrlLauncher launcher;
    SystemClock clock;
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QString()};
    NoWindows windows;
    SamlWindowService saml{windows};
    // Declared after the launcher, clock and records they are built on, so these two are destroyed
    // before them.
    std::unique_ptr<OpenIdClient> client;
    std::unique_ptr<MicrosoftLoginService> service;
};

TEST_F(MicrosoftLoginServiceTest, EndSessionWithoutIdTokenOpensNothing)
{
    runSync(service->endSession());
    EXPECT_TRUE(launcher.launched.isEmpty());
    // Without an ID token not even the discovery document is fetched.
    EXPECT_TRUE(issuer.requests().isEmpty());
}

TEST_F(MicrosoftLoginServiceTest, EndSessionForgetsTheSetWhateverHappens)
{
    runSync(records.setToken({{"accessToken", "a"}, {"idToken", "i"}, {"email", "e"}}));
    runSync(service->endSession());
    ASSERT_EQ(launcher.launched.size(), 1);
    EXPECT_FALSE(runSync(records.getToken()).has_value());

    runSync(records.setToken({{"accessToken", "a"}, {"idToken", "i"}}));
    // The launcher now turns the address down, so endSession throws; the token set must be gone
    // all the same.
    launcher.accepts = false;
    EXPECT_THROW(runSync(service->endSession()), OpenIdError);
    EXPECT_FALSE(runSync(records.getToken()).has_value());
}

TEST_F(MicrosoftLoginServiceTest, FailedSignInStoresNothing)
{
    launcher.accepts = false;
    EXPECT_THROW(runSync(service->loginOpenId()), OpenIdError);
    EXPECT_FALSE(runSync(records.getToken()).has_value());
}

} // namespace
