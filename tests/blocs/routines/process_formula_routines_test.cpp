/*
 * Drives the process form through its routine events and checks what ends up in the form's state,
 * at the fake server, in the local boxes and in the offline queues. Each test starts with process
 * 600 loaded, sends events to the bloc and reads the routine entries back by element id. A routine
 * is spread over three elements, one per phase, so an event sent for one element is often checked
 * on another. Work the server cannot take waits in queues, which some tests replay themselves to
 * see what is sent, kept or replaced. A route has to be set before the event that calls it.
 */
#include "blocs/process_form/process_form_fixture.h"

#include "blocs/process_form/process_formula_routines.h"
#include "database/store.h"
#include "models/routine/gamme_value.h"
#include "models/routine/routine_fixtures.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One routine of model 7 over three steps: phase 1 on step 40, phase 2 on 41, phase 3 on 42.
// Row 1 names equipment 30 and state 4.
QByteArray routineProcess(qint64 id)
{
    // Only element 10 comes with rows. They are found in rawData under the element id, then the
    // model id, then "manoeuvres". The numeric keys of a row are column ids: "2" is the equipment,
    // "3" the state and "5" the row number. Row 2 has neither equipment nor state.
    return QByteArray(R"({"id": )") + QByteArray::number(id) + R"(, "nomCourt": "Pompe",
      "processModele": {"id": 3, "libelle": "Intervention"},
      "etapes": [
        {"id": 40, "nom": "Préparation", "ordre": 1, "metriques": [
          {"id": 10, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 7, "gammePhase": "phase_1"}}]},
        {"id": 41, "nom": "Consignation", "ordre": 2, "metriques": [
          {"id": 20, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 7, "gammePhase": "phase_2"}}]},
        {"id": 42, "nom": "Déconsignation", "ordre": 3, "metriques": [
          {"id": 30, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 0,
           "config": {"gammeModeleId": 7, "gammePhase": "phase_3"}}]}],
      "rawData": {"10": {"7": {"manoeuvres": [
          {"id": 1, "1": "Ouvrir la vanne", "2": 30, "3": 4, "5": 1},
          {"id": 2, "1": "Fermer", "2": null, "3": null, "5": 2}]}}}})";
}

// The tests count the requests to this path to tell a state that was sent from one that was
// queued.
const QString kStates = QStringLiteral("/api/v2/equipement/status_update");

QList<GammeModeleMetrique> routineColumns()
{
    // The ids are the keys used in the rows, so a change here has to be made in routineProcess and
    // in the rows the tests build as well.
    return {column(1, "short_text"),   column(2, "equipment_picker"),
            column(3, "etat_picker"),  column(4, "date_time_field"),
            column(5, "number_field"), column(6, "file_uploader")};
}

Authentication karim()
{
    // The pointing test expects this id as the signer, and the id with the name in the process's
    // list of users who pointed.
    Authentication a;
    a.idUser = 12;
    a.fullName = QStringLiteral("Benali Karim");
    return a;
}

