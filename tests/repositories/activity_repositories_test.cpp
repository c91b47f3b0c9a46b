/*
 * Checks the activity repositories (activities, their runs, equipment, captures and planning)
 * against a fake server and a real store in a temporary folder. A table of cases first covers the
 * plain requests and how their answers are mapped. The later tests set a route, make the call and
 * then look at the result, the stored activity or the requests received. They cover the rules that
 * span several calls: when a stored activity is kept or replaced, what a failed write does to the
 * answer, and which answers give an empty result and which throw. The fixture puts its store in
 * place before a test body runs, since the repositories are given ActivityBox::instance().
 */
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/activity_repository.h"

#include "server_request_cases.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "support/test_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One reading as the server writes it. The tests use it bare, inside an array and under
// savedPropertie, so its id 31 and name Pressure are the values expected wherever it is mapped.
const QByteArray kSurvey = R"({"object_propriete_id":31,"name":"Pressure"})";

// A store over a fresh folder, laid out as the program's, in place of the program's own.
class ActivityRepositoriesTest : public ServerTest
{
protected:
    // The order matters: the base class sets up first, the folder must be valid before a store
    // opens in it, and the store must exist before it is scoped. A failed assertion here leaves
    // SetUp, and the test body is then not run.
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
    }

    // The box is looked up again at each call, so no reference is held across a close. Its name,
    // activity, is also the one the write reports are expected to carry.
    Box &activityBox() { return store->recordBox<Activity>(QStringLiteral("activity")); }
    // Returns a copy of the stored activity, so a test can compare it after later writes to the
    // box. An id without a record gives nullopt, which is how the tests check that nothing was
    // stored.
    std::optional<Activity> stored(qint64 id)
    {
        const Activity *a = activityBox().get(MapKey(id)).record<Activity>();
        return a ? std::optional<Activity>(*a) : std::nullopt;
    }
    void storeActivity(qint64 id, const QString &name)
    {
        Activity a;
        a.id = id;
        a.name = name;
        // Waiting for the put guarantees that the record is in place before the test sends the
        // request that may or may not replace it.
        runSync(activityBox().put(MapKey(id), Value::fromRecord(a)));
    }

    // The declaration order is part of the cleanup: members are destroyed in reverse, so the scope
    // ends first, then the store goes, and the folder is removed last, once nothing uses it.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
};

