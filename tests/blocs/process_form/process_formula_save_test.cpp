/*
 * Checks how edits on the process form become PUT requests to /api/v3/process/update, and what
 * stays on the device when a save does not get through. An edit goes into rawData with a time
 * stamp and into three lists of changes; some elements also start a save 500 ms later, while an
 * update event, a navigation or leaving the form can ask for one sooner. A save that is not
 * accepted leaves its body in the offline queue under the process's key, and an accepted one
 * clears the lists and that entry. Two clocks are in play: timers is moved by hand for the form,
 * while the fake server's delays pass in real time.
 */
#include "process_form_fixture.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One form step whose elements cover the save rules: 7 plain text, 8 a choice that shows 10,
// 11 an article picker, 13 a plain choice, 14 the choice that shows the second step.
const char *kSaveProcess = R"({
  "id": 500, "nomCourt": "Pompe", "version": 4, "pageId": 9,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "userCreated": {"id": 21, "nom": "Durand", "prenom": "Alice"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
      {"id": 8, "nom": "Fuite", "dataType": "select_field", "idx": 1},
      {"id": 10, "nom": "Débit", "dataType": "long_text", "idx": 2,
       "propertyValues": {"affichageCondition": {"display": true, "cible": 8,
                                                 "affichees": ["oui"]}}},
      {"id": 11, "nom": "Article", "dataType": "article_picker", "idx": 3},
      {"id": 13, "nom": "Zone", "dataType": "select_field", "idx": 4},
      {"id": 14, "nom": "Suite", "dataType": "select_field", "idx": 5}]},
    {"id": 41, "nom": "Suite", "ordre": 2,
     "config": {"displayCondition": {"id": 14, "condition": "oui"}},
     "metriques": [{"id": 20, "nom": "Note", "dataType": "short_text", "idx": 0}]}],
  "rawData": {"7": "Pompe P1", "8": "oui", "10": "3 l/h"}
})";

// The same form with an equipment picker on the step: every element but texts saves at once.
const char *kEquipmentProcess = R"({
  "id": 501, "nomCourt": "Vanne", "version": 1,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 50, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 30, "nom": "Équipement", "dataType": "equipment_picker", "idx": 0},
      {"id": 31, "nom": "Titre", "dataType": "short_text", "idx": 1},
      {"id": 32, "nom": "Zone", "dataType": "select_field", "idx": 2},
      {"id": 33, "nom": "État", "dataType": "etat_picker", "idx": 3}]}],
  "rawData": {"31": "Vanne V2"}
})";

// A step filled once per contractor: its values sit under the container and the tab.
const char *kTabProcess = R"({
  "id": 502, "nomCourt": "Visite", "version": 1,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 60, "nom": "Par entreprise", "ordre": 1, "metriques": [
      {"id": 12, "nom": "Entreprises", "dataType": "prestataire_container", "idx": 0},
      {"id": 7, "nom": "Remarque", "dataType": "short_text", "idx": 1, "parentId": 12}]}],
  "rawData": {"12": {"3": {"7": "ancienne"}}}
})";

Value saveJson(const char *text)
{
    return parseJson(QByteArray(text));
}

// Lists the keys in the order the map holds them, for the test that checks the key order of a save
// body apart from its values.
QStringList keysOf(const ValueMap &map)
{
    QStringList out;
    for (const auto &[k, v] : map)
        out.append(k.toString());
    return out;
}

// Serves the three forms above and keeps their parsed JSON in served, from which the update route
// builds its answers. A test that needs another server behaviour sets the route again after SetUp.
class ProcessFormSaveTest : public ProcessFormTest
{
public:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        client.clearHooks();
        client.setTimeouts(5000, 5000);
        serveProcess(kSaveProcess);
        serveProcess(kEquipmentProcess);
        serveProcess(kTabProcess);
        echoSaves();
    }

    // Routes the process and the log of each of its steps from the same text, so that a step added
    // to the JSON needs no further route.
    void serveProcess(const char *text)
    {
        const ValueMap process = saveJson(text).toMap();
        const QString id = process.value("id").textForm();
        server.route("GET", "/api/v3/process/get/" + id, FakeAnswer::json(QByteArray(text)));
        for (const Value &step : process.value("etapes").toList())
            server.route("GET",
                         "/api/etape/get_log/" + id + "/" + step.toMap().value("id").textForm(),
                         FakeAnswer::json(QByteArray("[]")));
        served[process.value("id").toInt()] = process;
    }

    // The server takes the body's value map and adds one value of its own.
    void echoSaves(int delayMs = 0)
    {
        // The handler runs long after this call, hence delayMs is captured by value. It answers
        // with the served process, its rawData replaced by the one sent, but does not change
        // served itself: a later GET still gives the original values. Key "99" is in no form, so
        // finding it in the state shows that an answer was merged.
        server.route("PUT", "/api/v3/process/update", [this, delayMs](const RecordedRequest &r) {
            const ValueMap body = parseJson(r.body).toMap();
            ValueMap process = served.value(body.value("processId").toInt());
            ValueMap rawData = body.value("rawData").toMap();
            rawData.insert("99", "serveur");
            process.insert("rawData", rawData);
            FakeAnswer answer
                    = FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
            answer.delayMs = delayMs;
            return answer;
        });
    }

    // The 9 passed here matters later on: process 501 has no pageId in its JSON, yet its stored
    // copy is expected to hold 9.
    void load(qint64 processId)
    {
        bloc->add(ProcessGetOneEvent{processId, 9});
        runSync(bloc->idle());
        ASSERT_TRUE(bloc->state().process);
        ASSERT_EQ(bloc->state().process->id, processId);
    }

    // Gives no tab, so the value lands at the top level of rawData. An edit inside a tab has to
    // build the event itself.
    void change(qint64 elementId, Value value, const char *dataType)
    {
        bloc->add(ProcessValueChangeEvent{elementId, std::move(value), std::nullopt,
                                          QString::fromLatin1(dataType)});
    }

    // Moves the clock on and waits for what that started.
    void wait(qint64 ms)
    {
        // Moving the clock fires the timers that are due, and idle() then waits for the requests
        // they started. After this call a save has been answered or has failed; tests that look at
        // a save still under way use timers.advance alone.
        timers.advance(ms);
        runSync(bloc->idle());
    }

    // Holds the bodies in order of arrival, refused ones included, since the server records a
    // request whatever it answers. It starts again from nothing after server.clearRequests().
    QList<ValueMap> saves() const
    {
        QList<ValueMap> out;
        for (const RecordedRequest &r : server.requestsTo("/api/v3/process/update"))
            out.append(parseJson(r.body).toMap());
        return out;
    }

    const ValueMap &rawData() const { return bloc->state().rawData; }

    QHash<qint64, ValueMap> served;
};

} // namespace

