/*
 * Sends pushed messages to the process form's engine and checks the state it shows and the copy it
 * stores. A JSON message becomes an event through processRealtimeEvent, given to the bloc directly
 * or by way of a topic of a FakeHub, and is handled against the open process. The fixture opens
 * process 500 from a test server on its first step. After an event is added, settle() has to run
 * before the result is read. Other cases cover topic grants, foreign processes, malformed
 * payloads, slow or failing history reads and unsaved edits.
 */
#include "process_form_fixture.h"

#include "blocs/process_form/process_realtime_feed.h"
#include "core/json.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_hub.h"
#include "support/sign_in_setup.h"
#include "support/test_store.h"

#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Step 40 (shown, its record not valid) holds a file element 8 and a signature element 9;
// step 41 holds a signature element 10. Two files, signatures on both elements.
const char *const kRealtimeProcess = R"({
  "id": 500, "nomCourt": "Pompe", "version": 1, "color": "#111111",
  "processModele": {"id": 3, "libelle": "Intervention"},
  "status": {"desc": "En cours"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
      {"id": 8, "nom": "Photos", "dataType": "file_uploader", "idx": 1},
      {"id": 9, "nom": "Visa", "dataType": "signature_field", "idx": 2}]},
    {"id": 41, "nom": "Clôture", "ordre": 2, "metriques": [
      {"id": 10, "nom": "Visa final", "dataType": "signature_field", "idx": 0},
      {"id": 20, "nom": "Note", "dataType": "short_text", "idx": 1}]}],
  "processDetails": [
    {"id": 100, "isValid": false, "etape": {"id": 40, "nom": "Constat", "ordre": 1}}],
  "processFiles": [
    {"id": 70, "stepId": 40, "metriqueId": 8, "file": {"id": 700, "nom": "a.png", "path": "/f/a"}},
    {"id": 71, "stepId": 40, "metriqueId": 8, "file": {"id": 710, "nom": "b.png", "path": "/f/b"}}],
  "signatures": {
    "9": [
      {"id": 2, "content": "vu", "processId": 500,
       "utilisateur": {"id": 21, "nom": "Durand", "prenom": "Alice"}},
      {"id": 3, "content": "vu", "processId": 500,
       "utilisateur": {"id": 22, "nom": "Martin", "prenom": "Paul"}}],
    "10": [
      {"id": 4, "content": "ok", "processId": 500,
       "utilisateur": {"id": 21, "nom": "Durand", "prenom": "Alice"}}]},
  "rawData": {"7": "Pompe P1", "20": "local"}
})";

// Another process the form opens while a pushed change waits.
const char *const kOtherProcess = R"({
  "id": 501, "nomCourt": "Vanne", "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [{"id": 50, "nom": "Constat", "ordre": 1, "metriques": []}]
})";

// A key and its value without outer braces, made to be put into a signature object through %1. A
// signature that lacks it is dropped, as the wrong-shape cases show.
const char *const kUser = R"("utilisateur": {"id": 22, "nom": "Martin", "prenom": "Paul"})";

// The step records a step message carries: step 40 now valid, so step 41 comes next.
const char *const kSignedDetails = R"([
  {"id": 100, "isValid": true, "etape": {"id": 40, "nom": "Constat", "ordre": 1}},
  {"etape": {"id": 41, "nom": "Clôture", "ordre": 2}}])";

// The payload goes in as raw JSON, so a caller passes 70 for a number and adds the quotes itself
// for a string. The two-argument arg() fills both places in one pass, so a %1 inside the payload
// text would stay as it is.
QByteArray message(const QString &type, const QString &payload)
{
    return QStringLiteral(R"({"type": "%1", "payload": %2})").arg(type, payload).toUtf8();
}

// Its rawData repeats key 20 with another value, adds 21 and leaves out 7, so one message shows
// all three merge results: replaced, added and kept. It carries no model steps; those stay the
// ones of the open process.
QString stepPayload(qint64 processId)
{
    return QStringLiteral(R"({"id": %1, "processDetails": %2, "status": {"desc": "Validé"},
        "rawData": {"20": "serveur", "21": "nouveau"}, "color": "#222222",
        "usersPointedGamme": [21], "gammeImages": ["g.png"]})")
            .arg(processId)
            .arg(QString::fromUtf8(kSignedDetails));
}

// Unlike stepPayload it carries model steps, and just one: step 40 under a new name. Applied to
// process 500 it takes the step list from two entries to one. It has no processDetails and no key
// 7.
QString processPayload(qint64 processId)
{
    return QStringLiteral(R"({"id": %1, "status": {"desc": "Relu"}, "color": "#333333",
        "rawData": {"20": "serveur"}, "usersPointedGamme": [22], "gammeImages": [],
        "etapes": [{"id": 40, "nom": "Constat relu", "ordre": 1, "metriques": [
                     {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0}]}]})")
            .arg(processId);
}

// Keeps the list order, because the signature cases check where an entry lands and not just that
// it is there.
QList<qint64> ids(const QList<SignatureModel> &list)
{
    QList<qint64> out;
    for (const SignatureModel &s : list)
        out.append(s.id);
    return out;
}

