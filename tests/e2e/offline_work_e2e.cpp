// Work done while the company server cannot be reached, with the real host running data/app.so
// against the demo company's lockout board: a step signed while the server is down reaches it
// once it is back, with no change of the device's network; a signature the server refuses on the
// replay is listed on the synchronisation screen with its reason, given up there and not sent
// again; work left by one user at a logout is not sent in the next user's session, and goes in
// its author's next one; and a process validated to its last step while the server is down shows
// the device's steps, closed and opened again, until the server has them. Screenshots go to the
// build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/dialog_pages.h"
#include "pages/drawer_pages.h"
#include "pages/login_pages.h"
#include "pages/media_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const char *const kBoard = "page-42001";
const QByteArray kRefused = "signature refused: process 42003 ";

void closeProcess()
{
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
}

// Validates the step from its footer and signs it on the pad; `shot` names the screenshot.
void validateWithASignature(const QString &shot)
{
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled()) << "the step offers no validation";
    clickWidget(ProcessFormPage::validate.get());
    ASSERT_TRUE(SignaturePage::pad.waitShown(10000)) << "the validation asked for no signature";
    QWidget *pad = SignaturePage::pad.get();
    // The dialog's entrance: the pad has its size once shown.
    ASSERT_TRUE(QTest::qWaitFor([pad] { return pad->width() > 100 && pad->height() > 60; }, 5000));
    ASSERT_TRUE(SignaturePage::validate.waitShown(5000)) << "the pad has no validation";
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

// A notice of that text, the window's own or the global one, now or within the time.
bool anyNoticeShows(const QString &text, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
            [&text] {
                QWidget *window = hostWindow();
                if (!window)
                    return false;
                for (QFrame *bar : window->findChildren<QFrame *>()) {
                    if (bar->objectName() != NoticePage::bar.objectName()
                        && bar->objectName() != NoticePage::globalBar.objectName())
                        continue;
                    const auto *label = bar->findChild<QLabel *>(NoticePage::text.objectName());
                    if (bar->isVisible() && label && label->text() == text)
                        return true;
                }
                return false;
            },
            timeoutMs);
}

// The demo server's step validations and signatures, and its other lines naming `what`, in
// order, for a failure message.
std::string linesAbout(const QByteArray &what)
{
    QByteArray out;
    for (const QByteArray &line : demoServerLines()) {
        if (line.startsWith("PUT /api/v3/process/sign") || line.startsWith("POST /api/v2/signature")
            || (line.contains(what) && !line.startsWith("GET ")))
            out += line + '\n';
    }
    return out.toStdString();
}

QString keptNotice()
{
    return inLanguage(QStringLiteral("Enregistré sur l'appareil : envoi au retour du réseau"),
                      QStringLiteral("حُفظ على الجهاز: سيُرسل عند عودة الشبكة"));
}

QString pendingText(int count)
{
    if (count == 1)
        return inLanguage(QStringLiteral("1 modification en attente d'envoi"),
                          QStringLiteral("تعديل واحد في انتظار الإرسال"));
    return inLanguage(QStringLiteral("%1 modifications en attente d'envoi"),
                      QStringLiteral("%1 تعديلات في انتظار الإرسال"))
            .arg(count);
}

// The drawer's entry of the work waiting to be sent, or null.
QWidget *pendingRow()
{
    return shownWith("rowKind", QStringLiteral("pending"));
}

QString pendingRowText()
{
    QWidget *row = pendingRow();
    const auto *label = row ? row->findChild<QLabel *>(DrawerPage::rowLabel.objectName()) : nullptr;
    return label ? label->text() : QString();
}

// How many pieces of work the drawer's entry says wait: none without the entry, -1 when its
// text says no count.
int pendingCount()
{
    if (!pendingRow())
        return 0;
    const QString text = pendingRowText();
    for (int count = 1; count < 100; ++count) {
        if (text == pendingText(count))
            return count;
    }
    return -1;
}

QString logoutHeadline(int count)
{
    if (count == 1)
        return inLanguage(QStringLiteral("1 modification n'est pas encore envoyée"),
                          QStringLiteral("لم يُرسل تعديل واحد بعد"));
    return inLanguage(QStringLiteral("%1 modifications ne sont pas encore envoyées"),
                      QStringLiteral("لم تُرسل %1 تعديلات بعد"))
            .arg(count);
}

// The shown cards of the synchronisation screen, refused ones only when asked.
QList<QWidget *> syncingPieces(bool refusedOnly)
{
    QList<QWidget *> out;
    if (QWidget *window = hostWindow()) {
        for (QFrame *card : window->findChildren<QFrame *>(SyncingPage::piece.objectName())) {
            if (card->isVisible() && (!refusedOnly || card->property("refused").toBool()))
                out.append(card);
        }
    }
    return out;
}