TEST_F(ProcessFormSaveTest, AChangeIsStampedAndTrackedOnce)
{
    load(500);
    std::vector<StatusEnum> seen;
    QObject::connect(bloc.get(), &StateHolderBase::changed,
                     [&] { seen.push_back(bloc->state().status); });
    change(7, "Pompe P2", "short_text");
    timers.advance(5);
    change(7, "Pompe P3", "short_text");
    // Two edits give two publications, yet the lists below hold element 7 once: an element that is
    // changed again keeps its place, and just its value and stamp are renewed.
    EXPECT_EQ(seen, (std::vector<StatusEnum>{StatusEnum::changed, StatusEnum::changed}));
    EXPECT_EQ(rawData().value("7"), Value("Pompe P3"));
    EXPECT_EQ(rawData().value("modified").toMap().value("7"), Value(kNowMs + 5));
    EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{7});
    EXPECT_EQ(bloc->state().inputTypes, QStringList{"short_text"});
    EXPECT_EQ(bloc->state().changedMetriques,
              (QList<ValueMap>{ValueMap{{"id", qint64(7)}, {"dataType", "short_text"}}}));
    // The process in the state carries its own copy of the values, which has to follow each edit.
    EXPECT_EQ(bloc->state().process->rawData, rawData());
}

TEST_F(ProcessFormSaveTest, AChangeInATabLandsUnderTheContainerAndTheTab)
{
    load(502);
    bloc->add(ProcessValueChangeEvent{7, "nouvelle", QStringLiteral("3"),
                                      QStringLiteral("short_text")});
    // The path is container 12, tab "3", element 7. The stamp goes into a "modified" map inside
    // the tab and not into the one at the top, so that the same element edited in two tabs keeps
    // two stamps.
    const ValueMap tab = rawData().value("12").toMap().value("3").toMap();
    EXPECT_EQ(tab.value("7"), Value("nouvelle"));
    EXPECT_EQ(tab.value("modified").toMap().value("7"), Value(kNowMs));
    EXPECT_FALSE(rawData().contains("modified"));
    EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{7});
}

TEST_F(ProcessFormSaveTest, APickedEquipmentGivesItsIdAndItsStatusAndAStatusChoiceIsSent)
{
    server.route("PUT", "/api/v2/equipement/update_general_status",
                 FakeAnswer::json(QByteArray(R"({"content": {"id": 1}})")));
    load(501);
    Equipment pump;
    pump.id = 77;
    pump.name = QStringLiteral("Pompe");
    General general;
    general.id = 1;
    Status inService;
    inService.id = 4;
    inService.libelle = QStringLiteral("En service");
    general.currentStatus = inService;
    pump.general = general;
    // The event carries the whole equipment record, but the form keeps ids: 77 for the picker, and
    // 4, the current status found in its general part, for the status element 33.
    change(30, Value::fromRecord(pump), "equipment_picker");
    EXPECT_EQ(rawData().value("30"), Value(qint64(77)));
    EXPECT_EQ(rawData().value("33"), Value(qint64(4)));

    change(33, qint64(6), "etat_picker");
    // The clock has not moved, so this request does not wait for the half second of a form save.
    // It names equipment 77, picked just before, with the new status 6.
    ASSERT_TRUE(FakeServer::waitUntil([&] {
        return !server.requestsTo("/api/v2/equipement/update_general_status").isEmpty();
    }));
    const ValueMap sent
            = parseJson(server.requestsTo("/api/v2/equipement/update_general_status")[0].body)
                      .toMap();
    EXPECT_EQ(sent, (ValueMap{{"equipmentId", qint64(77)}, {"statusId", qint64(6)}}));
    // Lets the saves started by the two edits run to their end before the test is over.
    wait(500);
}

