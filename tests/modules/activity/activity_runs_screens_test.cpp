// The runs and planning screens over their holders and the fake server: what a row shows, the
// search, the capture each tap opens (once), and what the user sees when a load or a creation
// fails. The planning screen's own holder outlives the screen while a request is on its way.

#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/activity/activity_planning_bloc.h"
#include "components/routes/route_table.h"
#include "components/routes/screen_routes.h"
#include "core/async.h"
#include "modules/activity/activity_instance_routes.h"
#include "modules/activity/activity_instance_view.h"
#include "modules/activity/activity_planning_view.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kRunsPath = QStringLiteral("/api/v3/activite_instance/gets");
const QString kPlanningPath = QStringLiteral("/api/v3/activite/gets");
const QString kCreatePath = QStringLiteral("/api/activite_instance/create");

// The planning screen makes its own holder, whereas the runs screen works on one that the test
// creates with makeRuns(). Both open captures on the recording navigator, where capturesOpened()
// reads them back.
class ActivityRunsScreensTest : public ShellTestSetup
{
public:
    // The holder works on the box, which stands on the base's store, so it goes before the base
    // takes its part down.
    void TearDown() override
    {
        runs.reset();
        ShellTestSetup::TearDown();
    }

    // Left to each test and not done in SetUp, so that the server's answers can be set before the
    // holder exists.
    void makeRuns() { runs = std::make_unique<ActivityInstanceBloc>(runsRepository, box); }
    // Needs makeRuns() first, as it dereferences the holder.
    ActivityInstanceScreenServices runScreen() { return {*runs, navigator, notify}; }
    ActivityPlanningScreenServices planningScreen()
    {
        return {plannings, runsRepository, navigator, notify};
    }
    // Reads the navigator's record of calls and not its stack, so a capture that was opened and
    // closed again still counts, and one opened twice appears twice.
    QList<ActivityCaptureArguments> capturesOpened() const
    {
        QList<ActivityCaptureArguments> out;
        for (const RecordingNavigator::Call &call : navigator.calls()) {
            if (call.route == QString::fromLatin1(kActivityCaptureRoute))
                out.append(*ActivityCaptureArguments::from(call.value));
        }
        return out;
    }

    ActivityInstanceRepository runsRepository{client, ActivityBox::instance()};
    ActivityPlanningRepository plannings{client};
    // Dereferences the store while the fixture is being constructed, before SetUp runs, so the
    // base constructor must already have made it.
    ActivityInstanceBox box{*store};
    std::unique_ptr<ActivityInstanceBloc> runs;
    RecordingNavigator navigator{QStringLiteral("activity_progress")};
    RecordingNotify notify;
};

// What a label reads, without the marks that keep a date in order in an Arabic line.
QString readText(const QLabel *label)
{
    // Works on a copy, so the label keeps its marks. U+2066 opens a left-to-right stretch and
    // U+2069 closes it; both are invisible and would make the comparison with a plain date fail.
    QString text = label->text();
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// Keeps the order of the row's labels: number, activity name, last capture, progress.
QStringList textsOf(const ActivityInstanceListItemView &row)
{
    QStringList out;
    for (const QLabel *label : row.texts())
        out.append(readText(label));
    return out;
}

} // namespace

