/*
 * Drives the process form's bloc through step moves, custom actions, step changes and leaving,
 * then checks the requests sent, the states published, the stored copy and the offline queue. A
 * test builds a process with makeProcess, passes it to open, which registers the answers and loads
 * the form, then sends an event and reads the results. The server, client, bloc, navigator and
 * list of published states are shared through the fixture, so tests that loop over cases reset the
 * bloc before opening again. Answers that differ from the usual ones are registered after open,
 * because open registers the usual ones itself.
 */
#include "process_form_fixture.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

#include <algorithm>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The routes, the document paths and history() spell this id out as 700 in their text, so a new
// value has to be changed there too.
constexpr qint64 kProcessId = 700;

// Built by position in the tests: {3, true} is a hidden step of order 3, and {1, false, true} a
// visible, already validated step of order 1.
struct StepShape
{
    qint64 order = 1;
    bool hidden = false;
    // Validated steps at the front move the step the form opens on: with steps 1 and 2 valid out
    // of four it opens at index 2, with none valid at index 0.
    bool valid = false;
};

// Model steps of ids 40 + order. Each step has a text element (10 + order) and a forward
// button (70 + order) configured by `button`; the first step's own configuration is `stepConfig`.
ValueMap makeProcess(const QList<StepShape> &shapes, const ValueMap &button,
                     const ValueMap &stepConfig = {})
{
    ValueList steps;
    ValueList details;
    for (const StepShape &shape : shapes) {
        // All ids derive from the order, so an expected number can be read back: order 3 gives
        // step 43, text element 13, button 73 and, when valid, detail 103.
        const qint64 id = 40 + shape.order;
        const QString name = QStringLiteral("Étape %1").arg(shape.order);
        ValueMap step{{"id", id},
                      {"nom", name},
                      {"ordre", shape.order},
                      {"metriques",
                       ValueList{ValueMap{{"id", 10 + shape.order},
                                          {"nom", "Remarque"},
                                          {"dataType", "short_text"},
                                          {"idx", qint64(0)}},
                                 ValueMap{{"id", 70 + shape.order},
                                          {"nom", "Suivant"},
                                          {"dataType", "button"},
                                          {"config",
                                           ValueMap{{"type", qint64(2)}, {"config", button}}}}}}};
        // The key is left out for a visible step rather than sent as false.
        if (shape.hidden)
            step.insert("hidden", true);
        // Only the step with the first shape's order gets the configuration, and an empty one adds
        // no key at all, so "not configured" stays distinct from "configured with nothing".
        if (shape.order == shapes.first().order && !stepConfig.isEmpty())
            step.insert("config", stepConfig);
        steps.append(step);
        // A step counts as validated through a separate detail entry that refers to it by id; the
        // step's own map carries no such flag.
        if (shape.valid)
            details.append(ValueMap{
                    {"id", 100 + shape.order},
                    {"isValid", true},
                    {"etape", ValueMap{{"id", id}, {"nom", name}, {"ordre", shape.order}}}});
    }
    // Values in rawData are keyed by element id as text, so "11" is the text element of step 1.
    // The other steps' elements start without a value.
    return ValueMap{
            {"id", kProcessId},
            {"nomCourt", "Vanne"},
            {"version", qint64(2)},
            {"pageId", qint64(9)},
            {"processModele", ValueMap{{"id", qint64(3)}, {"libelle", "Intervention"}}},
            {"userCreated", ValueMap{{"id", qint64(21)}, {"nom", "Durand"}, {"prenom", "Alice"}}},
            {"etapes", steps},
            {"processDetails", details},
            {"rawData", ValueMap{{"11", "Vanne V1"}}}};
}

// All visible and none validated, so the form opens on index 0, step 41.
const QList<StepShape> kFourSteps{{1}, {2}, {3}, {4}};

// The moves and the update answer with the process under a "content" key, whereas the plain read
// of a process answers with the bare map. Mixing the two shapes makes an answer unreadable to the
// form.
FakeAnswer content(const ValueMap &process)
{
    return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
}

// Works on its own copy and replaces the whole rawData map instead of merging, so anything the
// form added, such as a button's stamp, is absent from the answer built here.
ValueMap withValues(ValueMap process, const ValueMap &rawData)
{
    process.insert("rawData", rawData);
    return process;
}