QList<qint64> fileIds(const Process &p)
{
    QList<qint64> out;
    for (const ProcessFile &f : p.processFiles)
        out.append(f.id);
    return out;
}

// Risks are read from the form's state and not from its Process, which is why this takes the whole
// state.
QList<qint64> riskIds(const ProcessFormulaState &s)
{
    QList<qint64> out;
    for (const RiskProcess &r : s.risks)
        out.append(r.id);
    return out;
}

// The remark lands between the quotes as it is, so it must hold nothing that JSON needs escaped.
// An update with a known id shows up as a changed remarque.
QString riskPayload(qint64 id, const char *remark)
{
    return QStringLiteral(R"({"id": %1, "remarque": "%2",
        "risqueModele": {"id": 9, "name": "Chute", "icon": "chute"}})")
            .arg(id)
            .arg(QString::fromUtf8(remark));
}

// Opens process 500 on step 40 before each test, with 501 ready to be opened as well. A test may
// set a route again after SetUp; later loads and step changes then get the new answer.
class ProcessFormRealtimeTest : public ProcessFormTest
{
public:
    void SetUp() override
    {
        // The base set-up comes first, then the client's address and the routes, since load needs
        // all of them in place to get its answers.
        ProcessFormTest::SetUp();
        pointClientAt(client, server.baseUrl());
        serve(500, kRealtimeProcess, {40, 41});
        serve(501, kOtherProcess, {50});
        load(500);
        // Ends the set-up when the load failed, because the tests dereference state().process
        // without checking it again. Index 0 is step 40, whose record is not valid yet.
        ASSERT_TRUE(state().process);
        ASSERT_EQ(state().stepIndex, 0);
    }

    // Answers the process read, an empty risk list and an empty history for each step id given.
    // List each step the form may move to, as a step left out gets no history route.
    void serve(qint64 id, const char *json, QList<qint64> steps)
    {
        const QString key = QString::number(id);
        server.route("GET", "/api/v3/process/get/" + key, FakeAnswer::json(QByteArray(json)));
        server.route("GET", "/api/risque_processes/get/" + key, FakeAnswer::json(QByteArray("[]")));
        for (qint64 step : steps)
            server.route("GET", "/api/etape/get_log/" + key + "/" + QString::number(step),
                         FakeAnswer::json(QByteArray("[]")));
    }

    // Hands a hub message to the engine as the process screen does, and waits for it.
    void push(const QByteArray &data)
    {
        // The message must be one that processRealtimeEvent accepts. Tests of dropped messages
        // call that function directly or go through the hub. A failed ASSERT leaves just this
        // helper, not the test that called it.
        const std::optional<ProcessRealtimeEvent> event = processRealtimeEvent(data);
        ASSERT_TRUE(event) << data.constData();
        bloc->add(*event);
        settle();
    }

    // Empty when nothing is kept under that id. It reads through the shared box instance; the test
    // with two stores names its store instead, since the two can differ.
    std::optional<Process> stored(qint64 id = 500) const
    {
        return ProcessBox::instance().get(MapKey(id));
    }
};

// ---- messages about the open process ----

struct OpenCase
{
    const char *name;
    // Sent first, when the case needs a state to start from.
    QByteArray before;
    QByteArray data;
    // Gets the state after data was handled. The loop compares the stored copy itself, so a check
    // looks at the form alone.
    std::function<void(const ProcessFormulaState &)> check;
};

