// The technician's signature on the intervention step of a repair request, as a user taps it,
// with the real host running data/app.so against the demo company. On the one request whose
// check before the signature pad the demo's server refuses (DI-2026-0155), the red notice says so
// in the run's language, no pad opens, the page stays where it was and the button can be tapped
// again; on an ordinary request the check passes and the pad opens. Screenshots go to the build's
// e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/dialog_pages.h"
#include "pages/link_pages.h"
#include "pages/media_pages.h"
#include "pages/process_pages.h"
#include "platform/platform_registry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
HandedLinks g_links;
// Repair requests whose intervention step, the third, is open, and their board: the server
// refuses the check of the first, passes that of the second.
constexpr qint64 kRefusedRequest = 1014;
constexpr qint64 kRequest = 1004;
constexpr qint64 kRequests = 1;
// The technician's signature element of that step.
const QString kSignature = QStringLiteral("1012");

QAbstractButton *signatureButton()
{
    QWidget *element = shownWith("elementKey", kSignature);
    if (!element)
        return nullptr;
    for (QAbstractButton *b : element->findChildren<QAbstractButton *>()) {
        if (b->property("kind").toString() == u"signatureButton" && b->isVisible())
            return b;
    }
    return nullptr;
}

// The look of the shown notice of that text: "error" is the red one.
QString noticeKind(const QString &text)
{
    QWidget *window = hostWindow();
    if (!window)
        return {};
    for (QFrame *bar : window->findChildren<QFrame *>(NoticePage::bar.objectName())) {
        const auto *label = bar->findChild<QLabel *>(NoticePage::text.objectName());
        if (bar->isVisible() && label && label->text() == text)
            return bar->property("kind").toString();
    }
    return {};
}

// The scrolling area of the step's form around the element.
QScrollArea *formScroll(QWidget *inside)
{
    for (QWidget *up = inside ? inside->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

// Opens the request from a link (what matters here is the step, not the board) and answers its
// technician's signature button once it is enabled.
QAbstractButton *openSignature(qint64 request, const QString &number)
{
    const auto before = run().routes->routes.size();
    g_links.hand(HandedLinks::processLink(request, kRequests));
    const bool opened = QTest::qWaitFor(
            [&] {
                const auto *title = shown<QLabel>(tarvik::kProcessTitleName);
                return run().routes->routes.size() > before && lastRoute() == u"/processForm"
                        && title && title->text().contains(number);
            },
            kScreenTimeoutMs);
    EXPECT_TRUE(opened) << number.toStdString() << " did not open; routes: " << routesSoFar();
    if (!opened)
        return nullptr;
    const bool enabled = QTest::qWaitFor(
            [] { return signatureButton() && signatureButton()->isEnabled(); }, kScreenTimeoutMs);
    EXPECT_TRUE(enabled) << "the intervention step shows no enabled signature button";
    return enabled ? signatureButton() : nullptr;
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    QAbstractButton *button = openSignature(kRefusedRequest, QStringLiteral("DI-2026-0155"));
    ASSERT_NE(button, nullptr);
    QScrollArea *scroll = formScroll(button);
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(button, 0, 100);
    ASSERT_TRUE(waitUntilStill(button));
    const QPoint before = button->mapTo(hostWindow(), QPoint(0, 0));
    screenshot(QStringLiteral("signature-check-before"));

    clickWidget(button);
    const QString refusal = inLanguage(
            QStringLiteral("La signature ne peut pas commencer : le serveur n'a pas accepté la "
                           "vérification de l'étape. Réessayez plus tard."),
            QStringLiteral("لا يمكن بدء التوقيع: لم يقبل الخادم التحقق من المرحلة. أعد المحاولة "
                           "لاحقًا."));
    EXPECT_TRUE(noticeShows(refusal))
            << "the refusal was not said; server: " << demoLogTail().toStdString();
    EXPECT_EQ(noticeKind(refusal), QStringLiteral("error")) << "not the red notice";
    EXPECT_EQ(demoLogLines("step check refused: process 1014 "), 1);
    screenshot(QStringLiteral("signature-check-refused"));

    // No pad, and the button where it was, ready for another try.
    ASSERT_TRUE(QTest::qWaitFor([] { return signatureButton() && signatureButton()->isEnabled(); },
                                10000))
            << "the signature button did not come back";
    EXPECT_EQ(SignaturePage::pad.get(), nullptr) << "a pad opened for a refused check";
    ASSERT_TRUE(waitUntilStill(signatureButton()));
    EXPECT_EQ(signatureButton()->mapTo(hostWindow(), QPoint(0, 0)), before) << "the page moved";

    // An ordinary request's check passes: the pad opens.
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processForm"; }, kScreenTimeoutMs))
            << "the refused request did not close; routes: " << routesSoFar();
    button = openSignature(kRequest, QStringLiteral("DI-2026-0145"));
    ASSERT_NE(button, nullptr);
    formScroll(button)->ensureWidgetVisible(button, 0, 100);
    ASSERT_TRUE(waitUntilStill(button));
    clickWidget(button);
    ASSERT_TRUE(SignaturePage::pad.waitShown())
            << "no pad opened; server: " << demoLogTail().toStdString();
    EXPECT_EQ(demoLogLines("step check passed: process 1004 "), 1);
    QWidget *pad = SignaturePage::pad.get();
    ASSERT_TRUE(QTest::qWaitFor([pad] { return pad->width() > 100 && pad->height() > 60; }, 5000));
    screenshot(QStringLiteral("signature-check-passed"));
    // And the signature drawn there reaches the server.
    SignaturePage::draw(pad);
    auto *validate = SignaturePage::validate.get<QAbstractButton>();
    ASSERT_NE(validate, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([validate] { return !validate->property("disabledLook").toBool(); },
                                5000));
    clickWidget(validate);
    EXPECT_TRUE(QTest::qWaitFor(
            [] { return demoLogLines("signature registered: process 1004 ") == 1; }, 10000))
            << "the signature was not registered; server: " << demoLogTail().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return SignaturePage::pad.get() == nullptr; }, 10000))
            << "the dialog stayed after its validation";
    screenshot(QStringLiteral("signature-signed"));
}

} // namespace

TEST(SignatureRefused, ARefusedCheckBeforeTheTechniciansSignatureIsSaidInRed)
{
    EXPECT_EQ(runScenario(scenario,
                          [](tarvik::PlatformRegistry &r) {
                              r.add<tarvik::DeepLinkSource>("deep_links", &g_links);
                          }),
              0);
}