class ProcessFormStepsTest : public ProcessFormTest
{
public:
    // The base set-up runs first because it prepares what is used here. Two pages are pushed so
    // that closing the form has a page to go back to, and the recorded calls are cleared so that
    // tests count only the form's own navigation.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        pointClientAt(client, server.baseUrl());
        navigator.push(QStringLiteral("/home"));
        navigator.push(QStringLiteral("/process"));
        navigator.clearCalls();
    }

    // Serves the process, its step histories and the step writes; the moves answer with the
    // process carrying `answerValues`.
    void serve(const ValueMap &process, const ValueMap &answerValues = {{"11", "serveur"}})
    {
        // Kept so that a test can later derive a changed answer from the same process with
        // withValues.
        served = process;
        server.route("GET", "/api/v3/process/get/700", FakeAnswer::json(toJson(Value(process))));
        // Every step gets a history, hidden ones included, and its text names the step id, so a
        // test can tell whose history was loaded.
        for (const Value &step : process.value("etapes").toList()) {
            const QString id = step.toMap().value("id").textForm();
            server.route("GET", "/api/etape/get_log/700/" + id,
                         FakeAnswer::json("[{\"action\": \"log " + id.toUtf8() + "\"}]"));
        }
        // The moves answer with "serveur" where the process was opened with "Vanne V1", which
        // shows whether a value came from the answer or was already in the form.
        const ValueMap answer = withValues(process, answerValues);
        server.route("PUT", "/api/v3/process/forward_step", content(answer));
        server.route("PUT", "/api/v3/process/return_step", content(answer));
        // Unlike the moves, the update echoes the process unchanged; a test that must recognise
        // the update's answer registers its own.
        server.route("PUT", "/api/v3/process/update", content(process));
        server.route("POST", "/api/mail/send_mail", FakeAnswer::json(QByteArray("{}")));
    }

    void serveDocument(const QString &path, qint64 id)
    {
        // Name and path are the same for each document, so tests tell documents apart by id.
        server.route("GET", path,
                     FakeAnswer::json(toJson(Value(ValueMap{
                             {"id", id}, {"nom", "rapport.pdf"}, {"path", "/docs/rapport.pdf"}}))));
    }

    // Registers the usual answers again on each call, which also undoes what an earlier case
    // replaced, then loads the process through the form itself. The loading requests and states
    // are dropped, so later checks see only what the test triggers.
    void open(const ValueMap &process)
    {
        serve(process);
        load(kProcessId, 9);
        // A fatal assertion ends only this helper; the calling test carries on after it.
        ASSERT_TRUE(state().process);
        server.clearRequests();
        published.clear();
    }

    // Waits until the bloc has settled, so results can be read at once. Tests that need two events
    // to overlap call bloc->add directly and settle once at the end.
    void send(auto event)
    {
        bloc->add(std::move(event));
        settle();
    }

    QStringList requestLines() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests()) {
            // Gives "PUT /path", with "?query" added only when there is a query, so an unexpected
            // query makes a comparison with the constants below fail.
            QString line = QString::fromLatin1(r.method) + u' ' + r.path;
            if (!r.rawQuery.isEmpty())
                line += u'?' + QString::fromLatin1(r.rawQuery);
            out.append(line);
        }
        return out;
    }

    // The requests awaited one after the other, then those started together, in any order.
    void expectRequests(const QStringList &inOrder, QStringList together = {}) const
    {
        // Splits the recorded requests at inOrder.size(). With {kForward} and {kMail,
        // history(43)}, the first line must be the forward, while the other two may come in either
        // order.
        const QStringList lines = requestLines();
        // The total is compared first, so one request too many fails as surely as a missing one,
        // and the message lists what was really sent.
        ASSERT_EQ(lines.size(), inOrder.size() + together.size())
                << lines.join(u", ").toStdString();
        EXPECT_EQ(lines.mid(0, inOrder.size()), inOrder);
        QStringList rest = lines.mid(inOrder.size());
        // Both sides are sorted because requests started together reach the server in no fixed
        // order.
        rest.sort();
        together.sort();
        EXPECT_EQ(rest, together);
    }

    ValueMap bodyOf(const QString &path, int i = 0) const
    {
        const QList<RecordedRequest> sent = server.requestsTo(path);
        // A request that was never sent gives an empty map, so a comparison fails instead of
        // reading out of range. A check that a key is absent also passes on that empty map, so it
        // needs a check of a present value beside it.
        if (i >= sent.size())
            return {};
        return parseJson(sent[i].body).toMap();
    }

    // Keeps the map's own iteration order, so comparing the result with a list checks the order of
    // the keys as well as their names.
    static QStringList keysOf(const ValueMap &map)
    {
        QStringList out;
        for (const auto &[k, v] : map)
            out.append(k.toString());
        return out;
    }

    std::vector<StatusEnum> statuses() const
    {
        // Runs of the same status collapse into one: loading, loading, forwarded becomes loading,
        // forwarded. A status that comes back after another one is listed again.
        std::vector<StatusEnum> out;
        for (const ProcessFormulaState &s : published) {
            if (out.empty() || out.back() != s.status)
                out.push_back(s.status);
        }
        return out;
    }

    // The last state published with the status: a forced save may publish after it.
    std::optional<ProcessFormulaState> lastWith(StatusEnum status) const
    {
        // Searches from the newest state back and returns a copy, or nothing if the status was
        // never published.
        for (auto it = published.rbegin(); it != published.rend(); ++it) {
            if (it->status == status)
                return *it;
        }
        return std::nullopt;
    }

    static Metric element(const char *json) { return Metric::fromJson(jsonObject(json)); }

    // The complete expected body of a notification. Tests compare whole maps, so an extra key in
    // the request fails too.
    ValueMap mail(qint64 stepId, qint64 type) const
    {
        return ValueMap{{"pageId", qint64(9)},
                        {"processId", kProcessId},
                        {"stepId", stepId},
                        {"type", type}};
    }

    // The process last given to serve, without the values the moves answer with.
    ValueMap served;
};

// Written in the format of requestLines, method first, so they compare directly with recorded
// requests.
const QString kForward = QStringLiteral("PUT /api/v3/process/forward_step");
const QString kReturn = QStringLiteral("PUT /api/v3/process/return_step");
const QString kStepsUpdate = QStringLiteral("PUT /api/v3/process/update");
const QString kMail = QStringLiteral("POST /api/mail/send_mail");

QString history(qint64 stepId)
{
    return QStringLiteral("GET /api/etape/get_log/700/%1").arg(stepId);
}

} // namespace