TEST_F(ProcessFormRealtimeTest, EveryMessageTypeChangesTheOpenProcessAndItsStoredCopy)
{
    // Signature 2 is already in element 9's list with the content "vu", so the same id with "revu"
    // shows whether the old copy is replaced.
    const QString sig = QStringLiteral(R"({"id": 2, "content": "revu", "processId": 500, %1,
        "process": {"id": 500}, "metrique": {"id": 9}})")
                                .arg(QString::fromUtf8(kUser));
    // Has no metrique key, so there is no element to file the signature under.
    const QString sigWithoutElement = QStringLiteral(R"({"id": 6, "processId": 500, %1,
        "process": {"id": 500}})")
                                              .arg(QString::fromUtf8(kUser));
    // id is the entry's id in processFiles and fileId that of the file inside it: 72 and 720 end
    // up in f.id and f.file->id.
    const QString newFile = R"({"id": 72, "fileId": 720, "nom": "c.png", "path": "/f/c",
        "metriqueId": 8})";
    // Entry 70 already exists with file 700, so the file id tells which copy was kept: an upload
    // leaves 700, an update brings in 799.
    const QString knownFile = R"({"id": 70, "fileId": 799, "nom": "x.png", "path": "/f/x",
        "metriqueId": 8})";
    const QString unlistedFile = R"({"id": 99, "fileId": 990, "nom": "y.png", "path": "/f/y",
        "metriqueId": 8})";

    const std::vector<OpenCase> cases = {
            {"a signature replaces its older copy and goes to the end of its element's list",
             {},
             message("realtime_formula_add_signature", sig),
             [](const ProcessFormulaState &s) {
                 const SignatureGroups &g = *s.process->signatures;
                 // The list starts as 2, 3. The old 2 is taken out and the new one appended, which
                 // gives 3, 2.
                 EXPECT_EQ(ids(g.value("9")), (QList<qint64>{3, 2}));
                 EXPECT_EQ(g.value("9").last().content, "revu");
                 EXPECT_EQ(ids(g.value("10")), QList<qint64>{4});
             }},
            {"a signature without element goes under -1",
             {},
             message("realtime_formula_add_signature", sigWithoutElement),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(ids(s.process->signatures->value("-1")), QList<qint64>{6});
             }},
            {"removing every signature of an element drops its key",
             {},
             message("realtime_formula_remove_signatures", "[2, 3, 99]"),
             [](const ProcessFormulaState &s) {
                 // 2 and 3 are all that element 9 had, so its key goes too instead of staying with
                 // an empty list. 99 matches nothing and is passed over.
                 EXPECT_EQ(s.process->signatures->keys(), QStringList{"10"});
                 EXPECT_EQ(ids(s.process->signatures->value("10")), QList<qint64>{4});
             }},
            {"an uploaded file goes first, on the shown step",
             {},
             message("upload_process_file", newFile),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(fileIds(*s.process), (QList<qint64>{72, 70, 71}));
                 const ProcessFile &f = s.process->processFiles.first();
                 // The payload names no step, so 40 comes from the step the form shows.
                 EXPECT_EQ(f.stepId, 40);
                 EXPECT_EQ(f.metriqueId, 8);
                 ASSERT_TRUE(f.file);
                 EXPECT_EQ(f.file->id, 720);
                 EXPECT_EQ(f.file->nom, "c.png");
                 EXPECT_EQ(f.file->path, "/f/c");
             }},
            {"an uploaded file already listed is not added twice",
             {},
             message("upload_process_file", knownFile),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(fileIds(*s.process), (QList<qint64>{70, 71}));
                 EXPECT_EQ(s.process->processFiles.first().file->id, 700);
             }},
            {"an updated file takes its place in the list",
             {},
             message("update_process_file", knownFile),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(fileIds(*s.process), (QList<qint64>{70, 71}));
                 EXPECT_EQ(s.process->processFiles.first().file->id, 799);
                 EXPECT_EQ(s.process->processFiles.first().file->nom, "x.png");
             }},
            {"an update of an unlisted file leaves the list",
             {},
             message("update_process_file", unlistedFile),
             [](const ProcessFormulaState &s) {
                 // Entry 99 is not taken in, unlike an unlisted risk, which an update adds.
                 EXPECT_EQ(fileIds(*s.process), (QList<qint64>{70, 71}));
             }},
            {"a file removed by id",
             {},
             message("remove_process_file", "70"),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(fileIds(*s.process), QList<qint64>{71});
             }},
            {"files removed by a list of ids",
             {},
             message("remove_process_file", "[70, 71]"),
             [](const ProcessFormulaState &s) {
                 EXPECT_TRUE(s.process->processFiles.isEmpty());
             }},
            {"a created risk goes first", message("create_process_risk", riskPayload(5, "a")),
             message("create_process_risk", riskPayload(6, "b")),
             [](const ProcessFormulaState &s) {
                 // 5 came with the first message and 6 with the second, so the newest is in front.
                 EXPECT_EQ(riskIds(s), (QList<qint64>{6, 5}));
             }},
            {"an updated risk takes its place", message("create_process_risk", riskPayload(5, "a")),
             message("update_process_risk", riskPayload(5, "changée")),
             [](const ProcessFormulaState &s) {
                 ASSERT_EQ(riskIds(s), QList<qint64>{5});
                 EXPECT_EQ(s.risks.first().remarque, "changée");
             }},
            {"an update of an unlisted risk adds it first",
             message("create_process_risk", riskPayload(5, "a")),
             message("update_process_risk", riskPayload(7, "c")),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(riskIds(s), (QList<qint64>{7, 5}));
             }},
            {"a removed risk", message("create_process_risk", riskPayload(5, "a")),
             message("remove_process_risk", "5"),
             [](const ProcessFormulaState &s) {
                 EXPECT_TRUE(s.risks.isEmpty());
             }},
            {"a step signed elsewhere",
             {},
             message("realtime_signed", stepPayload(500)),
             [](const ProcessFormulaState &s) {
                 // Signing updates the records but leaves the form where it is, while forwarding
                 // and returning with the same payload move it.
                 EXPECT_EQ(s.status, StatusEnum::signed_);
                 // The shown step stays; its record is now valid.
                 EXPECT_EQ(s.stepIndex, 0);
                 ASSERT_EQ(s.steps.size(), 2);
                 EXPECT_EQ(s.steps[0].isValid, true);
             }},
            {"a step forwarded elsewhere",
             {},
             message("realtime_forwarded", stepPayload(500)),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(s.status, StatusEnum::forwarded);
                 // The carried records make step 40 valid, so the form goes on to step 41 at index
                 // 1.
                 EXPECT_EQ(s.stepIndex, 1);
                 ASSERT_TRUE(s.step);
                 EXPECT_EQ(s.step->id, 41);
             }},
            {"a step returned elsewhere",
             {},
             message("realtime_returned", stepPayload(500)),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(s.status, StatusEnum::returned);
                 // With the same records as the forwarded case the form ends on the same step; the
                 // status is what tells the two apart.
                 EXPECT_EQ(s.stepIndex, 1);
             }},
            {"a new version of the process",
             {},
             message("process_saved", processPayload(500)),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(s.status, StatusEnum::synced);
                 EXPECT_EQ(s.process->status, "Relu");
                 EXPECT_EQ(s.process->color, "#333333");
                 EXPECT_EQ(s.process->usersPointedGamme, ValueList{Value(22)});
                 // Two model steps before, one now: the pushed list replaces the old one and is
                 // not merged into it.
                 ASSERT_EQ(s.process->processSteps.size(), 1);
                 EXPECT_EQ(s.process->processSteps.first().nom, "Constat relu");
                 // The element trees follow the new model steps.
                 EXPECT_EQ(s.stepMetrics.keys(), QList<qint64>{1});
                 // The payload's values win; a key it does not carry keeps its local value.
                 EXPECT_EQ(s.rawData.value("20"), Value("serveur"));
                 EXPECT_EQ(s.rawData.value("7"), Value("Pompe P1"));
                 // The process and the form state each hold raw data, and after the merge both
                 // must show the same map.
                 EXPECT_EQ(s.process->rawData, s.rawData);
             }},
            {"a message without type is a new version too",
             {},
             QStringLiteral(R"({"payload": %1})").arg(processPayload(500)).toUtf8(),
             [](const ProcessFormulaState &s) {
                 EXPECT_EQ(s.status, StatusEnum::synced);
             }},
    };

    // The cases share one engine and one store, so each starts with a new load of 500. Otherwise a
    // file removed by one case would be missing in the next; the check on 70 and 71 catches a load
    // that did not bring them back.
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        load(500);
        ASSERT_EQ(fileIds(*state().process), (QList<qint64>{70, 71}));
        if (!c.before.isEmpty())
            push(c.before);
        push(c.data);
        ASSERT_TRUE(state().process);
        EXPECT_EQ(state().process->id, 500);
        c.check(state());
        // Whatever the message changed or left alone, the stored copy must match the form.
        // Comparing whole processes also covers fields that the case's own check does not look at.
        const std::optional<Process> copy = stored();
        ASSERT_TRUE(copy);
        EXPECT_EQ(*copy, *state().process);
        // Process equality leaves the step records out.
        EXPECT_EQ(copy->processDetails, state().process->processDetails);
    }
}