TEST_F(ActivityRepositoriesTest, SendsExactRequestsAndMapsAnswers)
{
    runCases({
            {"planning", "GET", "/api/v3/activite/gets", jsonAnswer(R"([{"id":4}])"),
             [this] {
                 EXPECT_EQ(
                         runSync(ActivityPlanningRepository(client).getActivityPlannings(6)).size(),
                         1);
             },
             "/api/v3/activite/gets?softwareId=6"},
            {"readings set up on an equipment skip items without a name", "GET",
             "/api/equipment/setting/get-all-propriete/8/Releves",
             jsonAnswer("[" + kSurvey + R"(,{"object_propriete_id":32},{"name":null}])"),
             [this] {
                 // Of the three items in the answer, the one without a name and the one whose name
                 // is null are dropped, leaving the reading with id 31.
                 const auto surveys = runSync(ActivityRepository(client, ActivityBox::instance())
                                                      .getActivityPropertyByEquipment(8));
                 ASSERT_EQ(surveys.size(), 1);
                 EXPECT_EQ(surveys[0].id, 31);
             },
             "/api/equipment/setting/get-all-propriete/8/Releves"},
            {"new reading", "POST", "/api/equipment/releves/add-new", jsonAnswer(kSurvey),
             [this] {
                 EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance())
                                           .addActivityPropertyEquipment({{"a", 1}}))
                                   .id,
                           31);
             },
             "/api/equipment/releves/add-new?autoRefresh=false", R"({"a":1})"},
            {"updated reading", "POST", "/api/equipment/releves/update",
             jsonAnswer(R"({"savedPropertie":)" + kSurvey + "}"),
             [this] {
                 // An update gives an optional reading, unlike the creation above, which gives the
                 // reading itself. It is found under savedPropertie, and the assertion guards the
                 // dereference that follows.
                 const auto s = runSync(ActivityRepository(client, ActivityBox::instance())
                                                .updateActivityPropertyEquipment({}));
                 ASSERT_TRUE(s);
                 EXPECT_EQ(s->name, "Pressure");
             },
             "/api/equipment/releves/update?autoRefresh=false"},
            {"one run", "GET", "/api/activite_instance/get/3",
             jsonAnswer(R"({"instances":[{"id":3,"activite_id":4}]})"),
             [this] {
                 // Even a single run arrives inside an instances list, so the repository has to
                 // take it out of there.
                 EXPECT_EQ(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                           .getActivityInstance(3))
                                   .id,
                           3);
             },
             "/api/activite_instance/get/3"},
            {"terminate gives back its map", "PUT", "/api/v3/activite_instance/terminate",
             jsonAnswer("[]"),
             [this] {
                 // The server answers an empty array, yet the fields sent are expected back: the
                 // result comes from the request and not from the answer.
                 const ValueMap fields{{"id", 3}, {"etat", "done"}};
                 EXPECT_EQ(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                           .terminateActivityInstance(fields)),
                           fields);
             },
             "/api/v3/activite_instance/terminate", R"({"id":3,"etat":"done"})"},
            {"equipment of an activity", "GET", "/api/activite_equipement/get/4",
             jsonAnswer(R"({"activiteEquipements":[{"id":1,"name":"Pump","activiteId":4,)"
                        R"("equipementId":9,"objectActiviteId":2},7]})"),
             [this] {
                 // The bare 7 in the list is not an object and is skipped without failing the
                 // call. The remaining entry has id 1 but equipementId 9, so the check also shows
                 // the two ids are not mixed up.
                 const auto list
                         = runSync(ActivityEquipmentRepository(client).getActivityEquipment(4));
                 ASSERT_EQ(list.size(), 1);
                 EXPECT_EQ(list[0].equipementId, 9);
             },
             "/api/activite_equipement/get/4"},
            {"placed equipment known by its id", "POST", "/api/activite_equipement/create",
             jsonAnswer(R"({"equipementId":9,"name":"ignored"})"),
             [this] {
                 // The equipment is built from equipementId alone: the name in the answer is left
                 // out and the level stays 0. A caller that needs the name must get it elsewhere.
                 const Equipment e
                         = runSync(ActivityEquipmentRepository(client).createActivityEquipment({}));
                 EXPECT_EQ(e.id, 9);
                 EXPECT_EQ(e.name, QString());
                 EXPECT_EQ(e.level, 0);
             },
             "/api/activite_equipement/create"},
            {"equipment import", "PUT", "/api/activite_equipement/import", jsonAnswer("{}"),
             [this] {
                 runSync(ActivityEquipmentRepository(client).importActivityElement({{"a", 1}}));
             },
             "/api/activite_equipement/import", R"({"a":1})"},
            {"all captures", "GET", "/api/activite_equipement/gets", jsonAnswer("{}"),
             [this] { runSync(ActivityCaptureRepository(client).getActivityCaptures()); },
             "/api/activite_equipement/gets"},
            {"capture of a run", "GET", "/api/activite_equipement/get/4", jsonAnswer("{}"),
             [this] {
                 // The map given as second argument becomes the query, here instanceId=3; it is
                 // not sent as a body.
                 runSync(ActivityCaptureRepository(client).getActivityCapture(4,
                                                                              {{"instanceId", 3}}));
             },
             "/api/activite_equipement/get/4?instanceId=3"},
            {"captured readings", "GET", "/api/releves/get-all-values/8/Releves",
             jsonAnswer("[" + kSurvey + "]"),
             [this] {
                 // The arguments are equipment 8, run 3, then placed object 2, while the query
                 // names the object first and the run second. Distinct numbers are used so that
                 // swapped arguments would show in the target.
                 EXPECT_EQ(runSync(ActivityCaptureRepository(client).getActivityCaptureSurveys(8, 3,
                                                                                               2))
                                   .size(),
                           1);
             },
             "/api/releves/get-all-values/8/Releves?objectActiviteId=2&activiteInstanceId=3"},
            {"graphical page", "GET", "/api/equipement/get-graphical-items/8", jsonAnswer("{}"),
             [this] { runSync(ActivityCaptureRepository(client).getActivityCaptureGraphical(8)); },
             "/api/equipement/get-graphical-items/8"},
            {"no observation yet", "GET", "/api/v3/activity_capture_survey/observation/3/31",
             FakeAnswer::empty(200),
             [this] {
                 // An empty 200 means there is no observation and gives nullopt instead of an
                 // error.
                 EXPECT_EQ(runSync(ActivityCaptureRepository(client).getObservationSurvey(3, 31)),
                           std::nullopt);
             },
             "/api/v3/activity_capture_survey/observation/3/31"},
            {"capture update", "PUT", "/api/v3/activity_capture_survey/update",
             jsonAnswer(R"({"content":{"ok":true}})"),
             [this] {
                 // The caller gets the inside of content, without the wrapper.
                 EXPECT_EQ(runSync(ActivityCaptureRepository(client).updateSurvey({})),
                           (ValueMap{{"ok", true}}));
             },
             "/api/v3/activity_capture_survey/update"},
            {"history deletion without a run has no query", "DELETE",
             "/api/equipment/releves/history/delete/5", FakeAnswer::empty(204),
             [this] {
                 // Empty braces stand for no run, and the query must then be absent altogether;
                 // the next row passes 3 and expects activite-instance-id=3. The raw response
                 // comes back, so the caller can read the 204.
                 const ApiResponse r = runSync(
                         ActivityCaptureRepository(client).deleteActivityCaptureSurveyHistory(5,
                                                                                              {}));
                 EXPECT_EQ(r.status, 204);
             },
             "/api/equipment/releves/history/delete/5"},
            {"history deletion of a run", "DELETE", "/api/equipment/releves/history/delete/5",
             FakeAnswer::empty(204),
             [this] {
                 runSync(ActivityCaptureRepository(client).deleteActivityCaptureSurveyHistory(5,
                                                                                              3));
             },
             "/api/equipment/releves/history/delete/5?activite-instance-id=3"},
            {"process link", "PUT", "/api/equipments/8/link-process", jsonAnswer("{}"),
             [this] {
                 // The equipment id is used twice: as a segment of the path and, still, as a field
                 // of the body.
                 runSync(ActivityCaptureRepository(client).linkProcess(
                         {{"activeInstanceId", 3}, {"equipmentId", 8}, {"processId", 2}}));
             },
             "/api/equipments/8/link-process",
             R"({"activeInstanceId":3,"equipmentId":8,"processId":2})"},
    });
}