TEST_F(ProcessFormSaveTest, OnlyTheElementsThatAskForItAreSavedHalfASecondLater)
{
    struct Case
    {
        const char *name;
        qint64 processId;
        qint64 elementId;
        const char *dataType;
        bool saves;
    };
    // Elements 13 and 32 are both plain choices; 32 saves because its step also has an equipment
    // picker. Element 8 decides whether element 10 is shown and element 14 whether step 41 is, so
    // their saves are not left for later. Texts do not save by themselves, even beside an
    // equipment picker.
    const Case cases[] = {
            {"plain choice", 500, 13, "select_field", false},
            {"text", 500, 7, "short_text", false},
            {"article picker", 500, 11, "article_picker", true},
            {"target of a display condition", 500, 8, "select_field", true},
            {"target of a step's display condition", 500, 14, "select_field", true},
            {"choice on a step with an equipment picker", 501, 32, "select_field", true},
            {"text on a step with an equipment picker", 501, 31, "short_text", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        load(c.processId);
        // The order matters: a plain choice is still unsaved when its case ends, and the reset
        // above sends it. Clearing the log before the reset and the load would count that request
        // in the next case.
        server.clearRequests();
        change(c.elementId, "non", c.dataType);
        // The waits of 499 and then 1 pin the delay to exactly 500 ms: nothing has left at 499.
        wait(499);
        EXPECT_TRUE(saves().isEmpty());
        wait(1);
        ASSERT_EQ(saves().size(), c.saves ? 1 : 0);
        if (c.saves) {
            EXPECT_EQ(saves()[0].value("rawData").toMap().value(QString::number(c.elementId)),
                      Value("non"));
        }
    }
}

TEST_F(ProcessFormSaveTest, AValueChangePublishesTheFormOnceAndItsSaveOnceMore)
{
    struct Case
    {
        const char *name;
        qint64 elementId;
        const char *value;
        const char *dataType;
        // Published by the forced save half a second later.
        int saved;
    };
    const Case cases[] = {
            {"plain text", 7, "Pompe P2", "short_text", 0},
            // Hides element 10, shown only for "oui", and saves at once.
            {"choice that hides another element", 8, "non", "select_field", 1},
            {"article picker, saved at once", 11, "A-12", "article_picker", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        load(500);
        std::vector<ProcessFormulaState> heard;
        // Bound to the vector of this pass, so the connection has to be cut before the pass ends;
        // otherwise the next reset and load would write into a vector that no longer exists.
        const QMetaObject::Connection listening = QObject::connect(
                bloc.get(), &StateHolderBase::changed, [&] { heard.push_back(bloc->state()); });
        change(c.elementId, c.value, c.dataType);
        // Waits without moving the clock, so a publication found here comes from the edit and not
        // from its delayed save.
        runSync(bloc->idle());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].status, StatusEnum::changed);
        EXPECT_EQ(heard[0].rawData.value(QString::number(c.elementId)), Value(c.value));
        wait(500);
        // One publication for the edit, plus one for the save where the element starts one: 1 + 0
        // for the text, 1 + 1 for the two others.
        ASSERT_EQ(heard.size(), std::size_t(1 + c.saved));
        if (c.saved) {
            EXPECT_EQ(heard.back().status, StatusEnum::updated);
        }
        QObject::disconnect(listening);
    }
    // The hidden element left the shown step's tree with the one publication.
    bloc->add(ProcessResetEvent{});
    load(500);
    auto shown = [&] {
        QList<qint64> ids;
        for (const Metric &m : bloc->state().stepMetrics.value(1))
            ids.append(m.id);
        return ids;
    };
    ASSERT_TRUE(shown().contains(10));
    int heard = 0;
    const QMetaObject::Connection listening
            = QObject::connect(bloc.get(), &StateHolderBase::changed, [&] { ++heard; });
    change(8, "non", "select_field");
    // Checked right after the event with no wait between: the edit is handled and published before
    // add returns, with element 10 already out of the step.
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(shown().contains(10));
    QObject::disconnect(listening);
    wait(500);
}

// A listener must not see the new equipment next to the status of the old one, so both values have
// to arrive in a single publication. The second one comes from the save half a second later.
TEST_F(ProcessFormSaveTest, APickedEquipmentSetsItsStatusElementInTheSamePublication)
{
    load(501);
    Equipment pump;
    pump.id = 77;
    General general;
    general.id = 1;
    Status inService;
    inService.id = 4;
    general.currentStatus = inService;
    pump.general = general;
    std::vector<ProcessFormulaState> heard;
    QObject::connect(bloc.get(), &StateHolderBase::changed,
                     [&] { heard.push_back(bloc->state()); });
    change(30, Value::fromRecord(pump), "equipment_picker");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].rawData.value("30"), Value(qint64(77)));
    EXPECT_EQ(heard[0].rawData.value("33"), Value(qint64(4)));
    wait(500);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].status, StatusEnum::updated);
}

TEST_F(ProcessFormSaveTest, EveryQualifyingChangeStartsItsOwnSave)
{
    load(500);
    // The save for this edit is due at 500. The edit of element 8 comes at 200 and its save is due
    // at 700, so a save is neither put off nor dropped because of a later edit.
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(200);
    change(8, "non", "select_field");
    wait(300);
    ASSERT_EQ(saves().size(), 1);
    // The first save sends the whole value map of its moment, the second change included.
    EXPECT_EQ(saves()[0].value("rawData").toMap().value("8"), Value("non"));
    // Brings the clock to 700. The second save leaves although the first has already sent the new
    // value of element 8, because a delayed save is a forced one.
    wait(200);
    EXPECT_EQ(saves().size(), 2);
}

