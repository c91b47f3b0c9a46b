/*
 * Checks how the form validates, signs and saves a step, and what stays on the device when a
 * request is refused, dropped, late or cannot be sent. The fixture serves two processes from a
 * fake server; a test opens one, changes routes or the client's address, adds events, lets the
 * bloc settle, and then compares requests, published statuses, state, stored process and offline
 * queues. Signing is two requests in order, sign and then update, and several tests cut one of
 * them to see which part is queued. The last tests reopen a step validated offline and replay its
 * queue.
 */
#include "process_form_fixture.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/log_capture.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Step 40 holds the signature elements 31 and 32; element 31 is signed by Alice (21) on tab p7
// and by Bruno (22) without a tab.
const char *kSignProcess = R"({
  "id": 600, "nomCourt": "Réception", "version": 2, "pageId": 9,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "userCreated": {"id": 21, "nom": "Durand", "prenom": "Alice"},
  "etapes": [
    {"id": 40, "nom": "Contrôle", "ordre": 1, "metriques": [
      {"id": 7, "nom": "Remarque", "dataType": "short_text", "idx": 0},
      {"id": 31, "nom": "Visa", "dataType": "signature_field", "idx": 1},
      {"id": 32, "nom": "Visa client", "dataType": "signature_field", "idx": 2}]},
    {"id": 41, "nom": "Clôture", "ordre": 2, "metriques": [
      {"id": 20, "nom": "Note", "dataType": "short_text", "idx": 0}]}],
  "processDetails": [
    {"id": 90, "isValid": false, "etape": {"id": 40, "nom": "Contrôle", "ordre": 1}}],
  "rawData": {"7": "RAS"},
  "signatures": {
    "31": [
      {"id": 5, "processId": 600, "certificated": true, "tab": {"id": "p7"},
       "utilisateur": {"id": 21, "nom": "Durand", "prenom": "Alice"}},
      {"id": 6, "processId": 600, "certificated": true,
       "utilisateur": {"id": 22, "nom": "Petit", "prenom": "Bruno"}}],
    "32": [
      {"id": 8, "processId": 600, "certificated": true,
       "utilisateur": {"id": 22, "nom": "Petit", "prenom": "Bruno"}}]}
})";

// A step filled once per contractor (tabs p7 and p8).
const char *kSignTabProcess = R"({
  "id": 601, "nomCourt": "Visite", "version": 1,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 50, "nom": "Par entreprise", "ordre": 1, "config": {"isPrestataire": true},
     "metriques": [{"id": 7, "nom": "Remarque", "dataType": "short_text", "idx": 0}]},
    {"id": 51, "nom": "Clôture", "ordre": 2, "metriques": []}],
  "processDetails": [
    {"id": 91, "isValid": false, "etape": {"id": 50, "nom": "Par entreprise", "ordre": 1}}]
})";

// Lists the keys in the order the map iterates them, so comparing with a QStringList checks the
// order of a body's fields as well as their presence.
QStringList signKeysOf(const ValueMap &map)
{
    QStringList out;
    for (const auto &[k, v] : map)
        out.append(k.toString());
    return out;
}

// Builds a selected tab as the state holds it. The target id goes out as tabValue in the
// validation body: tab("p7", 7) gives tabValue 7 beside the tab's own id, target and type.
ProviderService tab(const char *id, qint64 targetId)
{
    ProviderService t;
    t.id = QString::fromLatin1(id);
    t.name = t.id;
    t.targetId = targetId;
    t.type = QStringLiteral("provider");
    return t;
}

// A recorded request with its body already parsed. A request without a body has a null Value here.
struct Sent
{
    QByteArray method;
    QString path;
    Value body;
};