// Opens process 600 in the form before each test. Equipment 30 is stored with current state 9 and
// initial state 1, while row 1 names state 4. The current state's id therefore tells what an event
// did: 4 means the row's state was applied, 1 that the initial state was put back, and 9 that
// nothing changed.
class ProcessFormRoutinesTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // 601 has the same content under another id, for the test that opens a second process
        // while an answer is still awaited.
        for (qint64 id : {600, 601}) {
            server.route("GET", "/api/v3/process/get/" + QString::number(id),
                         FakeAnswer::json(routineProcess(id)));
            server.route("GET", "/api/etape/get_log/" + QString::number(id) + "/40",
                         FakeAnswer::json(QByteArray("[]")));
        }
        StatusBox::instance().addAll(
                {Status::fromJson(jsMap(R"({"id": 4, "libelle": "Consigné"})")),
                 Status::fromJson(jsMap(R"({"id": 1, "libelle": "Ouvert"})"))});
        EquipmentBox::instance().put(30,
                                     Equipment::fromJson(jsMap(R"({"id": 30, "name": "Pompe P1",
            "general": {"id": 300, "equipementId": 30, "currentStatus": {"id": 9, "libelle": "Autre"},
                        "initialStatus": {"id": 1, "libelle": "Ouvert"}}})"),
                                                         ReadContext::forServer(client.baseUrl())));
        load(600);
        ASSERT_TRUE(state().process);
        // Loading the process sends requests and publishes states of its own; both records are
        // emptied so that a test sees just what its own events cause.
        server.clearRequests();
        published.clear();
    }

    // Only the client's address changes. The fake server keeps running with its routes, and the
    // form and its queues stay as they are, so a test can go back online in the middle of its
    // work.
    void offline() { client.setBaseUrl(unreachableBaseUrl()); }
    void online() { client.setBaseUrl(server.baseUrl()); }

    template<class Event>
    void send(Event event)
    {
        // The state is read after the event's work has settled. A test that needs that work still
        // under way calls bloc->add itself.
        bloc->add(std::move(event));
        settle();
    }

    ValueMap entry(qint64 element) const
    {
        // This reads the state of the moment and returns a map by value, so a result taken before
        // an event keeps the old content.
        return gamme::routineEntry(state().rawData, element, QStringLiteral("7"));
    }

    ProcessPointGammeEvent pointing(qint64 phase, qint64 element, const char *rowId = "1")
    {
        // The row is read from the form as it stands now, so build the event after those that
        // change the rows. The row id also serves as a position: "1" picks index 0. That fits rows
        // 1 and 2 of routineProcess but not imported rows, whose ids come from the clock.
        ProcessPointGammeEvent e;
        e.context = &screen;
        e.rowId = QString::fromLatin1(rowId);
        e.gammeModeleId = QStringLiteral("7");
        e.metricId = QString::number(element);
        e.user = karim();
        // This stays the phase 1 element whichever phase is pointed, as that is where
        // routineProcess puts the rows.
        e.firstMetricId = 10;
        e.row = gamme::collectRows(
                        state().rawData,
                        gamme::routineElements(state().groupMetrics.values(), QStringLiteral("7")),
                        QStringLiteral("7"))
                        .at(QString::fromLatin1(rowId).toInt() - 1)
                        .toMap();
        e.columns = routineColumns();
        e.phaseIndex = phase;
        e.processId = 600;
        return e;
    }

    QString file(const QString &name)
    {
        // The content is no real image: the tests need just a file that exists and can be read.
        // Using a name again within a test overwrites the earlier file.
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png bytes");
        return path;
    }

    QStringList queuedStateKeys() const
    {
        // The keys stay in the order entries() gives, which the replay test counts on to tell the
        // entry that left from the one that stayed.
        QStringList keys;
        for (const auto &[k, v] : offline::OfflineQueue(kEquipmentStateQueueBox).entries())
            keys.append(k.toString());
        return keys;
    }

    // The routine log lines kept for the process.
    QStringList keptLogs() const
    {
        QStringList lines;
        // The lines are kept in an untyped box under the process id, as a list of entries that
        // each hold their own list of lines; both levels are flattened here.
        const Value stored = boxStore()
                                     .box(QStringLiteral("logging"), BoxKind::untyped())
                                     .get(MapKey(qint64(600)));
        for (const Value &e : stored.toList()) {
            for (const Value &line : e["content"]["actionDetail"].toList())
                lines.append(line.toText());
        }
        return lines;
    }

    // The directory goes away with the fixture, and the pictures made by file() with it.
    QTemporaryDir files;
    // The events ask for a context object; a plain QObject is enough here.
    QObject screen;
};

TEST_F(ProcessFormRoutinesTest, PointingInPhase2RecordsTheRowAndSendsItsEquipmentState)
{
    server.route("PUT", kStates, FakeAnswer::json(QByteArray(R"({"content": {"equipmentGenerals": [
        {"id": 300, "equipementId": 30, "currentStatus": {"id": 4, "libelle": "Consigné"}}]}})")));
    send(pointing(2, 20));

    EXPECT_EQ(state().status, StatusEnum::changed);
    // The event read the same test clock, which has not been advanced since, so the recorded time
    // must match to the minute.
    const QString time = clock.now().toString(QStringLiteral("dd/MM/yy HH:mm"));
    EXPECT_EQ(gamme::pointedTimes(entry(20)).value("1"), Value(time));
    EXPECT_EQ(gamme::pointedSigners(entry(20)).value("1"), Value(12));
    // The pointing belongs to element 20 alone and phase 3 on element 30 stays open. The
    // un-pointed flag is different: it is written on the row, and so it shows in element 10.
    EXPECT_TRUE(gamme::pointedTimes(entry(30)).isEmpty());
    EXPECT_EQ(entry(10).value("manoeuvres").toList().at(0)["isUnpointed"], Value(false));
    EXPECT_EQ(state().process->usersPointedGamme,
              js(R"([{"id": 12, "name": "Benali Karim"}])").toList());

    const QList<RecordedRequest> sent = server.requestsTo(kStates);
    ASSERT_EQ(sent.size(), 1);
    // The equipment and the state are those of columns 2 and 3 of row 1, that is 30 and 4.
    const QJsonObject item = sent.at(0).json()["equipments"].toArray().at(0).toObject();
    EXPECT_EQ(item["equipementId"].toInt(), 30);
    EXPECT_EQ(item["mcEtatManoeuvreId"].toInt(), 4);
    EXPECT_FALSE(item["isResetGammeStatus"].toBool());
    EXPECT_EQ(item["processId"].toInt(), 600);
    EXPECT_EQ(EquipmentBox::instance().get(30)->general->currentStatus->id, 4);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/log/get")).size(), 1)
            << "the equipment's journal is reloaded";
    ASSERT_EQ(keptLogs().size(), 1);
    // The line is written with labels and not ids: 30 reads as Pompe P1 and 4 as Consigné, the
    // names stored in SetUp.
    EXPECT_TRUE(keptLogs().at(0).startsWith(
            QStringLiteral("Pointage ligne 1 : Ouvrir la vanne/ Pompe P1/ Consigné/ ") + time))
            << keptLogs().at(0).toStdString();
}

