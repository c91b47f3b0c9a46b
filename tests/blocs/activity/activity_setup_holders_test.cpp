// The holders of an activity's set-up: the equipment of an activity and the reading definitions
// of an equipment load from the server or, offline, from the device; every change ends in a
// state the screen can leave; a load asked for later, or a change of user, wins over an answer
// still on its way; what the device kept goes with the other company data.

#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/activity/activity_property_bloc.h"
#include "blocs/activity/activity_services.h"
#include "blocs/activity/reading_files.h"
#include "blocs/authentication/authentication_bloc.h"
#include "core/async.h"
#include "core/json.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kEquipmentOf3 = QStringLiteral("/api/activite_equipement/get/3");
const QString kReadingsOf61 = QStringLiteral("/api/equipment/setting/get-all-propriete/61/Releves");

// Builds the server's answer for the given placement ids. Every item names activity 3, even when a
// test serves it for another activity. An empty list gives an empty array, since the comma is only
// added once an item is there.
QByteArray placedJson(QList<int> ids)
{
    QByteArray items;
    for (int id : ids) {
        if (!items.isEmpty())
            items += ',';
        // The first arg fills both %1 markers and the second fills %2, so id 5 becomes "Vanne 5"
        // with equipementId 50.
        items += QStringLiteral(R"({"id":%1,"name":"Vanne %1","activiteId":3,"equipementId":%2,)"
                                R"("idx":1,"objectActiviteId":900})")
                         .arg(id)
                         .arg(id * 10)
                         .toUtf8();
    }
    return R"({"activiteEquipements":[)" + items + "]}";
}

// Keeps the order of the items, so a comparison with an expected list checks the order as well as
// the ids.
template<class T>
QList<qint64> idsOf(const QList<T> &items)
{
    QList<qint64> out;
    for (const T &item : items)
        out.append(item.id);
    return out;
}

class ActivitySetupHoldersTest : public ShellTestSetup
{
public:
    // Adds one event and waits until the bloc has nothing left to do, so the state can be read
    // right after. A test that needs two events under way at once has to call add itself. The
    // event is taken by value, so one constant event can serve several cases.
    template<class Holder, class Event>
    void run(Holder &holder, Event event)
    {
        holder.add(std::move(event));
        runSync(holder.idle());
    }
    // Reads the last request that reached the fake server. A request made offline does not get
    // there, so after an offline case this is still the body of an earlier one. Parsing it keeps
    // the order of the keys out of the comparison.
    Value lastBody() const { return parseJson(server.lastRequest().body); }
    // Lasts until the client is pointed back at the server, which is why the loops below do that
    // at the start of each case.
    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    ActivityEquipmentRepository placements{client};
    ActivityRepository activities{client, ActivityBox::instance()};
    // The tests hold the same boxes the blocs are given, to prepare what the device kept and to
    // look at what a load left there.
    ActivityEquipmentBox placementBox{*store};
    ActivityPropertyBox readingBox{*store};
};

} // namespace

