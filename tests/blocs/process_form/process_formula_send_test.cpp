/*
 * Runs the form's sending handlers through three network situations: the server answers, it is out
 * of reach, or it refuses with a 422. The fixture puts a process and canned answers on a fake
 * server, and a table pairs each piece of work with its request, its queue box and the status it
 * ends in. For each pair of row and situation the test empties the queues, restores the routes and
 * loads the process afresh, then acts, lets the bloc settle and compares recorded requests, queue
 * and status. Server, client and bloc live through the whole table, so that reset order matters.
 */
#include "process_form_fixture.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

#include <QFile>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One step (40) with a file element 31 holding a photo (12) and a recording (13), a signature
// element 32, a parent assignment element 70, a text 72 and a risk element 33.
const char *kSendProcess = R"({
  "id": 900, "nomCourt": "Pompe", "version": 1, "pageId": 9,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 31, "nom": "Pièces", "dataType": "file_uploader", "idx": 0},
      {"id": 32, "nom": "Visa", "dataType": "signature_field", "idx": 1},
      {"id": 70, "nom": "Parents", "dataType": "affectation_workflow", "idx": 2,
       "propertyValues": {"workflowId": 3, "stepIds": [40]}},
      {"id": 72, "nom": "Remarque", "dataType": "short_text", "idx": 3},
      {"id": 33, "nom": "Risques", "dataType": "risk", "idx": 4}]}],
  "processFiles": [
    {"id": 12, "stepId": 40, "metriqueId": 31,
     "file": {"id": 70, "nom": "plan.jpg", "path": "/files/plan.jpg"}},
    {"id": 13, "stepId": 40, "metriqueId": 31,
     "file": {"id": 71, "nom": "rec.mp3", "path": "/files/rec.mp3"}}],
  "rawData": {}
})";

// The model of the children, as stored for offline work.
const char *kSendChildModel = R"({
  "id": 3, "libelle": "Intervention",
  "etapes": {"60": {"id": 60, "nom": "Demande", "ordre": 1, "metriques": []}}
})";

// A box that a row can write to has to be listed here. If the file box were missing, the photo
// upload kept by the unreachable run would still be there in the refused run, and its check that
// nothing is queued would fail.
const char *const kQueueBoxes[]
        = {offline::kFileBox,  offline::kSignatureBox, offline::kCreationBox,
           offline::kCacheBox, offline::kDataBox,      offline::kActionBox};

// Opens each box by name and removes its entries key by key, so the boxes themselves stay usable
// for the next run.
void emptyQueues()
{
    for (const char *box : kQueueBoxes) {
        offline::OfflineQueue queue(box);
        for (const auto &[key, value] : queue.entries())
            queue.remove(key);
    }
}