// The configured target is step id 44; the request carries its order, 4, and the form then shows
// step 43 at index 2. The history requested is that of the step shown, not of the target.
TEST_F(ProcessFormStepsTest, AForwardSendsTheStampedBodyWithTheTargetAndShowsTheStepBeforeIt)
{
    open(makeProcess(kFourSteps, ValueMap{{"optionEtapeOrder", qint64(44)}}));
    ASSERT_EQ(state().stepIndex, 0);
    send(ProcessStepNavigateEvent{});

    expectRequests({kForward}, {kMail, history(43)});
    const ValueMap body = bodyOf("/api/v3/process/forward_step");
    // An exact list in order: a key added to, dropped from or moved within the forward body fails
    // here.
    EXPECT_EQ(keysOf(body),
              (QStringList{"id", "processModeleId", "processId", "stepId", "step", "rawData",
                           "version", "statusCode", "tableauId", "pageId", "tab", "inputTypes",
                           "inputMetriqueIds", "changedMetriques", "workflowId", "createdBy",
                           "actionBy", "etapeOrdre", "actionId"}));
    // The step being left, not the target.
    EXPECT_EQ(body.value("stepId"), Value(qint64(41)));
    // Pressing the button stores the current time under the button's own id, 71, beside the values
    // already there, and this happens before the body is built.
    EXPECT_EQ(body.value("rawData"), Value(ValueMap{{"11", "Vanne V1"}, {"71", kNowMs}}));
    EXPECT_EQ(body.value("etapeOrdre"), Value(qint64(4)));
    EXPECT_EQ(body.value("actionId"), Value(qint64(71)));
    // Without documents to make, the step's notification goes all the same.
    EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(41, 2));

    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::forwarded}));
    EXPECT_EQ(state().stepIndex, 2);
    ASSERT_TRUE(state().step);
    EXPECT_EQ(state().step->id, 43);
    // The screen hands back only the id: the stored copy is the server's.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(kProcessId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData.value("11"), Value("serveur"));
    EXPECT_EQ(state().step->logs, ValueList{Value(ValueMap{{"action", "log 43"}})});
    EXPECT_EQ(state().rawData.value("11"), Value("serveur"));
    // The server's answer dropped the stamp; the form keeps it for the next save.
    EXPECT_EQ(state().rawData.value("71"), Value(kNowMs));
    // A move that succeeded leaves nothing to send later.
    EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).isEmpty());
}

// The expected indexes follow two sums: a forward shows index order - 2, capped at the last
// visible step, and a return shows order - 1. Forward to order 4 gives 2, forward to order 5 with
// three visible steps gives 3, capped to 2, and return to order 3 gives 2.
TEST_F(ProcessFormStepsTest, TheShownStepAfterAMoveFollowsTheTargetOrder)
{
    struct Case
    {
        const char *name;
        QList<StepShape> steps;
        qint64 targetStepId;
        QString request;
        StatusEnum status;
        // Counts visible steps only. With order 3 hidden, index 2 is step 44; with all four
        // visible it is step 43.
        qint64 index;
        qint64 shownStepId;
    };
    const Case cases[] = {
            {"forward to order 2 from index 0 keeps the shown step", kFourSteps, 42, kForward,
             StatusEnum::forwarded, 0, 41},
            {"forward to order 4 over a hidden order 3",
             {{1}, {2}, {3, true}, {4}},
             44,
             kForward,
             StatusEnum::forwarded,
             2,
             44},
            {"forward to order 4 with every step visible", kFourSteps, 44, kForward,
             StatusEnum::forwarded, 2, 43},
            {"forward past the last visible step shows the last one",
             {{1}, {2}, {3, true}, {4, true}, {5}},
             45,
             kForward,
             StatusEnum::forwarded,
             2,
             45},
            {"return to order 1 from index 2",
             {{1, false, true}, {2, false, true}, {3}, {4}},
             41,
             kReturn,
             StatusEnum::returned,
             0,
             41},
            {"return to the shown step's own order keeps it",
             {{1, false, true}, {2, false, true}, {3}, {4}},
             43,
             kReturn,
             StatusEnum::returned,
             2,
             43},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The form must have let go of the previous case's process before the next one is opened
        // under the same id.
        bloc->add(ProcessResetEvent{});
        settle();
        open(makeProcess(c.steps, ValueMap{{"optionEtapeOrder", c.targetStepId}}));
        // Read after opening, since the cases with validated steps start at index 2 instead of 0.
        const qint64 before = state().stepIndex;
        send(ProcessStepNavigateEvent{});

        QStringList together{kMail};
        // A history is requested only if the shown step changes; a move that keeps it sends just
        // the move and the notification.
        if (c.index != before)
            together.append(history(c.shownStepId));
        expectRequests({c.request}, together);
        // Cutting at the first space drops "PUT" and leaves the path. Step ids are 40 + order, so
        // target 42 must be sent as 2.
        EXPECT_EQ(bodyOf(c.request.section(u' ', 1)).value("etapeOrdre"),
                  Value(c.targetStepId - 40));
        EXPECT_EQ(state().status, c.status);
        EXPECT_EQ(state().stepIndex, c.index);
        ASSERT_TRUE(state().step);
        EXPECT_EQ(state().step->id, c.shownStepId);
        if (c.status == StatusEnum::returned) {
            // A return takes the server's values as they are, so the button's stamp is gone,
            // whereas a forward keeps it.
            EXPECT_EQ(state().rawData, (ValueMap{{"11", "serveur"}}));
        }
    }
}