TEST_F(ActivitySetupHoldersTest, TheEquipmentOfAnActivityLoadsFromTheServerOrTheDevice)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer; // none: unreachable
        bool stored;
        StatusEnum status;
        QList<qint64> ids;
    };
    // Only a missing network falls back on the device. The two last cases also have placement 7 in
    // the box, yet they must show an error and no list. Offline with nothing kept is a success
    // with an empty list.
    const QList<Case> cases = {
            {"answered", FakeAnswer::json(placedJson({5, 6})), false, StatusEnum::success, {5, 6}},
            {"offline, kept", std::nullopt, true, StatusEnum::success, {7}},
            {"offline, nothing kept", std::nullopt, false, StatusEnum::success, {}},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), true, StatusEnum::error, {}},
            // Unreadable: no longer left at `loading`.
            {"not an object", FakeAnswer::json(QByteArray("[]")), true, StatusEnum::error, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        // The box keeps one list per activity id. Without this removal, the 7 put for "offline,
        // kept" would turn up in "offline, nothing kept".
        placementBox.remove(qint64(3));
        if (c.stored) {
            ActivityEquipment kept;
            kept.id = 7;
            kept.activiteId = 3;
            placementBox.put(qint64(3), {kept});
        }
        if (c.answer)
            server.route("GET", kEquipmentOf3, *c.answer);
        else
            goOffline();
        ActivityEquipmentBloc bloc(placements, placementBox);
        run(bloc, ActivityEquipmentGetEvent{3});
        EXPECT_EQ(bloc.state().status, c.status);
        EXPECT_EQ(idsOf(bloc.state().data), c.ids);
    }
    // What the server answered is what the device shows next time offline.
    EXPECT_EQ(idsOf(placementBox.get(qint64(3)).value_or(QList<ActivityEquipment>())),
              (QList<qint64>{7}));
    // The 7 just checked was put by the last case, whose unreadable answer left it alone. A
    // readable answer must now replace the whole list, giving 5 and 6 without 7.
    pointClientAt(client, server.baseUrl());
    server.route("GET", kEquipmentOf3, FakeAnswer::json(placedJson({5, 6})));
    ActivityEquipmentBloc bloc(placements, placementBox);
    run(bloc, ActivityEquipmentGetEvent{3});
    EXPECT_EQ(idsOf(placementBox.get(qint64(3)).value_or(QList<ActivityEquipment>())),
              (QList<qint64>{5, 6}));
}

TEST_F(ActivitySetupHoldersTest, CreationHandsTheNewEquipmentOrTheFailureToItsCallbacks)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer;
        StatusEnum status;
        std::optional<qint64> created;
    };
    // The id 77 handed over is the answer's equipementId. An answer without a body names no
    // equipment, so it counts as a failure even though the server did not refuse.
    const QList<Case> cases = {
            {"created", FakeAnswer::json(QByteArray(R"({"equipementId":77})")), StatusEnum::success,
             77},
            {"refused", FakeAnswer::json(QByteArray("{}"), 422), StatusEnum::error, std::nullopt},
            {"no body", FakeAnswer::empty(), StatusEnum::error, std::nullopt},
            {"offline", std::nullopt, StatusEnum::error, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        if (c.answer)
            server.route("POST", "/api/activite_equipement/create", *c.answer);
        else
            goOffline();
        ActivityEquipmentBloc bloc(placements, placementBox);
        // The callbacks hold references to these two locals. That works because run waits for the
        // bloc before the pass ends and the locals go.
        std::optional<qint64> created;
        // A counter rather than a flag, so that a failure reported twice would show.
        int failures = 0;
        run(bloc,
            ActivityEquipmentCreateEvent{ValueMap{{"activiteId", 3}, {"nom", "Pompe"}},
                                         [&created](const Equipment &e) { created = e.id; },
                                         [&failures](const std::exception &) {
                                             ++failures;
                                         }});
        EXPECT_EQ(bloc.state().status, c.status);
        EXPECT_EQ(created, c.created);
        // Exactly one side is told: no failure when an equipment was created, one failure in every
        // other case.
        EXPECT_EQ(failures, c.created ? 0 : 1);
    }
}

TEST_F(ActivitySetupHoldersTest, ImportAndRenameEndUpdatedOrInError)
{
    // Still carries the old name; the new one comes with the event. The other values must come
    // back unchanged in the request checked at the end.
    ActivityEquipment placed;
    placed.id = 12;
    placed.name = QStringLiteral("Vanne");
    placed.activiteId = 3;
    placed.equipementId = 610;
    placed.idx = 2;
    placed.objectActiviteId = 900;
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer;
        StatusEnum status;
    };
    const QList<Case> cases = {
            {"accepted", FakeAnswer::json(QByteArray("{}")), StatusEnum::updated},
            // A status other than 200 is a refusal, and neither stays at `loading`.
            {"accepted without 200", FakeAnswer::empty(), StatusEnum::error},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), StatusEnum::error},
            {"offline", std::nullopt, StatusEnum::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        // Both routes get the same answer, since each pass sends an import and then a rename
        // through one bloc and expects the same end state for both.
        if (c.answer) {
            server.route("PUT", "/api/activite_equipement/import", *c.answer);
            server.route("PUT", "/api/activite_equipement/update", *c.answer);
        } else {
            goOffline();
        }
        ActivityEquipmentBloc bloc(placements, placementBox);
        run(bloc, ActivityEquipmentImportEvent{ValueMap{{"activiteId", 3}}});
        EXPECT_EQ(bloc.state().status, c.status);
        run(bloc, ActivityEquipmentNameUpdateEvent{placed, QStringLiteral("Vanne nord")});
        EXPECT_EQ(bloc.state().status, c.status);
    }
    // The offline case ran last but did not reach the server, so the last recorded request is the
    // rename of the "refused" case.
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/activite_equipement/update"));
    // The body holds the whole placement and not just the new name: position 2, activity 3, object
    // 900 and equipment 610 go back as they were.
    EXPECT_EQ(
            lastBody(),
            parseJson(R"({"id":12,"nom":"Vanne nord","idx":2,"activiteId":3,)"
                      R"("objectActiviteId":900,"equipementId":610,"enable":true,"releves":[]})"));
}