// Holds the two served processes and the helpers that open one, cut the network and read back what
// was sent, published and shown.
class ProcessFormSignTest : public ProcessFormTest
{
public:
    // Both processes are routed from the start, so a test can move the form from 600 to 601 while
    // a request for 600 is still waiting.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        pointClientAt(client, server.baseUrl());
        serveProcess(kSignProcess);
        serveProcess(kSignTabProcess);
        serveAnswers();
    }

    // The usual answers of the server to what the handlers send.
    void serveAnswers()
    {
        // Loops call this again to undo the refusals and cut connections of a case. It covers the
        // routes of checking, signing, saving and signatures, but not the GET routes that
        // serveProcess() sets.
        server.route("POST", "/api/v3/process/validate", FakeAnswer::json(QByteArray("{}")));
        // Answers with the process as served, its first step still open and its version unchanged.
        // The step is shown as done by the answer to the update, which comes after.
        server.route("PUT", "/api/v3/process/sign", [this](const RecordedRequest &r) {
            return contentOf(parseJson(r.body)["processId"].toInt(), false);
        });
        // Answers with the first step done and version 3. A test that finds version 3 in the state
        // or in the store therefore knows that this answer was taken.
        server.route("PUT", "/api/v3/process/update", [this](const RecordedRequest &r) {
            return contentOf(parseJson(r.body)["processId"].toInt(), true);
        });
        // The server gives back the signature it registered, numbered from 100.
        server.route("POST", "/api/v2/signature/register", [this](const RecordedRequest &r) {
            const ValueMap body = parseJson(r.body).toMap();
            ValueMap signature;
            // The counter goes up after use: the first signature gets 100 and the next 101, until
            // a test sets it back to 0.
            signature.insert("id", qint64(100 + registered++));
            signature.insert("processId", body.value("process_id"));
            signature.insert("content", body.value("content"));
            signature.insert("certificated", true);
            ValueMap user;
            // A step signature's body has no userNominative, so its signer falls back to 21. An
            // element signature names its signer there.
            user.insert("id",
                        body.value("userNominative").isNull() ? Value(qint64(21))
                                                              : body.value("userNominative"));
            user.insert("nom", "Serveur");
            user.insert("prenom", "");
            signature.insert("utilisateur", Value(std::move(user)));
            signature.insert("tab", body.value("tab"));
            return FakeAnswer::json(toJson(Value(std::move(signature))));
        });
        server.route("DELETE", "/api/v2/signature", FakeAnswer::json(QByteArray("{}")));
    }

    // Takes the id from the JSON itself and routes the process, its risks and the log of each of
    // its steps, so that the text is the one place where ids are written.
    void serveProcess(const char *text)
    {
        const ValueMap process = jsonValue(text).toMap();
        const QString id = process.value("id").textForm();
        server.route("GET", "/api/v3/process/get/" + id, FakeAnswer::json(QByteArray(text)));
        server.route("GET", "/api/risque_processes/get/" + id, FakeAnswer::json(QByteArray("[]")));
        for (const Value &step : process.value("etapes").toList())
            server.route("GET", "/api/etape/get_log/" + id + "/" + step["id"].textForm(),
                         FakeAnswer::json(QByteArray("[]")));
        // The parsed copy is the base from which contentOf() and some tests build later answers.
        served[process.value("id").toInt()] = process;
    }

    // The served process under "content"; after the update its first step is done.
    FakeAnswer contentOf(qint64 processId, bool firstStepDone)
    {
        // value() returns a copy, so the changes below stay in this answer and the next one starts
        // again from the process as served.
        ValueMap process = served.value(processId);
        if (firstStepDone) {
            const Value first = process.value("etapes").toList().value(0);
            ValueMap detail;
            detail.insert("id", qint64(90));
            detail.insert("isValid", true);
            ValueMap step;
            step.insert("id", first["id"]);
            step.insert("nom", first["nom"]);
            step.insert("ordre", first["ordre"]);
            detail.insert("etape", Value(std::move(step)));
            // Replaces the whole list of details with one valid detail for the first step. For
            // process 600 that is step 40, so step 41 stays open.
            process.insert("processDetails", Value(ValueList{Value(std::move(detail))}));
            // Above the versions served at the start, 2 for process 600 and 1 for 601, so the
            // answer can be told from the loaded copy.
            process.insert("version", qint64(3));
        }
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
    }

    // Loads a process and checks that it is the one shown. The requests and states of the loading
    // are then cleared, so that what a test reads afterwards comes from its own events.
    void open(qint64 processId)
    {
        load(processId, 9);
        ASSERT_TRUE(state().process);
        ASSERT_EQ(state().process->id, processId);
        server.clearRequests();
        published.clear();
    }

    // Selects a tab of the open step the way the tab bar leaves the state.
    void selectTab(const ProviderService &t, QList<ValueMap> tabs = {})
    {
        // Puts the tab into the state directly, without going through a tab event, and drops the
        // state this publishes so that statuses() does not count it.
        bloc->emitState(state().copyWith({.tab = t, .tabs = std::move(tabs)}));
        published.clear();
    }

    // Points the client at a dead address while the fake server keeps running. It lasts until a
    // test sets the server's address again, so it has to come after open().
    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    // What the handlers sent, without the document and mail requests of the step's follow-up.
    QList<Sent> sent() const
    {
        // The follow-up requests are left out because they are not what these tests compare. An
        // index into this list can therefore differ from the same index into server.requests().
        QList<Sent> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == u"/api/mail/send_mail"
                || r.path.startsWith(u"/api/process/generate-pdf-wopi/"))
                continue;
            // An empty body is not given to the parser; it becomes a null Value.
            out.append({r.method, r.path, r.body.isEmpty() ? Value() : parseJson(r.body)});
        }
        return out;
    }

    QList<QString> paths() const
    {
        QList<QString> out;
        for (const Sent &s : sent())
            out.append(QString::fromLatin1(s.method) + u' ' + s.path);
        return out;
    }

    // The status of each state published since the last clear, in order, so a test sees the
    // loading state in between and not just the final one.
    std::vector<StatusEnum> statuses() const
    {
        std::vector<StatusEnum> out;
        for (const ProcessFormulaState &s : published)
            out.push_back(s.status);
        return out;
    }

    // Keeps the order of the element's list, which is how the tests tell a replaced signature from
    // an appended one. A process without signatures, or an element without a list, gives an empty
    // list.
    QList<qint64> signatureIds(const char *elementId) const
    {
        QList<qint64> out;
        for (const SignatureModel &s :
             state().process->signatures.value_or(SignatureGroups()).value(elementId))
            out.append(s.id);
        return out;
    }

    // Signs element 31 of process 600. The signer goes into both userId and signer.id. The tab
    // comes from the argument, not from the state, and stays absent when none is given.
    static ProcessAddSignature elementSignature(qint64 signer, std::optional<ValueMap> onTab)
    {
        ProcessAddSignature e;
        e.comment = QStringLiteral("Vu");
        e.companyId = 4;
        e.stepState = QStringLiteral("sign");
        e.elementId = 31;
        e.processId = 600;
        e.userId = signer;
        e.signature = QStringLiteral("/tmp/visa.png");
        e.signedAt = QStringLiteral("2023-11-14 23:13:20");
        e.tab = std::move(onTab);
        e.signer.id = signer;
        e.signer.fullName = QStringLiteral("Durand Alice");
        return e;
    }

    // Signs step 40 of process 600 without naming a tab: the tab is the one the state has
    // selected. The action chooses what follows the signature: "valid" signs the step, "foward"
    // runs the forward button, and with "none" the tests expect the signature alone.
    static ProcessSignatureValidateStepEvent stepSignature(const char *action)
    {
        ProcessSignatureValidateStepEvent e;
        e.values = ValueMap{{"7", "RAS"}};
        e.photo = QStringLiteral("/tmp/photo.jpg");
        e.companyId = 4;
        e.processId = 600;
        e.signature = QStringLiteral("/tmp/visa.png");
        e.signedAt = QStringLiteral("2023-11-14 23:13:20");
        e.stepId = 40;
        e.stepPropertyId = 17;
        e.action = QString::fromLatin1(action);
        Metric button;
        button.id = 70;
        e.actionElement = button;
        return e;
    }

    // The processes as first served, by id.
    QHash<qint64, ValueMap> served;
    // How many signatures the server has registered; ids are numbered from it.
    int registered = 0;
};

// The tab in the short form that signatures carry, with the id alone.
ValueMap tabJson(const char *id)
{
    ValueMap t;
    t.insert("id", id);
    return t;
}

} // namespace

// Two cases: an ordinary step asked about for a signature, and the same step with tab p7 selected.
// The check sends the shown step's id without being given it in the event.
TEST_F(ProcessFormSignTest, TheValidationCheckSendsTheShownStepAndItsTab)
{
    struct Case
    {
        // Selected before the check; none leaves the step without a tab.
        std::optional<ProviderService> tab;
        bool signature;
        const char *body;
    };
    const Case cases[] = {
            {std::nullopt, true,
             R"({"processId":600,"stepId":40,"tab":null,"tabValue":null,"isSignature":true})"},
            {tab("p7", 7), false,
             R"({"processId":600,"stepId":40,"tab":{"id":"p7","targetId":7,"type":"provider"},)"
             R"("tabValue":7,"isSignature":false})"},
    };
    for (const Case &c : cases) {
        open(600);
        if (c.tab)
            selectTab(*c.tab);
        bloc->add(ProcessValidateEvent{c.signature});
        settle();
        ASSERT_EQ(sent().size(), 1) << c.body;
        EXPECT_EQ(sent()[0].method, "POST");
        EXPECT_EQ(sent()[0].path, "/api/v3/process/validate");
        // Compares the raw bytes with the expected text written out again by toJson. The order of
        // the fields counts, and tab and tabValue must be there as null when no tab is selected.
        EXPECT_EQ(server.requests()[0].body, toJson(jsonValue(c.body)));
        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::validated}));
        // A passed check leaves an empty list of errors rather than none at all.
        EXPECT_EQ(state().errors, Value(ValueList()));
    }
}

// Without a server the check cannot be made, so the form goes on as if it had passed.
TEST_F(ProcessFormSignTest, AValidationCheckWithoutNetworkIsValidatedAndQueuesNothing)
{
    open(600);
    goOffline();
    bloc->add(ProcessValidateEvent{true});
    settle();
    EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::validated}));
    // A check changes nothing on the server, so there is nothing for a replay to send.
    for (const char *box : {offline::kActionBox, offline::kSignatureBox, offline::kDataBox})
        EXPECT_TRUE(offline::OfflineQueue(box).isEmpty()) << box;
}

