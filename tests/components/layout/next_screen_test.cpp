/*
 * Checks how pages are opened and how their answer comes back to the opener. pushPage returns a
 * task that finishes when the page is closed, with the value given to pop() or a null Value when
 * the page goes another way. Closing and answering are separate steps: the answer needs a turn of
 * the event loop, so the tests call processEvents() before reading it. The popup adds a fade-in,
 * and openPdf fetches a file before it pushes its viewer.
 */
#include "components/layout/next_screen.h"

#include "core/async.h"
#include "modules/app/stacked_navigator.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace tarvik;
using tarvik::testing::RecordingNavigator;

namespace {

// Stores the task's answer in *into, which must outlive this coroutine. The optional stays empty
// until the answer comes, so "not answered yet" can be told from "answered with a null Value".
QCoro::Task<void> keep(QCoro::Task<Value> task, std::optional<Value> *into)
{
    *into = co_await std::move(task);
}

} // namespace

TEST(NextScreen, APushedPageGivesWhatItIsClosedWith)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    std::optional<Value> result;
    auto *page = new QWidget;
    QCoro::Task<void> task = keep(pushPage(navigator, page, QStringLiteral("record")), &result);
    EXPECT_EQ(navigator.routeNames(), (QStringList{"/", "record"}));
    EXPECT_EQ(navigator.topScreen(), page);
    EXPECT_FALSE(result);
    navigator.pop(Value(QStringLiteral("chosen")));
    EXPECT_FALSE(result) << "the navigator tells the opener from the event loop";
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Value(QStringLiteral("chosen")));
}

TEST(NextScreen, AStackedPageClosedAnotherWayGivesNothing)
{
    StackedNavigator navigator(RouteTable{});
    navigator.push(QStringLiteral("/"));
    std::optional<Value> result;
    // A QPointer becomes null when its widget is deleted, which lets the end of the test see who
    // destroyed the page.
    QPointer<QWidget> page = new QWidget;
    QCoro::Task<void> task = keep(pushPage(navigator, page, QStringLiteral("record")), &result);
    EXPECT_EQ(navigator.currentScreen(), page.data());
    navigator.pushAndRemoveAll(QStringLiteral("login"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isNull());
    // processEvents() does not carry out a deleteLater() called outside a running event loop, so
    // the deferred deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "the navigator owned it";
}

TEST(NextScreen, TheNormalPushWaitsForNothingAndThePopupFadesIn)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    // Gives no task to keep, unlike pushPage: the opener does not learn how the page was closed.
    NextScreen::nextScreenNormal(navigator, new QWidget, QStringLiteral("person"));
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("person"));
    navigator.pop();

    auto *pdf = new QWidget;
    std::optional<Value> result;
    NextScreen next;
    QCoro::Task<void> task
            = keep(next.nextScreenPopup(navigator, pdf, QStringLiteral("pdf")), &result);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(pdf->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->opacity(), 0);
    // The effect is taken off the page once the fade is over. The popup's answer is still open
    // then, because it waits for the pop and not for the animation.
    QTRY_VERIFY_WITH_TIMEOUT(pdf->graphicsEffect() == nullptr, 5000);
    EXPECT_FALSE(result);
    navigator.pop(Value(true));
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Value(true));
}

TEST(NextScreen, APdfOpensOnlyWhenItsViewIsStillThere)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    QStringList fetched;
    // The url is taken by value because the coroutine still exists after its caller's argument may
    // be gone. The 1 ms delay makes it suspend, which gives the test a moment to delete the view
    // during the fetch.
    auto fetch = [&](QUrl url) -> QCoro::Task<QString> {
        fetched.append(url.toString());
        co_await delay(1);
        co_return QStringLiteral("/cache/report.pdf");
    };
    QStringList opened;
    auto viewer = [&](const QString &title, const QString &path) {
        opened.append(title + u' ' + path);
        return new QWidget;
    };
    const QUrl url(QStringLiteral("https://tarvik.example/report.pdf"));

    auto *view = new QWidget;
    runSync(openPdf(navigator, view, url, QStringLiteral("Rapport"), fetch, viewer));
    EXPECT_EQ(opened, QStringList{"Rapport /cache/report.pdf"});
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("Rapport"));

    // The task runs up to the delay inside fetch and stops there. The view is deleted at that
    // point, and runSync then lets the rest run.
    QCoro::Task<void> closedEarly
            = openPdf(navigator, view, url, QStringLiteral("Rapport"), fetch, viewer);
    delete view;
    runSync(std::move(closedEarly));
    // Two fetches but one opened viewer: the second download did start, and the check on the view
    // came after it.
    EXPECT_EQ(fetched.size(), 2);
    EXPECT_EQ(opened.size(), 1) << "a closed view opens nothing";
}