TEST_F(ProcessFormRoutinesTest, NobodySignedInPointsNothing)
{
    const ValueMap before = state().rawData;
    ProcessPointGammeEvent e = pointing(2, 20);
    // The rest of the event is valid, so the error can come only from the empty user.
    e.user = Authentication::empty();
    send(e);
    EXPECT_EQ(state().status, StatusEnum::error);
    // Comparing the whole rawData also covers the signers and the un-pointed flag, not just the
    // recorded times.
    EXPECT_EQ(state().rawData, before);
    EXPECT_TRUE(server.requestsTo(kStates).isEmpty());
}

TEST_F(ProcessFormRoutinesTest, OfflineStatesAreQueuedAndEachLeavesAfterItsOwnSuccess)
{
    // A log left by another process gives the equipment a journal on the device before the
    // pointing adds to it.
    Log journal;
    journal.id = 1;
    journal.equipmentId = 30;
    journal.processId = 500;
    LogBox::instance().add(journal);
    offline();
    send(pointing(3, 30));
    QList<Log> temporary;
    for (const Log &l : LogBox::instance().getAll().values()) {
        // The log stored above has no temporary flag and counts as a real one, which leaves the
        // log made by the pointing.
        if (l.isTemporary.value_or(false))
            temporary.append(l);
    }
    ASSERT_EQ(temporary.size(), 1) << "the journal shows the pointing at once";
    EXPECT_EQ(temporary.at(0).processId, 600);
    EXPECT_EQ(temporary.at(0).equipmentEtat->id, 1) << "phase 3: back to the initial state";
    ProcessUnPointGammeEvent unpoint{
            &screen, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("20"),
            10,      pointing(2, 20).row, routineColumns(),    600};
    // The clock moves on so that the two states are not queued at the same instant; the replay
    // below needs two separate entries.
    clock.advance(5);
    send(unpoint);
    ASSERT_EQ(queuedStateKeys().size(), 2);
    // Phase 3 and un-pointing put the equipment back in its initial state at once.
    EXPECT_EQ(EquipmentBox::instance().get(30)->general->currentStatus->id, 1);
    EXPECT_TRUE(entry(10).value("manoeuvres").toList().at(0)["isUnpointed"].toBool());

    // The one replay sends them, each on its own: a failure keeps only its own entry.
    online();
    // This replay gets the equipment state queue and no other, so its counts concern the two
    // states alone.
    offline::OfflineReplay replay;
    QList<qint64> shown;
    addEquipmentStateQueue(replay, client, boxes.get<EquipmentBox>(), boxes.get<LogBox>(),
                           [&shown](const QList<qint64> &ids) { shown += ids; });
    replay.setSessionUser(7);
    int calls = 0;
    // The first call succeeds and the second gets a 500, so a single run shows both outcomes.
    server.route("PUT", kStates, [&calls](const RecordedRequest &) {
        return ++calls == 1
                ? FakeAnswer::json(QByteArray(R"({"content": {"equipmentGenerals": []}})"))
                : FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
    });
    // Taken before the run, this list tells which entry has to go (index 0) and which has to stay
    // (index 1).
    const QStringList before = queuedStateKeys();
    const offline::ReplaySummary first = runSync(replay.run());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(first.kept, 1);
    EXPECT_EQ(queuedStateKeys(), QStringList{before.at(1)}) << "the sent entry left the queue";

    server.clearRequests();
    server.route("PUT", kStates, FakeAnswer::json(QByteArray(R"({"content": {"equipmentGenerals": [
        {"id": 300, "equipementId": 30, "currentStatus": {"id": 4, "libelle": "Consigné"}}]}})")));
    EXPECT_EQ(runSync(replay.run()).sent, 1);
    EXPECT_EQ(server.requestsTo(kStates).size(), 1) << "only what had not gone through";
    EXPECT_TRUE(queuedStateKeys().isEmpty());
    EXPECT_EQ(EquipmentBox::instance().get(30)->general->currentStatus->id, 4)
            << "the state the server gave is stored";
    // In the first run the success came with an empty equipment list and the other call failed, so
    // 30 is reported once, by the second run.
    EXPECT_EQ(shown, QList<qint64>{30});
}