TEST_F(ActivityRepositoriesTest, InstancesCarryTheirActivityEquipmentsAndStoreTheActivity)
{
    // Activity 4 lists three equipments, one without readings; activity 5 is not in the answer.
    route("GET", "/api/v3/activite_instance/gets",
          jsonAnswer(R"({"instances":[{"id":1,"activite_id":4},{"id":2,"activite_id":5},)"
                     R"({"id":3,"activite_id":4}],)"
                     R"("activites":{"4":{"id":4,"libelle":"Rounds","equipements":[)"
                     R"({"id":10,"properties":[{"object_propriete_id":31,"name":"a"}]},)"
                     R"({"id":11},)"
                     R"({"id":12,"properties":[{"object_propriete_id":32,"name":"b"},)"
                     R"({"object_propriete_id":33,"name":"c"}]}]}}})"));
    // The call does two jobs: it returns the runs and, on the way, stores the activities that came
    // along with them. Runs 1 and 3 share activity 4, so both must get its equipment ids, looked
    // up by activite_id.
    const auto instances = runSync(
            ActivityInstanceRepository(client, ActivityBox::instance()).getActivityInstances());
    ASSERT_EQ(instances.size(), 3);
    // Equipment 11 has no readings but still belongs in the list: ids are gathered from the
    // equipments, not from their properties.
    const ValueList ids{10, 11, 12};
    EXPECT_EQ(instances[0].equipmentIds.values(), ids);
    // Run 2 points to activity 5, which the answer does not describe. The run is kept, with an
    // empty equipment list.
    EXPECT_TRUE(instances[1].equipmentIds.isEmpty());
    EXPECT_EQ(instances[2].equipmentIds.values(), ids);

    const auto activity = stored(4);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->name, "Rounds");
    ASSERT_TRUE(activity->equipmentIds);
    EXPECT_EQ(activity->equipmentIds->values(), ids);
    // The readings of all the equipments are flattened into one list on the activity, in the
    // answer's order: 31 from equipment 10, nothing from 11, then 32 and 33 from 12.
    QList<qint64> surveyIds;
    for (const Survey &s : activity->surveys.toList())
        surveyIds.append(s.id);
    EXPECT_EQ(surveyIds, (QList<qint64>{31, 32, 33}));
    // A run that refers to an unknown activity must not leave a placeholder for it in the box.
    EXPECT_FALSE(stored(5));
}

