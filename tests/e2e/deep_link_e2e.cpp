// A link to a process handed to the running program, as the system hands one when a user taps a
// link of the company's web site, with the real host running data/app.so against the demo
// company: the process opens on its own screen, the one the boards open, showing its number and
// its steps; back leads to the menu, and a second link opens the other process. Screenshots go to
// the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/link_pages.h"
#include "pages/process_pages.h"
#include "platform/platform_registry.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");

HandedLinks g_links;

// The number line of the open process, once it shows.
QString shownTitle()
{
    auto *title = shown<QLabel>(tarvik::kProcessTitleName);
    return title ? title->text() : QString();
}

void opensFromALink(qint64 process, const QString &number, const QString &shot)
{
    const int before = int(run().routes->routes.size());
    g_links.hand(HandedLinks::processLink(process, 1));
    ASSERT_TRUE(QTest::qWaitFor(
            [before] {
                return run().routes->routes.size() > before && lastRoute() == u"/processForm";
            },
            kScreenTimeoutMs))
            << "the link opened no process screen; routes: " << routesSoFar();
    ASSERT_TRUE(
            QTest::qWaitFor([&number] { return shownTitle().contains(number); }, kScreenTimeoutMs))
            << "the screen does not show process " << number.toStdString() << " but \""
            << shownTitle().toStdString() << '"';
    ASSERT_TRUE(ProcessFormPage{}.waitBack()) << "the process screen has no way back";
    EXPECT_GE(demoLogLines("GET /api/v3/process/get/" + QByteArray::number(process)), 1)
            << "the process was not asked of the server";
    screenshot(shot);
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    opensFromALink(1004, QStringLiteral("DI-2026-0145"), QStringLiteral("deep-link-opened"));
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processForm"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
    // Another link while the menu shows opens that other process.
    opensFromALink(1009, QStringLiteral("DI-2026-0150"), QStringLiteral("deep-link-second"));
}

} // namespace

TEST(DeepLink, ALinkHandedToTheProgramOpensItsProcess)
{
    EXPECT_EQ(runScenario(scenario,
                          [](tarvik::PlatformRegistry &r) {
                              r.add<tarvik::DeepLinkSource>("deep_links", &g_links);
                          }),
              0);
}