// Online, a server that fails keeps the states for the replay, as when it cannot be reached; a
// refusal is told; and states that would overtake work kept on the device wait behind it.
TEST_F(ProcessFormRoutinesTest, OnlineStatesTheServerCannotTakeAreKeptAndARefusalIsTold)
{
    // The queue is emptied between the parts of the test, because a state left in it would make
    // the next one wait too.
    const auto clearQueue = [] {
        for (const auto &[k, v] : offline::OfflineQueue(kEquipmentStateQueueBox).entries())
            offline::OfflineQueue(kEquipmentStateQueueBox).remove(k);
    };
    server.route("PUT", kStates, FakeAnswer::json(QByteArray(R"({"message": "busy"})"), 503));
    send(pointing(2, 20));
    EXPECT_EQ(server.requestsTo(kStates).size(), 1);
    ASSERT_EQ(queuedStateKeys().size(), 1) << "a 503 keeps the pointed state";
    EXPECT_EQ(EquipmentBox::instance().get(30)->general->currentStatus->id, 4) << "shown now";
    // A state kept for the replay leaves the user nothing to do, so no notice is shown.
    EXPECT_TRUE(notify.callsOf(RecordingNotify::Op::SnackBar).isEmpty());

    // A later state of the same equipment does not overtake the one kept.
    server.clearRequests();
    // The server would accept the state now, so if no request comes it is the entry already
    // waiting that holds it back.
    server.route("PUT", kStates,
                 FakeAnswer::json(QByteArray(R"({"content": {"equipmentGenerals": []}})")));
    clock.advance(5);
    send(pointing(3, 30));
    EXPECT_TRUE(server.requestsTo(kStates).isEmpty());
    EXPECT_EQ(queuedStateKeys().size(), 2);

    // Nor does a state of a process still to be created, which has no id on the server.
    clearQueue();
    // The state queue is empty at this point, so it is this creation entry, under the id of the
    // process, that makes the state wait.
    offline::OfflineQueue(offline::kCreationBox)
            .put(MapKey(qint64(600)), ValueMap{{"processModeleId", 3}, {"processId", 600}});
    send(pointing(2, 20));
    EXPECT_TRUE(server.requestsTo(kStates).isEmpty());
    EXPECT_EQ(queuedStateKeys().size(), 1);
    // The creation entry has to go before the next part, or the state would wait behind it and the
    // server's refusal would never be met.
    offline::OfflineQueue(offline::kCreationBox).remove(MapKey(qint64(600)));

    clearQueue();
    server.route("PUT", kStates,
                 FakeAnswer::json(QByteArray(R"({"message": "Équipement archivé"})"), 422));
    send(pointing(2, 20));
    EXPECT_EQ(server.requestsTo(kStates).size(), 1);
    EXPECT_TRUE(queuedStateKeys().isEmpty()) << "a refusal is not sent again by itself";
    const QList<RecordingNotify::Call> told = notify.callsOf(RecordingNotify::Op::SnackBar);
    // Nothing clears the notices during the test, so a count of one also shows that the states
    // kept earlier were queued without a word.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).kind, NoticeKind::Error);
    // The notice ends with the server's own message, which gives the user the reason for the
    // refusal.
    EXPECT_TRUE(told.at(0).text.endsWith(u" : Équipement archivé"))
            << told.at(0).text.toStdString();
}

TEST_F(ProcessFormRoutinesTest, RowsAddedWithinOneSecondGetTheirOwnIdsAndNumbers)
{
    server.route("POST", QStringLiteral("/api/fichier/upload_gamme_image"),
                 FakeAnswer::json(QByteArray(R"({"id": 41, "path": "/img/41.png"})")));
    // "5" is the id of the column that numbers the rows. The process has rows 1 and 2, so the two
    // rows added below get 3 and 4.
    ProcessAddRowToGammeEvent add{&screen,
                                  QStringLiteral("10"),
                                  QStringLiteral("7"),
                                  jsMap(R"({"1": "Purger"})"),
                                  QStringLiteral("5"),
                                  routineColumns(),
                                  false};
    send(add);
    ValueMap withPicture = jsMap(R"({"1": "Photographier"})");
    withPicture.insert("6", file(QStringLiteral("joint.png")));
    add.row = withPicture;
    send(add);

    // The rows were added through element 10 and are read on element 20, which shows that an added
    // row reaches another phase.
    const ValueList rows = entry(20).value("manoeuvres").toList();
    ASSERT_EQ(rows.size(), 4);
    // The clock did not move between the two additions, so an id taken from the time alone would
    // be the same for both rows.
    EXPECT_NE(rows.at(2)["id"], rows.at(3)["id"]);
    EXPECT_EQ(rows.at(2)["5"], Value(3));
    EXPECT_EQ(rows.at(3)["5"], Value(4));
    // The cell held a file path when the row was sent. After the upload it holds the id the server
    // gave, and gammeImages holds the picture that goes with that id.
    EXPECT_EQ(rows.at(3)["6"], Value(41));
    EXPECT_EQ(state().process->gammeImages, js(R"([{"id": 41, "path": "/img/41.png"}])").toList());
    EXPECT_EQ(state().status, StatusEnum::changed);

    // Offline the picture waits on the device under a local key.
    offline();
    withPicture.insert("6", file(QStringLiteral("vanne.png")));
    add.row = withPicture;
    send(add);
    const Value cell = entry(10).value("manoeuvres").toList().last()["6"];
    // A text in the picture cell is a local key, where an uploaded picture has a number. The same
    // key must find the picture in the queue, or the replay could not put the server's id in its
    // place.
    ASSERT_TRUE(cell.isText());
    EXPECT_TRUE(offline::OfflineQueue(offline::kRoutineImageBox).get(MapKey(cell.toText())));

    // The key 6 is present but null here. The first row of this test had no key 6 at all and was
    // accepted.
    add.row = jsMap(R"({"6": null})");
    send(add);
    EXPECT_EQ(state().status, StatusEnum::error) << "a picture cell without a file";
}