// The full path of a signing with the network up: a changed value, the two requests, and then the
// state and the stored copy taken from the answer.
TEST_F(ProcessFormSignTest, SigningSendsTheBodyToSignThenToUpdateAndShowsTheSignedStep)
{
    open(600);
    bloc->add(ProcessValueChangeEvent{7, "Fuite", std::nullopt, QStringLiteral("short_text")});
    // Drops the state published by the value change, so that published.front() below is the
    // loading state of the signing.
    published.clear();
    const ValueMap values{{"7", "Fuite"}};
    bloc->add(ProcessSignEvent{values});
    settle();

    ASSERT_EQ(paths(), (QList<QString>{"PUT /api/v3/process/sign", "PUT /api/v3/process/update"}));
    const Value body = sent()[0].body;
    // The update repeats the signing's body unchanged, so both requests carry the same values and
    // the same version.
    EXPECT_EQ(sent()[1].body, body);
    EXPECT_EQ(signKeysOf(body.toMap()),
              (QStringList{"id", "processModeleId", "processId", "stepId", "step", "rawData",
                           "version", "statusCode", "tableauId", "pageId", "tab", "inputTypes",
                           "inputMetriqueIds", "changedMetriques", "workflowId", "createdBy",
                           "actionBy"}));
    EXPECT_EQ(body["stepId"], Value(qint64(40)));
    EXPECT_EQ(body["rawData"]["7"], Value("Fuite"));
    // Element 7 is the one changed before the signing, so it is the one listed.
    EXPECT_EQ(body["inputMetriqueIds"], Value(ValueList{qint64(7)}));

    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.front().status, StatusEnum::loading);
    // The values given with the event are in the state from the loading on, not just at the end.
    EXPECT_EQ(published.front().validator, values);
    EXPECT_EQ(state().status, StatusEnum::signed_);
    EXPECT_EQ(state().validator, values);
    EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
    // Version 2 was loaded and the answer to the signing repeats it, so 3 can only come from the
    // answer to the update.
    EXPECT_EQ(state().process->version, 3);
    // Once the update is accepted, the changes are no longer waiting to be sent and their lists
    // are emptied.
    EXPECT_TRUE(state().inputMetriqueIds.isEmpty());
    EXPECT_TRUE(state().inputTypes.isEmpty());
    EXPECT_TRUE(state().changedMetriques.isEmpty());
    EXPECT_FALSE(state().stepMetrics.isEmpty());
    // The copy on the device is written as well, so a later opening without network finds the
    // signed step.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(600)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 3);
    EXPECT_TRUE(offline::OfflineQueue(offline::kActionBox).isEmpty());
}

// Offline, a step with tabs is done when each of its tabs is validated, and a step without tabs as
// soon as it is signed.
TEST_F(ProcessFormSignTest, SigningWithoutNetworkQueuesTheValidationAndMarksTheStepOnTheDevice)
{
    struct Case
    {
        const char *name;
        qint64 processId;
        std::optional<ProviderService> tab;
        // Tabs of the step already validated before.
        ValueList doneBefore;
        // The key under which the validation waits: process, step, the tab's id if there is one,
        // and "validated". Tabs of one step therefore wait side by side without overwriting each
        // other.
        const char *key;
        // Whether the signing completes the whole step. The state and the stored process must
        // agree on it.
        bool stepDone;
    };
    // An entry saying that tab p8 of step 50 is already validated. With it, signing p7 leaves no
    // open tab and the step is done; without it p8 is still missing and the step stays open.
    ValueMap p8Done;
    p8Done.insert("tab", Value(tabJson("p8")));
    p8Done.insert("etapeId", qint64(50));
    p8Done.insert("obsolete", false);
    const Case cases[] = {
            {"ordinary step", 600, std::nullopt, {}, "600-40-validated", true},
            {"one tab of two", 601, tab("p7", 7), {}, "601-50-p7-validated", false},
            {"the last tab", 601, tab("p7", 7), {Value(p8Done)}, "601-50-p7-validated", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended offline, and the process has to be loaded from the server.
        pointClientAt(client, server.baseUrl());
        // The last two cases share the key 601-50-p7-validated. Without the removal, the third
        // would open with the second's validation still waiting and could find that entry instead
        // of its own.
        offline::OfflineQueue(offline::kActionBox).remove(MapKey(QString::fromLatin1(c.key)));
        open(c.processId);
        if (c.tab) {
            Process::Changes before;
            before.etatEtapes = c.doneBefore;
            // The validated tabs are part of the process, so they are put into the loaded process
            // before the tab is selected.
            bloc->emitState(state().copyWith({.process = state().process->copyWith(before)}));
            selectTab(*c.tab, {tabJson("p7"), tabJson("p8")});
        }
        goOffline();
        bloc->add(ProcessSignEvent{std::nullopt});
        settle();

        const std::optional<ValueMap> queued = offline::OfflineQueue(offline::kActionBox)
                                                       .get(MapKey(QString::fromLatin1(c.key)));
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->value("actionType"), Value("validated"));
        EXPECT_EQ(queued->value("processId"), Value(c.processId));
        // The queue keeps the selected tab in its full form, or null for a step without tabs.
        EXPECT_EQ(queued->value("tab"), c.tab ? Value(c.tab->toJson()) : Value());
        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::signed_}));
        EXPECT_EQ(state().steps.at(0).isValid.value_or(false), c.stepDone);
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(c.processId));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->processDetails.size(), 1);
        // The detail stored for the step stays invalid while a tab is open, so reopening the
        // process does not skip the tabs that are left.
        EXPECT_EQ(stored->processDetails[0].isValid, c.stepDone);
        if (!c.tab) {
            EXPECT_FALSE(state().tab);
        } else if (c.stepDone) {
            // The whole step is done: no tab is left selected.
            EXPECT_FALSE(state().tab);
        } else {
            // With p8 still open the form stays on p7, which is now marked as valid.
            ASSERT_TRUE(state().tab);
            EXPECT_EQ(state().tab->id, "p7");
            EXPECT_TRUE(state().tab->isValid);
        }
    }
}