TEST_F(ProcessFormSaveTest, TheSaveBodyHasItsKeysInOrderAndTheAnswerIsMergedBack)
{
    load(500);
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(500);
    ASSERT_EQ(saves().size(), 1);
    const ValueMap body = saves()[0];
    // Order and content are checked apart: first the keys as they appear in the body, then the
    // values.
    EXPECT_EQ(keysOf(body),
              (QStringList{"id", "processModeleId", "processId", "stepId", "step", "rawData",
                           "version", "statusCode", "tableauId", "pageId", "tab", "inputTypes",
                           "inputMetriqueIds", "changedMetriques", "workflowId", "createdBy",
                           "actionBy"}));
    // "modified" holds just the stamp of element 11, since the served form came without any. Both
    // statusCode and tab are sent as null and not left out.
    const ValueMap expected{
            {"id", qint64(500)},
            {"processModeleId", qint64(3)},
            {"processId", qint64(500)},
            {"stepId", qint64(40)},
            {"step", qint64(1)},
            {"rawData",
             ValueMap{{"7", "Pompe P1"},
                      {"8", "oui"},
                      {"10", "3 l/h"},
                      {"11", ValueList{qint64(5)}},
                      {"modified", ValueMap{{"11", kNowMs}}}}},
            {"version", qint64(4)},
            {"statusCode", Value()},
            {"tableauId", qint64(9)},
            {"pageId", qint64(9)},
            {"tab", Value()},
            {"inputTypes", ValueList{"article_picker"}},
            {"inputMetriqueIds", ValueList{qint64(11)}},
            {"changedMetriques",
             ValueList{ValueMap{{"id", qint64(11)}, {"dataType", "article_picker"}}}},
            {"workflowId", qint64(3)},
            {"createdBy", qint64(21)},
            {"actionBy", qint64(21)},
    };
    EXPECT_EQ(body, expected) << toJson(Value(body)).constData();

    // The server's value under "99" is added to the form while the edited value stays, and the
    // three lists of changes are emptied, since the server now has what they named.
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_EQ(rawData().value("99"), Value("serveur"));
    EXPECT_EQ(rawData().value("11"), Value(ValueList{qint64(5)}));
    EXPECT_TRUE(bloc->state().inputMetriqueIds.isEmpty());
    EXPECT_TRUE(bloc->state().inputTypes.isEmpty());
    EXPECT_TRUE(bloc->state().changedMetriques.isEmpty());

    // Nothing changed since: only a forced save sends.
    bloc->add(ProcessUpdateEvent{false, std::nullopt});
    runSync(bloc->idle());
    EXPECT_EQ(saves().size(), 1);
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    runSync(bloc->idle());
    EXPECT_EQ(saves().size(), 2);
}

TEST_F(ProcessFormSaveTest, OfflineTheProcessIsStoredAndTheLastBodyWaitsInTheQueue)
{
    load(500);
    client.setBaseUrl(unreachableBaseUrl());
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(500);
    // A save kept on the device shows as updated, as an accepted one does; the difference is in
    // the lists of changes, which are not emptied.
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    change(8, "non", "select_field");
    wait(500);

    const offline::OfflineQueue queue(offline::kDataBox);
    // Both saves use the same key, so the second body takes the place of the first. Nothing is
    // lost by that: the body holds the whole value map, and the changes of the first save are
    // still listed, giving {11, 8}.
    ASSERT_EQ(queue.entries().size(), 1);
    const std::optional<ValueMap> body = queue.get(MapKey(offline::dataKey(500)));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("processId"), Value(qint64(500)));
    EXPECT_EQ(body->value("inputMetriqueIds"), Value(ValueList{qint64(11), qint64(8)}));
    const ValueMap queued = body->value("rawData").toMap();
    EXPECT_EQ(queued.value("11"), Value(ValueList{qint64(5)}));
    EXPECT_EQ(queued.value("8"), Value("non"));
    // Element 10 is shown only for "oui": its value goes.
    EXPECT_FALSE(queued.contains("10"));
    EXPECT_FALSE(rawData().contains("10"));

    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_EQ(bloc->state().inputMetriqueIds, (QList<qint64>{11, 8}));
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(500)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData.value("8"), Value("non"));
    EXPECT_EQ(stored->rawData.value("11"), Value(ValueList{qint64(5)}));
    // Working offline is no failure for the user, so no notice is shown.
    EXPECT_TRUE(notify.calls().isEmpty());
}

TEST_F(ProcessFormSaveTest, AnOnlineSaveReplacesTheQueuedValuesBeforeItLeaves)
{
    load(500);
    client.setBaseUrl(unreachableBaseUrl());
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(500);
    const offline::OfflineQueue queue(offline::kDataBox);
    const MapKey key(offline::dataKey(500));
    ASSERT_TRUE(queue.get(key));

    // Back online, the server slow to answer: a device stopped while the save is under way
    // replays the newer value, not the older one over what the server may have taken.
    client.setBaseUrl(server.baseUrl());
    // From here on a save takes 300 ms of real time to be answered, long enough to look at the
    // queue while the request is open.
    echoSaves(300);
    change(11, ValueList{qint64(6)}, "article_picker");
    // Calls advance and not wait, which would return only after the answer, when the queue entry
    // is gone.
    timers.advance(500);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return saves().size() == 1; }));
    const std::optional<ValueMap> during = queue.get(key);
    ASSERT_TRUE(during);
    // The value 6 is in the queue while its request is still open, so the entry is renewed before
    // the answer is known and is removed only once the save is accepted.
    EXPECT_EQ(during->value("rawData")["11"], Value(ValueList{qint64(6)}));

    // The server took it: nothing waits.
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_FALSE(queue.get(key));
}