// The target must be a numeric id of a visible step; anything else means no move. The step's own
// option is used when the button's is missing or null, and the button's wins when both are set.
TEST_F(ProcessFormStepsTest, TheTargetComesFromTheButtonElseFromTheStep)
{
    struct Case
    {
        const char *name;
        // Two kinds of nothing are kept apart: no optional leaves the key out, while an optional
        // holding an empty Value writes the key with null.
        std::optional<Value> buttonOption; // absent when none
        std::optional<Value> stepOption;
        std::optional<qint64> order; // none: no move
    };
    // The text "43" is not read as a number although step 43 exists, and 99 belongs to no step, so
    // neither moves the form.
    const Case cases[] = {
            {"neither", std::nullopt, std::nullopt, std::nullopt},
            {"the empty text", Value(""), std::nullopt, std::nullopt},
            {"a step id as text", Value("43"), std::nullopt, std::nullopt},
            {"an id of no visible step", Value(qint64(99)), std::nullopt, std::nullopt},
            {"the step's when the button has none", std::nullopt, Value(qint64(43)), 3},
            {"the step's when the button's is null", Value(), Value(qint64(43)), 3},
            {"the button's before the step's", Value(qint64(44)), Value(qint64(43)), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        ValueMap button;
        if (c.buttonOption)
            button.insert("optionEtapeOrder", *c.buttonOption);
        ValueMap stepConfig;
        if (c.stepOption)
            stepConfig.insert("optionEtapeOrder", *c.stepOption);
        open(makeProcess(kFourSteps, button, stepConfig));
        send(ProcessStepNavigateEvent{});

        if (!c.order) {
            // Without a target the press still sends the notification, stamps the button and ends
            // as notified on the same step.
            expectRequests({}, {kMail});
            EXPECT_EQ(state().status, StatusEnum::notified);
            EXPECT_EQ(state().stepIndex, 0);
            EXPECT_EQ(state().rawData.value("71"), Value(kNowMs));
            EXPECT_EQ(state().process->rawData.value("71"), Value(kNowMs));
            EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(41, 2));
        } else {
            // value(0) gives an empty string when nothing was sent, so the check fails without
            // reading past the end of the list.
            EXPECT_EQ(requestLines().value(0), kForward);
            EXPECT_EQ(bodyOf("/api/v3/process/forward_step").value("etapeOrdre"), Value(*c.order));
            EXPECT_EQ(state().status, StatusEnum::forwarded);
        }
    }
}

// In the recorded requests the forward comes first and the documents after it. The forwarded state
// waits for them, because it already carries the last document made.
TEST_F(ProcessFormStepsTest, AForwardMakesTheConfiguredDocumentsBeforeItMoves)
{
    struct Case
    {
        const char *name;
        bool generationFails;
    };
    for (const Case c : {Case{"documents made", false}, Case{"generation fails", true}}) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        // Two models, so that the order of generation and the choice of the last document can both
        // be observed.
        const ValueList models{ValueMap{{"id", qint64(5)}}, ValueMap{{"id", qint64(6)}}};
        open(makeProcess(kFourSteps,
                         ValueMap{{"optionEtapeOrder", qint64(43)},
                                  {"optionGeneratePdf", true},
                                  {"optionPdfModel", models}}));
        serveDocument("/api/process/generate-pdf-wopi/700/1/2/5", 905);
        serveDocument("/api/process/generate-pdf-wopi/700/1/2/6", 906);
        // Replaces the good answer for model 5 only. Model 6 would still succeed, yet it is never
        // requested, which shows that the first failure ends the generation.
        if (c.generationFails)
            server.route("GET", "/api/process/generate-pdf-wopi/700/1/2/5",
                         FakeAnswer::json(QByteArray("{}"), 500));
        send(ProcessStepNavigateEvent{});

        const std::optional<ProcessFormulaState> forwarded = lastWith(StatusEnum::forwarded);
        ASSERT_TRUE(forwarded);
        // Target 43 has order 3, so index 3 - 2 = 1, step 42.
        EXPECT_EQ(forwarded->stepIndex, 1);
        if (c.generationFails) {
            // No document, no forced save, no notification: the move goes on without them.
            expectRequests({kForward, "GET /api/process/generate-pdf-wopi/700/1/2/5"},
                           {history(42)});
            EXPECT_FALSE(forwarded->steps[0].asset);
            continue;
        }
        // The documents are made one after the other; then a forced save, the notification
        // and the history of the step shown next start together.
        expectRequests({kForward, "GET /api/process/generate-pdf-wopi/700/1/2/5",
                        "GET /api/process/generate-pdf-wopi/700/1/2/6"},
                       {kStepsUpdate, kMail, history(42)});
        EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(41, 2));
        // The last document, 906, ends up both in the state and on steps[0], the step whose button
        // was pressed, although the form now shows step 42.
        ASSERT_TRUE(forwarded->asset);
        EXPECT_EQ(forwarded->asset->id, 906);
        ASSERT_TRUE(forwarded->steps[0].asset);
        EXPECT_EQ(forwarded->steps[0].asset->id, 906);
    }
}

// The path holds the button's type, 2, just before the model id, the same type the notification
// carries. No move request is expected, but the document still triggers the forced save.
TEST_F(ProcessFormStepsTest, WithoutATargetTheButtonMakesItsDocumentsAndStays)
{
    open(makeProcess(kFourSteps,
                     ValueMap{{"optionGeneratePdf", true},
                              {"optionPdfModel", ValueList{ValueMap{{"id", qint64(5)}}}}}));
    serveDocument("/api/process/generate-pdf-wopi/700/1/2/5", 905);
    send(ProcessStepNavigateEvent{});

    expectRequests({"GET /api/process/generate-pdf-wopi/700/1/2/5"}, {kStepsUpdate, kMail});
    EXPECT_TRUE(bodyOf("/api/v3/process/update").contains("rawData"));
    EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(41, 2));
    // Looks for the notified state itself, since the forced save can publish another state after
    // it.
    const std::optional<ProcessFormulaState> notified = lastWith(StatusEnum::notified);
    ASSERT_TRUE(notified);
    EXPECT_EQ(notified->stepIndex, 0);
    ASSERT_TRUE(notified->asset);
    EXPECT_EQ(notified->asset->id, 905);
    ASSERT_TRUE(notified->steps[0].asset);
    EXPECT_EQ(notified->steps[0].asset->id, 905);
    EXPECT_EQ(notified->process->rawData.value("71"), Value(kNowMs));
}

