/*
 * Runs the web sign-in and sign-out flow against fake windows. The service opens one window and
 * returns a task; the test then walks that window through addresses or closes it, and last reads
 * the task. The task gives the token, or nullopt when there is none.
 */
#include "services/saml_window_service.h"

#include "core/async.h"
#include "platform/fakes/fake_web.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

using fakes::FakeWebViewWindow;
using fakes::FakeWebViewWindowFactory;

TEST(SamlWindowService, TakesTheTokenOfTheFirstAddressUnderThePrefix)
{
    FakeWebViewWindowFactory windows;
    SamlWindowService service(windows);
    QCoro::Task<std::optional<QString>> signIn = service.openSamlWebView(
            QUrl("https://co.test/saml/login?idp=i"), "https://co.test/app");
    ASSERT_EQ(windows.made.size(), 1);
    FakeWebViewWindow &window = *windows.made[0];
    // The provider's address carries a token too but lies outside the end prefix, so it is passed
    // over. In the second address %20 is decoded, which turns t%201 into "t 1".
    window.walk({QUrl("https://idp.test/sso?access_token=not-this"),
                 QUrl("https://co.test/app?access_token=t%201&x=2"),
                 QUrl("https://co.test/app?access_token=later")});
    EXPECT_GT(window.closeCalls, 0);
    EXPECT_EQ(window.asked.size(), 3); // start, provider page, end address; no later page
    EXPECT_EQ(runSync(std::move(signIn)), "t 1");
}

TEST(SamlWindowService, NoTokenWhenTheEndHasNoneOrTheUserCloses)
{
    FakeWebViewWindowFactory windows;
    SamlWindowService service(windows);
    QCoro::Task<std::optional<QString>> signOut
            = service.openSamlWebView(QUrl("https://co.test/saml/logout"), "https://co.test/login");
    ASSERT_EQ(windows.made.size(), 1);
    // This address matches the end prefix but has no access_token, so the flow ends with nullopt.
    windows.made[0]->walk({QUrl("https://co.test/login")});
    EXPECT_EQ(runSync(std::move(signOut)), std::nullopt);

    FakeWebViewWindowFactory closing;
    SamlWindowService other(closing);
    QCoro::Task<std::optional<QString>> closed
            = other.openSamlWebView(QUrl("https://co.test/saml/login"), "https://co.test/app");
    ASSERT_EQ(closing.made.size(), 1);
    FakeWebViewWindow &window = *closing.made[0];
    window.walk({QUrl("https://idp.test/sso")});
    window.closeByUser();
    EXPECT_EQ(runSync(std::move(closed)), std::nullopt);
}

} // namespace