TEST_F(ProcessFormRoutinesTest, AChangedRowsPictureTheServerCannotTakeIsKeptOnTheDevice)
{
    const QString upload = QStringLiteral("/api/fichier/upload_gamme_image");
    // A 500 says nothing against the picture itself, so it is handled as when the server cannot be
    // reached.
    server.route("POST", upload, FakeAnswer::json(QByteArray(R"({"message": "busy"})"), 500));
    ProcessUpdateGammeRowEvent e;
    e.context = &screen;
    e.metricId = QStringLiteral("10");
    e.gammeModeleId = QStringLiteral("7");
    e.row = entry(10).value("manoeuvres").toList().at(0).toMap();
    e.row.insert("6", file(QStringLiteral("joint.png")));
    e.columns = routineColumns();
    send(e);

    EXPECT_EQ(state().status, StatusEnum::changed);
    const Value cell = entry(10).value("manoeuvres").toList().at(0)["6"];
    ASSERT_TRUE(cell.isText()) << "the row keeps the picture under its local key";
    EXPECT_TRUE(offline::OfflineQueue(offline::kRoutineImageBox).get(MapKey(cell.toText())));
    // The process lists the picture under the same key as the cell, which ties the two together
    // until an upload gives a real id.
    EXPECT_EQ(state().process->gammeImages.value_or(ValueList()).last()["id"], cell);

    // Refused, the change is not made and the form says so.
    server.route("POST", upload, FakeAnswer::json(QByteArray(R"({"message": "trop lourd"})"), 413));
    // At this point the row still names the first picture by its local key, and the refused change
    // must leave that in place too.
    const ValueMap before = state().rawData;
    e.row.insert("6", file(QStringLiteral("vanne.png")));
    send(e);
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_EQ(state().rawData, before);
}

TEST_F(ProcessFormRoutinesTest, APictureCellTheRowAlreadyHeldIsNeverSentAsAFile)
{
    // The server's text for a picture names a file on this device: editing another cell of the
    // row must not upload that file.
    const QString upload = QStringLiteral("/api/fichier/upload_gamme_image");
    // The upload would succeed if it were tried, so the empty request list further down means that
    // the form did not try.
    server.route("POST", upload, FakeAnswer::json(QByteArray(R"({"id": 91})")));
    const QString named = file(QStringLiteral("secret.png"));
    ValueList kept = entry(10).value("manoeuvres").toList();
    kept[0].map().insert("6", named);
    // This event sets the rows as given, so the path is already in the form's cell before the row
    // is edited.
    send(ProcessUpdateGammeDataEvent{&screen, QStringLiteral("10"), QStringLiteral("7"), kept,
                                     std::nullopt, false});

    ProcessUpdateGammeRowEvent e;
    e.context = &screen;
    e.metricId = QStringLiteral("10");
    e.gammeModeleId = QStringLiteral("7");
    e.row = entry(10).value("manoeuvres").toList().at(0).toMap();
    // Cell 6 travels with the edited row, holding the same text as in the form. That sameness sets
    // it apart from a file the user has just picked.
    e.row.insert("1", "Isoler la vanne");
    e.columns = routineColumns();
    send(e);
    EXPECT_EQ(state().status, StatusEnum::changed);
    EXPECT_TRUE(server.requestsTo(upload).isEmpty());

    // A picture the user picks for that cell is sent.
    e.row.insert("6", file(QStringLiteral("joint.png")));
    // The cell now differs from what the form holds, so it counts as a new pick: one upload is
    // made, and the 91 it returns replaces the path.
    send(e);
    EXPECT_EQ(server.requestsTo(upload).size(), 1);
    EXPECT_EQ(entry(10).value("manoeuvres").toList().at(0)["6"], Value(qint64(91)));
}

TEST_F(ProcessFormRoutinesTest, ARowAddedWhileASaveIsOnItsWayIsSentByTheNextSave)
{
    // The server answers a save late, with the process as its body had it.
    const QByteArray served = routineProcess(600);
    server.route("PUT", "/api/v3/process/update", [served](const RecordedRequest &r) {
        ValueMap process = parseJson(served).toMap();
        // The answer repeats the values of the request body, so it cannot know a row that was
        // added after the save left.
        process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
        FakeAnswer answer = FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
        // The delay leaves time for the next event to be handled before this answer arrives.
        answer.delayMs = 300;
        return answer;
    });
    // The event goes straight to the bloc without settling, so that the save is still waiting when
    // the row is added.
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    // Added while that save waits for its answer, which then shows the form as saved.
    send(ProcessAddRowToGammeEvent{&screen, QStringLiteral("10"), QStringLiteral("7"),
                                   jsMap(R"({"1": "Purger"})"), QStringLiteral("5"),
                                   routineColumns(), false});
    ASSERT_EQ(server.requestsTo("/api/v3/process/update").size(), 1);
    const ValueList rows = entry(10).value("manoeuvres").toList();
    // Two rows came with the process and one was added. The late answer has just the first two and
    // must not take the third away.
    ASSERT_EQ(rows.size(), 3);

    // The next unforced save (the screen's autosave) still sends the row.
    send(ProcessUpdateEvent{false, std::nullopt});
    const QList<RecordedRequest> sent = server.requestsTo("/api/v3/process/update");
    // A second request shows that the form still counted the row as unsaved after the first answer
    // had come.
    ASSERT_EQ(sent.size(), 2) << "the added row was never sent";
    const ValueMap body = parseJson(sent.at(1).body).toMap();
    EXPECT_EQ(gamme::routineEntry(body.value("rawData").toMap(), 10, QStringLiteral("7"))
                      .value("manoeuvres")
                      .toList(),
              rows);
}

