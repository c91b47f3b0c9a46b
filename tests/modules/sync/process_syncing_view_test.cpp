/*
 * Checks the screen shown while changes made offline are sent: when it leaves by itself, what it
 * lists when work is left, and how a refused piece is sent again or given up. SyncingScene joins a
 * real replay to two scripted queues, a menu, a drawer, a recording navigator and notifier, and
 * hand-driven timers. A test queues pieces and sets their answers, then either holds a run open
 * with startHeldRun or finishes one with runOnce, and opens the view after that. What the screen
 * did is read from the recorded navigation and messages, from its cards and from the replay's
 * count of unsent work. The event loop has to be settled between these steps, because changes
 * reach the screen through it.
 */
#include "modules/sync/process_syncing_view.h"

#include "blocs/menu/menu_bloc.h"
#include "components/shared/buttons.h"
#include "core/async.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "services/offline/offline_replay.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/scripted_replay_queue.h"
#include "support/test_store.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

// A menu entry with a route and arguments. Leaving the screen should open "process" with this map
// and select "page-14", the entry's key, in the drawer.
DrawerItem syncingBoardEntry()
{
    return DrawerItem{QStringLiteral("page-14"),
                      QStringLiteral("Permis"),
                      std::nullopt,
                      QStringLiteral("process"),
                      1,
                      ValueMap{{"softwareId", 3}, {"pageId", 14}, {"name", "Permis"}},
                      std::nullopt};
}

// An entry with neither route nor arguments, for which the screen is expected to open "/" with an
// empty map.
DrawerItem syncingEntryWithoutRoute()
{
    return DrawerItem{QStringLiteral("menu-9"),
                      QStringLiteral("Accueil"),
                      std::nullopt,
                      std::nullopt,
                      1,
                      {},
                      std::nullopt};
}

// Runs the event loop three times, so that what is posted while handling one pass can still be
// delivered in the next.
void settleSyncing()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A refusal with status 422 and a reason. Unlike a kept outcome, it makes the piece one that the
// user has to answer.
offline::WorkOutcome refusedBecause(const char *reason)
{
    return offline::WorkOutcome::refused(422, QString::fromUtf8(reason));
}

// The answers of a refused piece's card, by their kind: "retry", "discard".
QPushButton *syncingAnswer(QWidget *card, const char *kind)
{
    // Buttons are matched by a property and not by their label, so the texts can change freely. A
    // card without such an answer gives null, which the tests use to check that a waiting piece
    // offers none.
    for (QPushButton *b : card->findChildren<QPushButton *>()) {
        if (b->property("syncingAnswer").toString() == QLatin1String(kind))
            return b;
    }
    return nullptr;
}

// The three texts of a card, in the order label, title, status. A missing label adds an empty
// string, so the list always has three entries and index 2 is the status.
QStringList syncingCardLines(QWidget *card)
{
    QStringList out;
    for (const char *name : {"syncingPieceLabel", "syncingPieceTitle", "syncingPieceStatus"}) {
        const auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        out.append(label ? label->text() : QString());
    }
    return out;
}

} // namespace

// The screen over a real replay of two scripted queues in a store of its own, the menu, and a
// navigator holding `below` and the screen.
struct SyncingScene
{
    explicit SyncingScene(const QList<DrawerItem> &entries = {syncingBoardEntry()},
                          const QStringList &below = {QStringLiteral("/document")})
    {
        // The screen's texts are checked in French, whatever an earlier program start in this
        // process left.
        setCurrentTranslations(nullptr);
        EXPECT_TRUE(dir.isValid());
        // The store is opened in the temporary directory first, as the scoped object refers to it.
        // Both have to exist before the queues and the replay are used.
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        replay.addQueue(10, creations);
        replay.addQueue(40, values);
        replay.setSessionUser(7);
        menu.add(MenuAddEvent{entries});
        // The menu handles its event asynchronously. Without this wait the screen could find it
        // still empty and take the way meant for an empty menu.
        runSync(menu.idle());
        for (const QString &route : below)
            navigator.push(route);
        navigator.push(QStringLiteral("/processSyncing"));
        // Forgets the pushes made here, so calls() holds just what the screen does. Tests can then
        // read an empty list as "it stayed".
        navigator.clearCalls();
    }
    ~SyncingScene()
    {
        // The order matters. The view goes first because it refers to the other members, then the
        // queues are let go so that a held run can end, since waiting for one that is still held
        // would last until the time limit. The store is closed last, when neither the replay nor
        // the blocs have work under way.
        view.reset();
        creations->held = false;
        values->held = false;
        waitForReplay();
        runSync(menu.idle());
        runSync(drawer.idle());
        scoped.reset();
        store.reset();
        // Puts back the translations that were current before this scene, so other tests in the
        // process aren't left without them.
        setCurrentTranslations(global);
    }

