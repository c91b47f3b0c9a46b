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

// Validates the step from its footer and signs it on the pad; `shot` names the screenshots.
void validateWithASignature(const QString &shot)
{
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled()) << "the step offers no validation";
    screenshot(shot + QStringLiteral("-footer"));
    clickWidget(ProcessFormPage::validate.get());
    ASSERT_TRUE(SignaturePage::pad.waitShown(10000)) << "the validation asked for no signature";
    QWidget *pad = SignaturePage::pad.get();
    // The dialog's entrance: the pad has its size once shown.
    ASSERT_TRUE(QTest::qWaitFor([pad] { return pad->width() > 100 && pad->height() > 60; }, 5000));
    screenshot(shot + QStringLiteral("-pad"));
    SignaturePage::draw(pad);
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
    ASSERT_TRUE(ProcessFormPage::forward.waitEnabled()) << "the next step offers no forward action";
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
    EXPECT_TRUE(ProcessFormPage::validate.waitEnabled(10000))
            << "the refused step cannot be signed again";
    closeProcess();
}

void signOfflineThenReplay()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0002"));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled());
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