TEST_F(ActivityRepositoriesTest, EmptyInstanceAnswersGiveNoInstances)
{
    // The bodies go from no instances key, through an array at the top level and instances of the
    // wrong type, to an empty list that comes with an activity.
    for (const QByteArray &body :
         {QByteArray("{}"), QByteArray("[]"), QByteArray(R"({"instances":{}})"),
          QByteArray(R"({"instances":[],"activites":{"4":{"id":4}}})")}) {
        SCOPED_TRACE(body.constData());
        route("GET", "/api/v3/activite_instance/gets", jsonAnswer(body));
        EXPECT_TRUE(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                    .getActivityInstances())
                            .isEmpty());
    }
    // Checked after the loop, so it covers the four bodies together. The last one does describe
    // activity 4, but without runs it is not stored.
    EXPECT_TRUE(activityBox().isEmpty());

    route("GET", "/api/activite_instance/get/3", jsonAnswer("{}"));
    // Asking for one run is stricter than asking for the list: the same empty object that gives an
    // empty list above throws here, as there is no run to return.
    EXPECT_THROW(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                 .getActivityInstance(3)),
                 AnswerShapeError);
}

TEST_F(ActivityRepositoriesTest, ActivityListKeepsStoredActivitiesWhileWritesReplaceThem)
{
    // Activity 4 is stored beforehand under a name the server does not send, so that any overwrite
    // by the list shows.
    storeActivity(4, QStringLiteral("enriched locally"));
    route("GET", "/api/activite/gets",
          jsonAnswer(R"([{"id":4,"libelle":"from list"},{"id":5,"libelle":"new"}])"));
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance()).getActivities()).size(),
              2);
    // The list adds activities the box does not have and leaves those it has, since a stored one
    // may hold more than the list gives. Activity 4 keeps its local name while 5 is added, though
    // the call still returns both.
    EXPECT_EQ(stored(4)->name, "enriched locally");
    EXPECT_EQ(stored(5)->name, "new");

    route("POST", "/api/activite/create",
          jsonAnswer(R"({"content":{"id":4,"libelle":"created"}})"));
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance())
                              .createActivity({{"libelle", "created"}}))
                      .id,
              4);
    // An answer to a creation replaces the stored record, even one that already has the same id,
    // as here with 4.
    EXPECT_EQ(stored(4)->name, "created");

    route("POST", "/api/activite/update",
          jsonAnswer(R"({"content":{"id":4,"libelle":"updated"}})"));
    // The request is empty, so the id under which the record is replaced can only come from the
    // answer's content.
    runSync(ActivityRepository(client, ActivityBox::instance()).updateActivity({}));
    EXPECT_EQ(stored(4)->name, "updated");
}