// A 400 replaces the errors shown with the answer's content, or with an empty list when the answer
// has none. The other refusals here, 403 and 500, leave the earlier errors alone.
TEST_F(ProcessFormSignTest, ARefusedRequestShowsTheServersErrors)
{
    // Which of the three requests a case refuses.
    enum class Call { check, sign, element };
    struct Case
    {
        const char *name;
        Call call;
        const char *path;
        QByteArray method;
        int status;
        const char *answer;
        Value errors; // null: the earlier errors stay
    };
    const Value listed = jsonValue(R"([{"metrique": 7, "message": "obligatoire"}])");
    const Value earlier = jsonValue(R"(["plus tôt"])");
    const Case cases[] = {
            {"check 400", Call::check, "/api/v3/process/validate", "POST", 400,
             R"({"content": [{"metrique": 7, "message": "obligatoire"}]})", listed},
            {"check 400 without content", Call::check, "/api/v3/process/validate", "POST", 400,
             R"({"message": "invalide"})", Value(ValueList())},
            {"check 500", Call::check, "/api/v3/process/validate", "POST", 500, "{}", Value()},
            {"sign 400", Call::sign, "/api/v3/process/sign", "PUT", 400,
             R"({"content": [{"metrique": 7, "message": "obligatoire"}]})", listed},
            {"sign 403", Call::sign, "/api/v3/process/sign", "PUT", 403, "{}", Value()},
            {"element 400", Call::element, "/api/v2/signature/register", "POST", 400,
             R"({"content": [{"metrique": 7, "message": "obligatoire"}]})", listed},
            {"element 500", Call::element, "/api/v2/signature/register", "POST", 500, "{}",
             Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(600);
        // An error from before the request makes the difference visible: without it, errors that
        // were kept and errors that were never set would look the same.
        bloc->emitState(state().copyWith({.errors = earlier}));
        published.clear();
        server.route(c.method, QString::fromLatin1(c.path),
                     FakeAnswer::json(QByteArray(c.answer), c.status));
        if (c.call == Call::check)
            bloc->add(ProcessValidateEvent{false});
        else if (c.call == Call::sign)
            bloc->add(ProcessSignEvent{std::nullopt});
        else
            bloc->add(elementSignature(21, std::nullopt));
        settle();
        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::error}));
        // For "check 500" the expected list is the earlier one; for "check 400 without content" it
        // is empty, because that case gives a list and not null.
        EXPECT_EQ(state().errors, c.errors.isNull() ? earlier : c.errors);
        // Nothing after the refused request, nothing queued.
        EXPECT_EQ(paths(), QList<QString>{QString::fromLatin1(c.method) + u' ' + c.path});
        // A refused signature must not show up on the element, so the two served ones are all
        // there is.
        EXPECT_EQ(signatureIds("31"), (QList<qint64>{5, 6}));
        for (const char *box : {offline::kActionBox, offline::kSignatureBox})
            EXPECT_TRUE(offline::OfflineQueue(box).isEmpty()) << box;
        // The next case starts from the usual answers.
        serveAnswers();
    }
}

// A result that arrives late belongs to the process it was sent for. The store and the queues of
// 600 are updated, while the state, which by then shows 601, is left alone.
TEST_F(ProcessFormSignTest, ASigningThatEndsAfterTheFormLeftTheProcessChangesOnlyThatProcess)
{
    // The request at which the connection drops, if it does.
    enum class Lost { never, atSign, atUpdate };
    struct Case
    {
        const char *name;
        Lost lost;
    };
    const Case cases[] = {
            {"answered", Lost::never},
            {"network lost at the signing", Lost::atSign},
            {"network lost at the update", Lost::atUpdate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveAnswers();
        // The case that loses the network at the signing leaves this validation behind. The next
        // case expects an empty action queue and must not open 600 with it waiting.
        offline::OfflineQueue(offline::kActionBox)
                .remove(MapKey(QStringLiteral("600-40-validated")));
        open(600);
        // The form goes to another process while the signing waits for the server.
        server.route("PUT", "/api/v3/process/sign", [this, c](const RecordedRequest &) {
            FakeAnswer answer = contentOf(600, false);
            // The connection is closed after the delay too, so in this case as well the form has
            // already moved to 601 when the signing ends.
            answer.closeWithoutAnswer = c.lost == Lost::atSign;
            answer.delayMs = 300;
            return answer;
        });
        if (c.lost == Lost::atUpdate) {
            FakeAnswer closed = FakeAnswer::empty();
            closed.closeWithoutAnswer = true;
            server.route("PUT", "/api/v3/process/update", closed);
        }
        bloc->add(ProcessSignEvent{std::nullopt});
        // Added without settling in between, so the form starts to load 601 while the answer to
        // the signing is held back for 300 ms.
        bloc->add(ProcessGetOneEvent{601, 9});
        settle();

        ASSERT_TRUE(state().process);
        EXPECT_EQ(state().process->id, 601);
        // The status belongs to the load of 601; a late signed or error status would show here.
        EXPECT_EQ(state().status, StatusEnum::success);
        EXPECT_FALSE(state().steps.at(0).isValid.value_or(false));
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(600)));
        ASSERT_TRUE(stored);
        const offline::OfflineQueue actions(offline::kActionBox);
        const offline::OfflineQueue saves(offline::kDataBox);
        if (c.lost == Lost::never) {
            EXPECT_TRUE(actions.isEmpty());
            // The answer to the update was stored for 600 although the form no longer shows it.
            EXPECT_EQ(stored->version, 3);
        } else if (c.lost == Lost::atUpdate) {
            // Signed on the server: only the save after it waits, and the step is not signed
            // a second time.
            EXPECT_TRUE(actions.isEmpty());
            const std::optional<ValueMap> queued = saves.get(MapKey(offline::dataKey(600)));
            ASSERT_TRUE(queued);
            // The values are those process 600 had when it was signed, not those of the process
            // now shown.
            EXPECT_EQ(queued->value("rawData")["7"], Value("RAS"));
            ASSERT_EQ(stored->processDetails.size(), 1);
            EXPECT_TRUE(stored->processDetails[0].isValid);
            offline::OfflineQueue(offline::kDataBox).remove(MapKey(offline::dataKey(600)));
        } else {
            // The body sent for process 600 waits for the replay, whole.
            const std::optional<ValueMap> queued
                    = actions.get(MapKey(QStringLiteral("600-40-validated")));
            ASSERT_TRUE(queued);
            EXPECT_EQ(queued->value("processId"), Value(qint64(600)));
            EXPECT_EQ(queued->value("stepId"), Value(qint64(40)));
            EXPECT_EQ(queued->value("rawData")["7"], Value("RAS"));
            EXPECT_EQ(queued->value("actionType"), Value("validated"));
            ASSERT_EQ(stored->processDetails.size(), 1);
            EXPECT_TRUE(stored->processDetails[0].isValid);
        }
        // The validation must not be filed under the process and step that happened to be open
        // when the signing ended.
        EXPECT_FALSE(actions.get(MapKey(QStringLiteral("601-50-validated"))));
    }
}

// The server's signature, with its own id, takes the place in the element's list; the event's data
// is not shown in its stead.
TEST_F(ProcessFormSignTest, AnElementSignatureIsRegisteredAndShownInTheSignatureMap)
{
    open(600);
    bloc->add(elementSignature(21, tabJson("p7")));
    settle();
    ASSERT_EQ(paths(), QList<QString>{"POST /api/v2/signature/register"});
    // An element signature names its element in metrique_id and its signer in userNominative. The
    // photo is sent as null, not left out.
    EXPECT_EQ(server.requests()[0].body,
              toJson(jsonValue(R"({"content":"Vu","entreprise_id":4,"etat_etape":"sign",)"
                               R"("metrique_id":31,"process_id":600,"signature":"/tmp/visa.png",)"
                               R"("signed_time":"2023-11-14 23:13:20","userNominative":21,)"
                               R"("tab":{"id":"p7"},"photo":null})")));
    EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::success}));
    // Alice's signature on p7 is replaced by the one the server registered.
    EXPECT_EQ(signatureIds("31"), (QList<qint64>{100, 6}));
    // The list of the other signature element is left as it was.
    EXPECT_EQ(signatureIds("32"), QList<qint64>{8});
}