// Routine work saved offline is the user's change of the routine's elements: opened again online
// before the replay, the form shows it over the server's copy, and the next save sends it.
TEST_F(ProcessFormRoutinesTest, RoutineWorkSavedOfflineSurvivesAnOnlineOpenAndSave)
{
    server.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
        ValueMap process = parseJson(routineProcess(600)).toMap();
        process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
    });
    offline();
    // Time moves on before each change, so the row comes later than the load and the pointing
    // later than the row.
    clock.advance(1000);
    send(ProcessAddRowToGammeEvent{&screen, QStringLiteral("10"), QStringLiteral("7"),
                                   jsMap(R"({"1": "Purger"})"), QStringLiteral("5"),
                                   routineColumns(), false});
    clock.advance(1000);
    send(pointing(1, 10));
    send(ProcessUpdateEvent{true, std::nullopt});
    // The offline save waits under the process id. Without this entry the next load would have
    // nothing to lay over the server's copy.
    ASSERT_TRUE(offline::OfflineQueue(offline::kDataBox).get(MapKey(qint64(600))));
    const ValueList rows = entry(10).value("manoeuvres").toList();
    ASSERT_EQ(rows.size(), 3);

    online();
    load(600);
    // The server still serves its two original rows, so the third can come only from the work
    // waiting on the device.
    EXPECT_EQ(entry(10).value("manoeuvres").toList(), rows) << "the server's copy hid the work";
    EXPECT_EQ(gamme::pointedTimes(entry(10)).size(), 1);
    clock.advance(1000);
    // This edit is made elsewhere in the form, on element 99. The save that follows must still
    // carry the routine rows and not just this value.
    send(ProcessValueChangeEvent{99, QStringLiteral("x"), std::nullopt,
                                 QStringLiteral("short_text")});
    send(ProcessUpdateEvent{true, std::nullopt});
    const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
    ASSERT_FALSE(saves.isEmpty());
    const ValueMap sent = parseJson(saves.last().body).toMap().value("rawData").toMap();
    EXPECT_EQ(gamme::routineEntry(sent, 10, QStringLiteral("7")).value("manoeuvres").toList(),
              rows);
    // Once the server has taken the values the waiting entry has to go, or a later replay would
    // send them again.
    EXPECT_FALSE(offline::OfflineQueue(offline::kDataBox).get(MapKey(qint64(600))));
}

// A save online of values whose routine row names a picture still on the device would give the
// server its local key: the values wait on the device, and the replay sends the picture, then
// the values with the server's id.
TEST_F(ProcessFormRoutinesTest, ValuesNamingAPictureStillOnTheDeviceWaitBehindIt)
{
    const QString upload = QStringLiteral("/api/fichier/upload_gamme_image");
    offline();
    ValueMap row = jsMap(R"({"1": "Photographier"})");
    row.insert("6", file(QStringLiteral("joint.png")));
    send(ProcessAddRowToGammeEvent{&screen, QStringLiteral("10"), QStringLiteral("7"), row,
                                   QStringLiteral("5"), routineColumns(), false});
    send(ProcessUpdateEvent{true, std::nullopt});
    // This is the key the picture waits under; it is followed from here through the load, the
    // queued values and the replay.
    const Value local = entry(10).value("manoeuvres").toList().last()["6"];
    ASSERT_TRUE(local.isText());

    online();
    load(600);
    ASSERT_EQ(entry(10).value("manoeuvres").toList().last()["6"], local);
    send(ProcessUpdateEvent{true, std::nullopt});
    // The client is online and the save is forced, yet nothing may leave, because the row names a
    // picture the server does not have.
    EXPECT_TRUE(server.requestsTo("/api/v3/process/update").isEmpty());
    const std::optional<ValueMap> queued
            = offline::OfflineQueue(offline::kDataBox).get(MapKey(qint64(600)));
    // The queued values still hold the local key. It is replaced during the replay, once the
    // upload has given an id.
    ASSERT_TRUE(queued);
    EXPECT_EQ(gamme::routineEntry(queued->value("rawData").toMap(), 10, QStringLiteral("7"))
                      .value("manoeuvres")
                      .toList()
                      .last()["6"],
              local);

    server.route("POST", upload,
                 FakeAnswer::json(QByteArray(R"({"id": 41, "path": "/g/41.png"})")));
    server.route(
            "POST", "/api/v3/process/sync",
            FakeAnswer::json(QByteArray(
                    R"([{"id": 600, "processModele": {"id": 3, "libelle": "Intervention"}}])")));
    offline::OfflineReplay replay;
    offline::addProcessQueues(replay, client, boxes.get<ProcessBox>(),
                              boxes.get<ActivityInstanceBox>());
    // The image queue is added last, yet its picture has to leave first: the 41 expected in the
    // synced values is known only from the upload's answer.
    ProcessGammeTypeService::addImageQueue(replay, client, boxes.get<ProcessBox>());
    replay.setSessionUser(7);
    // One run has to deal with both the picture and the values that were waiting for it.
    EXPECT_EQ(runSync(replay.run()).left(), 0);
    const QList<RecordedRequest> syncs = server.requestsTo("/api/v3/process/sync");
    ASSERT_EQ(syncs.size(), 1);
    // The sync body is a list of processes, where the body of an update is a single process.
    const ValueMap sent = parseJson(syncs[0].body).toList().value(0)["rawData"].toMap();
    EXPECT_EQ(gamme::routineEntry(sent, 10, QStringLiteral("7"))
                      .value("manoeuvres")
                      .toList()
                      .last()["6"],
              Value(41));

    // The form left open on the process goes on with the picture's server id.
    server.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
        ValueMap process = parseJson(routineProcess(600)).toMap();
        process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
    });
    // The form is not loaded again after the replay, so its own state must have received the new
    // id, or this save would still name the local key.
    send(ProcessUpdateEvent{true, std::nullopt});
    const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
    ASSERT_EQ(saves.size(), 1);
    const ValueMap saved = parseJson(saves[0].body).toMap().value("rawData").toMap();
    EXPECT_EQ(gamme::routineEntry(saved, 10, QStringLiteral("7"))
                      .value("manoeuvres")
                      .toList()
                      .last()["6"],
              Value(41));
}