// The answer comes back whatever happens to the store; the lost write is reported.
TEST_F(ActivityRepositoriesTest, ServerAnswersAndTheWriteIsReportedWhenTheBoxFails)
{
    // The spy has to be connected before the first write, because it records only the signals sent
    // after its creation.
    QSignalSpy reports(&store->writeReports(), &StoreWriteReports::writeFailed);
    route("POST", "/api/activite/create", jsonAnswer(R"({"content":{"id":4}})"));

    // Two different failures are tried in turn. Here the box is closed on its own; below, the
    // whole store is closed before the same call. Both times the caller must still get id 4 from
    // the server's answer.
    activityBox().close(); // the file write fails
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance()).createActivity({})).id,
              4);
    store->closeAll(); // the box is not even open
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance()).createActivity({})).id,
              4);

    // One report per failed write is expected, so neither failure is swallowed and neither is
    // reported twice.
    ASSERT_EQ(reports.count(), 2);
    for (const QList<QVariant> &args : reports)
        EXPECT_EQ(args.mid(0, 2), (QVariantList{"activity", "put"}));
}

TEST_F(ActivityRepositoriesTest, CreatedInstanceGetsItsTrackingId)
{
    struct Case
    {
        const char *name;
        ValueMap request;
        QByteArray answer;
        qint64 trackId;
    };
    // The cases go down the order of preference. With 800 in the answer and 900 in the request,
    // 800 wins; without one in the answer, the request's 900 is used; with neither, the run's own
    // new id, 7, serves.
    const QList<Case> cases{
            {"the answer's own",
             {{"trackId", 900}},
             R"({"id":7,"activite_id":4,"trackId":800})",
             800},
            {"the request's", {{"trackId", 900}}, R"({"id":7,"activite_id":4})", 900},
            {"the new id", {}, R"({"id":7,"activite_id":4})", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        route("POST", "/api/activite_instance/create", jsonAnswer(c.answer));
        const ActivityInstance created
                = runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                  .createActivityInstance(c.request));
        EXPECT_EQ(created.id, 7);
        EXPECT_EQ(created.trackId, c.trackId);
    }
}

TEST_F(ActivityRepositoriesTest, ProgressIsARoundedPercentageOfStatus200Only)
{
    struct Case
    {
        FakeAnswer answer;
        int percent;
    };
    // The ratio is multiplied by 100 and rounded to the nearest whole: 0.666 gives 66.6, then 67,
    // and 0.125 gives 12.5, then 13, where cutting off the decimals would give 66 and 12. The 201
    // carries a valid 0.5 but gives 0 and not 50, because the status is looked at before the body.
    const QList<Case> cases{{jsonAnswer("0.666"), 67},
                            {jsonAnswer("0.125"), 13},
                            {jsonAnswer("1"), 100},
                            {jsonAnswer("0.5", 201), 0},
                            {FakeAnswer::empty(204), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        route("POST", "/api/activite_instance/get_progression_ratio", c.answer);
        EXPECT_EQ(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                  .updateActivityInstance({})),
                  c.percent);
    }
    // With status 200 the body must be a number: a text throws instead of passing for 0 percent. A
    // caller thus sees 0 for another status but an exception for a malformed ratio.
    route("POST", "/api/activite_instance/get_progression_ratio", jsonAnswer(R"("half")"));
    EXPECT_THROW(runSync(ActivityInstanceRepository(client, ActivityBox::instance())
                                 .updateActivityInstance({})),
                 AnswerShapeError);
}