TEST_F(ProcessFormSaveTest, ARefusedSaveIsShownAsRefusedAndKeepsTheChanges)
{
    load(500);
    server.route("PUT", "/api/v3/process/update",
                 FakeAnswer::json(QByteArray(R"({"message":"version"})"), 409));
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(500);
    // A refusal is not sent again by itself: one request, one notice.
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(rawData().value("11"), Value(ValueList{qint64(5)}));
    // The lists have to outlive the refusal, because a save that is not forced is skipped when
    // nothing is listed as changed, and the edit would then stay on the device.
    EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{11});
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls()[0].kind, NoticeKind::Error);
    // Kept for the replay as well, until a save gets through.
    EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).get(MapKey(offline::dataKey(500))));

    // The next save that runs sends the kept changes.
    echoSaves();
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    runSync(bloc->idle());
    ASSERT_EQ(saves().size(), 2);
    EXPECT_EQ(saves()[1].value("inputMetriqueIds"), Value(ValueList{qint64(11)}));
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_TRUE(bloc->state().inputMetriqueIds.isEmpty());
    // The accepted save also takes away the entry left by the refused one; a replay would
    // otherwise send the old body over it.
    EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).isEmpty());
}

TEST_F(ProcessFormSaveTest, EditsMadeWhileASaveIsInFlightSurviveItsAnswer)
{
    load(500);
    echoSaves(300);
    // Element 13 does not start a save of its own; it travels with the one that element 11 starts.
    change(13, "nord", "select_field");
    change(11, ValueList{qint64(5)}, "article_picker");
    // The save leaves at 500 with 13 = "nord" and 11 = [5]. Advancing by 10 more gives the edits
    // made meanwhile a stamp of kNowMs + 510, different from the kNowMs that was sent.
    timers.advance(500);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return saves().size() == 1; }));
    // While the server works: 11 again, and 7 for the first time.
    timers.advance(10);
    change(11, ValueList{qint64(6)}, "article_picker");
    change(7, "Pompe P9", "short_text");
    runSync(bloc->idle());

    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    // The answer echoes 11 = [5]. Merging it as it is would undo the newer [6], so an element
    // changed since the request left keeps the form's value and stamp.
    EXPECT_EQ(rawData().value("11"), Value(ValueList{qint64(6)}));
    EXPECT_EQ(rawData().value("modified").toMap().value("11"), Value(kNowMs + 510));
    EXPECT_EQ(rawData().value("7"), Value("Pompe P9"));
    EXPECT_EQ(rawData().value("13"), Value("nord"));
    EXPECT_EQ(rawData().value("99"), Value("serveur"));
    // 13 reached the server unchanged; 11 changed after it was sent, 7 was never sent.
    EXPECT_EQ(bloc->state().inputMetriqueIds, (QList<qint64>{11, 7}));
    EXPECT_EQ(bloc->state().inputTypes, (QStringList{"article_picker", "short_text"}));
    EXPECT_EQ(bloc->state().changedMetriques,
              (QList<ValueMap>{ValueMap{{"id", qint64(11)}, {"dataType", "article_picker"}},
                               ValueMap{{"id", qint64(7)}, {"dataType", "short_text"}}}));

    // The second change's own save sends them.
    echoSaves();
    // The second edit of 11 was made at 510, so its save is due at 1010, which this wait reaches.
    wait(500);
    ASSERT_EQ(saves().size(), 2);
    const ValueMap second = saves()[1].value("rawData").toMap();
    EXPECT_EQ(second.value("11"), Value(ValueList{qint64(6)}));
    EXPECT_EQ(second.value("7"), Value("Pompe P9"));
    EXPECT_TRUE(bloc->state().inputMetriqueIds.isEmpty());
}

TEST_F(ProcessFormSaveTest, LeavingWithinHalfASecondOfAnEditSendsItAndSavesNothingElse)
{
    struct Case
    {
        const char *name;
        bool reset; // else the next process is loaded straight away
    };
    for (const Case c : {Case{"reset", true}, Case{"load of another process", false}}) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        load(500);
        server.clearRequests();
        change(11, ValueList{qint64(5)}, "article_picker");
        // Stops at 100 of the 500 ms: the delayed save is still pending when the form leaves the
        // process.
        timers.advance(100);
        if (c.reset)
            bloc->add(ProcessResetEvent{});
        else
            bloc->add(ProcessGetOneEvent{501, 9});
        runSync(bloc->idle());
        // Sent on leaving (the clock has not reached the save's time), for the process it was
        // typed in.
        ASSERT_EQ(saves().size(), 1);
        EXPECT_EQ(saves()[0].value("processId"), Value(qint64(500)));
        EXPECT_EQ(saves()[0].value("rawData").toMap().value("11"), Value(ValueList{qint64(5)}));
        // Goes well past the time the delayed save was due. It must not send the edit a second
        // time, nor save whichever process the form shows by then.
        wait(1000);
        EXPECT_EQ(saves().size(), 1);
        // The late answer is not merged into the form shown now.
        if (c.reset) {
            EXPECT_FALSE(bloc->state().process);
        } else {
            ASSERT_TRUE(bloc->state().process);
            EXPECT_EQ(bloc->state().process->id, 501);
            // Neither the edit nor the marker "99" of the server's answer may turn up in process
            // 501, though both belong to a request that was answered after the form had moved on.
            EXPECT_FALSE(rawData().contains("11"));
            EXPECT_FALSE(rawData().contains("99"));
        }
    }
}