// The order -2 is sent as it stands, without a step having that id or order. No history is
// requested because the shown step stays.
TEST_F(ProcessFormStepsTest, CloseIsAReturnToMinusTwoThatKeepsTheShownStep)
{
    // Step 1 is validated, so the form opens on step 42, and the ids expected below are those of
    // step 2: element 12 and button 72.
    open(makeProcess({{1, false, true}, {2}, {3}}, ValueMap{{"optionEtapeOrder", qint64(-2)}}));
    bloc->add(ProcessValueChangeEvent{12, "fuite", std::nullopt, QStringLiteral("short_text")});
    settle();
    server.clearRequests();
    send(ProcessStepNavigateEvent{});

    expectRequests({kReturn}, {kMail});
    const ValueMap body = bodyOf("/api/v3/process/return_step");
    EXPECT_EQ(body.value("etapeOrdre"), Value(qint64(-2)));
    EXPECT_EQ(body.value("actionId"), Value(qint64(72)));
    // The edited element is reported with the close; once the answer is in, the form's record of
    // edits must be empty again.
    EXPECT_EQ(body.value("inputMetriqueIds"), Value(ValueList{qint64(12)}));
    EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(42, 2));
    EXPECT_EQ(state().status, StatusEnum::closeProcess);
    EXPECT_EQ(state().stepIndex, 1);
    EXPECT_EQ(state().step->id, 42);
    EXPECT_TRUE(state().inputMetriqueIds.isEmpty());
    EXPECT_TRUE(state().inputTypes.isEmpty());
    EXPECT_TRUE(state().changedMetriques.isEmpty());
    // Closing is signalled through the status alone: the form does not pop the page itself here.
    EXPECT_TRUE(navigator.calls().isEmpty());
}

// The target -1 turns the press into a plain update: no order, no action id and no notification.
// The page is then popped with the process id in a list.
TEST_F(ProcessFormStepsTest, SaveAndLeaveSendsAnUpdateAndClosesTheFormWithTheAnswer)
{
    open(makeProcess(kFourSteps, ValueMap{{"optionEtapeOrder", qint64(-1)}}));
    bloc->add(ProcessValueChangeEvent{11, "changé", std::nullopt, QStringLiteral("short_text")});
    settle();
    server.clearRequests();
    send(ProcessStepNavigateEvent{});

    expectRequests({kStepsUpdate});
    const ValueMap body = bodyOf("/api/v3/process/update");
    EXPECT_FALSE(body.contains("etapeOrdre"));
    EXPECT_FALSE(body.contains("actionId"));
    EXPECT_EQ(body.value("rawData").toMap().value("71"), Value(kNowMs));
    EXPECT_EQ(body.value("rawData").toMap().value("11"), Value("changé"));
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls()[0].op, RecordingNavigator::Op::Pop);
    EXPECT_EQ(navigator.calls()[0].value, Value(ValueList{Value(kProcessId)}));
    // The last state stays at loading with the edits cleared, whereas leaving through
    // ProcessNavigateEvent ends in success.
    EXPECT_EQ(state().status, StatusEnum::loading);
    EXPECT_TRUE(state().inputMetriqueIds.isEmpty());
    EXPECT_TRUE(state().changedMetriques.isEmpty());
}

// Three failures with the same outcome: an error status, an unreachable server, and a 200 whose
// content is text instead of a process. A failed move is not queued for later, unlike a failed
// save on leaving.
TEST_F(ProcessFormStepsTest, AFailedForwardIsAnErrorAndQueuesNothing)
{
    struct Case
    {
        const char *name;
        bool offline;
        const char *answer;
        int status;
    };
    const Case cases[]{{"refused", false, R"({"message":"étape"})", 500},
                       {"offline", true, R"({"message":"étape"})", 500},
                       {"answer unreadable", false, R"({"content": "étape"})", 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The offline case leaves the client aimed at an unreachable address, so it is pointed
        // back first; otherwise the next open could not load the process.
        pointClientAt(client, server.baseUrl());
        bloc->add(ProcessResetEvent{});
        settle();
        open(makeProcess(kFourSteps, ValueMap{{"optionEtapeOrder", qint64(44)}}));
        server.route("PUT", "/api/v3/process/forward_step",
                     FakeAnswer::json(QByteArray(c.answer), c.status));
        // Switched only after opening, so that loading works and the forward alone meets the lost
        // connection.
        if (c.offline)
            client.setBaseUrl(unreachableBaseUrl());
        send(ProcessStepNavigateEvent{});

        EXPECT_EQ(requestLines(), c.offline ? QStringList() : QStringList{kForward});
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
        EXPECT_EQ(state().stepIndex, 0);
        EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).isEmpty());
    }
}

// The element brings its own target and models, and the step's button has none. Without a type of
// its own, -1 stands in the document path and in the notification.
TEST_F(ProcessFormStepsTest, ACustomActionMovesWithItsOwnDocumentsAndNoActionId)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    serveDocument("/api/process/generate-pdf-wopi/700/1/-1/8", 908);
    send(ProcessActionEvent{element(R"({"id": 80, "nom": "Expertise", "dataType": "button",
        "config": {"config": {"navigateStep": 43, "isGeneratePdf": true,
                              "pdfModels": [{"id": 8}]}}})")});

    expectRequests({kForward, "GET /api/process/generate-pdf-wopi/700/1/-1/8"},
                   {kStepsUpdate, kMail, history(42)});
    const ValueMap body = bodyOf("/api/v3/process/forward_step");
    EXPECT_EQ(body.value("etapeOrdre"), Value(qint64(3)));
    // The actionId key is present only when the step's forward button makes the move; the custom
    // element shows up only through its stamp under "80".
    EXPECT_FALSE(body.contains("actionId"));
    EXPECT_EQ(body.value("rawData").toMap().value("80"), Value(kNowMs));
    EXPECT_EQ(bodyOf("/api/mail/send_mail"), mail(41, -1));
    const std::optional<ProcessFormulaState> forwarded = lastWith(StatusEnum::forwarded);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->stepIndex, 1);
    ASSERT_TRUE(forwarded->asset);
    EXPECT_EQ(forwarded->asset->id, 908);
}