TEST_F(ActivitySetupHoldersTest, ReadingDefinitionsKeepOnlyNamedItemsAndFallBackOffline)
{
    // The second item has no name and must be left out, so three items become readings 1 and 3.
    server.route("GET", kReadingsOf61,
                 FakeAnswer::json(QByteArray(R"([{"object_propriete_id":1,"name":"Pression"},
                                                 {"object_propriete_id":2},
                                                 {"object_propriete_id":3,"name":"Débit"}])")));
    ActivityPropertyBloc bloc(activities, readingBox);
    run(bloc, ActivityPropertyGetEvent{61});
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(idsOf(bloc.state().data), (QList<qint64>{1, 3}));

    goOffline();
    // A new bloc has nothing loaded in memory, so readings 1 and 3 have to come from the box that
    // the first bloc's load filled.
    ActivityPropertyBloc offline(activities, readingBox);
    run(offline, ActivityPropertyGetEvent{61});
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_EQ(idsOf(offline.state().data), (QList<qint64>{1, 3}));
    // Nothing was kept for equipment 62. The list of 61 still in the state must go, or the screen
    // would show the readings of another equipment.
    run(offline, ActivityPropertyGetEvent{62});
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_TRUE(offline.state().data.isEmpty());

    pointClientAt(client, server.baseUrl());
    server.route("GET", kReadingsOf61, FakeAnswer::json(QByteArray("{}"), 500));
    // The first bloc still holds readings 1 and 3, and so does the box, but a refusal must show
    // neither.
    run(bloc, ActivityPropertyGetEvent{61});
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_TRUE(bloc.state().data.isEmpty());
}

TEST_F(ActivitySetupHoldersTest, AddingAndUpdatingAReadingEmptyTheListAndAlwaysEnd)
{
    const ValueList files = {ValueMap{{"type", "excels"}}};
    const ValueMap saveData{{"name", "Pression"}, {"type", 5}};
    // The add names activity 3 and the update names reading 40; the bodies checked at the end
    // differ by just that field and by etat.
    const ActivityPropertyAddEvent add{61, 3, files, saveData, QStringLiteral("new")};
    const ActivityPropertyUpdateEvent update{61, 40, files, saveData, QStringLiteral("edit")};
    const QString addPath = QStringLiteral("/api/equipment/releves/add-new");
    const QString updatePath = QStringLiteral("/api/equipment/releves/update");
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer;
        StatusEnum added;
        StatusEnum updated;
    };
    // One body serves both the add and the update route; it carries the reading at its top level
    // and again under savedPropertie.
    const QList<Case> cases = {
            {"accepted",
             FakeAnswer::json(QByteArray(R"({"object_propriete_id":40,"name":"P",)"
                                         R"("savedPropertie":{"object_propriete_id":)"
                                         R"(40,"name":"P"}})")),
             StatusEnum::created, StatusEnum::updated},
            // Taken by the server: reported as failed, it would be added twice.
            {"accepted, answer unreadable", FakeAnswer::json(QByteArray(R"({"name":1})")),
             StatusEnum::created, StatusEnum::updated},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), StatusEnum::error,
             StatusEnum::error},
            {"offline", std::nullopt, StatusEnum::error, StatusEnum::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        if (c.answer) {
            server.route("POST", addPath, *c.answer);
            // The update is a POST too, unlike the rename of an equipment, which is a PUT.
            server.route("POST", updatePath, *c.answer);
        } else {
            goOffline();
        }
        ActivityPropertyBloc bloc(activities, readingBox);
        // A new bloc starts without readings, so a blank one is put in first; otherwise the check
        // for an empty list would hold without the event doing anything.
        bloc.emitState({StatusEnum::success, {Survey{}}});
        run(bloc, add);
        EXPECT_EQ(bloc.state().status, c.added);
        EXPECT_TRUE(bloc.state().data.isEmpty());
        // The add has just emptied the list, so it is filled again before the update is judged.
        bloc.emitState({StatusEnum::success, {Survey{}}});
        run(bloc, update);
        EXPECT_EQ(bloc.state().status, c.updated);
        EXPECT_TRUE(bloc.state().data.isEmpty());
    }
    // Offline requests are not recorded here, so the last add is the one of the "refused" case.
    // The list must be known to be non-empty before last() is called on it.
    const QList<RecordedRequest> adds = server.requestsTo(addPath);
    ASSERT_FALSE(adds.isEmpty());
    // The flag travels in the query, not in the body compared next.
    EXPECT_EQ(adds.last().queryValues("autoRefresh"), QStringList{"false"});
    EXPECT_EQ(parseJson(adds.last().body),
              Value(ValueMap{{"equipement_id", 61},
                             {"propriete_nom", "Releves"},
                             {"files", files},
                             {"save_data", saveData},
                             {"etat", "new"},
                             {"activite_id", 3}}));
    // Each pass ends with the update, so the last request recorded is the update of the "refused"
    // case. It names the reading and leaves the activity out.
    EXPECT_EQ(lastBody(),
              Value(ValueMap{{"equipement_id", 61},
                             {"propriete_nom", "Releves"},
                             {"files", files},
                             {"save_data", saveData},
                             {"etat", "edit"},
                             {"object_propriete_id", 40}}));
}