TEST_F(ProcessFormSaveTest, AnEditFlushedOfflineOnLeavingIsStoredAndQueued)
{
    load(500);
    client.setBaseUrl(unreachableBaseUrl());
    // The reset follows at once, so the save made on leaving is the first attempt to send this
    // edit. The form is then empty, and the queue and the stored process are the two places left
    // that hold the value.
    change(11, ValueList{qint64(5)}, "article_picker");
    bloc->add(ProcessResetEvent{});
    runSync(bloc->idle());
    EXPECT_FALSE(bloc->state().process);
    const std::optional<ValueMap> body
            = offline::OfflineQueue(offline::kDataBox).get(MapKey(offline::dataKey(500)));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("rawData").toMap().value("11"), Value(ValueList{qint64(5)}));
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(500)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData.value("11"), Value(ValueList{qint64(5)}));
}

TEST_F(ProcessFormSaveTest, ASaveThatDoesNotGetThroughIsKeptOnTheDeviceUntilOneIsAccepted)
{
    struct Case
    {
        const char *name;
        // Sets the failure up; the save after it goes to a working server.
        std::function<void()> fail;
        // The status expected after the failed save. It is updated when the outcome is unknown or
        // there is no connection, since the device holds the edit, and error when the server
        // answered with a failure.
        StatusEnum shown;
    };
    const Case cases[] = {
            {"connection refused", [this] { client.setBaseUrl(unreachableBaseUrl()); },
             StatusEnum::updated},
            {"no answer in time",
             [this] {
                 // A short limit in real time, so that the request without an answer ends quickly.
                 // It is set back to 5000 before the process is opened again.
                 client.setTimeouts(300, 300);
                 FakeAnswer hang;
                 hang.hang = true;
                 server.route("PUT", "/api/v3/process/update", hang);
             },
             StatusEnum::updated},
            {"server error",
             [this] {
                 server.route("PUT", "/api/v3/process/update",
                              FakeAnswer::json(QByteArray(R"({"message":"panne"})"), 500));
             },
             StatusEnum::error},
            // Whether the server took the values is not said: the replay sends them again.
            {"200 without content",
             [this] {
                 server.route("PUT", "/api/v3/process/update", FakeAnswer::json(QByteArray(), 200));
             },
             StatusEnum::updated},
    };
    const MapKey key(offline::dataKey(500));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pass starts from an empty queue, because the one before ended with an accepted
        // save. The served process has no element 11, whatever earlier passes sent.
        load(500);
        c.fail();
        change(11, ValueList{qint64(5)}, "article_picker");
        wait(500);
        EXPECT_EQ(bloc->state().status, c.shown);
        EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{11});

        // The form leaves the process: the change stays in the queue and the stored copy.
        bloc->add(ProcessResetEvent{});
        // The failure is still in force at this point, so a save attempted on leaving fails too
        // and must not take the entry out of the queue.
        settle();
        const std::optional<ValueMap> queued = offline::OfflineQueue(offline::kDataBox).get(key);
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->value("rawData")["11"], Value(ValueList{qint64(5)}));
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(500)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->rawData.value("11"), Value(ValueList{qint64(5)}));

        // Reopened online, the server's copy does not have it: the form shows it, still changed.
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
        echoSaves();
        load(500);
        EXPECT_EQ(rawData().value("11"), Value(ValueList{qint64(5)}));
        // The lists come back from the queued body together with the value. Without them the form
        // would show the edit but count it as saved.
        EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{11});

        // The next save that gets through sends it, and the queue lets it go.
        server.clearRequests();
        change(13, "nord", "select_field");
        // Not forced, so it runs because changes are listed: 11 from the queue, and 13 typed now,
        // which starts no save by itself.
        bloc->add(ProcessUpdateEvent{false, std::nullopt});
        settle();
        ASSERT_EQ(saves().size(), 1);
        EXPECT_EQ(saves()[0].value("rawData")["11"], Value(ValueList{qint64(5)}));
        EXPECT_EQ(saves()[0].value("inputMetriqueIds"), Value(ValueList{qint64(11), qint64(13)}));
        EXPECT_EQ(bloc->state().status, StatusEnum::updated);
        EXPECT_FALSE(offline::OfflineQueue(offline::kDataBox).get(key));
        bloc->add(ProcessResetEvent{});
        settle();
    }
}