    ProcessSyncingView &open()
    {
        // Events from an earlier run are delivered before the view exists. It then has to decide
        // from the replay's present state and can't rely on a late signal.
        settleSyncing();
        view = std::make_unique<ProcessSyncingView>(
                ProcessSyncingServices{menu, drawer, replay, navigator, notify, timers});
        return *view;
    }
    // A run that holds at its first send until `release`.
    void startHeldRun()
    {
        // The queues are held before the run is requested, otherwise it could send its pieces
        // before the screen opens.
        creations->held = true;
        values->held = true;
        settleSyncing();
        replay.request("test");
        // A failed ASSERT in a helper returns from the helper alone, so the calling test goes on
        // after the failure is recorded.
        ASSERT_TRUE(replay.isRunning());
    }
    void release()
    {
        // Lets both queues answer and returns when the run has ended and its events have been
        // delivered.
        creations->held = false;
        values->held = false;
        waitForReplay();
    }
    void runOnce()
    {
        // Runs the replay to its end before returning. Pieces that were refused or kept stay in
        // the queues, which is the state most tests open the screen on.
        settleSyncing();
        runSync(replay.run());
    }
    void waitForReplay()
    {
        // Keeps the event loop turning while it waits, for at most ten seconds, so a run that
        // hangs fails the test instead of blocking it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !replay.isRunning(); }, 10000));
        settleSyncing();
    }
    bool waitFor(const std::function<bool()> &condition)
    {
        // Settles after the condition is met, so follow-up changes are in place too. The caller
        // has to check the result, as running out of time is reported by false and not by a
        // failure here.
        const bool met = QTest::qWaitFor(condition, 10000);
        settleSyncing();
        return met;
    }

    // Initialised before the constructor's body runs, so it holds the translations from before
    // they are set to null.
    const TranslationService *global = currentTranslations();
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Shared with the replay, so a test can change a queue's answers, hold or failure flag after
    // it has been added.
    std::shared_ptr<ScriptedReplayQueue> creations = std::make_shared<ScriptedReplayQueue>(
            QStringLiteral("processCreation"), QStringLiteral("creations"),
            QStringLiteral("Processus créés sur l'appareil"));
    std::shared_ptr<ScriptedReplayQueue> values = std::make_shared<ScriptedReplayQueue>(
            QStringLiteral("processAction"), QStringLiteral("values"),
            QStringLiteral("Valeurs des formulaires"));
    offline::OfflineReplay replay;
    MenuBloc menu;
    DrawerBloc drawer;
    // The empty first route doesn't count as a screen: after the constructor the stack is just the
    // routes in below and "/processSyncing".
    RecordingNavigator navigator{QString()};
    RecordingNotify notify;
    // Time moves only through advance, so the tests of long limits take no real time and can stop
    // one millisecond short.
    ManualTimers timers;
    std::unique_ptr<ProcessSyncingView> view;
};