// A signature takes the place of an earlier one when both the signer and the tab are the same. If
// one of them differs it goes to the end of the list.
TEST_F(ProcessFormSignTest, ASignatureReplacesTheSameSignersOnTheSameTabAndIsAppendedOtherwise)
{
    struct Case
    {
        const char *name;
        qint64 signer;
        std::optional<ValueMap> tab;
        QList<qint64> expected;
    };
    // Element 31 starts with 5, by signer 21 on p7, and 6, by signer 22 without a tab. Signer 22
    // without a tab matches 6, so the list becomes 5, 100. Signer 22 on p7 matches neither, since
    // no tab and p7 count as different, so the list becomes 5, 6, 100.
    const Case cases[] = {
            {"same signer, same tab", 21, tabJson("p7"), {100, 6}},
            {"same signer, no tab on either", 22, std::nullopt, {5, 100}},
            {"same signer, other tab", 21, tabJson("p8"), {5, 6, 100}},
            {"same signer, tab against none", 22, tabJson("p7"), {5, 6, 100}},
            {"other signer, same tab", 23, tabJson("p7"), {5, 6, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects the new signature to be 100, so the numbering starts over.
        registered = 0;
        // Loading again brings back signatures 5 and 6, whatever the case before replaced.
        open(600);
        bloc->add(elementSignature(c.signer, c.tab));
        settle();
        EXPECT_EQ(signatureIds("31"), c.expected);
        EXPECT_EQ(signatureIds("32"), QList<qint64>{8});
    }
}

// The body waits in the queue for the replay, while the form shows a signature built from the
// event, so the user sees the element as signed.
TEST_F(ProcessFormSignTest, AnElementSignatureWithoutNetworkIsQueuedAndShownAsAPlaceholder)
{
    open(600);
    goOffline();
    const ProcessAddSignature event = elementSignature(21, tabJson("p7"));
    bloc->add(event);
    settle();

    const offline::OfflineQueue queue(offline::kSignatureBox);
    ASSERT_EQ(queue.entries().size(), 1);
    // The key is made of process, element and tab, so the signatures of one element on different
    // tabs do not overwrite each other.
    const std::optional<ValueMap> queued
            = queue.get(MapKey(offline::elementSignatureKey(600, 31, QStringLiteral("p7"))));
    ASSERT_TRUE(queued);
    // The same fields in the same order as the body sent online.
    EXPECT_EQ(signKeysOf(*queued),
              (QStringList{"content", "entreprise_id", "etat_etape", "metrique_id", "process_id",
                           "signature", "signed_time", "userNominative", "tab", "photo"}));
    EXPECT_EQ(queued->value("signature"), Value("/tmp/visa.png"));
    EXPECT_EQ(queued->value("tab"), Value(tabJson("p7")));

    EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::success}));
    // The placeholder takes the place of Alice's earlier signature on p7.
    ASSERT_EQ(signatureIds("31"), (QList<qint64>{-1, 6}));
    // The placeholder has the id -1, since the server has not numbered it yet, and stands at the
    // position of the signature it replaces.
    const SignatureModel shown = state().process->signatures->value("31").at(0);
    EXPECT_EQ(shown.utilisateur.id, 21);
    EXPECT_EQ(shown.utilisateur.nom, "Durand");
    EXPECT_EQ(shown.utilisateur.prenom, "Alice");
    EXPECT_EQ(shown.processId, 600);
    EXPECT_EQ(shown.content, "Vu");
    EXPECT_EQ(shown.certificated, true);
    // The path of the drawn signature is in the queue entry but not in the placeholder.
    EXPECT_FALSE(shown.signature);
    ASSERT_TRUE(shown.tab);
    EXPECT_EQ(shown.tab->value("id"), Value("p7"));
}

// The element's list is changed from the signature in the answer. A 204 brings none, so signatures
// 5 and 6 stay.
TEST_F(ProcessFormSignTest, ARegistrationAnsweredWithoutBodyChangesNoSignature)
{
    open(600);
    server.route("POST", "/api/v2/signature/register", FakeAnswer::empty(204));
    bloc->add(elementSignature(21, tabJson("p7")));
    settle();
    EXPECT_EQ(state().status, StatusEnum::loading);
    EXPECT_EQ(signatureIds("31"), (QList<qint64>{5, 6}));
}

// The signature goes first, and the step is signed after the server has registered it.
TEST_F(ProcessFormSignTest, AStepSignatureIsRegisteredThenTheStepIsSigned)
{
    open(600);
    bloc->add(stepSignature("valid"));
    settle();
    ASSERT_EQ(paths(),
              (QList<QString>{"POST /api/v2/signature/register", "PUT /api/v3/process/sign",
                              "PUT /api/v3/process/update"}));
    // A step signature names the step and its etape_propriete_id where an element signature names
    // the element and the signer. The tab is null because none is selected.
    EXPECT_EQ(server.requests()[0].body,
              toJson(jsonValue(R"({"entreprise_id":4,"etape_propriete_id":17,"etat_etape":"sign",)"
                               R"("photo":"/tmp/photo.jpg","process_id":600,)"
                               R"("signature":"/tmp/visa.png","signed_time":"2023-11-14 23:13:20",)"
                               R"("step_id":40,"tab":null})")));
    EXPECT_EQ(sent()[1].body["stepId"], Value(qint64(40)));
    EXPECT_EQ(state().status, StatusEnum::signed_);
    // The values carried by the signature event are passed on to the signing that follows it.
    EXPECT_EQ(state().validator, (ValueMap{{"7", "RAS"}}));
    EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
}

// Offline, both halves are kept, each in its own box: the signature in the signature queue and the
// validation in the action queue.
TEST_F(ProcessFormSignTest, AStepSignatureWithoutNetworkIsQueuedAndTheStepSignedOnTheDevice)
{
    open(600);
    goOffline();
    bloc->add(stepSignature("valid"));
    settle();
    // The missing tab is part of the key, so it has to be passed as nullopt for a step without
    // tabs.
    const std::optional<ValueMap> queued
            = offline::OfflineQueue(offline::kSignatureBox)
                      .get(MapKey(offline::stepSignatureKey(600, 40, std::nullopt)));
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->value("etape_propriete_id"), Value(qint64(17)));
    EXPECT_EQ(queued->value("step_id"), Value(qint64(40)));
    const std::optional<ValueMap> validation
            = offline::OfflineQueue(offline::kActionBox)
                      .get(MapKey(QStringLiteral("600-40-validated")));
    ASSERT_TRUE(validation);
    EXPECT_EQ(validation->value("actionType"), Value("validated"));
    EXPECT_EQ(state().status, StatusEnum::signed_);
    EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
}

// The network came back between the step's signature and its validation: the validation must
// not reach the server ahead of the signature still on the device.
TEST_F(ProcessFormSignTest, AValidationWaitsBehindItsStepSignatureKeptOnTheDevice)
{
    // With "none" as the action, the signature is queued without a validation of its own, so the
    // one found at the end comes from the ProcessSignEvent added later.
    open(600);
    goOffline();
    bloc->add(stepSignature("none"));
    settle();
    ASSERT_FALSE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
    // Only the address changes. No replay is run, so the signature is still in its queue when the
    // signing starts.
    client.setBaseUrl(server.baseUrl());
    server.clearRequests();

    bloc->add(ProcessSignEvent{std::nullopt});
    settle();
    // The server can be reached, yet nothing is sent to it: the validation joins the action queue,
    // and the step is shown as signed just as it would be offline.
    EXPECT_TRUE(paths().isEmpty()) << paths().join(u' ').toStdString();
    EXPECT_TRUE(offline::OfflineQueue(offline::kActionBox)
                        .get(MapKey(QStringLiteral("600-40-validated"))));
    EXPECT_EQ(state().status, StatusEnum::signed_);
    EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
}