TEST_F(ProcessFormRoutinesTest, ImportFillsEveryPhaseAndClearEmptiesThem)
{
    server.route("GET", QStringLiteral("/api/fichier/get/41"),
                 FakeAnswer::json(QByteArray(R"({"id": 41, "path": "/img/41.png"})")));
    server.route("PUT", QStringLiteral("/api/gamme/clone_image"), [](const RecordedRequest &r) {
        // The answer gives the rows back with the id of a new picture: the 9 of the first row
        // becomes 41, while the second row, which has no picture, is left alone.
        QJsonArray rows = r.json()["rawData"].toArray();
        QJsonObject first = rows.at(0).toObject();
        first["6"] = 41;
        rows[0] = first;
        return FakeAnswer::json(rows);
    });
    GammeType type = GammeType::fromJson(jsMap(R"({"id": 5, "libelle": "Consignation pompe",
        "gammeModele": {"id": 7}, "rawData": [], "comment": "Cadenas rouge"})"));
    ProcessImportGammeEvent e;
    e.context = &screen;
    e.metricId = 10;
    e.gammeModeleId = 7;
    // The first row brings a date text and a picture from its source. The text must not be taken
    // over and the picture must be replaced; the second row checks that a null picture is
    // accepted.
    e.rows = js(R"([{"1": "Isoler", "4": "vieux", "6": 9}, {"1": "Vérifier", "6": null}])")
                     .toList();
    e.numberColumnId = 5;
    e.columns = routineColumns();
    e.modelColumns = routineColumns();
    e.sourceId = QStringLiteral("5");
    e.label = QStringLiteral("Consignation pompe");
    e.isGammeType = true;
    e.sourceType = type;
    send(e);

    ASSERT_EQ(state().status, StatusEnum::changed);
    const ValueList rows = entry(20).value("manoeuvres").toList();
    ASSERT_EQ(rows.size(), 2);
    // Ids start at the clock's milliseconds and go up by one per row, so the rows of one import
    // stay distinct.
    EXPECT_EQ(rows.at(0)["id"], Value(kNowMs));
    EXPECT_EQ(rows.at(1)["id"], Value(kNowMs + 1));
    EXPECT_EQ(rows.at(1)["5"], Value(2));
    // Column 4 is the date column. What the source had there, "vieux", is emptied in the imported
    // row.
    EXPECT_TRUE(rows.at(0)["4"].isNull());
    EXPECT_EQ(rows.at(0)["gammeId"], Value(5));
    // The import mark sits directly under the element, beside the entry of model 7 and not inside
    // it.
    EXPECT_EQ(state().rawData.value("20")["gammeImported"], Value(5));
    EXPECT_EQ(entry(20).value("gammeActive")["comment"], Value("Cadenas rouge"));
    EXPECT_TRUE(entry(30).value("manoeuvres").toList().isEmpty()) << "no duplicate rows";
    EXPECT_EQ(state().process->gammeImages, js(R"([{"id": 41, "path": "/img/41.png"}])").toList());
    EXPECT_TRUE(keptLogs().contains(u"Importation de la gamme Consignation pompe : "));

    // Two pictures wait in the queue, one whose key equals its id and one whose key does not.
    // Clearing the routine has to drop both.
    offline::OfflineQueue(offline::kRoutineImageBox)
            .put(MapKey(QStringLiteral("local-1")), ValueMap{{"id", "local-1"}});
    // Renamed when its process was created: the row holds the key it was taken under.
    offline::OfflineQueue(offline::kRoutineImageBox)
            .put(MapKey(QStringLiteral("801-10-2")), ValueMap{{"id", "5000-10-2"}});
    ValueList kept = entry(10).value("manoeuvres").toList();
    // The first row names its picture by the id inside the entry, 5000-10-2, while the queue has
    // it under 801-10-2. A search by key alone would miss it and leave the entry behind.
    kept[0].map().insert("6", "5000-10-2");
    kept[1].map().insert("6", "local-1");
    send(ProcessUpdateGammeDataEvent{&screen, QStringLiteral("10"), QStringLiteral("7"), kept,
                                     std::nullopt, false});
    send(ProcessClearGammeEvent{&screen, 10, 7, routineColumns()});
    EXPECT_EQ(state().status, StatusEnum::changed);
    for (qint64 element : {10, 20, 30})
        EXPECT_TRUE(entry(element).value("manoeuvres").toList().isEmpty()) << element;
    EXPECT_TRUE(state().rawData.value("10")["gammeImported"].isNull());
    // Once the rows are gone, no cell names these pictures any more, so they must not stay in the
    // queue.
    EXPECT_TRUE(offline::OfflineQueue(offline::kRoutineImageBox).isEmpty());
}