// A configured element without a target saves and notifies, one without any configuration sends
// nothing, and -1 saves and pops the page. The stamp is set in each case, even when nothing is
// sent.
TEST_F(ProcessFormStepsTest, CustomActionsWithoutAMoveOrLeavingTheForm)
{
    struct Case
    {
        const char *name;
        const char *element;
        QStringList requests;
        // Empty when no notification is expected; its absence is already checked by the list of
        // requests.
        std::optional<ValueMap> mail;
        StatusEnum status;
        bool pops;
    };
    const Case cases[] = {
            // A type without documents of its own still saves and notifies.
            {"no target",
             R"({"id": 80, "nom": "Avis", "dataType": "button",
                 "config": {"type": 5, "config": {"isGeneratePdf": true}}})",
             {kStepsUpdate, kMail},
             mail(41, 5),
             StatusEnum::notified,
             false},
            {"no target and no configuration",
             R"({"id": 80, "nom": "Avis", "dataType": "button"})",
             {},
             std::nullopt,
             StatusEnum::notified,
             false},
            {"save and leave",
             R"({"id": 80, "nom": "Quitter", "dataType": "button",
                 "config": {"config": {"navigateStep": -1}}})",
             {kStepsUpdate},
             std::nullopt,
             StatusEnum::loading,
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        open(makeProcess(kFourSteps, ValueMap{}));
        navigator.clearCalls();
        send(ProcessActionEvent{element(c.element)});

        expectRequests({}, c.requests);
        if (c.mail) {
            EXPECT_EQ(bodyOf("/api/mail/send_mail"), *c.mail);
        }
        EXPECT_TRUE(lastWith(c.status));
        EXPECT_EQ(state().stepIndex, 0);
        EXPECT_EQ(state().rawData.value("80"), Value(kNowMs));
        EXPECT_EQ(navigator.calls().size(), c.pops ? 1 : 0);
    }
}

// The two targets differ so that the result tells which was used: 42 would keep index 0, while the
// button's 44 leads to index 2.
TEST_F(ProcessFormStepsTest, ACustomActionOfTheForwardTypeRunsTheForwardButton)
{
    open(makeProcess(kFourSteps, ValueMap{{"optionEtapeOrder", qint64(44)}}));
    send(ProcessActionEvent{element(R"({"id": 80, "nom": "Suivant", "dataType": "button",
        "config": {"type": 2, "config": {"navigateStep": 42}}})")});

    // The step's forward button, not the element's own target, decides.
    expectRequests({kForward}, {kMail, history(43)});
    EXPECT_EQ(bodyOf("/api/v3/process/forward_step").value("actionId"), Value(qint64(71)));
    EXPECT_EQ(state().stepIndex, 2);
}

// The target, 41, is the step already shown, which counts as a return, so the return route is the
// one made to fail. No notification or history may follow.
TEST_F(ProcessFormStepsTest, AFailedCustomActionIsAnError)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    server.route("PUT", "/api/v3/process/return_step", FakeAnswer::json(QByteArray("{}"), 500));
    send(ProcessActionEvent{element(R"({"id": 80, "nom": "Retour", "dataType": "button",
        "config": {"config": {"navigateStep": 41}}})")});
    expectRequests({kReturn});
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
}

TEST_F(ProcessFormStepsTest, LeavingTheFormSavesAndClosesItWithTheProcess)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    // The update normally echoes "Vanne V1"; answering "serveur" makes the stored copy
    // distinguishable from both the opening value and the edit.
    server.route("PUT", "/api/v3/process/update", content(withValues(served, {{"11", "serveur"}})));
    bloc->add(ProcessValueChangeEvent{11, "changé", std::nullopt, QStringLiteral("short_text")});
    settle();
    server.clearRequests();
    // The edit publishes a state of its own, which would otherwise come first in statuses().
    published.clear();
    send(ProcessNavigateEvent{});

    expectRequests({kStepsUpdate});
    EXPECT_EQ(bodyOf("/api/v3/process/update").value("rawData").toMap().value("11"),
              Value("changé"));
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls()[0].value, Value(ValueList{Value(kProcessId)}));
    // The id handed back names the server's copy, stored.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(kProcessId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData.value("11"), Value("serveur"));
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_TRUE(state().inputMetriqueIds.isEmpty());
    EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox).isEmpty());
}