// The event has no tab, so the one in the key must come from the state. Filed without it, the
// signatures of p7 and p8 would share a key and the second would overwrite the first.
TEST_F(ProcessFormSignTest, AStepSignatureOfOneTabIsQueuedUnderThatTab)
{
    open(601);
    selectTab(tab("p7", 7), {tabJson("p7"), tabJson("p8")});
    goOffline();
    ProcessSignatureValidateStepEvent event = stepSignature("none");
    // The helper fills in process 600 and step 40, so both are changed to match the process that
    // is open.
    event.processId = 601;
    event.stepId = 50;
    bloc->add(event);
    settle();
    const offline::OfflineQueue queue(offline::kSignatureBox);
    ASSERT_EQ(queue.entries().size(), 1);
    EXPECT_TRUE(queue.get(MapKey(offline::stepSignatureKey(601, 50, QStringLiteral("p7")))));
}

// The follow-up of a step signature runs only when the step is signed: the server registered
// the signature, or it waits in the queue.
TEST_F(ProcessFormSignTest, ARefusedStepSignatureRunsNoFollowUpAndShowsTheErrors)
{
    const Value listed = jsonValue(R"([{"message": "signature invalide"}])");
    struct Case
    {
        const char *action;
        int status;
        // Null where the error list is not compared.
        Value errors;
    };
    // One case for each kind of follow-up refused with a 400, and the signing follow-up again with
    // a 500.
    const Case cases[] = {
            {"valid", 400, listed},
            {"foward", 400, listed},
            {"custom", 400, listed},
            {"valid", 500, Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.status));
        open(600);
        server.route("POST", "/api/v2/signature/register",
                     FakeAnswer::json(toJson(Value(ValueMap{{"content", listed}})), c.status));
        // Started after the process is open, so the lines are those of this signature and what
        // follows it. The check below relies on the names of handled events appearing in the log.
        LogCapture logs;
        bloc->add(stepSignature(c.action));
        settle();
        // The signing of the step would be seen here as a second request; the other two follow-ups
        // are looked for in the log.
        EXPECT_EQ(paths(), QList<QString>{"POST /api/v2/signature/register"});
        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::error}));
        if (!c.errors.isNull()) {
            EXPECT_EQ(state().errors, c.errors);
        }
        EXPECT_FALSE(state().steps.at(0).isValid.value_or(false));
        // Neither the forward button nor the step's action was asked for.
        for (const QString &line : logs.lines()) {
            EXPECT_FALSE(line.contains(u"ProcessStepNavigateEvent")) << line.toStdString();
            EXPECT_FALSE(line.contains(u"ProcessActionEvent")) << line.toStdString();
        }
        // A refusal is an answer from the server, so the signature is not kept to be sent again.
        EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
        serveAnswers();
    }
}

// The step of the fixture has no forward target: the forward button notifies and stays.
TEST_F(ProcessFormSignTest, AStepSignatureRegisteredOrQueuedRunsTheForwardButton)
{
    // Online comes first, because going offline is not undone in the loop and open() needs the
    // server.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        open(600);
        if (offline)
            goOffline();
        bloc->add(stepSignature("foward"));
        settle();
        // The same status in both runs: a queued signature counts as given and lets the follow-up
        // run.
        EXPECT_EQ(state().status, StatusEnum::notified);
        EXPECT_EQ(offline::OfflineQueue(offline::kSignatureBox).isEmpty(), !offline);
        if (!offline) {
            ASSERT_FALSE(paths().isEmpty());
            // Just the first request is compared, as the forward button may send others after the
            // signature.
            EXPECT_EQ(paths().first(), "POST /api/v2/signature/register");
        }
        serveAnswers();
    }
}

// The "valid" action would sign the open step, but by the time the registration is answered the
// open step belongs to 601. Signing then would validate a step that nobody signed.
TEST_F(ProcessFormSignTest, AStepSignatureRegisteredAfterTheFormLeftItsProcessSignsNothing)
{
    open(600);
    server.route("POST", "/api/v2/signature/register", [](const RecordedRequest &) {
        // An answer without a body, held back for 300 ms so that the load of 601 goes ahead of it.
        FakeAnswer answer = FakeAnswer::empty(204);
        answer.delayMs = 300;
        return answer;
    });
    bloc->add(stepSignature("valid"));
    bloc->add(ProcessGetOneEvent{601, 9});
    settle();
    EXPECT_TRUE(server.requestsTo("/api/v3/process/sign").isEmpty());
    EXPECT_EQ(state().process->id, 601);
    EXPECT_NE(state().status, StatusEnum::signed_);
    // The validation is not queued either, so no replay can sign the step later.
    EXPECT_TRUE(offline::OfflineQueue(offline::kActionBox).isEmpty());
}

// Signature 5 belongs to element 31 and 8 to element 32. One request removes both, and each
// element's list loses its own.
TEST_F(ProcessFormSignTest, RemovingSignaturesKeepsEveryElementsList)
{
    open(600);
    bloc->add(ProcessSignaturesRemoveEvent{{5, 8}});
    settle();
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &r = server.requests()[0];
    EXPECT_EQ(r.method, "DELETE");
    EXPECT_EQ(r.path, "/api/v2/signature");
    // The ids go in the query, with the parameter repeated for each one, and not in a body.
    EXPECT_EQ(r.queryValues("signatureIds[]"), (QStringList{"5", "8"}));
    const SignatureGroups groups = *state().process->signatures;
    EXPECT_EQ(groups.keys(), (QStringList{"31", "32"}));
    EXPECT_EQ(signatureIds("31"), QList<qint64>{6});
    // Signature 8 was the last one of element 32. Its key stays in the map with an empty list.
    EXPECT_TRUE(groups.value("32").isEmpty());
}