TEST(ActivityRunTexts, ARowSaysWhatItLacksPlainly)
{
    struct Case
    {
        const char *name;
        std::optional<QString> progression;
        std::optional<QDateTime> updated;
        QString progress;
        QString lastCapture;
    };
    // 5 March 2026 at 14:07, shown as 05/03/26 14:07: the day comes first and both day and month
    // have two digits.
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    const Case cases[] = {
            {"both", QStringLiteral("40"), when, QStringLiteral("40 %"),
             QStringLiteral("Dernière saisie: 05/03/26 14:07")},
            {"no progression", std::nullopt, when, QStringLiteral("0 %"),
             QStringLiteral("Dernière saisie: 05/03/26 14:07")},
            {"empty progression", QString(), std::nullopt, QStringLiteral("0 %"),
             QStringLiteral("Dernière saisie: ")},
    };
    // An unset progression and an empty one both read "0 %". A missing date keeps the label's
    // opening words and leaves the rest blank.
    for (const Case &c : cases) {
        ActivityInstance run;
        run.progression = c.progression;
        run.updatedDate = c.updated;
        EXPECT_EQ(instanceProgressText(run), c.progress) << c.name;
        EXPECT_EQ(instanceLastCaptureText(run), c.lastCapture) << c.name;
    }
}