// The three types differ in the status and step they leave the form with, but they carry the
// process fields alike, so one payload serves for all three.
TEST_F(ProcessFormRealtimeTest, StepMessagesCarryTheProcessFieldsOverTheLocalValues)
{
    for (const char *type : {"realtime_signed", "realtime_forwarded", "realtime_returned"}) {
        SCOPED_TRACE(type);
        load(500);
        push(message(QString::fromLatin1(type), stepPayload(500)));
        const Process &p = *state().process;
        EXPECT_EQ(p.status, "Validé");
        EXPECT_EQ(p.color, "#222222");
        EXPECT_EQ(p.gammeImages, ValueList{Value("g.png")});
        EXPECT_EQ(p.usersPointedGamme, ValueList{Value(21)});
        // A step record without id is no record.
        ASSERT_EQ(p.processDetails.size(), 1);
        EXPECT_EQ(p.processDetails.first().id, 100);
        // The merge goes by key: 7 is not in the payload and stays, 20 goes from "local" to
        // "serveur", and 21 is added.
        EXPECT_EQ(p.rawData.value("7"), Value("Pompe P1"));
        EXPECT_EQ(p.rawData.value("20"), Value("serveur"));
        EXPECT_EQ(p.rawData.value("21"), Value("nouveau"));
        EXPECT_EQ(state().rawData.value("21"), Value("nouveau"));
    }
}

// ---- messages about another process ----

TEST_F(ProcessFormRealtimeTest, MessagesNamingAnotherProcessChangeAndStoreNothing)
{
    // Both process ids say 777 while element 9 exists in the open process, so a match on the
    // element alone would put the signature there.
    const QString foreignSignature = QStringLiteral(R"({"id": 8, "processId": 777, %1,
        "process": {"id": 777}, "metrique": {"id": 9}})")
                                             .arg(QString::fromUtf8(kUser));
    // The last case names no process at all. Such a version is dropped like a foreign one,
    // although its key 7 exists in the open process.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
            {"signature", message("realtime_formula_add_signature", foreignSignature)},
            {"signed", message("realtime_signed", stepPayload(777))},
            {"forwarded", message("realtime_forwarded", stepPayload(777))},
            {"returned", message("realtime_returned", stepPayload(777))},
            {"new version", message("process_saved", processPayload(777))},
            {"new version without id", message("process_saved", R"({"rawData": {"7": "x"}})")},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        load(500);
        // A local change the store does not have yet: a write of the open process would show.
        bloc->add(ProcessValueChangeEvent{7, Value("saisie"), std::nullopt,
                                          QStringLiteral("short_text")});
        settle();
        const ProcessFormulaState before = state();
        const std::optional<Process> storedBefore = stored();
        ASSERT_TRUE(storedBefore);
        // The rest of the case depends on this gap. The state holds "saisie" while the store still
        // has "Pompe P1"; if both were equal, a needless write of the open process could not be
        // seen.
        ASSERT_NE(storedBefore->rawData, before.process->rawData);
        // Step 41 is where these records would move the form. Counting its history reads shows a
        // read started for a foreign message even when the state ends up unchanged.
        const qsizetype logRequests = server.requestsTo("/api/etape/get_log/500/41").size();

        push(data);

        EXPECT_EQ(state(), before);
        EXPECT_EQ(*stored(), *storedBefore);
        // The foreign process must not get a stored entry of its own either.
        EXPECT_FALSE(stored(777));
        EXPECT_EQ(server.requestsTo("/api/etape/get_log/500/41").size(), logRequests);
    }
}