// The signatures leave the lists after the server has removed them, not before, so a failure has
// nothing to put back.
TEST_F(ProcessFormSignTest, AFailedRemovalRemovesNothing)
{
    open(600);
    server.route("DELETE", "/api/v2/signature", FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(ProcessSignaturesRemoveEvent{{5, 8}});
    settle();
    // The failure publishes no state at all, neither loading nor error.
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(signatureIds("31"), (QList<qint64>{5, 6}));
    EXPECT_EQ(signatureIds("32"), QList<qint64>{8});
}

// What is queued depends on which of the two requests was cut. After the signing got through, the
// save alone waits; if the signing was cut, the validation waits and carries the values itself.
TEST_F(ProcessFormSignTest, ASigningCutOffIsQueuedAsWhatTheServerDidNotGet)
{
    struct Case
    {
        const char *name;
        const char *path; // the request that does not get through
        bool hang; // no answer in time, else the connection drops
        bool signedOnServer;
    };
    const Case cases[] = {
            {"connection lost at the save after signing", "/api/v3/process/update", false, true},
            {"save after signing answered too late", "/api/v3/process/update", true, true},
            {"connection lost at the signing", "/api/v3/process/sign", false, false},
            {"signing answered too late", "/api/v3/process/sign", true, false},
    };
    const MapKey validation(QStringLiteral("600-40-validated"));
    const MapKey save(offline::dataKey(600));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveAnswers();
        // Short limits, so that the cases where the server never answers end quickly and do not
        // hold up the test.
        client.setTimeouts(300, 300);
        open(600);
        bloc->add(ProcessValueChangeEvent{7, "Fuite", std::nullopt, QStringLiteral("short_text")});
        // The two flags exclude each other: the server either keeps the connection open without
        // answering or closes it at once.
        FakeAnswer cut = FakeAnswer::empty();
        cut.hang = c.hang;
        cut.closeWithoutAnswer = !c.hang;
        // Set after open(), and on one path only; the other request of the signing keeps its usual
        // answer.
        server.route("PUT", QString::fromLatin1(c.path), cut);
        published.clear();
        bloc->add(ProcessSignEvent{std::nullopt});
        settle();

        // The user sees the same in the four cases: the step is signed, whichever request was
        // lost.
        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::signed_}));
        EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(600)));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->processDetails.size(), 1);
        EXPECT_TRUE(stored->processDetails[0].isValid);
        const std::optional<ValueMap> queuedSign
                = offline::OfflineQueue(offline::kActionBox).get(validation);
        const std::optional<ValueMap> queuedSave
                = offline::OfflineQueue(offline::kDataBox).get(save);
        if (c.signedOnServer) {
            // Queuing the validation here as well would make the replay sign a step the server
            // already holds as signed.
            EXPECT_FALSE(queuedSign);
            ASSERT_TRUE(queuedSave);
            EXPECT_EQ(queuedSave->value("rawData")["7"], Value("Fuite"));
            // The save has not reached the server: its change stays listed.
            EXPECT_EQ(state().inputMetriqueIds, QList<qint64>{7});
        } else {
            ASSERT_TRUE(queuedSign);
            EXPECT_EQ(queuedSign->value("rawData")["7"], Value("Fuite"));
            // The queued validation already holds "Fuite" for element 7, so no separate save is
            // needed.
            EXPECT_FALSE(queuedSave);
        }
        // Two cases in a row leave the same key behind. An entry left from the second would also
        // fail the third, which expects no save in the queue.
        offline::OfflineQueue(offline::kActionBox).remove(validation);
        offline::OfflineQueue(offline::kDataBox).remove(save);
    }
}

// The server took the signature but not the save after it, or answered the save with no
// process: the form does not wait on, shows the step signed with an error that says why, and
// keeps the save for the replay.
TEST_F(ProcessFormSignTest, ASigningWhoseSaveIsNotAcceptedIsAnErrorAndKeepsTheSave)
{
    struct Case
    {
        const char *name;
        // What the server answers to the update; the signing before it is accepted in each case.
        FakeAnswer answer;
        // Null: the engine's own message.
        Value errors;
    };
    const Value listed = jsonValue(R"([{"metrique": 7, "message": "obligatoire"}])");
    // The first four are answers without a process in them, and the last two are refusals with a
    // 409 and a 400. A 409 without a content list gets a message made by the engine, while the
    // reasons given with the 400 are shown as they are.
    const Case cases[] = {
            {"content that is no process", FakeAnswer::json(QByteArray(R"({"content": "signé"})")),
             Value()},
            {"no content", FakeAnswer::json(QByteArray("{}")), Value()},
            {"null content", FakeAnswer::json(QByteArray(R"({"content": null})")), Value()},
            {"no body", FakeAnswer::empty(), Value()},
            {"refused", FakeAnswer::json(QByteArray(R"({"message": "version"})"), 409), Value()},
            {"refused with reasons",
             FakeAnswer::json(
                     QByteArray(R"({"content": [{"metrique": 7, "message": "obligatoire"}]})"),
                     400),
             listed},
    };
    const MapKey save(offline::dataKey(600));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveAnswers();
        open(600);
        bloc->add(ProcessValueChangeEvent{7, "Fuite", std::nullopt, QStringLiteral("short_text")});
        // Replaced after the load and the value change, so just the save that follows the signing
        // meets this answer.
        server.route("PUT", "/api/v3/process/update", c.answer);
        published.clear();
        bloc->add(ProcessSignEvent{std::nullopt});
        settle();

        EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::error}));
        // The status is an error, but the step still shows as signed, because the server accepted
        // that part.
        EXPECT_TRUE(state().steps.at(0).isValid.value_or(false));
        ASSERT_TRUE(state().errors && state().errors->isList());
        if (c.errors.isNull()) {
            ASSERT_EQ(state().errors->toList().size(), 1);
            // Only the form of the engine's message is checked, one text that is not empty, so its
            // wording can change without breaking the test.
            const Value &message = state().errors->toList()[0];
            EXPECT_TRUE(message.isText() && !message.toText().isEmpty());
        } else {
            EXPECT_EQ(*state().errors, c.errors);
        }
        const std::optional<ValueMap> queuedSave
                = offline::OfflineQueue(offline::kDataBox).get(save);
        ASSERT_TRUE(queuedSave);
        EXPECT_EQ(queuedSave->value("rawData")["7"], Value("Fuite"));
        // The change counts as unsent until a save with it is accepted.
        EXPECT_EQ(state().inputMetriqueIds, QList<qint64>{7});
        // Signed once: nothing of the signing waits for the replay.
        EXPECT_TRUE(offline::OfflineQueue(offline::kActionBox).isEmpty());
        // The next case uses the same key and would otherwise pass on this entry.
        offline::OfflineQueue(offline::kDataBox).remove(save);
    }
}

// Neither sent nor kept, the validation would be lost, so the step must not be shown as signed.
TEST_F(ProcessFormSignTest, ASigningWhoseQueueWriteFailsIsAnError)
{
    open(600);
    goOffline();
    // With its box closed, the action queue cannot write the validation, which leaves the signing
    // nowhere to go.
    boxStore().box("processAction").close();
    bloc->add(ProcessSignEvent{std::nullopt});
    settle();
    EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::error}));
    EXPECT_FALSE(state().steps.at(0).isValid.value_or(false));
}

// The same rule for an element: the placeholder is shown when the signature is in the queue, and
// here it could not be written there.
TEST_F(ProcessFormSignTest, AnElementSignatureWhoseQueueWriteFailsIsAnError)
{
    open(600);
    goOffline();
    boxStore().box("processSignatureData").close();
    bloc->add(elementSignature(21, std::nullopt));
    settle();
    EXPECT_EQ(statuses(), (std::vector{StatusEnum::loading, StatusEnum::error}));
    EXPECT_EQ(signatureIds("31"), (QList<qint64>{5, 6}));
}