TEST(ActivityRunTexts, TheSearchMatchesActivityNamesWithoutAccentsAndDropsNamelessRuns)
{
    ActivityInstance boiler;
    boiler.id = 1;
    boiler.name = QStringLiteral("Tournée chaufferie");
    ActivityInstance nameless;
    nameless.id = 2;
    ActivityInstance workshop;
    workshop.id = 3;
    workshop.name = QStringLiteral("Relevés atelier");
    const QList<ActivityInstance> all{boiler, nameless, workshop};
    // An empty search does not filter, so the nameless run is still there; it drops out as soon as
    // something is typed.
    EXPECT_EQ(instancesMatching(all, QString()).size(), 3);
    // Typed without the accent or the capital of "Tournée", and still found.
    const QList<ActivityInstance> found = instancesMatching(all, QStringLiteral("tournee"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, 1);
    EXPECT_TRUE(instancesMatching(all, QStringLiteral("zz")).isEmpty());
}

TEST_F(ActivityRunsScreensTest, TheRunsLoadForTheSoftwareAndATapOpensTheCaptureThenReloads)
{
    // The second run has no activity name, date or progression, as a run may come from the server
    // with these fields left out.
    server.route("GET", kRunsPath, FakeAnswer::json(QByteArray(R"({"instances": [
        {"id": 101, "activite": "Tournée chaufferie", "activite_id": 1, "number": 1,
         "last_modification_date": "2026-12-01 16:40:00", "progression": 100,
         "synchronized": true},
        {"id": 102, "activite_id": 1, "number": 2, "synchronized": false}]})")));
    makeRuns();
    // The 6 is the software whose runs are shown. Building the view starts the load, which the
    // next line waits for.
    ActivityInstanceView view(runScreen(), 6);
    runSync(runs->idle());
    ASSERT_NE(view.list(), nullptr);
    ASSERT_EQ(view.list()->rows().size(), 2);
    const ActivityInstanceListItemView &first = *view.list()->rows()[0];
    // The server's "2026-12-01 16:40:00" becomes 01/12/26 16:40, and the number 100 becomes "100
    // %".
    EXPECT_EQ(textsOf(first),
              (QStringList{QStringLiteral("1"), QStringLiteral("Tournée chaufferie"),
                           QStringLiteral("Dernière saisie: 01/12/26 16:40"),
                           QStringLiteral("100 %")}));
    EXPECT_TRUE(first.synchronized());
    EXPECT_FALSE(view.list()->rows()[1]->synchronized());

    // The run without an activity name goes with any search.
    QTest::keyClicks(view.searchField(), QStringLiteral("chauff"));
    ASSERT_EQ(view.list()->rows().size(), 1);
    EXPECT_EQ(view.list()->rows()[0]->instanceId(), 101);

    QTest::mouseClick(view.list()->rows()[0], Qt::LeftButton);
    // The pair is the run's id and its activity's id: run 101 of activity 1.
    ASSERT_EQ(capturesOpened(), (QList<ActivityCaptureArguments>{{101, 1}}));
    // Back from the capture, the screen asks for the list again (the holder answers from what
    // it holds): the event reaches it.
    server.clearRequests();
    // A copy of run 101, put back under the same key with a progression of 55. The server would
    // still answer 100, so a row with "55 %" proves that the reload read the stored runs.
    ActivityInstance moved = runs->state().data[0];
    moved.progression = QStringLiteral("55");
    box.put(MapKey(moved.id), moved);
    // Closing the capture lets the screen go on and ask again. The turn of the event loop that
    // follows gives it the chance to do so before the holder is waited for.
    navigator.pop();
    QTest::qWait(0);
    runSync(runs->idle());
    ASSERT_FALSE(view.list()->rows().isEmpty());
    // Index 3 is the progress, the last of the four texts.
    EXPECT_EQ(view.list()->rows()[0]->texts()[3]->text(), QStringLiteral("55 %"))
            << "the stored runs answered the reload";
}

TEST_F(ActivityRunsScreensTest, WithoutASoftwareNothingIsAskedAndAFailedLoadSaysSo)
{
    server.route("GET", kRunsPath, FakeAnswer::json(QByteArray("{}"), 500));
    makeRuns();
    {
        // With no software given, the view sends no request. It lives in its own block so that it
        // is gone before the second view loads on the same holder.
        ActivityInstanceView view(runScreen(), std::nullopt);
        runSync(runs->idle());
        EXPECT_TRUE(server.requestsTo(kRunsPath).isEmpty());
        ASSERT_NE(view.list(), nullptr) << "the list loaded at start-up (empty here)";
        EXPECT_TRUE(view.list()->rows().isEmpty());
    }
    ActivityInstanceView view(runScreen(), 6);
    EXPECT_TRUE(view.loading());
    runSync(runs->idle());
    EXPECT_FALSE(view.loading()) << "the spinner ends";
    // A null list means that the load failed; a load that worked but found nothing gives a list
    // without rows, as above.
    EXPECT_EQ(view.list(), nullptr);
    EXPECT_FALSE(view.failure()->isHidden());
}

TEST_F(ActivityRunsScreensTest, EachCreatedRunOpensOnceAndAFailedCreationIsToldOfAndOpensNothing)
{
    server.route("GET", kPlanningPath, FakeAnswer::json(QByteArray(R"([
        {"id": 1, "libelle": "Tournée chaufferie", "dueDate": "2026-12-31 08:30:00"},
        {"id": 2, "libelle": "Relevés atelier"}])")));
    server.route("POST", kCreatePath,
                 FakeAnswer::json(QByteArray(R"({"id": 41, "activite_id": 1, "number": 7})")));
    // The view builds its own holder and starts loading at once, so the routes are set first and
    // the test reaches the holder through planning().
    ActivityPlanningView view(planningScreen(), 1);
    EXPECT_TRUE(view.busy());
    runSync(view.planning().idle());
    EXPECT_FALSE(view.busy());
    ASSERT_EQ(view.list()->rows().size(), 2);
    EXPECT_EQ(view.list()->rows()[0]->label()->text(), QStringLiteral("Tournée chaufferie"));
    EXPECT_EQ(readText(view.list()->rows()[0]->dueDate()), QStringLiteral("31/12/26 08:30"));
    // The second activity has no dueDate, and its label stays empty.
    EXPECT_EQ(readText(view.list()->rows()[1]->dueDate()), QString());

    QTest::mouseClick(view.list()->rows()[0], Qt::LeftButton);
    runSync(view.planning().idle());
    // The answer is changed between the two taps, so each creation gives a different run and a
    // capture opened twice or for the wrong row would show.
    server.route("POST", kCreatePath,
                 FakeAnswer::json(QByteArray(R"({"id": 42, "activite_id": 2, "number": 8})")));
    QTest::mouseClick(view.list()->rows()[1], Qt::LeftButton);
    runSync(view.planning().idle());
    // Each pair comes from the creation's answer: 41 for activity 1, then 42 for activity 2, once
    // each.
    EXPECT_EQ(capturesOpened(), (QList<ActivityCaptureArguments>{{41, 1}, {42, 2}}));

    server.route("POST", kCreatePath, FakeAnswer::json(QByteArray("{}"), 500));
    // The first row again, which now gets a refusal: the two earlier captures stay the only ones,
    // and the screen must leave its busy state.
    QTest::mouseClick(view.list()->rows()[0], Qt::LeftButton);
    runSync(view.planning().idle());
    EXPECT_EQ(capturesOpened().size(), 2) << "nothing more opened";
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{QStringLiteral("L'instance n'a pas pu être créée.")});
    EXPECT_FALSE(view.busy());
    EXPECT_EQ(view.list()->rows().size(), 2) << "the list stays";
}

TEST_F(ActivityRunsScreensTest, AFailedPlanningLoadSaysSoAndTheHolderOutlivesAClosedScreen)
{
    server.route("GET", kPlanningPath, FakeAnswer::json(QByteArray("{}"), 500));
    {
        ActivityPlanningView view(planningScreen(), 1);
        runSync(view.planning().idle());
        EXPECT_TRUE(view.list()->rows().isEmpty());
        // The message is a label inside the list widget, so the list exists here even though the
        // load failed.
        EXPECT_NE(view.list()->findChild<QLabel *>(QStringLiteral("activityRunFailure")), nullptr);
        EXPECT_FALSE(view.busy());
    }
    // The answer is held back by 200 ms, so that the next screen is closed before it comes.
    FakeAnswer slow = FakeAnswer::json(QByteArray(R"([{"id": 1, "libelle": "A"}])"));
    slow.delayMs = 200;
    server.route("GET", kPlanningPath, slow);
    {
        // Built and destroyed at once: the constructor has started the load, and its holder has to
        // stay alive until the request is done.
        ActivityPlanningView closing(planningScreen(), 1);
    }
    // The handler resumes on the kept holder once the answer comes, then the holder goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestsTo(kPlanningPath).size() == 2; }));
    // Longer than the 200 ms delay, so the answer arrives while the test still runs and a callback
    // into the destroyed screen would show.
    QTest::qWait(400);
    EXPECT_TRUE(navigator.calls().isEmpty());
}

TEST_F(ActivityRunsScreensTest, TheRoutesBuildBothScreensInTheFrame)
{
    makeRuns();
    // The registry now owns the holder and the fixture's pointer is empty, so the reset in
    // TearDown has nothing left to do.
    registry.set<ActivityInstanceBloc>(std::move(runs));
    registry.set<ActivityInstanceRepository>(
            std::make_unique<ActivityInstanceRepository>(client, ActivityBox::instance()));
    registry.set<ActivityPlanningRepository>(std::make_unique<ActivityPlanningRepository>(client));
    RouteTable table;
    ScreenServices services;
    services.registry = &registry;
    services.navigator = &navigator;
    services.notify = &notify;
    registerActivityRunRoutes(table, services);
    // Both routes take the software's id from the same argument, as a 64-bit number under
    // "softwareId".
    const Value arguments(ValueMap{{"softwareId", Value(qint64(1))}});
    // The built screen has no parent, so the test takes ownership of it.
    std::unique_ptr<QWidget> runsScreen(
            table.build(QStringLiteral("activity_progress"), arguments));
    EXPECT_NE(qobject_cast<ActivityInstanceView *>(runsScreen.get()), nullptr);
    std::unique_ptr<QWidget> planning(table.build(QStringLiteral("activity_planning"), arguments));
    EXPECT_NE(qobject_cast<ActivityPlanningView *>(planning.get()), nullptr);
    // Closed while its load is still on the way. The waits below let the request reach the server
    // and give the holder time to finish before the fixture is taken down.
    planning.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestsTo(kPlanningPath).isEmpty(); }));
    runSync(registry.get<ActivityInstanceBloc>().idle());
    QTest::qWait(100);
}