TEST_F(ProcessFormRealtimeTest, ProcessScreenLeftCoveredDropsItsMessagesWhileAnotherIsOpen)
{
    // A screen of process 777 stays under the open one; its messages name no process.
    FakeHub hub;
    const QString topic = QStringLiteral("/workflow_creation/777");
    // The 777 given here ties each message to its process, since a payload such as [2, 3] names
    // none. The bloc has 500 open, so the messages are dropped.
    Subscription covered = followProcessChanges(hub, {topic}, 777, *bloc);
    // Signatures 2 and 3 and file 70 exist in process 500, so a removal or update applied to the
    // wrong process would change its state.
    const std::vector<QByteArray> messages = {
            message("realtime_formula_add_signature",
                    QStringLiteral(R"({"id": 8, "processId": 777, %1, "process": {"id": 777}})")
                            .arg(QString::fromUtf8(kUser))),
            message("realtime_formula_remove_signatures", "[2, 3]"),
            message("upload_process_file",
                    R"({"id": 72, "fileId": 720, "nom": "c", "path": "/c", "metriqueId": 8})"),
            message("update_process_file",
                    R"({"id": 70, "fileId": 720, "nom": "c", "path": "/c", "metriqueId": 8})"),
            message("remove_process_file", "[70]"),
            message("create_process_risk", riskPayload(5, "a")),
            message("update_process_risk", riskPayload(5, "a")),
            message("remove_process_risk", "5"),
            message("realtime_signed", stepPayload(777)),
            message("realtime_forwarded", stepPayload(777)),
            message("realtime_returned", stepPayload(777)),
            message("process_saved", processPayload(777)),
    };
    const ProcessFormulaState before = state();
    const std::optional<Process> storedBefore = stored();
    for (const QByteArray &data : messages) {
        SCOPED_TRACE(data.constData());
        // A count of 1 shows that the message did reach the subscription. The unchanged state is
        // then due to the process id and not to a topic that nobody follows.
        EXPECT_EQ(hub.push(topic, data), 1);
        settle();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(*stored(), *storedBefore);
    }
}

TEST_F(ProcessFormRealtimeTest, TheStoredCopyGoesToTheEnginesBoxesNotToTheStoreInUse)
{
    // Another store in use for the shim: the engine writes through the boxes it was given.
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    // Declared after otherDir, so the store is destroyed before the directory it lives in is
    // removed.
    const std::unique_ptr<Store> other = openTestStore(otherDir.path());
    {
        // push settles inside this block, so the handling and its write take place while the other
        // store is the one in use. The reads after the block name their store and do not depend on
        // which one is current.
        ScopedBoxStore elsewhere(*other);
        push(message("process_saved", processPayload(500)));
    }
    const std::optional<Process> kept = ProcessBox(*store).get(MapKey(500));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->color, "#333333");
    EXPECT_FALSE(ProcessBox(*other).get(MapKey(500)));
}

// ---- the hub side ----

TEST_F(ProcessFormRealtimeTest, FollowingTheOpenProcessAppliesItsMessagesUntilCancelled)
{
    // The text is compared byte for byte, so the key order and processId being a number count as
    // well.
    EXPECT_EQ(toJson(Value(processTopicsRequest(500))),
              QByteArray(R"({"topics":[{"topic":"/workflow_creation","processId":500}]})"));

    FakeHub hub;
    const QString topic = QStringLiteral("/workflow_creation/500");
    Subscription followed = followProcessChanges(hub, {topic}, 500, *bloc);
    // push returns how many subscriptions got the message: 1 while the topic is followed, 0 after
    // cancel().
    EXPECT_EQ(hub.push(topic, message("remove_process_file", "70")), 1);
    settle();
    EXPECT_EQ(fileIds(*state().process), QList<qint64>{71});

    // Dropped on the way: not JSON, a list payload of a type that takes none.
    hub.push(topic, "not json");
    hub.push(topic,
             message("create_process_risk", QStringLiteral("[%1]").arg(riskPayload(5, "a"))));
    settle();
    EXPECT_TRUE(state().risks.isEmpty());

    // File 71 is still listed at this point, so its staying there shows that messages no longer
    // arrive.
    followed.cancel();
    EXPECT_EQ(hub.openSubscriptions(), 0);
    EXPECT_EQ(hub.push(topic, message("remove_process_file", "71")), 0);
    settle();
    EXPECT_EQ(fileIds(*state().process), QList<qint64>{71});
}

