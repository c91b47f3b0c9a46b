// The step action bar's flows without its widgets: for each press, the state of the step's form
// and the server's answer to the option check, which events the engine hears, which signature is
// asked for and what the user is told; then the engine's option check (and its file fetch, the
// other request a view follows in the state) over the fake company server.

#include "../../blocs/process_form/process_form_fixture.h"

#include "blocs/gamme/gamme_bloc.h"
#include "core/registry.h"
#include "modules/process/step_footer_controller.h"
#include "repositories/gamme_repository.h"
#include "storages/routine_boxes.h"
#include "support/api_test_helpers.h"
#include "support/event_recorder.h"

#include <QCoreApplication>
#include <QFile>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Drives a StepFooterController through its presses while a scripted form and an event-recording
// engine stand around it. In the first fixture open() publishes a process and builds the bar, a
// press leaves labels in events, and answer() or publishStatus() plays the engine's reply by
// emitting an altered state; told and signatures collect what the bar emits. The second fixture
// works from the other side: it sends option checks and file fetches to the engine itself and
// reads the outcome from the state. Both use process 9501, and they meet in the state's
// optionCheck field, where a request number ties an answer to its question.
constexpr qint64 kFlowFooterProcess = 9501;

// The step's form as the bar reaches it: what each validation answers, and what it was asked.
struct FooterScriptedForm final : StepFormAccess
{
    // Hands out the same object at each call, so a test can compare a signature request's form
    // pointer with &fields.
    StepForm &form() override { return fields; }
    StepForm::Result saveAndValidate(const QStringList &except) override
    {
        validations.append(except.join(u','));
        // The verdict comes from the valid flag alone: fields is not consulted. Text 61 gets a
        // value when the form is valid and a null one when it is not, in line with its being
        // required.
        return {valid, ValueMap{{"61", valid ? Value("RAS") : Value()}}, {}};
    }

    StepForm fields;
    bool valid = true;
    QStringList validations;
};

// Step 51 holds the required text 61 and the three buttons: validate 71, forward 72 (to the
// third step) and the custom action 73 (to the second step).
ValueMap footerFlowProcess()
{
    // The settings sit two levels deep: the outer config carries the button's type, the inner one
    // its options. footerFlowButtonConfig() follows the same path.
    auto button = [](qint64 id, qint64 type, ValueMap config) {
        return Value(ValueMap{{"id", id},
                              {"nom", "Action"},
                              {"dataType", "button"},
                              {"config", ValueMap{{"type", type}, {"config", config}}}});
    };
    auto step = [](qint64 id, qint64 order, ValueList elements) {
        return Value(ValueMap{{"id", id},
                              {"nom", QStringLiteral("Étape %1").arg(order)},
                              {"ordre", order},
                              {"metriques", elements}});
    };
    const Value text{ValueMap{{"id", 61},
                              {"nom", "Remarque"},
                              {"dataType", "short_text"},
                              {"idx", 0},
                              {"config", ValueMap{{"obligatoire", true}}}}};
    // The position in this list matters to the cases: index 0 is the text, 1 is button 71, 2 is
    // button 72 and 3 is button 73. The two targets are given as step ids, so 53 is the third step
    // although its order is 3.
    ValueList steps{step(51, 1,
                         {text, button(71, 1, {}), button(72, 2, {{"optionEtapeOrder", 53}}),
                          button(73, -1, {{"navigateStep", 52}})}),
                    step(52, 2, {}), step(53, 3, {})};
    ValueList details;
    for (qint64 order : {1, 2, 3})
        details.append(
                ValueMap{{"id", 300 + order},
                         {"isValid", false},
                         {"etape", ValueMap{{"id", 50 + order}, {"nom", "x"}, {"ordre", order}}}});
    // Details pair with steps by the arithmetic above: order 2 gives detail 302 for step 52. None
    // is valid yet, and text 61 already has a raw value.
    return ValueMap{{"id", kFlowFooterProcess},
                    {"nomCourt", "Vanne"},
                    {"version", 2},
                    {"processModele", ValueMap{{"id", 3}, {"libelle", "Intervention"}}},
                    {"etapes", steps},
                    {"processDetails", details},
                    {"rawData", ValueMap{{"61", "RAS"}}}};
}

// Returns a reference into the caller's process, so a case can reshape the first step, 51, in
// place before open() parses it. The process must outlive the reference.
ValueMap &footerFlowStep(ValueMap &process)
{
    return process[MapKey(QStringLiteral("etapes"))].list()[0].map();
}