TEST_F(ActivitySetupHoldersTest, TheLoadAskedForLastWinsOverASlowerEarlierAnswer)
{
    FakeAnswer slow = FakeAnswer::json(placedJson({1}));
    // Holds back the answer for activity 3 by 300 ms while the one for activity 4 is served at
    // once. Placement 1 can then arrive after placement 2 and must not replace it.
    slow.delayMs = 300;
    server.route("GET", kEquipmentOf3, slow);
    server.route("GET", "/api/activite_equipement/get/4", FakeAnswer::json(placedJson({2})));
    ActivityEquipmentBloc bloc(placements, placementBox);
    // Added directly rather than through run, which would wait for the first load to end before
    // the second is asked for, leaving nothing to overtake.
    bloc.add(ActivityEquipmentGetEvent{3});
    bloc.add(ActivityEquipmentGetEvent{4});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(idsOf(bloc.state().data), (QList<qint64>{2}));
}

TEST_F(ActivitySetupHoldersTest, ASignOutOrAnotherUserDropsTheListsAndAnswersStillOnTheirWay)
{
    // The blocs come from the registry in this test, because it checks how they follow the
    // authentication bloc, which the tests that build them by hand do not pass in.
    registry.set<ActivityEquipmentRepository>(
            std::make_unique<ActivityEquipmentRepository>(client));
    registry.set<ActivityRepository>(
            std::make_unique<ActivityRepository>(client, ActivityBox::instance()));
    provideActivityServices(registry);
    AuthenticationBloc &authentication = registry.get<AuthenticationBloc>();
    // The sign-in stream's first status comes from the event loop: let it in first.
    for (int i = 0; i < 3; ++i) {
        // Three rounds leave the event loop at least 15 ms. A first status arriving later than
        // that would replace the user emitted below.
        runSync(authentication.idle());
        runSync(delay(5));
    }
    // User 8 is the starting point. Each step below changes one thing: the name, then the user id,
    // then the status.
    Authentication first;
    first.idUser = 8;
    first.client = 5;
    authentication.emitState({AuthenticationStatus::authenticated, first});
    ActivityEquipmentBloc &placed = registry.get<ActivityEquipmentBloc>();
    ActivityPropertyBloc &readings = registry.get<ActivityPropertyBloc>();

    server.route("GET", kEquipmentOf3, FakeAnswer::json(placedJson({5})));
    server.route("GET", kReadingsOf61,
                 FakeAnswer::json(QByteArray(R"([{"object_propriete_id":1,"name":"P"}])")));
    run(placed, ActivityEquipmentGetEvent{3});
    run(readings, ActivityPropertyGetEvent{61});
    // These assert, since finding the lists empty later would prove nothing if they had not been
    // filled.
    ASSERT_EQ(placed.state().data.size(), 1);
    ASSERT_EQ(readings.state().data.size(), 1);

    // The same user again (a refreshed session) keeps them.
    Authentication refreshed = first;
    refreshed.fullName = QStringLiteral("Léa");
    // The id is still 8 and only the name differs, so the lists must hang on who the user is and
    // not on the whole authentication being equal.
    authentication.emitState({AuthenticationStatus::authenticated, refreshed});
    runSync(placed.idle());
    EXPECT_EQ(placed.state().data.size(), 1);

    // Another user while a load is on its way: the answer is the previous user's.
    FakeAnswer slow = FakeAnswer::json(placedJson({6}));
    // The delay keeps placement 6 on its way while the user changes from 8 to 9.
    slow.delayMs = 200;
    server.route("GET", kEquipmentOf3, slow);
    placed.add(ActivityEquipmentGetEvent{3});
    Authentication other = first;
    other.idUser = 9;
    authentication.emitState({AuthenticationStatus::authenticated, other});
    // Waits for the previous user's load to end as well, so its late answer has had its chance to
    // land before the state is read.
    runSync(placed.idle());
    runSync(readings.idle());
    // The whole state is compared with a new one: the status must go back too, not just the list.
    EXPECT_EQ(placed.state(), ActivityEquipmentState{});
    EXPECT_EQ(readings.state(), ActivityPropertyState{});

    // Fills the list again so that the sign-out has something to drop.
    run(readings, ActivityPropertyGetEvent{61});
    ASSERT_EQ(readings.state().data.size(), 1);
    // The user is still 9, so the change of status alone has to empty the list.
    authentication.emitState({AuthenticationStatus::unauthenticated, other});
    runSync(readings.idle());
    EXPECT_EQ(readings.state(), ActivityPropertyState{});
}