TEST(ProcessSyncingView, ARunThatEndsWithNothingLeftOpensTheFirstEntryAlone)
{
    struct Case
    {
        // Below is what lies under the syncing screen. Whatever it holds, the route opened has to
        // end up alone on the stack.
        const char *name;
        QList<DrawerItem> menu;
        QStringList below;
        QString route;
        Value arguments;
        QString selected;
    };
    const Case cases[] = {
            {"over a screen",
             {syncingBoardEntry()},
             {"/document"},
             "process",
             Value(syncingBoardEntry().arguments),
             "page-14"},
            {"the only route",
             {syncingBoardEntry()},
             {},
             "process",
             Value(syncingBoardEntry().arguments),
             "page-14"},
            {"entry without route",
             {syncingEntryWithoutRoute()},
             {"/x"},
             "/",
             Value(ValueMap{}),
             "menu-9"},
            {"empty menu", {}, {"/x"}, "/accessDenied", Value(), "menu-3"},
    };
    for (const Case &c : cases) {
        SyncingScene scene(c.menu, c.below);
        // The arguments are the piece's own number, the label its card shows and the process it
        // belongs to, which a scripted answer can read back as "process".
        scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
        // The run has to be under way before the view opens. With the send held, the test can look
        // at the screen while it waits, and the release below then ends the run with nothing left.
        scene.startHeldRun();
        ProcessSyncingView &view = scene.open();
        settleSyncing();
        EXPECT_TRUE(scene.navigator.calls().isEmpty()) << c.name << ": stays while the run sends";
        EXPECT_TRUE(view.isTurning()) << c.name;
        ASSERT_EQ(view.pieceCards().size(), 1) << c.name << ": what waits is listed";
        EXPECT_EQ(syncingCardLines(view.pieceCards()[0]),
                  (QStringList{"Valeurs du processus « Ronde »", "Valeurs des formulaires",
                               "En attente d'envoi"}))
                << c.name;
        scene.release();
        // The drawer takes its selection asynchronously, so its state is read once it is idle.
        runSync(scene.drawer.idle());
        EXPECT_EQ(scene.navigator.routeNames(), QStringList{c.route}) << c.name;
        // A replace or a push followed by further calls would leave the same stack, so the number
        // of calls is checked as well.
        EXPECT_EQ(scene.navigator.calls().size(), 1) << c.name << ": leaves once";
        EXPECT_EQ(scene.navigator.currentArguments(), c.arguments) << c.name;
        EXPECT_EQ(scene.drawer.state().selectedId, c.selected) << c.name;
    }
}

TEST(ProcessSyncingView, ARunThatEndsWithWorkLeftStopsListsItRefusedFirstAndOffersContinuer)
{
    SyncingScene scene;
    scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 32);
    scene.values->queue(2, QStringLiteral("Valeurs du processus « Pompe P2 »"), 31);
    // Process 31 is refused with a reason and the other one, 32, is kept for a later try. The one
    // to be refused was queued second, so finding it on the first card shows that refused pieces
    // are sorted ahead of waiting ones.
    scene.values->answer = [](const ValueMap &entry) {
        return entry.value("process") == Value(31)
                ? refusedBecause("La pression doit être comprise entre 0 et 16 bar")
                : offline::WorkOutcome::kept(QStringLiteral("503"));
    };
    scene.startHeldRun();
    ProcessSyncingView &view = scene.open();
    scene.release();

    EXPECT_TRUE(scene.navigator.calls().isEmpty()) << "the user is told, not sent on";
    EXPECT_FALSE(view.isTurning());
    EXPECT_EQ(view.text()->text(), "Des modifications restent sur cet appareil");
    // A waiting piece and a refused one are counted on separate lines, each in the singular as
    // there is one of each.
    EXPECT_EQ(view.counts()->text(),
              "1 modification en attente d'envoi\n"
              "1 modification refusée par le serveur");
    const QList<QWidget *> cards = view.pieceCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(syncingCardLines(cards[0]),
              (QStringList{"Valeurs du processus « Pompe P2 »", "Valeurs des formulaires",
                           "Refusé par le serveur : La pression doit être comprise entre 0 et "
                           "16 bar"}));
    EXPECT_TRUE(cards[0]->property("refused").toBool());
    EXPECT_NE(syncingAnswer(cards[0], "retry"), nullptr);
    EXPECT_NE(syncingAnswer(cards[0], "discard"), nullptr);
    EXPECT_EQ(syncingCardLines(cards[1])[2], "En attente d'envoi");
    EXPECT_EQ(syncingAnswer(cards[1], "retry"), nullptr) << "only a refused piece is answered";

    ASSERT_FALSE(view.leaveButton()->isHidden());
    EXPECT_EQ(view.leaveButton()->params().label, "Continuer");
    QTest::mouseClick(view.leaveButton(), Qt::LeftButton);
    settleSyncing();
    EXPECT_EQ(scene.navigator.routeNames(), QStringList{"process"});
    // Both the kept and the refused piece count as unsent, so 2 means that leaving neither dropped
    // nor sent anything.
    EXPECT_EQ(scene.replay.unsentCount(), 2) << "leaving loses nothing";
}