TEST_F(ProcessFormRealtimeTest, TheGrantedFollowAsksForTheProcessTopicsAndFollowsTheAnswer)
{
    const QString path = QStringLiteral("/api/auth/register_mercure_token");
    const QString topic = QStringLiteral("/workflow_creation/500");
    // The topic to follow comes from the content list of this answer. When that list is empty, as
    // in a case of the next test, nothing is followed.
    server.route("POST", path,
                 FakeAnswer::json(QByteArray(R"({"content": ["/workflow_creation/500"]})")));
    SignInSetup signIn(client);
    FakeHub hub;
    // Plays the screen the follow belongs to. It has to outlive the grant, because an answer that
    // arrives after the screen has gone starts no follow.
    QObject screen;
    Subscription followed
            = runSync(followGrantedProcessChanges(hub, signIn.repository, 500, *bloc, &screen));

    const QList<RecordedRequest> asked = server.requestsTo(path);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(parseJson(asked.first().body), Value(processTopicsRequest(500)));
    ASSERT_TRUE(followed.active());
    EXPECT_EQ(hub.push(topic, message("remove_process_file", "70")), 1);
    // Dropped on the way, the follow goes on: not JSON, not an object.
    hub.push(topic, "not json");
    hub.push(topic, "[70, 71]");
    // A valid message after two bad ones: 71 has to go as well, which shows that the bad ones did
    // not end the subscription.
    hub.push(topic, message("remove_process_file", "71"));
    settle();
    EXPECT_TRUE(fileIds(*state().process).isEmpty());
}

TEST_F(ProcessFormRealtimeTest, NothingIsFollowedWhenTheGrantIsRefusedEmptyOrTheScreenLeft)
{
    const QString path = QStringLiteral("/api/auth/register_mercure_token");
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        bool screenLeavesDuringTheGrant;
    };
    // Three ways to end without a subscription: a 403 answer, a good answer with no topics, and a
    // good answer that finds the screen gone.
    const Case cases[] = {
            {"refused", FakeAnswer::json(QByteArray(R"({"message": "no"})"), 403), false},
            {"no topic granted", FakeAnswer::json(QByteArray(R"({"content": []})")), false},
            {"screen left",
             FakeAnswer::json(QByteArray(R"({"content": ["/workflow_creation/500"]})")), true},
    };
    SignInSetup signIn(client);
    FakeHub hub;
    const ProcessFormulaState before = state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", path, c.answer);
        // Held by pointer so that a case can delete the screen in the middle of the grant.
        auto screen = std::make_unique<QObject>();
        QCoro::Task<Subscription> pending
                = followGrantedProcessChanges(hub, signIn.repository, 500, *bloc, screen.get());
        // The task has been created but not yet waited for, so the screen is already gone when
        // runSync takes the answer.
        if (c.screenLeavesDuringTheGrant)
            screen.reset();
        const Subscription followed = runSync(std::move(pending));
        EXPECT_FALSE(followed.active());
        EXPECT_EQ(hub.openSubscriptions(), 0);
        EXPECT_EQ(hub.push(QStringLiteral("/workflow_creation/500"),
                           message("remove_process_file", "70")),
                  0);
        settle();
        EXPECT_EQ(state(), before);
    }
    // One request for each case. The grant is asked for even when the screen leaves, so in that
    // case it is the late answer that leads to nothing.
    EXPECT_EQ(server.requestsTo(path).size(), 3);
}

