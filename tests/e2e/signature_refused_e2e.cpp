// The technician's signature on the intervention step of a repair request, as a user taps it,
// with the real host running data/app.so against the demo company, whose server refuses the
// check that comes before the signature pad (it serves no such check): the red notice says so in
// the run's language, no pad opens, the page stays where it was and the button can be tapped
// again. Screenshots go to the build's e2e-shots folder, per language.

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
// A repair request whose intervention step, the third, is open, and its board.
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

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    // Opened from a link: what matters here is the step, not the board.
    g_links.hand(HandedLinks::processLink(kRequest, kRequests));
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processForm"; }, kScreenTimeoutMs))
            << "the request did not open; routes: " << routesSoFar();
    QAbstractButton *button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (button = signatureButton()) != nullptr; },
                                kScreenTimeoutMs))
            << "the intervention step shows no signature button";
    ASSERT_TRUE(QTest::qWaitFor([&] { return signatureButton()->isEnabled(); }, 10000))
            << "the signature button stays disabled";
    button = signatureButton();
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
    EXPECT_GE(demoLogLines("POST /api/v3/process/validate"), 1);
    screenshot(QStringLiteral("signature-check-refused"));

    // No pad, and the button where it was, ready for another try.
    ASSERT_TRUE(QTest::qWaitFor([] { return signatureButton() && signatureButton()->isEnabled(); },
                                10000))
            << "the signature button did not come back";
    EXPECT_EQ(SignaturePage::pad.get(), nullptr) << "a pad opened for a refused check";
    ASSERT_TRUE(waitUntilStill(signatureButton()));
    EXPECT_EQ(signatureButton()->mapTo(hostWindow(), QPoint(0, 0)), before) << "the page moved";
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