// The index counts all the elements of step 51, the text included: 2 reaches the inner config of
// button 72 and 3 that of button 73.
ValueMap &footerFlowButtonConfig(ValueMap &process, int index)
{
    return footerFlowStep(process)[MapKey(QStringLiteral("metriques"))]
            .list()[index]
            .map()[MapKey(QStringLiteral("config"))]
            .map()[MapKey(QStringLiteral("config"))]
            .map();
}

// Gives each test a recording engine and a bar for step 51. Calls go in a fixed order: shape the
// process, set the form's flags, clear the lists, open(), press, then reply through answer() or
// publishStatus(). The lists are not emptied by open(), so a loop over cases has to clear them
// itself.
class StepFooterControllerTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // Each recorded event type adds a short label to events, so a whole flow can be compared
        // as one ordered list such as "check 72", "forward".
        engine.record<ProcessValidatorEvent>(events, [](const ProcessValidatorEvent &) {
            return QStringLiteral("record the errors");
        });
        engine.record<ProcessSignEvent>(
                events, [](const ProcessSignEvent &) { return QStringLiteral("sign"); });
        engine.record<ProcessStepNavigateEvent>(
                events, [](const ProcessStepNavigateEvent &) { return QStringLiteral("forward"); });
        engine.record<ProcessActionEvent>(events, [](const ProcessActionEvent &e) {
            return QStringLiteral("action %1").arg(e.action.id);
        });
        // The event itself is kept as well as its label, because answer() must quote its request
        // number and element for the bar to recognise the reply.
        engine.record<ProcessOptionCheckEvent>(events, [this](const ProcessOptionCheckEvent &e) {
            lastCheck = e;
            return QStringLiteral("check %1").arg(e.elementId);
        });
    }

    void TearDown() override
    {
        // The bar goes first: it was built on the engine and its signals write into this fixture's
        // lists, so it must not be there to react while the engine finishes its pending work.
        bar.reset();
        runSync(engine.idle());
        ProcessFormTest::TearDown();
    }

    // Publishes the process as the engine's state, then builds the bar on it. In a loop the
    // previous bar still exists while the new state is emitted, and is destroyed only when the new
    // one is assigned; a reference returned by an earlier call dangles from then on.
    StepFooterController &open(const ValueMap &process)
    {
        ProcessFormulaState s
                = runSync(engine.updateState(Process::fromJson(process), StatusEnum::success));
        engine.emitState(s);
        // The form is passed as a callback, so formShown is read when the bar asks for the form,
        // and a null pointer stands for a form that is no longer on screen.
        bar = std::make_unique<StepFooterController>(
                engine, routines, 51,
                [this]() -> std::shared_ptr<StepFormAccess> { return formShown ? form : nullptr; });
        bar->replan(false);
        // Several messages become one entry joined by a bar sign, so told shows how many times the
        // user was addressed as well as what was said.
        QObject::connect(bar.get(), &StepFooterController::showMessages,
                         [this](const QStringList &m) { told.append(m.join(u'|')); });
        QObject::connect(bar.get(), &StepFooterController::showNotice,
                         [this](const QString &text, NoticeKind) { told.append(text); });
        QObject::connect(bar.get(), &StepFooterController::signatureRequested,
                         [this](const FooterSignatureRequest &r) { signatures.append(r); });
        return *bar;
    }

    // The engine's answer to the last option check.
    void answer(OptionCheckStatus status, QStringList messages = {})
    {
        ProcessFormulaState s = engine.state();
        // The reply quotes the last recorded check, so a press must have sent one before. The rest
        // of the state is kept as it was.
        s.optionCheck = {lastCheck.request, lastCheck.elementId, status, std::move(messages)};
        engine.emitState(s);
    }

    // Emits the current state with another status. Errors left out are cleared, so those of an
    // earlier call do not linger into the next status.
    void publishStatus(StatusEnum status, std::optional<Value> errors = std::nullopt)
    {
        ProcessFormulaState s = engine.state();
        s.status = status;
        s.errors = std::move(errors);
        engine.emitState(s);
    }

    // The box classes over the store in use.
    Registry boxClasses;
    // Built from boxClasses, which must therefore stay declared above it; members are initialised
    // in the order of their declaration.
    EventRecorder<ProcessFormulaBloc> engine{equipment,
                                             fichiers,
                                             processes,
                                             navigator,
                                             notify,
                                             ProcessFormBoxes::from(boxClasses),
                                             ProcessFormulaServices{&clock, &timers}};
    // Shared with the bar's callback, so setting valid on it changes what the bar is told at its
    // next validation.
    std::shared_ptr<FooterScriptedForm> form = std::make_shared<FooterScriptedForm>();
    bool formShown = true;
    GammeRepository gammes{client};
    GammeBloc routines{gammes, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    // Declared after the engine and the routines it refers to, and rebuilt by each open().
    std::unique_ptr<StepFooterController> bar;
    QStringList events;
    QStringList told;
    QList<FooterSignatureRequest> signatures;
    ProcessOptionCheckEvent lastCheck;
};