TEST(ProcessRealtimeMessage, ListPayloadsPassOnlyForRemovalsByIds)
{
    struct Case
    {
        const char *data;
        bool passed;
        // Empty when the message has no usable type. The number 4 is not text, so that message
        // passes without a type, and the form treats an event without type as a new version.
        std::optional<QString> type;
    };
    // For a list payload the type decides: it passes under the two removal types and is dropped
    // under the others or without a type. Objects and plain numbers pass, even under an unknown
    // type, and whether they fit is left to the engine. Text that is not JSON, or has no object at
    // the top, gives no event.
    const Case cases[] = {
            {R"({"type": "remove_process_file", "payload": [1, 2]})", true, "remove_process_file"},
            {R"({"type": "realtime_formula_remove_signatures", "payload": [1]})", true,
             "realtime_formula_remove_signatures"},
            {R"({"type": "create_process_risk", "payload": [{"id": 1}]})", false, {}},
            {R"({"type": "upload_process_file", "payload": []})", false, {}},
            {R"({"payload": [1]})", false, {}},
            {R"({"type": "create_process_risk", "payload": {"id": 1}})", true,
             "create_process_risk"},
            {R"({"type": "remove_process_file", "payload": 3})", true, "remove_process_file"},
            {R"({"type": "unknown_kind", "payload": {"id": 1}})", true, "unknown_kind"},
            {R"({"type": 4, "payload": {"id": 1}})", true, std::nullopt},
            {R"([1, 2])", false, {}},
            {R"(not json)", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const std::optional<ProcessRealtimeEvent> event = processRealtimeEvent(QByteArray(c.data));
        // Stops the test on a wrong outcome. After it, a message that was dropped as expected has
        // nothing more to compare, and the others can be dereferenced.
        ASSERT_EQ(event.has_value(), c.passed);
        if (!event)
            continue;
        EXPECT_EQ(event->type, c.type);
        EXPECT_EQ(event->payload, parseJson(QByteArray(c.data)).toMap().value("payload"));
    }
}

// ---- failures and waits ----

TEST_F(ProcessFormRealtimeTest, PayloadsOfTheWrongShapeChangeNothing)
{
    // These get through processRealtimeEvent, as push asserts, so it is the engine that turns them
    // down. Ids must be numbers: "70", "500" or ["2", "3"] as text are not converted. Other
    // payloads leave out a part, such as the user of a signature, or hold an object where
    // processDetails needs a list.
    const std::vector<std::pair<const char *, QString>> cases = {
            {"realtime_formula_add_signature", "5"},
            {"realtime_formula_add_signature", R"({"id": 9, "metrique": {"id": 9}})"},
            {"realtime_formula_add_signature",
             R"({"id": 9, "processId": 500, "process": {"id": 500}, "metrique": {"id": 9}})"},
            {"realtime_formula_add_signature",
             R"({"id": 9, "process": {"id": 500}, "metrique": "9"})"},
            {"realtime_formula_remove_signatures", R"("2")"},
            {"realtime_formula_remove_signatures", R"(["2", "3"])"},
            {"upload_process_file", R"({"fileId": 720})"},
            {"upload_process_file", R"({"id": 72, "nom": "c"})"},
            {"update_process_file", "70"},
            {"remove_process_file", R"("70")"},
            {"remove_process_file", R"({"id": 70})"},
            {"create_process_risk", R"({"id": 5})"},
            {"update_process_risk", "5"},
            {"remove_process_risk", R"({"id": 5})"},
            {"realtime_signed", R"("500")"},
            {"realtime_forwarded", R"({"id": 500, "processDetails": {"id": 100}})"},
            {"realtime_returned", R"({"id": 500, "processDetails": [{"id": "x"}]})"},
            {"realtime_returned", R"({"id": "500"})"},
            {"process_saved", R"({"id": 500, "etapes": [{"id": 40}]})"},
            {"process_saved", R"({"id": 500, "color": 3})"},
            {"process_saved", "500"},
    };
    // Taken once for the whole table and not for each case. No message may change anything, so a
    // change made by one case also shows in the cases after it.
    const ProcessFormulaState before = state();
    const std::optional<Process> storedBefore = stored();
    for (const auto &[type, payload] : cases) {
        SCOPED_TRACE(std::string(type) + " " + payload.toStdString());
        push(message(QString::fromLatin1(type), payload));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(*stored(), *storedBefore);
    }
}

TEST_F(ProcessFormRealtimeTest, WithoutOpenProcessMessagesAreIgnored)
{
    bloc->add(ProcessResetEvent{});
    settle();
    push(message("remove_process_file", "70"));
    // Carries a whole version of 500, and still a pushed message does not open a process by
    // itself.
    push(message("process_saved", processPayload(500)));
    EXPECT_FALSE(state().process);
    EXPECT_EQ(state().status, StatusEnum::unknown);
}

TEST_F(ProcessFormRealtimeTest, ForwardedStepKeepsOutOfAProcessOpenedDuringItsWait)
{
    // The delay holds back the history of step 41, which the forwarded message needs before the
    // form can move there. That leaves time for 501 to be opened in between.
    FakeAnswer slow = FakeAnswer::json(QByteArray("[]"));
    slow.delayMs = 300;
    server.route("GET", "/api/etape/get_log/500/41", slow);
    // Added directly and not through push, whose settle() would finish the step change before 501
    // is asked for.
    bloc->add(*processRealtimeEvent(message("realtime_forwarded", stepPayload(500))));
    bloc->add(ProcessGetOneEvent{501, std::nullopt});
    settle();

    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().process->id, 501);
    // success comes from opening 501. The status forwarded would mean that the late step change
    // had written into the wrong process.
    EXPECT_EQ(state().status, StatusEnum::success);
    // The pushed change still reaches the stored copy of its own process.
    ASSERT_TRUE(stored(500));
    EXPECT_EQ(stored(500)->status, "Validé");
}