TEST_F(ProcessFormSaveTest, QueuedValuesShowOverTheFetchedCopyUnlessItHoldsALaterEdit)
{
    // Queued offline earlier: 8 at kNowMs - 10, 7 at kNowMs - 10; the server's copy has 7 edited
    // later elsewhere.
    ValueMap fetched = served.value(500);
    // The stamps decide element by element. For 8 the queued edit at -10 is later than the
    // server's at -500, so "non" is shown; for 7 the server's edit at -5 is later than the queued
    // one at -10, so "Pompe P7" stays.
    ValueMap serverValues = fetched.value("rawData").toMap();
    serverValues.insert("7", "Pompe P7");
    serverValues.insert("modified", Value(ValueMap{{"7", kNowMs - 5}, {"8", kNowMs - 500}}));
    fetched.insert("rawData", Value(serverValues));
    server.route("GET", "/api/v3/process/get/500", FakeAnswer::json(toJson(Value(fetched))));
    ValueMap queuedValues = served.value(500).value("rawData").toMap();
    queuedValues.insert("7", "Pompe locale");
    queuedValues.insert("8", "non");
    queuedValues.insert("modified", Value(ValueMap{{"7", kNowMs - 10}, {"8", kNowMs - 10}}));
    ValueMap body;
    body.insert("processId", qint64(500));
    body.insert("rawData", Value(queuedValues));
    body.insert("inputTypes", ValueList{"short_text", "select_field"});
    body.insert("inputMetriqueIds", ValueList{qint64(7), qint64(8)});
    body.insert("changedMetriques",
                ValueList{ValueMap{{"id", qint64(7)}, {"dataType", "short_text"}},
                          ValueMap{{"id", qint64(8)}, {"dataType", "select_field"}}});
    // Written straight into the box with the keys of a save body, as if an earlier session had
    // left it there.
    runSync(boxStore().box("processData").put(MapKey(offline::dataKey(500)), Value(body)));

    load(500);
    EXPECT_EQ(rawData().value("8"), Value("non"));
    EXPECT_EQ(rawData().value("modified")["8"], Value(kNowMs - 10));
    EXPECT_EQ(rawData().value("7"), Value("Pompe P7"));
    // Element 7 stays listed as changed even though the server's value won, because the lists are
    // taken over from the queued body as they are.
    EXPECT_EQ(bloc->state().inputMetriqueIds, (QList<qint64>{7, 8}));
    EXPECT_EQ(bloc->state().inputTypes, (QStringList{"short_text", "select_field"}));
    // The stored copy is the server's.
    EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(500)))->rawData.value("8"), Value("oui"));
}

TEST_F(ProcessFormSaveTest, SavesOfOneProcessGoOneAtATimeAndTheNextSendsTheLatestValues)
{
    load(500);
    QElapsedTimer clockOfServer;
    clockOfServer.start();
    // The first request is answered 300 ms after it arrives. A second one arriving before that
    // moment means that two saves of the process were open at once.
    qint64 firstAnsweredAt = -1;
    bool overlapped = false;
    int seen = 0;
    server.route("PUT", "/api/v3/process/update", [&, this](const RecordedRequest &r) {
        const qint64 now = clockOfServer.elapsed();
        if (seen++ == 0)
            firstAnsweredAt = now + 300;
        else
            overlapped = overlapped || now < firstAnsweredAt;
        ValueMap process = served.value(500);
        process.insert("rawData", parseJson(r.body)["rawData"]);
        FakeAnswer answer = FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
        // The counter has already gone up in this call, so 1 means the first request.
        answer.delayMs = seen == 1 ? 300 : 0;
        return answer;
    });
    change(11, ValueList{qint64(5)}, "article_picker");
    timers.advance(500);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return seen == 1; }));
    // While the first is answered: two more saves are asked, the values change in between.
    change(13, "nord", "select_field");
    // Asked for while the first save is open, and so is the one after the next edit. Together they
    // end in a single request that reads the values when it leaves: "sud" is sent and "nord" is
    // not.
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    change(13, "sud", "select_field");
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(saves().size(), 2);
    EXPECT_EQ(saves()[1].value("rawData")["13"], Value("sud"));
    EXPECT_EQ(rawData().value("13"), Value("sud"));
    EXPECT_TRUE(bloc->state().inputMetriqueIds.isEmpty());
}

TEST_F(ProcessFormSaveTest, AQueueWriteThatFailsIsAnErrorNeverUpdated)
{
    load(500);
    client.setBaseUrl(unreachableBaseUrl());
    // With the server out of reach and the queue box closed, the edit is held nowhere but in the
    // form. It has to be reported as an error with a notice, unlike the offline save that was
    // queued, which shows as updated.
    boxStore().box("processData").close();
    change(11, ValueList{qint64(5)}, "article_picker");
    wait(500);
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().inputMetriqueIds, QList<qint64>{11});
    EXPECT_EQ(rawData().value("11"), Value(ValueList{qint64(5)}));
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls()[0].kind, NoticeKind::Error);
}

// The server got a value the device's copy lacks (saved on another device); the form then opens
// that copy, the server being out of reach, and its next save must not take the value back.
TEST_F(ProcessFormSaveTest, AFormOpenedFromTheDeviceCopyNeverSendsBackAnOlderValue)
{
    // Unlike served, this copy does change: the update route stores what it receives and the read
    // route gives it back, as a real server would.
    ValueMap held = served.value(500);
    bool readsDrop = false;
    server.route("GET", "/api/v3/process/get/500", [&](const RecordedRequest &) {
        if (readsDrop) {
            FakeAnswer dropped;
            dropped.closeWithoutAnswer = true;
            return dropped;
        }
        return FakeAnswer::json(toJson(Value(held)));
    });
    server.route("PUT", "/api/v3/process/update", [&](const RecordedRequest &r) {
        held.insert("rawData", parseJson(r.body)["rawData"]);
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(held)}})));
    });
    const MapKey queueKey(offline::dataKey(500));

    // Opening the process once puts the copy with "Pompe P1" on the device. The edit from the
    // other device is added to held only afterwards, so the device does not know of it.
    load(500);
    bloc->add(ProcessResetEvent{});
    settle();
    const Value stamp(kNowMs - 5);
    ValueMap theirs = held.value("rawData").toMap();
    theirs.insert("7", "Pompe P2");
    theirs.insert("modified", Value(ValueMap{{"7", stamp}}));
    held.insert("rawData", Value(theirs));

    readsDrop = true;
    load(500);
    ASSERT_EQ(rawData().value("7"), Value("Pompe P1"));
    // The server's values cannot be read: the save waits on the device.
    change(13, "nord", "select_field");
    // The update route works and only reads are dropped, yet nothing may be sent: the body would
    // carry "Pompe P1" for element 7 and undo the later value. The save is queued until the
    // server's values can be read.
    bloc->add(ProcessUpdateEvent{true, 13});
    settle();
    EXPECT_TRUE(saves().isEmpty());
    EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).get(queueKey));

    readsDrop = false;
    // The server's copy can be read now, so its value of element 7 is taken over with its stamp,
    // and "nord", edited here, is kept. The body then holds both, and the form shows both.
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();
    ASSERT_EQ(saves().size(), 1);
    const Value sent = saves()[0].value("rawData");
    EXPECT_EQ(sent["7"], Value("Pompe P2"));
    EXPECT_EQ(sent["modified"]["7"], stamp);
    EXPECT_EQ(sent["13"], Value("nord"));
    EXPECT_EQ(rawData().value("7"), Value("Pompe P2"));
    EXPECT_FALSE(offline::OfflineQueue(offline::kDataBox).get(queueKey));
}