// Leaving closes the page even when the save fails. The edit then stays in the stored process and
// in the queue, whether the server was out of reach, answered without a process or refused with
// 409.
TEST_F(ProcessFormStepsTest, LeavingTheFormKeepsTheWorkOnTheDeviceWhenTheSaveFails)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer; // none: the server cannot be reached
    };
    const Case cases[] = {
            {"offline", std::nullopt},
            {"an answer without the process", FakeAnswer::json(QByteArray("{}"))},
            {"refused", FakeAnswer::json(QByteArray(R"({"message":"version"})"), 409)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        bloc->add(ProcessResetEvent{});
        settle();
        // The queue entry is keyed by process id and outlives a reset, so an entry left by the
        // previous case would make the check below pass without a new write.
        offline::OfflineQueue(offline::kDataBox).remove(MapKey(offline::dataKey(kProcessId)));
        open(makeProcess(kFourSteps, ValueMap{}));
        // The previous case popped a page, so one is pushed back for this case to close.
        navigator.push(QStringLiteral("/process"));
        navigator.clearCalls();
        bloc->add(
                ProcessValueChangeEvent{11, "changé", std::nullopt, QStringLiteral("short_text")});
        settle();
        published.clear();
        if (c.answer)
            server.route("PUT", "/api/v3/process/update", *c.answer);
        else
            client.setBaseUrl(unreachableBaseUrl());
        send(ProcessNavigateEvent{});

        ASSERT_EQ(navigator.calls().size(), 1);
        // The pop carries no value here; after a successful save it carries the process id.
        EXPECT_EQ(navigator.calls()[0],
                  (RecordingNavigator::Call{RecordingNavigator::Op::Pop, QString(), Value()}));
        EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(kProcessId));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->rawData.value("11"), Value("changé"));
        const std::optional<ValueMap> queued = offline::OfflineQueue(offline::kDataBox)
                                                       .get(MapKey(offline::dataKey(kProcessId)));
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->value("processId"), Value(kProcessId));
        EXPECT_EQ(queued->value("rawData").toMap().value("11"), Value("changé"));
        // Only the edited element, 11, is listed, so the queued work still says what the user
        // changed.
        EXPECT_EQ(queued->value("inputMetriqueIds"), Value(ValueList{qint64(11)}));
    }
}

// A history that is refused, or that is an object instead of a list, does not stop the change: the
// step is shown with success and simply has no logs.
TEST_F(ProcessFormStepsTest, AStepChangeShowsTheStepWithItsHistoryAndFreshChecks)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> history; // none: the served one
    };
    const Case cases[] = {
            {"with history", std::nullopt},
            {"history refused", FakeAnswer::json(QByteArray("[]"), 500)},
            {"history unreadable", FakeAnswer::json(QByteArray(R"({"logs": []})"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        open(makeProcess({{1, false, true}, {2}, {3}}, ValueMap{}));
        ASSERT_EQ(state().stepIndex, 1);
        if (c.history)
            server.route("GET", "/api/etape/get_log/700/41", *c.history);
        // Puts a check in place before the change, so that the empty map expected afterwards shows
        // it was dropped and not just never set.
        send(ProcessStepValidatedChangeEvent{12, true});
        EXPECT_EQ(state().stepValidated, (QMap<qint64, bool>{{12, true}}));
        send(ProcessStepChangeEvent{0});

        expectRequests({history(41)});
        EXPECT_EQ(state().status, StatusEnum::success);
        EXPECT_EQ(state().stepIndex, 0);
        ASSERT_TRUE(state().step);
        EXPECT_EQ(state().step->id, 41);
        EXPECT_TRUE(state().step->isValid);
        if (c.history) {
            EXPECT_FALSE(state().step->logs);
        } else {
            EXPECT_EQ(state().step->logs, ValueList{Value(ValueMap{{"action", "log 41"}})});
        }
        EXPECT_TRUE(state().stepValidated.isEmpty());
        // The step's button is left out of metrics, which holds only the text element, while
        // previousMetrics counts both.
        ASSERT_EQ(state().metrics.size(), 1);
        EXPECT_EQ(state().metrics[0].id, 11);
        // Step 1's elements only: 11, and its button.
        EXPECT_EQ(state().previousMetrics.size(), 2);
    }
}

// The edit first moves the status to changed, so the return to success can be seen. No request is
// sent, because the step is already on screen.
TEST_F(ProcessFormStepsTest, AStepChangeToTheShownStepOnlySaysSuccess)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    bloc->add(ProcessValueChangeEvent{11, "changé", std::nullopt, QStringLiteral("short_text")});
    settle();
    ASSERT_EQ(state().status, StatusEnum::changed);
    server.clearRequests();
    send(ProcessStepChangeEvent{0});
    EXPECT_TRUE(requestLines().isEmpty());
    EXPECT_EQ(state().status, StatusEnum::success);
    EXPECT_EQ(state().step->id, 41);
}

// The action aimed at process 701 is skipped without stopping the one after it: "11" and "13" are
// set and "12" is not. The whole list gives one loading and one changed status.
TEST_F(ProcessFormStepsTest, PointerActionsChangeOnlyThisProcessAndAreStored)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    // A copy, not the form's own object, so the form has to recognise its process by id rather
    // than by address.
    auto self = std::make_shared<const Process>(*state().process);
    Process otherProcess = *state().process;
    otherProcess.id = 701;
    auto other = std::make_shared<const Process>(otherProcess);
    const ActionList actions{
            std::make_shared<const SetAction>(self, DataPath{"11"}, Value("posé")),
            std::make_shared<const SetAction>(other, DataPath{"12"}, Value("ailleurs")),
            std::make_shared<const SetAction>(self, DataPath{"13"}, Value("aussi")),
    };
    send(RunActionsEvent{actions});

    EXPECT_TRUE(requestLines().isEmpty());
    EXPECT_EQ(statuses(), (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::changed}));
    const ValueMap expected{{"11", "posé"}, {"13", "aussi"}};
    EXPECT_EQ(state().rawData, expected);
    EXPECT_EQ(state().process->rawData, expected);
    // The values are written to the device as well, though no request goes out.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(kProcessId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawData, expected);
}

TEST_F(ProcessFormStepsTest, ATabIsSelectedAndCleared)
{
    open(makeProcess(kFourSteps, ValueMap{}));
    ProviderService tab;
    tab.id = QStringLiteral("p7");
    tab.name = QStringLiteral("Entreprise");
    send(ProcessMultipleStepChangeEvent{tab, false});
    EXPECT_EQ(state().tab, tab);
    // No tab with the flag false leaves the current tab alone; only the flag clears it, even when
    // a tab is passed along with it.
    send(ProcessMultipleStepChangeEvent{std::nullopt, false});
    EXPECT_EQ(state().tab, tab);
    send(ProcessMultipleStepChangeEvent{tab, true});
    EXPECT_FALSE(state().tab);
}