// The decisions alone, without a window: opened while a run sends it waits for the run's end;
// opened after the run has ended it decides at once instead of waiting for a change that never
// comes.
TEST(ProcessSyncingController, DecidesFromTheReplayWhenOpenedAndAtTheEndOfTheRun)
{
    struct Case
    {
        const char *name;
        // The first two flags set up the replay before the controller starts, and the last two
        // fields are the state expected right after it.
        bool running;
        bool workLeft;
        SyncingPhase phase;
        bool leaves;
    };
    const Case cases[] = {
            {"a run under way", true, true, SyncingPhase::running, false},
            {"ended with nothing left", false, false, SyncingPhase::stopped, true},
            {"ended with work left", false, true, SyncingPhase::stopped, false},
    };
    for (const Case &c : cases) {
        SyncingScene scene;
        if (c.workLeft) {
            scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
            scene.values->answer = [](const ValueMap &) {
                return refusedBecause("Non");
            };
        }
        // With neither flag set, nothing is queued and no run is made. The replay is simply at
        // rest, and the controller has to leave at once.
        if (c.running)
            scene.startHeldRun();
        else if (c.workLeft)
            scene.runOnce();
        // Declared after the scene, so it is destroyed first and never outlives the objects it
        // refers to.
        ProcessSyncingController controller(ProcessSyncingControls{scene.replay, scene.menu,
                                                                   scene.drawer, scene.navigator,
                                                                   scene.notify, scene.timers});
        controller.start();
        settleSyncing();
        EXPECT_EQ(controller.state().phase, c.phase) << c.name;
        EXPECT_EQ(controller.state().left, c.leaves) << c.name;
        const QStringList stack
                = c.leaves ? QStringList{"process"} : QStringList{"/document", "/processSyncing"};
        EXPECT_EQ(scene.navigator.routeNames(), stack) << c.name;
        // The way on is offered as soon as the replay has stopped. A run under way offers it after
        // a delay, which hasn't passed here as the timers stand still.
        EXPECT_EQ(controller.state().mayLeave, c.phase == SyncingPhase::stopped) << c.name;
        EXPECT_EQ(controller.state().answers(), c.workLeft && !c.running)
                << c.name << ": refused pieces are answered once the run has ended";
        if (!c.running)
            continue;
        // The run ends with the piece refused: the controller stays, with the way on.
        scene.release();
        // The same controller has now heard the end of the run. The one queued piece was refused,
        // which leaves work behind, so it stops and stays.
        EXPECT_EQ(controller.state().phase, SyncingPhase::stopped) << c.name;
        EXPECT_EQ(controller.state().refused, 1) << c.name;
        EXPECT_TRUE(controller.state().mayLeave) << c.name;
        EXPECT_FALSE(controller.state().left) << c.name;
    }
}