TEST_F(ActivityRepositoriesTest, StatusAndBodyRulesOfTheWrites)
{
    // An update gives no reading in two cases: a 200 without savedPropertie, and below, a 201 even
    // though its body holds a complete reading.
    route("POST", "/api/equipment/releves/update", jsonAnswer("{}"));
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance())
                              .updateActivityPropertyEquipment({})),
              std::nullopt);
    route("POST", "/api/equipment/releves/update",
          jsonAnswer(R"({"savedPropertie":)" + kSurvey + "}", 201));
    EXPECT_EQ(runSync(ActivityRepository(client, ActivityBox::instance())
                              .updateActivityPropertyEquipment({})),
              std::nullopt);

    // A placed equipment cannot be built without a body, so here an empty 200 throws, unlike the
    // reads that take it for no result.
    route("POST", "/api/activite_equipement/create", FakeAnswer::empty(200));
    EXPECT_THROW(runSync(ActivityEquipmentRepository(client).createActivityEquipment({})),
                 BareFailure);

    // For this update the status decides: a 204 is a failure although it is a success in HTTP
    // terms, while a 200 with an empty object passes.
    route("PUT", "/api/activite_equipement/update", FakeAnswer::empty(204));
    EXPECT_THROW(runSync(ActivityEquipmentRepository(client).updateActivityEquipment({})),
                 BareFailure);
    route("PUT", "/api/activite_equipement/update", jsonAnswer("{}"));
    EXPECT_NO_THROW(runSync(ActivityEquipmentRepository(client).updateActivityEquipment({})));
}

TEST_F(ActivityRepositoriesTest, EquipmentListNeedsAnObject)
{
    route("GET", "/api/activite_equipement/get/4", jsonAnswer("[]"));
    // The message itself is compared, so rewording it in the repository breaks this test.
    EXPECT_EQ(thrownMessage([this] {
                  runSync(ActivityEquipmentRepository(client).getActivityEquipment(4));
              }),
              "Invalid response format: not a Map");

    // Once the answer is an object, a missing list and one of the wrong type both count as no
    // equipment; only the outer shape is enforced.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray(R"({"activiteEquipements":3})")}) {
        route("GET", "/api/activite_equipement/get/4", jsonAnswer(body));
        EXPECT_TRUE(runSync(ActivityEquipmentRepository(client).getActivityEquipment(4)).isEmpty());
    }
}

TEST_F(ActivityRepositoriesTest, PlanningIsEmptyOnAnyFailure)
{
    // A server error and a 200 whose body is not a list look the same to the caller: no exception,
    // just an empty planning. The caller therefore cannot take an empty planning as proof that
    // nothing is planned.
    route("GET", "/api/v3/activite/gets", jsonAnswer("{}", 500));
    EXPECT_TRUE(runSync(ActivityPlanningRepository(client).getActivityPlannings(6)).isEmpty());
    route("GET", "/api/v3/activite/gets", jsonAnswer("{}"));
    EXPECT_TRUE(runSync(ActivityPlanningRepository(client).getActivityPlannings(6)).isEmpty());
}

TEST_F(ActivityRepositoriesTest, ProcessLinkWithoutEquipmentSendsNothing)
{
    // A null equipment id and a missing one are treated alike. Both calls must complete without an
    // exception although there is nothing to link.
    runSync(ActivityCaptureRepository(client).linkProcess(
            {{"equipmentId", Value()}, {"processId", 2}}));
    runSync(ActivityCaptureRepository(client).linkProcess({{"processId", 2}}));
    // This has to come before the next call, which does send a request and would make the list
    // non-empty.
    EXPECT_TRUE(server.requests().isEmpty());

    // A text id stays one path segment.
    route("PUT", "/api/equipments/a/b?c/link-process", jsonAnswer("{}"));
    // The slash and the question mark must be escaped as %2F and %3F. Left as they are, the slash
    // would add a path segment and the question mark would start a query, so the request would
    // name another resource. The raw target is compared because a decoded one would hide the
    // difference.
    runSync(ActivityCaptureRepository(client).linkProcess({{"equipmentId", "a/b?c"}}));
    EXPECT_EQ(server.lastRequest().rawTarget, "/api/equipments/a%2Fb%3Fc/link-process");
}

} // namespace