// The history of the step a pushed change moves to cannot be read: the form says so and reads
// the process again, once what the user typed is saved, instead of staying on the old step.
TEST_F(ProcessFormRealtimeTest, AStepChangeWhoseHistoryCannotBeReadReloadsTheProcess)
{
    // Plays the server's copy of the process. The routes below capture it by reference, so what
    // the PUT puts in is what the next GET returns.
    ValueMap held = jsonObject(kRealtimeProcess);
    // Step 40 is valid on the server too, so the reload also opens on step 41.
    held.insert("processDetails", parseJson(QByteArray(kSignedDetails)));
    server.route("GET", "/api/v3/process/get/500",
                 [&](const RecordedRequest &) { return FakeAnswer::json(toJson(Value(held))); });
    server.route("PUT", "/api/v3/process/update", [&](const RecordedRequest &r) {
        // Takes over just the raw data of the request, then answers with the whole process under
        // content.
        held.insert("rawData", parseJson(r.body)["rawData"]);
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(held)}})));
    });
    // The first history read gets an object where a list is needed, and so fails. From the second
    // read on the answer is an empty list, which lets the reload succeed.
    int historyReads = 0;
    server.route("GET", "/api/etape/get_log/500/41", [&](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(historyReads++ == 0 ? R"({"logs": []})" : "[]"));
    });
    // Not settled on its own: the edit is still unsaved when the pushed message follows it.
    bloc->add(ProcessValueChangeEvent{7, "Pompe P2", std::nullopt, QStringLiteral("short_text")});
    // SetUp has already read process 500. Without this, indexOf would find that earlier GET ahead
    // of the save, and the order check below would fail.
    server.clearRequests();

    push(message("realtime_forwarded", stepPayload(500)));

    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls()[0].kind, NoticeKind::Error);
    QStringList asked;
    for (const RecordedRequest &r : server.requests())
        asked.append(QString::fromLatin1(r.method) + u' ' + r.path);
    // indexOf gives -1 for a request that was not sent. The ASSERT catches a missing save, and
    // EXPECT_LT also fails for a missing reload, as no index from 0 up is below -1.
    const qsizetype saved = asked.indexOf("PUT /api/v3/process/update");
    ASSERT_GE(saved, 0) << asked.join(u'\n').toStdString();
    // A reload ahead of the save would bring back "Pompe P1", the value the server had before the
    // edit.
    EXPECT_LT(saved, asked.indexOf("GET /api/v3/process/get/500"));
    // The form ends with the status of a normal load and not with forwarded, because it reached
    // step 41 through the reload.
    EXPECT_EQ(state().status, StatusEnum::success);
    EXPECT_EQ(state().stepIndex, 1);
    EXPECT_EQ(state().rawData.value("7"), Value("Pompe P2"));
}

} // namespace

// ---- the user's unsaved edits ----

TEST_F(ProcessFormRealtimeTest, APushedVersionKeepsTheUsersUnsavedEditUnlessItHoldsALaterOne)
{
    // The answer repeats the raw data just sent. The GET route still serves kRealtimeProcess, so
    // each load starts again from "local" for element 20.
    server.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
        ValueMap process = jsonObject(kRealtimeProcess);
        process.insert("rawData", parseJson(r.body)["rawData"]);
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
    });
    struct Case
    {
        const char *name;
        const char *type;
        // The "modified" stamp the pushed copy holds for element 20, none when absent.
        std::optional<qint64> theirStamp;
        // The value of element 20 expected on the form and in the next save. "serveur" is what
        // both payload builders carry for it.
        const char *shown;
    };
    // kNowMs minus or plus 1000 puts the pushed stamp before or after the user's edit. A pushed
    // value without a stamp does not win over the edit.
    const Case cases[] = {
            {"new version without a stamp", "process_updated", std::nullopt, "mine"},
            {"new version edited before the user", "process_updated", kNowMs - 1000, "mine"},
            {"new version edited after the user", "process_updated", kNowMs + 1000, "serveur"},
            {"step signed elsewhere", "realtime_signed", std::nullopt, "mine"},
            {"step returned elsewhere", "realtime_returned", kNowMs - 1000, "mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(500);
        bloc->add(ProcessValueChangeEvent{20, "mine", std::nullopt, QStringLiteral("short_text")});
        // Types starting with realtime_ are step messages and take the step payload;
        // process_updated takes a whole version.
        const bool stepType = QByteArray(c.type).startsWith("realtime_");
        ValueMap payload
                = parseJson((stepType ? stepPayload(500) : processPayload(500)).toUtf8()).toMap();
        if (c.theirStamp) {
            // The stamp belongs inside rawData, under "modified" and keyed by the element id as
            // text. The map is taken out, extended and put back, so the other pushed values stay.
            ValueMap theirs = payload.value("rawData").toMap();
            theirs.insert("modified", Value(ValueMap{{"20", *c.theirStamp}}));
            payload.insert("rawData", Value(std::move(theirs)));
        }
        push(message(QString::fromLatin1(c.type), QString::fromUtf8(toJson(Value(payload)))));

        EXPECT_EQ(state().rawData.value("20"), Value(c.shown));
        EXPECT_EQ(state().process->rawData.value("20"), Value(c.shown));
        // Still listed as changed: the next save sends the user's value.
        EXPECT_EQ(state().inputMetriqueIds, QList<qint64>{20});
        // Forgets the requests made so far, so the count of 1 below covers just the save asked for
        // next.
        server.clearRequests();
        bloc->add(ProcessUpdateEvent{true, std::nullopt});
        settle();
        const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(parseJson(saves[0].body)["rawData"]["20"], Value(c.shown));
        // Leaves no process open, so the next case does not load on top of this one's edit.
        bloc->add(ProcessResetEvent{});
    }
}