TEST_F(ProcessFormRoutinesTest, ALateImportAnswerStaysWithItsOwnProcess)
{
    FakeAnswer slow = FakeAnswer::json(QByteArray(R"([{"1": "Isoler"}])"));
    // The answer is held back long enough for another process to be opened before it arrives.
    slow.delayMs = 3000;
    server.route("PUT", QStringLiteral("/api/gamme/clone_image"), slow);
    ProcessImportGammeEvent e;
    e.metricId = 10;
    e.gammeModeleId = 7;
    e.rows = js(R"([{"1": "Isoler"}])").toList();
    e.columns = routineColumns();
    e.modelColumns = routineColumns();
    bloc->add(e);
    // The import must already be on its way when 601 is opened; otherwise there would be no late
    // answer to test.
    ASSERT_TRUE(server.waitForRequests(1));
    bloc->add(ProcessGetOneEvent{601, std::nullopt});
    settle();

    ASSERT_EQ(state().process->id, 601);
    // 601 comes with two rows and the late answer has one, so a size of 1 here would mean that the
    // import was written into the wrong process.
    EXPECT_EQ(entry(10).value("manoeuvres").toList().size(), 2) << "601's own rows";
    // An import whose answer no longer concerns the open process must not leave that process shown
    // as loading.
    EXPECT_NE(state().status, StatusEnum::loading);
}

TEST_F(ProcessFormRoutinesTest, ActiveRoutineCommentAndConcernedEquipment)
{
    // Element 30 has no entry in routineProcess, so the two rows found in its active routine
    // afterwards were brought there by this event.
    send(ProcessSyncGammeActiveEvent{QStringLiteral("30"), QStringLiteral("7")});
    EXPECT_EQ(entry(30).value("gammeActive")["rawData"].toList().size(), 2);

    // The comment is sent for element 10 and read on element 30, as it belongs to the routine and
    // not to a single phase.
    send(ProcessChangeGammeActiveEvent{QStringLiteral("10"), QStringLiteral("7"),
                                       QStringLiteral("Cadenas"), QStringLiteral("comment"),
                                       routineColumns(), QStringLiteral("phase_1")});
    EXPECT_EQ(entry(30).value("gammeActive")["comment"], Value("Cadenas"));

    // The values are keyed by column type here, not by column id as in the rows of the routine.
    const ProcessAddRowToGammeActiveEquipmentEvent concern{
            QStringLiteral("30"), QStringLiteral("7"),
            jsMap(R"({"equipment_picker": 30, "etat_picker": 4})"), routineColumns()};
    // The same event is sent twice without moving the clock: both rows must be kept, with ids that
    // tell them apart.
    send(concern);
    send(concern);
    const ValueList rows = entry(30).value("gammeActive")["equipmentConcern"].toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows.at(0)["id"], rows.at(1)["id"]);

    // The concerned equipment was added on element 30, so the list of element 20 is empty and
    // there is no row to delete.
    send(ProcessDeleteRowFromGammeActiveEquipmentEvent{
            QStringLiteral("20"), QStringLiteral("7"), {}, routineColumns(), 1});
    EXPECT_EQ(state().status, StatusEnum::changed);
    // The final status is changed again, so the error can be seen only among the states published
    // on the way.
    bool sawError = false;
    for (const ProcessFormulaState &s : published)
        sawError = sawError || s.status == StatusEnum::error;
    EXPECT_TRUE(sawError) << "deleting from an empty list says so";
}

TEST_F(ProcessFormRoutinesTest, CommentPictureGoesToEveryElementAndAFailureChangesNothing)
{
    server.route("POST", QStringLiteral("/api/image/upload"),
                 FakeAnswer::json(QByteArray(R"({"id": 77, "path": "/img/77.png"})")));
    const ProcessGammeCommentImageUploadEvent e{1, file(QStringLiteral("cadenas.png")),
                                                QStringLiteral("10"), QStringLiteral("7"),
                                                QStringLiteral("phase_1")};
    send(e);
    // The picture was sent for element 10, but the comment is shared by the phases, so the other
    // two elements must show it as well.
    for (qint64 element : {10, 20, 30}) {
        EXPECT_EQ(entry(element).value("gammeActive")["imageId"], Value(77)) << element;
        // The name is that of the picked file; the server's answer holds just an id and a path.
        EXPECT_EQ(entry(element).value("gammeActive")["image"]["nom"], Value("cadenas.png"));
    }

    const ValueMap before = state().rawData;
    // A row's picture waits on the device when offline, but a comment's picture ends in an error,
    // and the one uploaded before stays in place.
    offline();
    send(e);
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_EQ(state().rawData, before);
}

} // namespace