QString pieceStatus(QWidget *card)
{
    const auto *status = card->findChild<QLabel *>(SyncingPage::pieceStatus.objectName());
    return status ? status->text() : QString();
}

QWidget *pieceAnswer(QWidget *card, const char *answer)
{
    for (QWidget *w : card->findChildren<QWidget *>()) {
        if (w->isVisible() && w->property("syncingAnswer").toString() == QLatin1String(answer))
            return w;
    }
    return nullptr;
}

// The badges of the open process's step tabs: a check mark for each validated step, else its
// number.
QStringList stepBadges()
{
    QStringList badges;
    if (QWidget *window = hostWindow()) {
        for (QWidget *tab : window->findChildren<QWidget *>()) {
            if (!tab->isVisible() || qstrcmp(tab->metaObject()->className(), "tarvik::TabItem"))
                continue;
            for (const QLabel *label : tab->findChildren<QLabel *>()) {
                if (label->property("kind").toString()
                    == QLatin1StringView(ProcessFormPage::kBadgeKind))
                    badges.append(label->text());
            }
        }
    }
    return badges;
}

std::string shownBadges()
{
    return stepBadges().join(u' ').toStdString();
}

void signOutOfTheDrawer()
{
    openDrawer();
    ASSERT_TRUE(DrawerPage::logout.waitShown(10000)) << "the drawer has no log-out entry";
    DrawerPage::logout.click();
}

void awaitSignIn()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the log-out did not lead to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen did not show again";
}

// Signed while the company server is down, the device still on its network: the work stays on
// the device, and goes once the server answers again, with no change of the network to start it.
void signWhileTheServerIsDown()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0002"));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled());
    serverDown();
    if (::testing::Test::HasFatalFailure())
        return;
    validateWithASignature(QStringLiteral("server-down"));
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(anyNoticeShows(keptNotice()))
            << "the user was not told the work stays on the device";
    EXPECT_TRUE(ProcessFormPage::keptOnDevice.waitShown(10000))
            << "the process does not say its work waits on the device";
    screenshot(QStringLiteral("server-down-kept"));
    EXPECT_EQ(demoLogLines(registered(42002)), 0);
    EXPECT_EQ(demoLogLines(moved(42002, "")), 0);

    serverUp();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return demoLogLines(registered(42002)) >= 1
                        && demoLogLines(moved(42002, "/api/v3/process/sign")) >= 1;
            },
            kScreenTimeoutMs))
            << "the work kept while the server was down never reached it; server: "
            << demoLogTail().toStdString();
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines(registered(42002)), 1);
    EXPECT_EQ(demoLogLines(moved(42002, "/api/v3/process/sign")), 1);
    EXPECT_TRUE(
            QTest::qWaitFor([] { return ProcessFormPage::keptOnDevice.get() == nullptr; }, 10000))
            << "the process still says its work waits on the device";
    screenshot(QStringLiteral("server-up-sent"));
    if (lastRoute() == u"/processForm")
        closeProcess();
}

// The synchronisation screen, from the drawer's entry unless a replay opened it already.
void openTheSynchronisationScreen(int waiting)
{
    if (lastRoute() == u"/processSyncing")
        return;
    if (lastRoute() == u"/processForm")
        closeProcess();
    if (::testing::Test::HasFatalFailure())
        return;
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([] { return pendingRow() != nullptr; }, 10000))
            << "the drawer does not show the work waiting";
    EXPECT_EQ(pendingRowText(), pendingText(waiting));
    screenshot(QStringLiteral("refused-drawer"));
    QWidget *row = pendingRow();
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processSyncing"; }, 10000))
            << "the drawer's entry did not open the synchronisation screen; routes: "
            << routesSoFar();
}