TEST(ProcessSyncingView, RenvoyerSendsTheRefusedPieceAgainAndSaysHowItWent)
{
    struct Case
    {
        const char *name;
        // What the server answers the second time. The first answer is a refusal in each case, as
        // that is what puts the "retry" button on the card.
        offline::WorkOutcome second;
        QString told;
        NoticeKind kind;
        bool stays;
    };
    const Case cases[] = {
            {"accepted", offline::WorkOutcome::sent(), "Modification envoyée", NoticeKind::Success,
             false},
            {"refused again", refusedBecause("Étape close"),
             "Refusée à nouveau par le serveur : Étape close", NoticeKind::Error, true},
            {"server not reached", offline::WorkOutcome::kept(QStringLiteral("500")),
             "Pas encore envoyée : elle reste sur l'appareil", NoticeKind::Info, true},
    };
    for (const Case &c : cases) {
        SyncingScene scene;
        scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
        scene.values->answer = [](const ValueMap &) {
            return refusedBecause("Non");
        };
        scene.runOnce();
        ProcessSyncingView &view = scene.open();
        settleSyncing();
        ASSERT_EQ(view.pieceCards().size(), 1) << c.name;
        // A copy, so that the scripted answer owns its outcome and doesn't depend on the loop's
        // case.
        const offline::WorkOutcome second = c.second;
        scene.values->answer = [second](const ValueMap &) {
            return second;
        };
        // The new answer is in place before the click, so the piece is sent under it. The old one
        // would refuse the piece again whatever the case says.
        QTest::mouseClick(syncingAnswer(view.pieceCards()[0], "retry"), Qt::LeftButton);
        ASSERT_TRUE(scene.waitFor([&] { return !scene.notify.snackBarTexts().isEmpty(); }))
                << c.name;
        scene.waitForReplay();
        // One send by the first run and one by the retry. A third would mean that the piece was
        // sent again without being asked for.
        EXPECT_EQ(scene.values->sends, 2) << c.name << ": the replay sent it again";
        EXPECT_EQ(scene.notify.snackBarTexts(), QStringList{c.told}) << c.name;
        EXPECT_EQ(scene.notify.last()->kind, c.kind) << c.name;
        // An accepted piece was the last one, so the screen leaves as after a run with nothing
        // left. In the other two cases the piece is still there, and so is its card.
        EXPECT_EQ(scene.navigator.calls().isEmpty(), c.stays) << c.name;
        if (c.stays) {
            EXPECT_EQ(view.pieceCards().size(), 1) << c.name;
        }
    }
}

TEST(ProcessSyncingView, AbandonnerAsksFirstThenGivesTheCreationUpWithWhatDependsOnIt)
{
    SyncingScene scene;
    const qint64 local = 2'000'500;
    // The creation carries its local number, and the next piece names that number as its process,
    // which makes it depend on the creation. The third belongs to process 31 and has to survive.
    scene.creations->queue(local, QStringLiteral("Création du processus « Permis »"), 0, local);
    scene.values->queue(1, QStringLiteral("Valeurs du processus « Permis »"), local);
    scene.values->queue(2, QStringLiteral("Valeurs du processus « Ronde »"), 31);
    scene.creations->answer = [](const ValueMap &) {
        return refusedBecause("Droits insuffisants");
    };
    scene.values->answer = [](const ValueMap &) {
        return offline::WorkOutcome::kept(QStringLiteral("503"));
    };
    scene.runOnce();
    ProcessSyncingView &view = scene.open();
    settleSyncing();
    ASSERT_EQ(view.pieceCards().size(), 3);
    EXPECT_TRUE(view.pieceCards()[0]->property("refused").toBool());

    // The refused creation is on the first card. The click must do no more than ask, so the dialog
    // is recorded and all three pieces are still unsent until the test confirms.
    QTest::mouseClick(syncingAnswer(view.pieceCards()[0], "discard"), Qt::LeftButton);
    const QList<RecordingNotify::Call> asked
            = scene.notify.callsOf(RecordingNotify::Op::ConfirmDialog);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Abandonner cette modification ?");
    EXPECT_EQ(asked[0].text,
              "Création du processus « Permis »\n\n"
              "Elle sera supprimée de cet appareil sans être envoyée : elle sera "
              "perdue définitivement.\n"
              "La modification qui en dépend sera aussi perdue.");
    EXPECT_EQ(scene.replay.unsentCount(), 3) << "nothing goes before the answer";

    // Plays the user's yes. Giving up is asynchronous, so its message is waited for before the
    // counts are read.
    asked[0].onConfirm();
    ASSERT_TRUE(scene.waitFor([&] { return !scene.notify.snackBarTexts().isEmpty(); }));
    // The creation and the values that depended on it make 2, which leaves 1 of the 3 pieces.
    EXPECT_EQ(scene.notify.snackBarTexts(), QStringList{"2 modifications abandonnées"});
    EXPECT_EQ(scene.replay.unsentCount(), 1);
    // The cards are rebuilt apart from the message, so the shorter list gets a wait of its own.
    ASSERT_TRUE(scene.waitFor([&] { return view.pieceCards().size() == 1; }));
    EXPECT_EQ(syncingCardLines(view.pieceCards()[0])[0], "Valeurs du processus « Ronde »");
    EXPECT_TRUE(scene.navigator.calls().isEmpty()) << "work is still left";
}