// Each case starts a slow request and gives the form something else to do before the answer comes.
// The late outcome must not change what the form shows by then.
TEST_F(ProcessFormStepsTest, AnOutcomeArrivingAfterTheFormLeftTheProcessStaysOutOfIt)
{
    struct Case
    {
        const char *name;
        bool leaving; // else a forward, answered after the form was reset
    };
    for (const Case c : {Case{"leaving fails after another process opened", true},
                         Case{"forward answered after a reset", false}}) {
        SCOPED_TRACE(c.name);
        pointClientAt(client, server.baseUrl());
        bloc->add(ProcessResetEvent{});
        settle();
        open(makeProcess(kFourSteps, ValueMap{{"optionEtapeOrder", qint64(44)}}));
        // Same steps under another id, so its routes are registered here; the history is that of
        // step 41, on which it opens.
        ValueMap other = makeProcess(kFourSteps, ValueMap{});
        other.insert("id", qint64(701));
        server.route("GET", "/api/v3/process/get/701", FakeAnswer::json(toJson(Value(other))));
        server.route("GET", "/api/etape/get_log/701/41", FakeAnswer::json(QByteArray("[]")));
        bloc->add(
                ProcessValueChangeEvent{11, "changé", std::nullopt, QStringLiteral("short_text")});
        settle();
        server.clearRequests();

        FakeAnswer late = c.leaving ? FakeAnswer::json(QByteArray("{}"), 409)
                                    : content(withValues(served, {{"11", "serveur"}}));
        // The delay keeps the request unanswered while the second event is handled. Without it,
        // the answer could arrive first and nothing would overlap.
        late.delayMs = 300;
        server.route("PUT", c.leaving ? "/api/v3/process/update" : "/api/v3/process/forward_step",
                     late);
        if (c.leaving) {
            // Both events are added without settling in between; waiting here would let the save
            // finish before the other process is opened.
            bloc->add(ProcessNavigateEvent{});
            bloc->add(ProcessGetOneEvent{701, 9});
        } else {
            bloc->add(ProcessStepNavigateEvent{});
            bloc->add(ProcessResetEvent{});
        }
        settle();

        if (c.leaving) {
            ASSERT_TRUE(state().process);
            EXPECT_EQ(state().process->id, 701);
            // The failed save of process 700 must not show as an error on process 701.
            EXPECT_EQ(state().status, StatusEnum::success);
            // The work of the process left is kept all the same.
            const std::optional<Process> stored = ProcessBox::instance().get(MapKey(kProcessId));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->rawData.value("11"), Value("changé"));
            EXPECT_TRUE(offline::OfflineQueue(offline::kDataBox)
                                .get(MapKey(offline::dataKey(kProcessId))));
        } else {
            EXPECT_FALSE(state().process);
            // Neither documents nor a notification for a form that is gone.
            EXPECT_EQ(requestLines(), QStringList{kForward});
        }
    }
}

// Opened from the device's copy while the server was out of reach: once it is back, what sends
// the form's values takes those the server holds newer.
TEST_F(ProcessFormStepsTest, AStepRequestFromTheDeviceCopyTakesTheValuesTheServerHoldsNewer)
{
    struct Case
    {
        const char *name;
        ValueMap button;
        bool leaving; // the form is left, else its forward button is pressed
        const char *path;
    };
    const Case cases[] = {
            {"leaving the form", ValueMap{}, true, "/api/v3/process/update"},
            {"save and leave", ValueMap{{"optionEtapeOrder", qint64(-1)}}, false,
             "/api/v3/process/update"},
            {"a forward", ValueMap{{"optionEtapeOrder", qint64(44)}}, false,
             "/api/v3/process/forward_step"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        const ValueMap process = makeProcess(kFourSteps, c.button);
        // Uses serve and load separately instead of open, because the read has to be broken
        // between the two.
        serve(process);
        // Puts the copy on the device that the form falls back on when the read fails.
        ProcessBox::instance().put(MapKey(kProcessId), Process::fromJson(process));
        FakeAnswer dropped;
        // Only the read of the process is cut off; the histories, moves and updates still answer.
        dropped.closeWithoutAnswer = true;
        server.route("GET", "/api/v3/process/get/700", dropped);
        load(kProcessId, 9);
        ASSERT_TRUE(state().process);
        // The value from the device copy, which has no "modified" entry, so the dated value served
        // next counts as newer.
        ASSERT_EQ(state().rawData.value("11"), Value("Vanne V1"));

        // The "modified" map dates values by element id; 11 was changed 5 ms before the test's
        // current time.
        const ValueMap newer{{"11", "Vanne V2"}, {"modified", ValueMap{{"11", kNowMs - 5}}}};
        // No other route answers with "Vanne V2", so finding it in the request body means the form
        // read the process again before sending.
        server.route("GET", "/api/v3/process/get/700",
                     FakeAnswer::json(toJson(Value(withValues(process, newer)))));
        server.clearRequests();
        if (c.leaving)
            send(ProcessNavigateEvent{});
        else
            send(ProcessStepNavigateEvent{});
        // The sent body is checked, not the state, since the state may already hold what the
        // answer to the request brought.
        const ValueMap values = bodyOf(QString::fromLatin1(c.path)).value("rawData").toMap();
        EXPECT_EQ(values.value("11"), Value("Vanne V2"));
        EXPECT_EQ(values.value("modified")["11"], Value(kNowMs - 5));
    }
}