// A signature the server refuses on the replay: listed with the server's reason until the user
// gives it up, and never sent again after that.
void refusedOnTheReplayThenGivenUp()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0003"));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled());
    goOffline();
    if (::testing::Test::HasFatalFailure())
        return;
    validateWithASignature(QStringLiteral("refused-offline"));
    if (::testing::Test::HasFatalFailure())
        return;
    // Signed and validated on the device before the network returns.
    ASSERT_TRUE(QTest::qWaitFor([] { return stepBadges().value(0) == u"✓"; }, kScreenTimeoutMs))
            << "the step signed offline does not show as validated: " << shownBadges();
    EXPECT_TRUE(ProcessFormPage::keptOnDevice.waitShown(10000));
    screenshot(QStringLiteral("refused-offline-kept"));
    goOnline();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([] { return demoLogLines(kRefused) >= 1; }, kScreenTimeoutMs))
            << "the offline signature was never replayed; server: " << demoLogTail().toStdString();
    // What a replay opens comes with its start.
    QTest::qWait(1000);
    openTheSynchronisationScreen(1);
    if (::testing::Test::HasFatalFailure())
        return;

    const QString reason = inLanguage(QStringLiteral("Refusé par le serveur : %1"),
                                      QStringLiteral("رفضه الخادم: %1"))
                                   .arg(QStringLiteral("Habilitation du signataire expirée."));
    ASSERT_TRUE(QTest::qWaitFor(
            [&reason] {
                const QList<QWidget *> refused = syncingPieces(true);
                return refused.size() == 1 && pieceStatus(refused.first()) == reason
                        && pieceAnswer(refused.first(), "discard");
            },
            kScreenTimeoutMs))
            << "the refusal is not listed with the server's reason; " << syncingPieces(true).size()
            << " refused pieces shown";
    // The step is validated with its signature: the validation waits behind it, and goes
    // nowhere once it is refused.
    EXPECT_EQ(demoLogLines(moved(42003, "")), 0)
            << "the step's validation reached the server apart from its signature; server: "
            << linesAbout("42003");
    screenshot(QStringLiteral("refused-listed"));

    clickWidget(pieceAnswer(syncingPieces(true).first(), "discard"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *title = DialogPage::title.get<QLabel>();
                return title
                        && title->text()
                        == inLanguage(QStringLiteral("Abandonner cette modification ?"),
                                      QStringLiteral("هل تريد التخلي عن هذا التعديل؟"));
            },
            10000))
            << "giving the piece up asked no confirmation";
    screenshot(QStringLiteral("refused-discard-confirm"));
    DialogPage::validate.click();
    EXPECT_TRUE(noticeShows(inLanguage(QStringLiteral("Modification abandonnée"),
                                       QStringLiteral("تم التخلي عن التعديل"))))
            << "the user was not told the piece was given up";
    ASSERT_TRUE(QTest::qWaitFor([] { return syncingPieces(true).isEmpty(); }, 10000))
            << "the given-up piece is still listed";
    if (lastRoute() == u"/processSyncing" && SyncingPage::leave.waitShown(10000))
        SyncingPage::leave.click();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processSyncing"; }, 10000))
            << "the synchronisation screen stayed; routes: " << routesSoFar();
    // Past the replays that follow: the hub's reconnection, a retry.
    QTest::qWait(5000);
    EXPECT_EQ(demoLogLines(kRefused), 1)
            << "the given-up work was sent again; server: " << linesAbout("42003");
    EXPECT_EQ(demoLogLines(registered(42003)), 0);
    EXPECT_EQ(demoLogLines(moved(42003, "")), 0) << "the step went on without its signature";
    openDrawer();
    EXPECT_TRUE(QTest::qWaitFor([] { return pendingRow() == nullptr; }, 10000))
            << "the drawer still shows work waiting: " << pendingRowText().toStdString();
    screenshot(QStringLiteral("refused-given-up-drawer"));
}

// Work left on the device at a logout is its author's: the next user's session does not send it.
void anotherUsersSessionSendsNothingOfIt()
{
    openDrawer();
    const int before = pendingCount();
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0001"));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled());
    serverDown();
    if (::testing::Test::HasFatalFailure())
        return;
    validateWithASignature(QStringLiteral("left-at-logout"));
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(ProcessFormPage::keptOnDevice.waitShown(10000));
    closeProcess();
    if (::testing::Test::HasFatalFailure())
        return;
    openDrawer();
    // The step's validation, and the values saved on leaving the form.
    ASSERT_TRUE(QTest::qWaitFor([before] { return pendingCount() == before + 2; }, 10000))
            << "the drawer shows " << pendingRowText().toStdString();
    screenshot(QStringLiteral("left-at-logout-drawer"));

    signOutOfTheDrawer();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(LogoutWarningPage::box.waitShown(10000))
            << "the log-out with work unsent did not warn";
    const auto *headline = LogoutWarningPage::headline.get<QLabel>();
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text(), logoutHeadline(before + 2));
    screenshot(QStringLiteral("left-at-logout-warning"));
    DialogPage::action.click();
    awaitSignIn();
    if (::testing::Test::HasFatalFailure())
        return;

    serverUp();
    if (::testing::Test::HasFatalFailure())
        return;
    signInInTheRunsLanguage(kFirstUser);
    if (::testing::Test::HasFatalFailure())
        return;
    // A sign-in replays, and so does the hub's connection: past both.
    QTest::qWait(6000);
    EXPECT_EQ(demoLogLines(registered(42001)), 0) << "another user's session sent the signature";
    EXPECT_EQ(demoLogLines(moved(42001, "")), 0) << "another user's session sent the validation";
    openDrawer();
    EXPECT_EQ(pendingRow(), nullptr)
            << "another user's work is shown as this user's: " << pendingRowText().toStdString();
    screenshot(QStringLiteral("other-user-drawer"));
}