// Opened from the device's copy while the server was out of reach: once it is back, the signing
// sends the values the server holds newer, to sign and to update alike.
TEST_F(ProcessFormSignTest, SigningTheDeviceCopyTakesTheValuesTheServerHoldsNewer)
{
    ValueMap process = served.value(600);
    // The copy on the device holds "RAS" for element 7, with no time of change.
    ProcessBox::instance().put(MapKey(qint64(600)), Process::fromJson(process));
    FakeAnswer dropped;
    // The GET is dropped without an answer, which makes the form fall back on the stored copy.
    dropped.closeWithoutAnswer = true;
    server.route("GET", "/api/v3/process/get/600", dropped);
    open(600);
    ASSERT_EQ(state().rawData.value("7"), Value("RAS"));

    // The server's copy now has "Fuite" for element 7, with a time of change of kNowMs - 5. The
    // device has no time for it, so the server's value is the newer one.
    process.insert("rawData", ValueMap{{"7", "Fuite"}, {"modified", ValueMap{{"7", kNowMs - 5}}}});
    server.route("GET", "/api/v3/process/get/600", FakeAnswer::json(toJson(Value(process))));
    server.clearRequests();
    bloc->add(ProcessSignEvent{std::nullopt});
    settle();

    // The process is fetched again before the signing. Without that GET, the old "RAS" would be
    // sent and would overwrite the newer value.
    ASSERT_EQ(paths(),
              (QList<QString>{"GET /api/v3/process/get/600", "PUT /api/v3/process/sign",
                              "PUT /api/v3/process/update"}));
    // Index 0 is the GET; 1 and 2 are the signing and the update.
    for (const int i : {1, 2}) {
        EXPECT_EQ(sent()[i].body["rawData"]["7"], Value("Fuite"));
        // The server's time of change travels with the value, so the value does not pass for one
        // changed on this device.
        EXPECT_EQ(sent()[i].body["rawData"]["modified"]["7"], Value(kNowMs - 5));
    }
    EXPECT_EQ(state().status, StatusEnum::signed_);
}

// Validated offline, the step stays validated on the device until the replay has sent it: the
// server's copy of the process still has the step before the validation.
TEST_F(ProcessFormSignTest, AStepValidatedOfflineOpensAtItsStepOnTheDeviceWithItsSignature)
{
    // The value, the element signature and the validation are all made offline and stay queued,
    // since no replay is run in this test.
    open(600);
    goOffline();
    bloc->add(ProcessValueChangeEvent{7, "Fuite", std::nullopt, QStringLiteral("short_text")});
    // Signer 21 without a tab matches neither signature 5, which is on p7, nor 6, which is by
    // another signer. The placeholder is therefore appended and the list reads 5, 6, -1.
    bloc->add(elementSignature(21, std::nullopt));
    settle();
    bloc->add(ProcessSignEvent{std::nullopt});
    settle();
    ASSERT_EQ(state().status, StatusEnum::signed_);
    EXPECT_TRUE(state().workOnDevice);
    // Saves after the validation are answered with the values saved, at the server's step: that
    // of the device stays.
    server.route("PUT", "/api/v3/process/update", [this](const RecordedRequest &r) {
        // Starts from the process as served, with step 40 still open, so this answer would take
        // the validation back if the form simply adopted it.
        ValueMap process = served.value(600);
        process.insert("rawData", parseJson(r.body)["rawData"]);
        return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
    });

    enum class Reopened { offline, online, afterAnOnlineSave };
    // The three ways run on the same queued work, one after the other. The one that saves comes
    // last, so the other two open the process without a save made online before them.
    for (const Reopened how : {Reopened::offline, Reopened::online, Reopened::afterAnOnlineSave}) {
        SCOPED_TRACE(int(how));
        // The form is emptied first, so what is seen after the load comes from the store, the
        // server and the queues and not from the state before.
        bloc->add(ProcessResetEvent{});
        settle();
        if (how == Reopened::offline)
            goOffline();
        else
            pointClientAt(client, server.baseUrl());
        load(600, 9);
        if (how == Reopened::afterAnOnlineSave) {
            // Element 20 belongs to step 41, the step the form opens at once step 40 is done.
            bloc->add(ProcessValueChangeEvent{20, "Clos", std::nullopt,
                                              QStringLiteral("short_text")});
            bloc->add(ProcessUpdateEvent{true, std::nullopt});
            settle();
            ASSERT_FALSE(server.requestsTo("/api/v3/process/update").isEmpty());
            EXPECT_EQ(state().status, StatusEnum::updated);
        }

        ASSERT_TRUE(state().process);
        ASSERT_EQ(state().steps.size(), 2);
        EXPECT_TRUE(state().steps[0].isValid.value_or(false));
        if (how != Reopened::afterAnOnlineSave) {
            // Step 40 at index 0 is validated on the device, so the form opens at the next one,
            // although the server's copy still has 40 open.
            EXPECT_EQ(state().stepIndex, 1);
            ASSERT_TRUE(state().step);
            EXPECT_EQ(state().step->id, 41);
        }
        EXPECT_EQ(state().rawData.value("7"), Value("Fuite"));
        // The signature queued shows beside the server's.
        EXPECT_EQ(signatureIds("31"), (QList<qint64>{5, 6, -1}));
        EXPECT_TRUE(state().workOnDevice);
        // Loading online writes the store too. The check makes sure that the server's older copy
        // has not replaced the validation kept there.
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(600)));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->processDetails.size(), 1);
        EXPECT_TRUE(stored->processDetails[0].isValid);
    }
}

TEST_F(ProcessFormSignTest, OnceTheReplaySentTheValidationTheServersCopyShowsAgain)
{
    // Signs offline first, so that the replay has one validation of step 40 to send.
    open(600);
    goOffline();
    bloc->add(ProcessSignEvent{std::nullopt});
    settle();
    ASSERT_TRUE(offline::OfflineQueue(offline::kActionBox)
                        .get(MapKey(QStringLiteral("600-40-validated"))));

    // The server takes the validation and answers with the step done.
    pointClientAt(client, server.baseUrl());
    // The usual answer leaves the step open. Here it comes back done with version 3, because the
    // replay takes this answer as the new stored copy.
    server.route("PUT", "/api/v3/process/sign",
                 [this](const RecordedRequest &) { return contentOf(600, true); });
    offline::OfflineReplay replay;
    offline::addProcessQueues(replay, client, boxes.get<ProcessBox>(),
                              boxes.get<ActivityInstanceBox>());
    // The replay runs for user 21, set before it starts.
    replay.setSessionUser(21);
    runSync(replay.run());
    // A validation that was sent and accepted leaves the queue.
    EXPECT_TRUE(offline::OfflineQueue(offline::kActionBox).isEmpty());
    std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(600)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 3) << "the answer is the stored copy";
    settle();
    // Lets events still waiting be delivered, so the form has learnt that the queue is empty
    // before its workOnDevice flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().workOnDevice);

    // Later the server's copy has the step open again (returned elsewhere): with nothing queued,
    // the server's copy is the one shown and kept.
    ValueMap reopened = served.value(600);
    // Version 4 on top of the process as served: newer than the stored version 3, but with step 40
    // open again.
    reopened.insert("version", qint64(4));
    server.route("GET", "/api/v3/process/get/600", FakeAnswer::json(toJson(Value(reopened))));
    load(600, 9);
    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().process->version, 4);
    // The earlier validation is no longer laid over the server's copy. If it were, the step would
    // look done here and stay closed although the server has opened it again.
    EXPECT_FALSE(state().steps[0].isValid.value_or(false));
    EXPECT_EQ(state().stepIndex, 0);
    EXPECT_FALSE(state().workOnDevice);
    stored = ProcessBox::instance().get(MapKey(qint64(600)));
    ASSERT_TRUE(stored);
    // The device's copy follows the server as well, so a later opening without network also starts
    // at step 40.
    EXPECT_FALSE(stored->processDetails[0].isValid.value_or(false));
}