TEST(ReadingSpreadsheetFile, AnXlsFileIsSentWithItsOwnMediaType)
{
    const QString xlsx
            = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    const QString xls = QStringLiteral("application/vnd.ms-excel");
    // The last path has its extension in capitals, so the media type must be chosen without regard
    // to case. Its folder must also stay out of the file name.
    const QList<QPair<QString, QString>> cases
            = {{"/tmp/plan.xlsx", xlsx}, {"/tmp/plan.xls", xls}, {"C:/Relevés/PLAN.XLS", xls}};
    for (const auto &[file, type] : cases) {
        SCOPED_TRACE(file.toStdString());
        const ValueMap entry = readingSpreadsheetFile(file, QByteArray("ab"));
        // The two bytes "ab" encode to YWI=, with one padding sign, and follow the media type in a
        // data URL. The type is expected a second time on its own.
        EXPECT_EQ(Value(entry),
                  Value(ValueMap{{"file_base64", "data:" + type + ";base64,YWI="},
                                 {"file_name", QFileInfo(file).fileName()},
                                 {"file_type", type},
                                 {"type", "excels"}}));
    }
}

TEST_F(ActivitySetupHoldersTest, TheKeptListsGoWithTheOtherCompanyData)
{
    ActivityEquipment kept;
    kept.id = 7;
    // The two boxes are keyed differently: placements by activity id, readings by equipment id.
    placementBox.put(qint64(3), {kept});
    readingBox.put(qint64(61), {Survey{}});
    AuthenticationBloc::emptyPerCompanyBoxes(*store);
    // The boxes are polled instead of read once, so the emptying may end after the call returns.
    // The wait is for the entries to be gone, not for empty lists under the same keys.
    EXPECT_TRUE(FakeServer::waitUntil(
            [this] { return !placementBox.get(qint64(3)) && !readingBox.get(qint64(61)); }));
}