// The last steps validated while the server is down: the process shows the steps the device
// reached, closed and opened again, until the server has them.
void validatedToTheLastStepWhileTheServerIsDown()
{
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0002"));
    ASSERT_TRUE(QTest::qWaitFor([] { return stepBadges().size() == 3; }, kScreenTimeoutMs));
    EXPECT_EQ(stepBadges(),
              (QStringList{QStringLiteral("✓"), QStringLiteral("2"), QStringLiteral("3")}));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled());
    serverDown();
    if (::testing::Test::HasFatalFailure())
        return;
    const int signs = demoLogLines(moved(42002, "/api/v3/process/sign"));
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled()) << "the second step offers no validation";
    clickWidget(ProcessFormPage::validate.get());
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const QStringList badges = stepBadges();
                return badges.size() == 3 && badges.at(1) == u"✓";
            },
            kScreenTimeoutMs))
            << "the second step does not show as validated: " << shownBadges();
    EXPECT_TRUE(ProcessFormPage::keptOnDevice.waitShown(10000));
    screenshot(QStringLiteral("last-step-reached"));
    // The last step validated, the process is done with: back to its board.
    ASSERT_TRUE(ProcessFormPage::validate.waitEnabled()) << "the last step offers no validation";
    clickWidget(ProcessFormPage::validate.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the validated process did not close; badges " << shownBadges()
            << "; routes: " << routesSoFar();
    openBoardProcess(kBoard, QStringLiteral("CE-2026-0002"));
    EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return stepBadges()
                        == QStringList{QStringLiteral("✓"), QStringLiteral("✓"),
                                       QStringLiteral("✓")};
            },
            kScreenTimeoutMs))
            << "opened again, the process shows " << shownBadges();
    screenshot(QStringLiteral("last-step-reopened"));
    EXPECT_EQ(demoLogLines(moved(42002, "/api/v3/process/sign")), signs);

    serverUp();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor(
            [signs] { return demoLogLines(moved(42002, "/api/v3/process/sign")) >= signs + 2; },
            kScreenTimeoutMs))
            << "the steps validated while the server was down never reached it; server: "
            << demoLogTail().toStdString();
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines(moved(42002, "/api/v3/process/sign")), signs + 2);
    // Still not the other user's work.
    EXPECT_EQ(demoLogLines(registered(42001)), 0);
    screenshot(QStringLiteral("last-step-sent"));
    if (lastRoute() == u"/processForm")
        closeProcess();
}

// Back in its author's session, the work left at the logout goes.
void theAuthorsNextSessionSendsIt()
{
    signOutOfTheDrawer();
    if (::testing::Test::HasFatalFailure())
        return;
    // Nothing of this user's waits: no warning.
    QTest::qWait(500);
    EXPECT_EQ(LogoutWarningPage::box.get(), nullptr);
    awaitSignIn();
    if (::testing::Test::HasFatalFailure())
        return;
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return demoLogLines(registered(42001)) >= 1
                        && demoLogLines(moved(42001, "/api/v3/process/sign")) >= 1;
            },
            kScreenTimeoutMs))
            << "the work left at the logout never went in its author's session; server: "
            << demoLogTail().toStdString();
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines(registered(42001)), 1);
    EXPECT_EQ(demoLogLines(moved(42001, "/api/v3/process/sign")), 1);
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    signWhileTheServerIsDown();
    if (::testing::Test::HasFatalFailure())
        return;
    refusedOnTheReplayThenGivenUp();
    if (::testing::Test::HasFatalFailure())
        return;
    anotherUsersSessionSendsNothingOfIt();
    if (::testing::Test::HasFatalFailure())
        return;
    validatedToTheLastStepWhileTheServerIsDown();
    if (::testing::Test::HasFatalFailure())
        return;
    theAuthorsNextSessionSendsIt();
}

} // namespace

TEST(OfflineWork, ServerDownRefusedGivenUpAnotherUserAndTheLastStep)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