// The form's own save and the one on leaving: what the server accepted is what the process shows
// when it is opened again without a network.
TEST_F(ProcessFormSaveTest, AnAcceptedSaveIsWhatTheProcessShowsWhenReopenedOffline)
{
    struct Case
    {
        const char *name;
        bool leaving;
    };
    for (const Case c : {Case{"the form's save", false}, Case{"the save on leaving", true}}) {
        SCOPED_TRACE(c.name);
        // The case before ended with an unreachable address, so the connection has to be put back
        // first.
        client.setBaseUrl(server.baseUrl());
        load(501);
        // A text element starts no save by itself, so the value reaches the server through the
        // event posted next. The two cases type different values; with the same one, the second
        // could pass on what the first had stored.
        change(31, c.leaving ? "Vanne V4" : "Vanne V3", "short_text");
        if (c.leaving)
            bloc->add(ProcessNavigateEvent{});
        else
            bloc->add(ProcessUpdateEvent{true, 31});
        settle();
        bloc->add(ProcessResetEvent{});
        settle();

        client.setBaseUrl(unreachableBaseUrl());
        load(501);
        EXPECT_EQ(rawData().value("31"), Value(c.leaving ? "Vanne V4" : "Vanne V3"));
        // The marker from the server's answer shows that the stored copy was renewed from that
        // answer, and not just from the values typed in the form.
        EXPECT_EQ(rawData().value("99"), Value("serveur"));
        // The answer names no board: the stored copy keeps the one it was opened from.
        EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(501)))->pageId, 9);
        bloc->add(ProcessResetEvent{});
        settle();
    }
}

// A save held by the server, and a save on leaving or a signing asked meanwhile: the later one
// reaches the server only once the first is answered, with the values typed in between.
TEST_F(ProcessFormSaveTest, ASaveOnLeavingOrAfterSigningWaitsForTheSaveUnderWay)
{
    struct Case
    {
        const char *name;
        bool sign;
    };
    for (const Case c : {Case{"leaving the form", false}, Case{"signing the step", true}}) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        load(500);
        server.clearRequests();
        QElapsedTimer serverClock;
        serverClock.start();
        qint64 firstAnsweredAt = -1;
        QList<qint64> laterArrivals;
        // Serves both routes, so that a save and a signing are measured on one real-time clock.
        // The first request is held for 300 ms, and the arrival time of later ones is noted.
        const auto answer = [&](const RecordedRequest &r) {
            const qint64 now = serverClock.elapsed();
            ValueMap process = served.value(500);
            // Only a save has its values put into the answer; the signing gets the served process
            // back as it is.
            if (r.path.endsWith(u"/update"))
                process.insert("rawData", parseJson(r.body)["rawData"]);
            FakeAnswer a = FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
            if (firstAnsweredAt < 0) {
                firstAnsweredAt = now + 300;
                a.delayMs = 300;
            } else {
                laterArrivals.append(now);
            }
            return a;
        };
        server.route("PUT", "/api/v3/process/update", answer);
        server.route("PUT", "/api/v3/process/sign", answer);

        change(11, ValueList{qint64(5)}, "article_picker");
        timers.advance(500);
        ASSERT_TRUE(FakeServer::waitUntil([&] { return firstAnsweredAt >= 0; }));
        // Typed while the first save is open, and a text starts no save by itself: the value can
        // reach the server only with the save made on leaving or signing.
        change(7, "Pompe P9", "short_text");
        if (c.sign)
            bloc->add(ProcessSignEvent{std::nullopt});
        else
            bloc->add(ProcessNavigateEvent{});
        settle();

        ASSERT_EQ(saves().size(), 2);
        // Leaving gives one later request, the save. Signing gives two, the save with the new
        // values and the signing itself, and both have to arrive after the first answer was due.
        ASSERT_EQ(laterArrivals.size(), c.sign ? 2 : 1);
        for (const qint64 at : laterArrivals)
            EXPECT_GE(at, firstAnsweredAt);
        const ValueMap second = saves()[1].value("rawData").toMap();
        EXPECT_EQ(second.value("7"), Value("Pompe P9"));
        EXPECT_EQ(second.value("11"), Value(ValueList{qint64(5)}));
        // The handlers above end with this case.
        echoSaves();
        server.route("PUT", "/api/v3/process/sign", FakeAnswer::json(QByteArray("{}")));
    }
}