// ---- the presses ----

TEST_F(StepFooterControllerTest, ValidateSignsAValidFormAndRecordsTheErrorsOfAnInvalidOne)
{
    struct Case
    {
        const char *name;
        bool formShown;
        bool valid;
        bool signature;
        QStringList events;
        QStringList signatures;
        bool awaiting;
    };
    const QList<Case> cases{
            {"a valid form", true, true, false, {"sign"}, {}, true},
            {"an invalid form", true, false, false, {"record the errors"}, {}, false},
            // A field the user has not filled does not stand in the way of asking to sign.
            {"a step that asks for a signature", true, true, true, {}, {"valid"}, false},
            {"an invalid form of a step that asks for a signature",
             true,
             false,
             true,
             {"record the errors"},
             {},
             false},
            {"a form that is gone", false, true, false, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap process = footerFlowProcess();
        // Here the signature is asked for on the step itself, which is what validating looks at;
        // the forward and custom cases further down ask for it per button, through
        // etape_propriete.
        if (c.signature)
            footerFlowStep(process).insert("signature_type", 1);
        formShown = c.formShown;
        form->valid = c.valid;
        events.clear();
        signatures.clear();
        open(process).pressValidate();
        runSync(engine.idle());
        EXPECT_EQ(events, c.events);
        QStringList asked;
        for (const FooterSignatureRequest &r : std::as_const(signatures))
            asked.append(r.action);
        EXPECT_EQ(asked, c.signatures);
        // Awaiting starts when the action is sent. Recording errors, asking for a signature or
        // finding no form sends nothing, so there is no outcome to wait for.
        EXPECT_EQ(bar->isAwaiting(), c.awaiting);
        if (!signatures.isEmpty()) {
            EXPECT_EQ(signatures.first().stepId, 51);
            EXPECT_EQ(signatures.first().processId, kFlowFooterProcess);
            // Compares addresses: the request points to the very form the callback supplied, not
            // to a copy of its fields.
            EXPECT_EQ(signatures.first().form, &form->fields);
            // Signing hands the action over: its outcome is awaited from then on.
            signatures.first().onSigned();
            EXPECT_TRUE(bar->isAwaiting());
        }
    }
}

// The order shared by the cases is check, then form validation if the button wants it, then the
// action or its signature. An invalid form with the flag set still gives "check 72" first and
// "record the errors" only after the server has allowed the action.
TEST_F(StepFooterControllerTest, ForwardAndCustomActionsRunOnlyOnceTheServerAllowsThem)
{
    struct Case
    {
        const char *name;
        // The custom action 73; forward otherwise.
        bool custom;
        // Reshapes the fresh process before open(), since the bar plans its buttons from what was
        // published.
        std::function<void(ValueMap &)> shape;
        bool valid;
        OptionCheckStatus answer;
        QStringList events;
        QStringList told;
        QStringList signatures = {};
    };
    const auto none = [](ValueMap &) {
    };
    const QList<Case> cases{
            {"forward, allowed",
             false,
             none,
             true,
             OptionCheckStatus::allowed,
             {"check 72", "forward"},
             {}},
            {"forward, refused",
             false,
             none,
             true,
             OptionCheckStatus::refused,
             {"check 72"},
             {"Habilitation manquante|Lot fermé"}},
            {"a custom action, allowed",
             true,
             none,
             true,
             OptionCheckStatus::allowed,
             {"check 73", "action 73"},
             {}},
            {"a custom action, refused",
             true,
             none,
             true,
             OptionCheckStatus::refused,
             {"check 73"},
             {"Habilitation manquante|Lot fermé"}},
            {"forward validating its form first, on an invalid form",
             false,
             [](ValueMap &p) {
                 footerFlowButtonConfig(p, 2).insert("isComplementaryMaterials", true);
             },
             false,
             OptionCheckStatus::allowed,
             {"check 72", "record the errors"},
             {}},
            {"forward validating its form first, on a valid form",
             false,
             [](ValueMap &p) {
                 footerFlowButtonConfig(p, 2).insert("isComplementaryMaterials", true);
             },
             true,
             OptionCheckStatus::allowed,
             {"check 72", "forward"},
             {}},
            {"a custom action validating its form first, on an invalid form",
             true,
             [](ValueMap &p) {
                 footerFlowButtonConfig(p, 3).insert("isComplementaryMaterials", true);
             },
             false,
             OptionCheckStatus::allowed,
             {"check 73", "record the errors"},
             {}},
            {"forward asking for its signature",
             false,
             [](ValueMap &p) {
                 // An entry applies to the button whose type equals its type_button: 2 is the type
                 // of button 72, as -1 is that of button 73 in the custom case below.
                 footerFlowStep(p).insert("etape_propriete",
                                          ValueList{ValueMap{{"type_button", 2},
                                                             {"etape_propriete_id", 5},
                                                             {"signature_type", 1}}});
             },
             true,
             OptionCheckStatus::allowed,
             {"check 72"},
             {},
             {"foward"}},
            {"a custom action asking for its signature",
             true,
             [](ValueMap &p) {
                 footerFlowStep(p).insert("etape_propriete",
                                          ValueList{ValueMap{{"type_button", -1},
                                                             {"etape_propriete_id", 6},
                                                             {"signature_type", 1}}});
             },
             true,
             OptionCheckStatus::allowed,
             {"check 73"},
             {},
             {"custom"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap process = footerFlowProcess();
        c.shape(process);
        form->valid = c.valid;
        events.clear();
        told.clear();
        signatures.clear();
        StepFooterController &pressed = open(process);
        std::optional<Metric> action;
        if (c.custom) {
            // Stops the test here if the plan holds no custom action, as first() must not be
            // called on an empty list.
            ASSERT_FALSE(pressed.plan().customActions.isEmpty());
            // A copy is kept, so the metric can be compared with the signature request's after the
            // flow has run.
            action = pressed.plan().customActions.first();
            pressed.pressCustom(*action);
        } else {
            pressed.pressForward();
        }
        // Nothing runs before the answer.
        EXPECT_EQ(events.size(), 1);
        // The bar counts as checking from the press until its own answer arrives, and refuses
        // further presses meanwhile.
        EXPECT_TRUE(pressed.isChecking());
        answer(c.answer,
               c.answer == OptionCheckStatus::refused
                       ? QStringList{"Habilitation manquante", "Lot fermé"}
                       : QStringList());
        // Lets the work started by the answer run to its end; comparing the lists earlier could
        // miss the second event.
        runSync(engine.idle());
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(told, c.told);
        EXPECT_FALSE(pressed.isChecking());
        QStringList asked;
        for (const FooterSignatureRequest &r : std::as_const(signatures))
            asked.append(r.action);
        EXPECT_EQ(asked, c.signatures);
        // Only the custom cases set action, so the metric is compared for them alone.
        if (!signatures.isEmpty() && action) {
            EXPECT_EQ(signatures.first().metric, action);
        }
    }
}

// Three rules are covered: a press during a check is dropped rather than queued, an answer is
// matched by its request number, and a check that disappears from the state frees the bar.
TEST_F(StepFooterControllerTest, APressWaitsForTheCheckUnderWayAndOnlyItsOwnAnswerCounts)
{
    StepFooterController &pressed = open(footerFlowProcess());
    pressed.pressForward();
    // Copied now because lastCheck is overwritten by the next check, and the first number is
    // needed again below.
    const ProcessOptionCheckEvent first = lastCheck;
    pressed.pressForward();
    // value(0) falls back to a default metric on an empty list, where first() would not be
    // allowed.
    pressed.pressCustom(pressed.plan().customActions.value(0));
    EXPECT_EQ(events, QStringList{"check 72"});

    // Another bar's check: not this one's answer.
    ProcessFormulaState s = engine.state();
    // Same button 72 and an allowing status, but another request number: matching on the element
    // alone would let this answer through and run the forward action.
    s.optionCheck = {first.request + 1000, 72, OptionCheckStatus::allowed, {}};
    engine.emitState(s);
    EXPECT_TRUE(pressed.isChecking());
    EXPECT_EQ(events, QStringList{"check 72"});

    // Its own answer, then presses go through again.
    answer(OptionCheckStatus::refused, {"Lot fermé"});
    EXPECT_EQ(told, QStringList{"Lot fermé"});
    pressed.pressForward();
    EXPECT_EQ(events, (QStringList{"check 72", "check 72"}));
    // A new press takes a new number, so a late answer to the first check could not pass for an
    // answer to the second.
    EXPECT_NE(lastCheck.request, first.request);

    // The form started again from its empty state: the answer will not come, the bar is free.
    s = engine.state();
    // A default optionCheck carries no pending question. Without this release the bar would go on
    // checking and ignore presses.
    s.optionCheck = {};
    engine.emitState(s);
    EXPECT_FALSE(pressed.isChecking());
}

// The bar speaks up only if it sent the action itself and the error state brings no message of its
// own. Any other combination leaves told empty.
TEST_F(StepFooterControllerTest, ARefusalOfASentActionWithoutMessagesIsSaid)
{
    struct Case
    {
        const char *name;
        bool sent;
        StatusEnum status;
        std::optional<Value> errors;
        QStringList told;
    };
    const QString refused
            = QStringLiteral("L'action n'a pas abouti : l'étape reste telle qu'elle était.");
    const QList<Case> cases{
            {"refused without messages", true, StatusEnum::error, std::nullopt, {refused}},
            {"refused with an empty list", true, StatusEnum::error, Value(ValueList{}), {refused}},
            // The steps view lists them.
            {"refused with messages",
             true,
             StatusEnum::error,
             Value(ValueList{Value("Signature manquante")}),
             {}},
            {"done", true, StatusEnum::signed_, std::nullopt, {}},
            {"another view's refusal", false, StatusEnum::error, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        StepFooterController &pressed = open(footerFlowProcess());
        // The form is valid and the step asks for no signature, so this press sends the action at
        // once and the bar starts awaiting.
        if (c.sent)
            pressed.pressValidate();
        publishStatus(StatusEnum::loading);
        EXPECT_EQ(pressed.isAwaiting(), c.sent) << "loading is no outcome";
        publishStatus(c.status, c.errors);
        EXPECT_EQ(told, c.told);
        // The first status other than loading ends the wait, whether it is a success or an error.
        EXPECT_FALSE(pressed.isAwaiting());
        // Once only.
        publishStatus(StatusEnum::success);
        // The same refusal again, now that nothing is awaited, adds no second notice.
        publishStatus(c.status, c.errors);
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(StepFooterControllerTest, TheBarOffersForwardAndValidateOnlineAndValidateOfflineWhenAllowed)
{
    ValueMap process = footerFlowProcess();
    StepFooterController &shown = open(process);
    EXPECT_TRUE(shown.plan().showForward);
    EXPECT_EQ(shown.plan().forwardElementId, 72);
    EXPECT_FALSE(shown.plan().validateDisabled);
    // The argument of replan() is what differs from open(), which passes false: the same process
    // then yields a plan with validation disabled.
    EXPECT_TRUE(shown.replan(true).validateDisabled);
}

// ---- the engine's option check ----

class StepFooterOptionCheckTest : public ProcessFormTest
{
protected:
    // Here the process reaches the engine as JSON from the fake server, so the routes must be in
    // place before load(). If no process comes out of it, the assertion ends the set-up and the
    // test body is not run.
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        server.routePrefix("GET", "/api/etape/get_log/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("[]"));
        });
        server.route("GET", QStringLiteral("/api/v3/process/get/%1").arg(kFlowFooterProcess),
                     FakeAnswer::json(toJson(Value(footerFlowProcess()))));
        load(kFlowFooterProcess, 9);
        ASSERT_TRUE(state().process);
    }
};

// Each case replaces the answer of the same route and follows one check from pending to its
// outcome. A refusal always carries a text: the server's reasons where it gives some, otherwise a
// general sentence, or the one about the network when the connection drops.
TEST_F(StepFooterOptionCheckTest, TheOutcomeIsAFieldOfTheStateWithTheReasonsInTheUsersWords)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        OptionCheckStatus status;
        QStringList messages;
    };
    FakeAnswer dropped = FakeAnswer::empty();
    // The connection is closed with no reply, which is how a lost network looks to the client.
    dropped.closeWithoutAnswer = true;
    const QList<Case> cases{
            {"allowed", FakeAnswer::json(QByteArray("{}")), OptionCheckStatus::allowed, {}},
            {"two reasons",
             FakeAnswer::json(QByteArray(R"({"content": ["Habilitation manquante", 7]})"), 400),
             OptionCheckStatus::refused,
             {"Habilitation manquante", "7"}},
            {"no reason",
             FakeAnswer::json(QByteArray("{}"), 403),
             OptionCheckStatus::refused,
             {"Le serveur a refusé cette action."}},
            {"no network",
             dropped,
             OptionCheckStatus::refused,
             {"Une connexion réseau est nécessaire pour cette action."}},
    };
    quint64 request = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/api/v3/process/check_option_validation", c.answer);
        // Forgets the earlier cases' requests, so that sent.first() below belongs to this case.
        server.clearRequests();
        const qint64 element = 72;
        bloc->add(ProcessOptionCheckEvent{element, ++request});
        // Read before settle(): the pending mark is in the state as soon as the event is added,
        // which lets a view show that the check is running.
        EXPECT_EQ(state().optionCheck,
                  (OptionCheck{request, element, OptionCheckStatus::pending, {}}));
        settle();
        EXPECT_EQ(state().optionCheck, (OptionCheck{request, element, c.status, c.messages}));
        const QList<RecordedRequest> sent
                = server.requestsTo("/api/v3/process/check_option_validation");
        ASSERT_FALSE(sent.isEmpty());
        const ValueMap body = parseJson(sent.first().body).toMap();
        EXPECT_EQ(body.value("optionMetricId"), Value(element));
        // The event names only the button and the request number; the process and the step are
        // filled in by the engine from what it has loaded.
        EXPECT_EQ(body.value("processId"), Value(kFlowFooterProcess));
        EXPECT_EQ(body.value("stepId"), Value(51));
    }
}

// The request does go out, but the reset comes before its answer is handled. The answer must not
// write to the emptied state, or a view would see an outcome for a process no longer open.
TEST_F(StepFooterOptionCheckTest, AnAnswerAfterTheProcessWasLeftChangesNothing)
{
    server.route("POST", "/api/v3/process/check_option_validation",
                 FakeAnswer::json(QByteArray("{}")));
    bloc->add(ProcessOptionCheckEvent{72, 1});
    // Left while the question is on its way.
    bloc->add(ProcessResetEvent{});
    settle();
    EXPECT_EQ(server.requestsTo("/api/v3/process/check_option_validation").size(), 1);
    EXPECT_FALSE(state().process);
    EXPECT_EQ(state().optionCheck, OptionCheck{});
}

// The fetch follows the same pattern as the option check: a request number, an in-progress status
// at once, then the outcome in the state. The numbers differ on purpose: 12 ends up in the
// address, 61 in the query and 7 in the state.
TEST_F(StepFooterOptionCheckTest, AFetchedFileIsAFileOfThisMachineNamedInTheState)
{
    server.route("GET", "/api/process_detail_fichiers/12/file",
                 FakeAnswer::text(QByteArray("bytes")));
    bloc->add(ProcessFileFetchEvent{12, 61, QStringLiteral("/uploads/plan.pdf"), 7});
    EXPECT_EQ(state().fetched, (FileFetch{7, 12, FileFetchStatus::fetching, {}, {}}));
    settle();
    EXPECT_EQ(state().fetched.request, 7u);
    EXPECT_EQ(state().fetched.status, FileFetchStatus::fetched);
    // Opening the path with QFile shows that the state names a local file holding the downloaded
    // bytes, rather than the server's path.
    QFile file(state().fetched.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("bytes"));
    EXPECT_EQ(server.requestsTo("/api/process_detail_fichiers/12/file")
                      .first()
                      .queryValues("metrique_id"),
              QStringList{"61"});

    // Left before the file came: the state of the next process hears nothing of it.
    bloc->add(ProcessFileFetchEvent{12, 61, QStringLiteral("/uploads/plan.pdf"), 8});
    bloc->add(ProcessResetEvent{});
    settle();
    // The whole field is back to its default, so the result of request 7 is gone too and request 8
    // has left no trace.
    EXPECT_EQ(state().fetched, FileFetch{});
}

} // namespace