// Adds to the base fixture the routes of process 900, the stored child model and a temporary
// directory for the files that the events name.
class ProcessFormSendTest : public ProcessFormTest
{
protected:
    // The base fixture is set up first, since the steps after it use its client, server and store.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // A fatal failure during SetUp keeps the test body from running, so no row is tried
        // without a directory to write its files in.
        ASSERT_TRUE(files.isValid());
        pointClientAt(client, server.baseUrl());
        // Model 3 is the one the child creation row passes to SubProcessCreateEvent and the one
        // process 900 itself is made from.
        WorkflowBox(*store).addAll({Workflow::fromJson(jsonObject(kSendChildModel))});
        server.route("GET", "/api/v3/process/get/900", FakeAnswer::json(QByteArray(kSendProcess)));
        server.route("GET", "/api/etape/get_log/900/40", FakeAnswer::json(QByteArray("[]")));
        serveAnswers();
    }

    // What the server answers each handler's request when it takes it.
    void serveAnswers()
    {
        // These routes are set again before each run of the table, because the refused run
        // replaces one of them with a 422 that would otherwise last into the next row.
        server.route("POST", "/api/fichier/uploadAll",
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/pic.png"}])")));
        server.route("POST", "/api/process_detail_fichier/upload",
                     FakeAnswer::json(QByteArray(R"({"id": 501, "fileId": 601,
                         "nom": "photo.png", "path": "/files/photo.png"})")));
        server.route("POST", "/api/process_detail_fichier/update",
                     FakeAnswer::json(QByteArray(R"({"id": 12})")));
        server.route("POST", "/api/process_detail_fichier/recorder/update",
                     FakeAnswer::json(QByteArray(R"({"id": 13, "fileId": 613,
                         "nom": "rec2.mp3", "path": "/files/rec2.mp3"})")));
        server.route("POST", "/api/v3/process_file/upload",
                     FakeAnswer::json(QByteArray(R"({"content": {"id": 502, "stepId": 40,
                         "metriqueId": 31, "file": {"id": 602, "nom": "notice.pdf",
                         "path": "/docs/notice.pdf"}}})")));
        server.route("DELETE", "/api/v3/process_file/remove/12",
                     FakeAnswer::json(QByteArray(R"({"content": 12})")));
        server.route("POST", "/api/v3/process/validate", FakeAnswer::json(QByteArray("{}")));
        server.route("POST", "/api/v2/signature/register",
                     FakeAnswer::json(QByteArray(R"({"id": 100, "processId": 900,
                         "certificated": true, "utilisateur": {"id": 21, "nom": "Durand",
                         "prenom": "Alice"}})")));
        server.route("POST", "/api/process/create",
                     FakeAnswer::json(QByteArray(R"({"id": 800, "nomCourt": "Enfant",
                         "processModele": {"id": 3, "libelle": "Intervention"}})")));
        // The candidates for the parent assignment. The row assigns 14, so that id has to be in
        // this list, and the answer of assign_parents below names 14 as the parent of 900.
        server.route("GET", "/api/processes", FakeAnswer::json(QByteArray(R"([
                         {"id": 14, "nomCourt": "P-14",
                          "processModele": {"id": 3, "libelle": "Intervention"}}])")));
        server.route("POST", "/api/process/assign_parents", FakeAnswer::json(QByteArray(R"([
                         {"id": 900, "parentId": 14,
                          "processModele": {"id": 3, "libelle": "Intervention"}}])")));
        server.route("POST", "/api/process/add_risk",
                     FakeAnswer::json(QByteArray(R"({"id": 88, "remarque": "gants",
                         "risqueModele": {"id": 7, "libelle": "Chute"}})")));
        // Echoes the rawData it received inside the served process. A fixed answer would hand back
        // the empty rawData of the fixture, as if the value just saved for element 72 had been
        // dropped.
        server.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
            ValueMap process = jsonObject(kSendProcess);
            process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
            return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
        });
    }

    // Writes five bytes under the given name in the temporary directory. The local QFile is closed
    // when the method returns, so the bytes are on disk before the caller uses the path. Later
    // runs with the same name overwrite the file.
    QString file(const QString &name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BYTES");
        return path;
    }

    // Returns a copy of the file as the state lists it at the moment of the call, so it needs a
    // loaded process. The rows call it inside their act function, after the load, and not while
    // the table is built.
    ProcessFile listed(qint64 id) const
    {
        for (const ProcessFile &f : state().process->processFiles) {
            if (f.id == id)
                return f;
        }
        // A non-fatal failure, because a fatal assertion cannot be used in a method that returns a
        // value. The caller goes on with an empty ProcessFile and the test is still marked as
        // failed.
        ADD_FAILURE() << "file " << id << " not listed";
        return {};
    }

    // Gives the recorded requests as method, space, path, which is the form of Row::request.
    // Follow-up requests are in the list too, so the test looks for the row's request in it and
    // does not compare the whole list.
    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
        return out;
    }

    // The directory and the files in it are deleted when the fixture object goes, at the end of
    // the test.
    QTemporaryDir files;
};

// The network situation a row is run in; the table goes through them in this order.
enum class Column { sent, unreachable, refused };

} // namespace

// Each handler that sends the user's work: taken by the server, kept in its queue box when the
// server is out of reach, and refused (a 4xx) into the error state without being queued; a
// refused save stays on the device, since its values are the user's.
TEST_F(ProcessFormSendTest, EachHandlerSendsQueuesOfflineAndShowsARefusal)
{
    // One kind of work together with what it should lead to in the three situations.
    struct Row
    {
        const char *name;
        // Method and path parted by one space. The refused run splits it there to place its 422,
        // and the check compares it whole with an entry of paths().
        QString request;
        // The queue box the work waits in offline; none when nothing waits.
        const char *queueBox;
        // Expected both when the server answers and when it is out of reach: work kept in a queue
        // ends in the same status as work that was sent.
        StatusEnum shown;
        // Runs after the process is loaded and the network situation is set, so files and events
        // are made anew for each run.
        std::function<void()> act;
        // Rows that leave this out get false. The save is the one row that sets it to true.
        bool keptWhenRefused = false;
    };
    const Row rows[] = {
            {"photo upload", "POST /api/process_detail_fichier/upload", offline::kFileBox,
             StatusEnum::success,
             [this] {
                 ProcessFichierUploadEvent e;
                 e.pickedFile = file("photo.jpg");
                 e.file = file("drawn.png");
                 e.elementId = 31;
                 e.data = jsonObject(R"({"titre": "photo", "tracks": [{"type": "image"}]})");
                 bloc->add(e);
             }},
            {"drawing update", "POST /api/process_detail_fichier/update", offline::kFileBox,
             StatusEnum::success,
             [this] {
                 bloc->add(ProcessFichierUpdateEvent{listed(12), file("base.jpg"),
                                                     file("redrawn.png"),
                                                     jsonObject(R"({"titre": "plan"})")});
             }},
            {"recording update", "POST /api/process_detail_fichier/recorder/update",
             offline::kFileBox, StatusEnum::success,
             [this] {
                 bloc->add(ProcessFichierUpdateRecorderEvent{listed(13), file("again.mp3")});
             }},
            {"document link", "POST /api/v3/process_file/upload", offline::kFileBox,
             StatusEnum::success,
             [this] {
                 ProcessFileUploadEvent e;
                 e.metriqueId = 31;
                 e.fileId = 5;
                 bloc->add(e);
             }},
            {"file removal", "DELETE /api/v3/process_file/remove/12", offline::kFileBox,
             StatusEnum::success,
             [this] {
                 bloc->add(ProcessFileRemoveEvent{12, 31});
             }},
            {"validation check", "POST /api/v3/process/validate", nullptr, StatusEnum::validated,
             [this] {
                 // A check has nothing to keep for later, hence the null queue box: out of reach
                 // it still ends as validated.
                 bloc->add(ProcessValidateEvent{false});
             }},
            {"element signature", "POST /api/v2/signature/register", offline::kSignatureBox,
             StatusEnum::success,
             [this] {
                 ProcessAddSignature e;
                 e.elementId = 32;
                 e.processId = 900;
                 e.userId = 21;
                 e.signer.id = 21;
                 e.signature = QStringLiteral("/tmp/visa.png");
                 bloc->add(e);
             }},
            // The step has no next one: forwarding it after its signature notifies.
            {"step signature", "POST /api/v2/signature/register", offline::kSignatureBox,
             StatusEnum::notified,
             [this] {
                 ProcessSignatureValidateStepEvent e;
                 e.processId = 900;
                 e.stepId = 40;
                 e.signature = QStringLiteral("/tmp/visa.png");
                 e.action = QStringLiteral("foward");
                 bloc->add(e);
             }},
            {"child creation", "POST /api/process/create", offline::kCreationBox,
             StatusEnum::created,
             [this] {
                 bloc->add(SubProcessCreateEvent{3, std::nullopt, QString(),
                                                 QStringLiteral("linkWorkflow"), std::nullopt,
                                                 std::nullopt});
             }},
            {"parent assignment", "POST /api/process/assign_parents", offline::kCacheBox,
             StatusEnum::assigned,
             [this] {
                 // Element 70 is the assignment element, and 14 is the candidate that
                 // ProcessParentGetEvent loaded for it just before.
                 bloc->add(ProcessAssignEvent{70, Value(qint64(14))});
             }},
            {"risk creation", "POST /api/process/add_risk", offline::kCacheBox, StatusEnum::success,
             [this] {
                 ProcessRiskCreateEvent e;
                 e.elementId = 33;
                 e.remark = QStringLiteral("gants");
                 bloc->add(e);
             }},
            {"save", "PUT /api/v3/process/update", offline::kDataBox, StatusEnum::updated,
             [this] {
                 // The change comes before the save, so the save has the new text of element 72 to
                 // send.
                 bloc->add(ProcessValueChangeEvent{72, Value("joint changé"), std::nullopt,
                                                   QStringLiteral("short_text")});
                 bloc->add(ProcessUpdateEvent{true, std::nullopt});
             },
             true},
    };
    for (const Row &row : rows) {
        // Twelve rows in three situations make 36 runs, each named in the trace by row and
        // situation.
        for (const Column column : {Column::sent, Column::unreachable, Column::refused}) {
            SCOPED_TRACE(std::string(row.name) + " "
                         + (column == Column::sent              ? "sent"
                                    : column == Column::refused ? "refused"
                                                                : "unreachable"));
            // Queues and routes are reset before the load, so the process opens without work left
            // by the run before and with the usual answers.
            emptyQueues();
            serveAnswers();
            load(900, 9);
            ASSERT_TRUE(state().process);
            // The assignment picks among the candidates the element loaded.
            bloc->add(ProcessParentGetEvent{70});
            // The candidates must have arrived before the requests are cleared and the network is
            // cut. Otherwise their GET could be counted as sent by the row, or the row could act
            // without candidates.
            settle();
            server.clearRequests();
            // Cut after the load, so the process is open in the form and just the row's own work
            // meets the dead address.
            if (column == Column::unreachable)
                client.setBaseUrl(unreachableBaseUrl());
            if (column == Column::refused) {
                // For the file removal the two parts are DELETE and
                // /api/v3/process_file/remove/12, and the 422 replaces the answer of that route
                // alone.
                const QStringList request = row.request.split(u' ');
                server.route(request[0].toLatin1(), request[1],
                             FakeAnswer::json(QByteArray(R"({"message": "non"})"), 422));
            }

            row.act();
            settle();

            if (column == Column::unreachable) {
                // The client talks to another address here, so the fake server must have recorded
                // nothing. The address is put back at once, since the next run loads from the
                // server.
                EXPECT_TRUE(paths().isEmpty()) << paths().join(u' ').toStdString();
                client.setBaseUrl(server.baseUrl());
            } else {
                EXPECT_TRUE(paths().contains(row.request)) << paths().join(u' ').toStdString();
            }
            // The null test comes first, so no queue is opened for a row without a box.
            const bool queued = row.queueBox && !offline::OfflineQueue(row.queueBox).isEmpty();
            if (column == Column::refused) {
                EXPECT_EQ(state().status, StatusEnum::error);
                EXPECT_EQ(queued, row.keptWhenRefused);
            } else {
                EXPECT_EQ(state().status, row.shown);
                // For the validation check the right side is false in both situations. For the
                // photo upload it is false when sent and true when out of reach.
                EXPECT_EQ(queued, column == Column::unreachable && row.queueBox);
            }
        }
    }
}
