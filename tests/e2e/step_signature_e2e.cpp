// A step finished from its footer as a user finishes it, with the real host running data/app.so
// against the demo company's lockout board: a step validated with a signature drawn on the pad
// by pointer moves and registered online, the process then forwarded; a signature the server
// refuses, which leaves the step as it was; and a step signed offline whose signature and
// validation reach the server once when the network returns. Screenshots go to the build's
// e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/media_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const char *const kBoard = "page-42001";

void closeProcess()
{
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
}

QAbstractButton *enabledButton(const char *name)
{
    auto *button = shown<QAbstractButton>(name);
    return button && button->isEnabled() ? button : nullptr;
}

bool waitEnabled(const char *name, int timeoutMs = kScreenTimeoutMs)
{
    return QTest::qWaitFor([name] { return enabledButton(name) != nullptr; }, timeoutMs);
}

void sendMouse(QWidget *pad, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, pad->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pad, &event);
}

// Two strokes across the pad, as a hand signs: a wave, then an underline.
void drawSignature(QWidget *pad)
{
    const QSizeF size = pad->size();
    const auto stroke = [&](const std::function<QPointF(double)> &along) {
        sendMouse(pad, QEvent::MouseButtonPress, along(0), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 24; ++i)
            sendMouse(pad, QEvent::MouseMove, along(i / 24.0), Qt::NoButton, Qt::LeftButton);
        sendMouse(pad, QEvent::MouseButtonRelease, along(1), Qt::LeftButton, Qt::NoButton);
    };
    stroke([&](double t) {
        return QPointF(size.width() * (0.15 + 0.7 * t),
                       size.height() * (0.45 + 0.2 * std::sin(t * 4 * std::numbers::pi)));
    });
    stroke([&](double t) { return QPointF(size.width() * (0.2 + 0.6 * t), size.height() * 0.75); });
}

// Validates the step from its footer and signs it on the pad; `shot` names the screenshots.
void validateWithASignature(const QString &shot)
{
    ASSERT_TRUE(waitEnabled(ProcessFormPage::validate.name)) << "the step offers no validation";
    screenshot(shot + QStringLiteral("-footer"));
    clickWidget(ProcessFormPage::validate.get());
    ASSERT_TRUE(SignaturePage::pad.waitShown(10000)) << "the validation asked for no signature";
    QWidget *pad = SignaturePage::pad.get();
    // The dialog's entrance: the pad has its size once shown.
    ASSERT_TRUE(QTest::qWaitFor([pad] { return pad->width() > 100 && pad->height() > 60; }, 5000));
    screenshot(shot + QStringLiteral("-pad"));
    drawSignature(pad);
    auto *validate = SignaturePage::validate.get<QAbstractButton>();
    ASSERT_NE(validate, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([validate] { return !validate->property("disabledLook").toBool(); },
                                5000))
            << "the drawn signature did not enable the validation";
    screenshot(shot + QStringLiteral("-signed"));
    clickWidget(validate);
    ASSERT_TRUE(QTest::qWaitFor([] { return SignaturePage::pad.get() == nullptr; }, 10000))
            << "the dialog stayed after its validation";
}

QByteArray registered(qint64 process)
{
    return "signature registered: process " + QByteArray::number(process) + ' ';
}

QByteArray moved(qint64 process, const char *path)
{
    return "process " + QByteArray::number(process) + " moved: " + path;
}

void signAndForwardOnline()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0001"));
    validateWithASignature(QStringLiteral("signature-online"));
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(
            QTest::qWaitFor([] { return demoLogLines(moved(42001, "/api/v3/process/sign")) == 1; },
                            kScreenTimeoutMs))
            << "the signed step was never validated; server: " << demoLogTail().toStdString();
    EXPECT_EQ(demoLogLines(registered(42001)), 1);

    // The next step forwards the process past itself.
    ASSERT_TRUE(waitEnabled(ProcessFormPage::forward.name))
            << "the next step offers no forward action";
    screenshot(QStringLiteral("signature-forward"));
    clickWidget(ProcessFormPage::forward.get());
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return demoLogLines(moved(42001, "/api/v3/process/forward_step")) == 1; },
            kScreenTimeoutMs))
            << "the process was never forwarded; server: " << demoLogTail().toStdString();
    EXPECT_EQ(demoLogLines("POST /api/v3/process/check_option_validation"), 1);
    closeProcess();
}

void refusedSignatureLeavesTheStep()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0003"));
    validateWithASignature(QStringLiteral("signature-refused"));
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(noticeShows(inLanguage(
            QStringLiteral("L'action n'a pas abouti : l'étape reste telle qu'elle était."),
            QStringLiteral("لم يكتمل الإجراء: بقيت المرحلة كما كانت."))))
            << "the refusal was not said";
    EXPECT_EQ(demoLogLines("signature refused: process 42003 "), 1);
    screenshot(QStringLiteral("signature-refused-notice"));
    // Nothing went on: the step is not validated and can be signed again.
    EXPECT_EQ(demoLogLines(moved(42003, "")), 0);
    EXPECT_TRUE(waitEnabled(ProcessFormPage::validate.name, 10000))
            << "the refused step cannot be signed again";
    closeProcess();
}

void signOfflineThenReplay()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0002"));
    ASSERT_TRUE(waitEnabled(ProcessFormPage::validate.name));
    goOffline();
    if (::testing::Test::HasFatalFailure())
        return;
    validateWithASignature(QStringLiteral("signature-offline"));
    if (::testing::Test::HasFatalFailure())
        return;
    // Kept on the device: nothing reached the server.
    QTest::qWait(1000);
    EXPECT_EQ(demoLogLines(registered(42002)), 0);
    EXPECT_EQ(demoLogLines(moved(42002, "")), 0);
    screenshot(QStringLiteral("signature-offline-kept"));

    goOnline();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return demoLogLines(registered(42002)) >= 1
                        && demoLogLines(moved(42002, "/api/v3/process/sign")) >= 1;
            },
            kScreenTimeoutMs))
            << "the offline signature was never replayed; server: " << demoLogTail().toStdString();
    // Once, even after the replay is over.
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processSyncing"; }, kScreenTimeoutMs))
            << "the synchronisation screen stayed; routes: " << routesSoFar();
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines(registered(42002)), 1);
    EXPECT_EQ(demoLogLines(moved(42002, "/api/v3/process/sign")), 1);
    screenshot(QStringLiteral("signature-replayed"));
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    signAndForwardOnline();
    if (::testing::Test::HasFatalFailure())
        return;
    refusedSignatureLeavesTheStep();
    if (::testing::Test::HasFatalFailure())
        return;
    signOfflineThenReplay();
}

} // namespace

TEST(StepSignatureFlow, SignedOnlineForwardedRefusedAndSignedOfflineReplayedOnce)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