TEST(ProcessSyncingView, AGiveUpThatFailsSaysSoAndKeepsThePiece)
{
    SyncingScene scene;
    scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
    scene.values->answer = [](const ValueMap &) {
        return refusedBecause("Non");
    };
    scene.runOnce();
    ProcessSyncingView &view = scene.open();
    settleSyncing();
    // Set after the run, so the piece is refused normally and just the attempt to give it up
    // fails.
    scene.values->failDiscard = true;
    // Goes through the controller, without the button, as it is the outcome after the question
    // that matters here. The first piece exists because the run above left exactly one.
    view.controller().askDiscard(view.controller().state().pieces.at(0));
    ASSERT_EQ(scene.notify.callsOf(RecordingNotify::Op::ConfirmDialog).size(), 1);
    scene.notify.callsOf(RecordingNotify::Op::ConfirmDialog)[0].onConfirm();
    ASSERT_TRUE(scene.waitFor([&] { return !scene.notify.snackBarTexts().isEmpty(); }));
    EXPECT_EQ(scene.notify.snackBarTexts(),
              QStringList{"Cette modification n'a pas pu être abandonnée"});
    EXPECT_EQ(scene.notify.last()->kind, NoticeKind::Error);
    EXPECT_EQ(scene.replay.unsentCount(), 1);
    // If acting stayed set after a failure, the user could neither try again nor send the piece.
    EXPECT_FALSE(view.controller().state().acting) << "the answers are taken again";
}

TEST(ProcessSyncingView, AReplayThatNeverEndsCanBeLeftAndGoesOn)
{
    SyncingScene scene;
    scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
    scene.startHeldRun();
    ProcessSyncingView &view = scene.open();
    // One millisecond before the limit the button must still be hidden, and the single millisecond
    // added below has to bring it out. This pins the limit exactly.
    scene.timers.advance(ProcessSyncingView::kOfferLeaveMs - 1);
    settleSyncing();
    EXPECT_TRUE(view.leaveButton()->isHidden());
    EXPECT_TRUE(scene.navigator.calls().isEmpty());
    scene.timers.advance(1);
    ASSERT_FALSE(view.leaveButton()->isHidden());
    EXPECT_EQ(view.leaveButton()->params().label, "Continuer en arrière-plan");
    QTest::mouseClick(view.leaveButton(), Qt::LeftButton);
    settleSyncing();
    EXPECT_EQ(scene.navigator.routeNames(), QStringList{"process"});
    // The run is still held at its first send, so this shows that leaving the screen doesn't
    // cancel it.
    EXPECT_TRUE(scene.replay.isRunning()) << "the replay is not stopped";
    // Its end, heard later, changes nothing more.
    scene.release();
    // Still the one call made by the button. The end of the run would otherwise open the first
    // entry a second time, over whatever the user has gone on to.
    EXPECT_EQ(scene.navigator.calls().size(), 1);
}

TEST(ProcessSyncingView, ThePictureStopsAfterAnHourAndTheTextStays)
{
    SyncingScene scene;
    scene.values->queue(1, QStringLiteral("Valeurs du processus « Ronde »"), 31);
    scene.startHeldRun();
    ProcessSyncingView &view = scene.open();
    EXPECT_TRUE(view.isTurning());
    // The run is still held when the limit is reached, so it is the timer alone that stops the
    // picture.
    scene.timers.advance(ProcessSyncingView::kTurningLimitMs);
    EXPECT_FALSE(view.isTurning());
    // The picture comes to rest at its starting angle and not wherever it happened to be. The text
    // still says that the work goes on, because it does.
    EXPECT_EQ(view.angle(), 0);
    EXPECT_EQ(view.text()->text(), "Synchronisation des données en cours, veuillez patienter...");
}

} // namespace tarvik::testing
