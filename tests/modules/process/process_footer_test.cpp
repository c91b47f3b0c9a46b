// The step's action bar over the real form engine and the fake company server: which actions it
// offers and lets the user press (step states, rights, connectivity, multi-tab), what each press
// asks the server and in which order, and what the user sees when the server refuses.

#include "../../blocs/process_form/process_form_fixture.h"

#include "blocs/gamme/gamme_bloc.h"
#include "components/signature/signature_dialog.h"
#include "core/registry.h"
#include "modules/process/process_model_view.h"
#include "platform/fakes/fake_services.h"
#include "repositories/gamme_repository.h"
#include "storages/routine_boxes.h"
#include "support/api_test_helpers.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <string>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The same id is served as the record's "id", requested by the GET route in open() and expected as
// processId in the option check, so those places take it from here instead of repeating the
// number.
constexpr qint64 kFooterProcess = 9201;

// Step 51 holds the required text 61 and the three buttons: validate 71, forward 72 (to the
// third step, 53) and the custom action 73 (to the second step, 52); steps 52 and 53 hold a text
// each.
ValueMap footerProcess()
{
    // The "config" key is added only for a required text. Elements 62 and 63 therefore arrive with
    // no configuration at all, and 61 is the one field that can make the form invalid.
    auto text = [](qint64 id, bool required) {
        ValueMap e{{"id", id}, {"nom", "Remarque"}, {"dataType", "short_text"}, {"idx", 0}};
        if (required)
            e.insert("config", ValueMap{{"obligatoire", true}});
        return Value(e);
    };
    // The configuration is nested: the outer map holds the button's "type" and an inner "config"
    // holds its target. A case that replaces a button's configuration has to rebuild both levels,
    // otherwise the type is lost along with the target.
    auto button = [](qint64 id, const char *name, qint64 type, ValueMap config) {
        return Value(ValueMap{{"id", id},
                              {"nom", QString::fromUtf8(name)},
                              {"dataType", "button"},
                              {"config", ValueMap{{"type", type}, {"config", config}}}});
    };
    auto step = [](qint64 id, qint64 order, ValueList elements) {
        return Value(ValueMap{{"id", id},
                              {"nom", QStringLiteral("Étape %1").arg(order)},
                              {"ordre", order},
                              {"metriques", elements}});
    };
    // The elements of the first step keep the order text 61, validate 71, forward 72, custom 73,
    // and the cases reach them by the positions 0 to 3. The forward target is written as the step
    // id 53, while the request expected later carries that step's order, 3.
    ValueList steps{step(51, 1,
                         {text(61, true), button(71, "Valider", 1, {}),
                          button(72, "Transférer", 2, {{"optionEtapeOrder", 53}}),
                          button(73, "Clore", -1, {{"navigateStep", 52}})}),
                    step(52, 2, {text(62, false)}), step(53, 3, {text(63, false)})};
    ValueList details;
    // For order 2 this gives record 102 over step 52, so each record points at a step of the list
    // above. With isValid false on the three of them, the process starts with every step open.
    for (qint64 order : {1, 2, 3})
        details.append(
                ValueMap{{"id", 100 + order},
                         {"isValid", false},
                         {"etape", ValueMap{{"id", 50 + order}, {"nom", "x"}, {"ordre", order}}}});
    // The value "RAS" under key "61" fills the required text, so the form is valid by default and
    // validating goes straight to the server. Tests that need an invalid form replace rawData with
    // an empty map.
    return ValueMap{{"id", kFooterProcess},
                    {"nomCourt", "Vanne"},
                    {"version", 2},
                    {"pageId", 9},
                    {"processModele", ValueMap{{"id", 3}, {"libelle", "Intervention"}}},
                    {"userCreated", ValueMap{{"id", 21}, {"nom", "Durand"}, {"prenom", "Alice"}}},
                    {"etapes", steps},
                    {"processDetails", details},
                    {"rawData", ValueMap{{"61", "RAS"}}}};
}

// The elements of the first step, for a case to change.
ValueList &firstStepElements(ValueMap &process)
{
    // The result refers into the given process, so a change made through it has to come before
    // open(), which turns the process into JSON. Removing an element shifts the ones behind it:
    // after removeAt(1) the forward button sits at position 1.
    return process[MapKey(QStringLiteral("etapes"))]
            .list()[0]
            .map()[MapKey(QStringLiteral("metriques"))]
            .list();
}

// Gives the step nested in the first processDetails record, which is separate from the step
// definition under "etapes". Settings such as isMobileValiderOffline go in here, whereas the
// signature tests change the definition instead.
ValueMap &firstRecordStep(ValueMap &process)
{
    return process[MapKey(QStringLiteral("processDetails"))]
            .list()[0]
            .map()[MapKey(QStringLiteral("etape"))]
            .map();
}

// The PUT routes answer with the process wrapped under "content", while the GET route in open()
// answers with the bare process. The two shapes have to stay apart, as a PUT answer is not
// interchangeable with the loaded record.
FakeAnswer footerContent(const ValueMap &process)
{
    return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
}

// A test prepares a process map, calls open() to load it into the engine and build the content
// view over it, then presses a button or emits a state. turn() lets the work finish, after which
// sent(), bodyOf(), signatures and the recording notify tell what happened.
class ProcessFooterTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        pointClientAt(client, server.baseUrl());
        // The step log is answered with an empty list, so reading it cannot fail and disturb a
        // test. sent() leaves these requests out of its result.
        server.routePrefix("GET", "/api/etape/get_log/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("[]"));
        });
        // User 21 is also the process's creator in footerProcess(). The rules used by the rights
        // cases name user 99, so they shut this user out. The current state is copied and emitted
        // again so that its other fields stay as they were.
        Authentication a;
        a.idUser = 21;
        AuthenticationState s = auth.state();
        s.authentication = a;
        auth.emitState(s);
    }

    void TearDown() override
    {
        // The view goes before the base fixture is torn down, because it works on that fixture's
        // engine. Processing events afterwards delivers what its destruction left in the queue
        // while the engine still exists.
        content.reset();
        QCoreApplication::processEvents();
        ProcessFormTest::TearDown();
    }

    // Installs the accepting answers, loads the process, then builds the view. A test that wants a
    // refusal must therefore set its route after this call, or it is overwritten here.
    // Connectivity and realDialog are read on the way and have to be set before it.
    void open(const ValueMap &process)
    {
        served = process;
        server.route("GET", QStringLiteral("/api/v3/process/get/%1").arg(kFooterProcess),
                     FakeAnswer::json(toJson(Value(process))));
        server.route("PUT", "/api/v3/process/forward_step", footerContent(process));
        server.route("PUT", "/api/v3/process/return_step", footerContent(process));
        server.route("PUT", "/api/v3/process/update", footerContent(process));
        server.route("PUT", "/api/v3/process/sign", footerContent(process));
        server.route("POST", "/api/v3/process/check_option_validation",
                     FakeAnswer::json(QByteArray("{}")));
        server.route("POST", "/api/mail/send_mail", FakeAnswer::json(QByteArray("{}")));
        load(kFooterProcess, 9);
        ASSERT_TRUE(state().process);
        ProcessFooterServices footer{{*bloc, auth, nullptr}, notify, routines};
        // By default a signature request is recorded in signatures and no dialog opens, so a test
        // can play the dialog's part itself. With realDialog the callback stays unset and the bar
        // falls back on its own dialog.
        if (!realDialog) {
            footer.openSignature = [this](const FooterSignatureRequest &r) {
                signatures.append(r);
            };
        }
        content = std::make_unique<ProcessContentView>(ProcessFormServices{*bloc, auth, nullptr},
                                                       registry, &connectivity, nullptr, footer);
        content->resize(390, 800);
        // Opening the view may itself cause requests and messages. They are allowed to finish and
        // are then cleared, so that what sent() and notify show later comes from the test's own
        // press.
        turn();
        server.clearRequests();
        notify.clear();
    }

    // One press can start a chain: the option check, then the forward, then the mail, each waiting
    // for the answer before. Hence several rounds of events, engine work and a short wait. The
    // condition given to waitUntil is false, which makes it a plain pause of its 5 limit.
    void turn()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            settle();
            FakeServer::waitUntil([] { return false; }, 5);
        }
        QCoreApplication::processEvents();
    }

    // Dereferences without a check, so the view must be open and have built its bar. The pointer
    // is asked for again at each use, and a bar rebuilt after a state change is picked up.
    ProcessFooterView &footer() { return *content->footer(); }

    // The requests in order, as "METHOD path" lines joined by ", ".
    std::string sent() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests()) {
            // Requests under these two prefixes accompany the display of a step and are not caused
            // by a press. Leaving them out keeps the expected strings independent of when they
            // happen to run.
            if (!r.path.startsWith(u"/api/etape/get_log") && !r.path.startsWith(u"/api/risque"))
                out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        }
        return out.join(QStringLiteral(", ")).toStdString();
    }

    // Reads the first request sent to the path and ignores repeats. When nothing was sent it gives
    // an empty map, so the caller's comparison fails with a readable message instead of reading
    // from an empty list.
    ValueMap bodyOf(const QString &path) const
    {
        const QList<RecordedRequest> r = server.requestsTo(path);
        return r.isEmpty() ? ValueMap() : parseJson(r.first().body).toMap();
    }

    // Collects the dialogs since the last clear of notify, which open() does at its end. Comparing
    // the whole list also proves that no additional dialog appeared.
    QStringList dialogTexts() const
    {
        QStringList out;
        for (const RecordingNotify::Call &c : notify.callsOf(RecordingNotify::Op::MessageDialog))
            out.append(c.text);
        return out;
    }

    ValueMap served;
    StateHolder<AuthenticationState> auth;
    fakes::FakeConnectivity connectivity;
    GammeRepository gammes{client};
    GammeBloc routines{gammes, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    // No part of another feature shows.
    Registry registry;
    // Declared after the holders it is built over, so it would be destroyed before them even
    // without the reset in TearDown().
    std::unique_ptr<ProcessContentView> content;
    // Requests pile up over the whole test, as open() does not empty the list. The signature tests
    // count on that: one entry after validate, two after forward.
    QList<FooterSignatureRequest> signatures;
    // The bar opens its own pad dialog instead of recording the request.
    bool realDialog = false;
};

// -1: not shown; 0: shown, disabled; 1: shown, enabled.
int buttonState(const QPushButton *b)
{
    // A null pointer means the bar built no such button. For an existing one, Qt also reports
    // disabled when a parent widget is disabled, so 0 can come from the button or from what
    // encloses it.
    if (!b)
        return -1;
    return b->isEnabled() ? 1 : 0;
}

// ---- which actions the bar offers ----

TEST_F(ProcessFooterTest, OffersTheActionsTheStepAndTheUsersRightsAllow)
{
    // The defaults describe an open step online, with the three buttons enabled, no spinner and no
    // reason. A case gives only what precedes and includes its difference, by position, so the
    // order of these members must match the initialisers below.
    struct Case
    {
        const char *name;
        std::function<void(ValueMap &)> process = {};
        std::function<void(ProcessFormulaState &)> state = {};
        bool offline = false;
        int validate = 1;
        int forward = 1;
        int custom = 1;
        bool spinner = false;
        // What the line under the bar says; none: it is hidden.
        std::optional<QString> reason = std::nullopt;
    };
    // Offline, the reason has one line for the forward and custom actions and a second one for
    // validate. A step allowed to validate on the device keeps its validate button at 1 and loses
    // the second line, while the other two stay at 0.
    const QString offlineActions
            = QStringLiteral("Hors ligne : les actions de l'étape demandent le "
                             "réseau.");
    const QString incomplete = QStringLiteral(
            "L'étape n'est pas complète : des éléments restent à remplir ou à valider.");
    const QList<Case> cases{
            {"an open step, online"},
            {"offline: nothing the server must run",
             {},
             {},
             true,
             0,
             0,
             0,
             false,
             offlineActions + u'\n'
                     + QStringLiteral("Hors ligne : cette étape se valide avec le réseau.")},
            {"offline, the step validates on the device",
             [](ValueMap &p) {
                 // The permission to validate offline is placed on the step inside the record, not
                 // on the step definition.
                 firstRecordStep(p).insert("config", ValueMap{{"isMobileValiderOffline", true}});
             },
             {},
             true,
             1,
             0,
             0,
             false,
             offlineActions},
            {"a reading element reports itself incomplete",
             {},
             [](ProcessFormulaState &s) { s.stepValidated.insert(99, false); },
             false,
             0,
             1,
             1,
             false,
             incomplete},
            {"an element of the step reported invalid",
             {},
             [](ProcessFormulaState &s) {
                 // Validity is kept per step and then per element: here step 51 says that element
                 // 61 is invalid. As with the report about element 99 in the case before, validate
                 // alone is disabled; forward and custom stay at 1 with the same reason shown.
                 s.validity = StepValidity{{51, {{61, false}}}};
             },
             false,
             0,
             1,
             1,
             false,
             incomplete},
            {"the step is validated already",
             {},
             [](ProcessFormulaState &s) { s.steps[0].isValid = true; },
             false,
             0,
             0,
             0,
             false,
             QStringLiteral("Cette étape est déjà validée.")},
            {"the selected tab of a multi-tab step is finished",
             {},
             [](ProcessFormulaState &s) {
                 // isPrestataire makes the step a multi-tab one and the selected tab carries its
                 // own isValid. The step itself is still open, so only validate is disabled and
                 // the reason speaks of the tab, not of the step.
                 s.step->config = Value(ValueMap{{"isPrestataire", true}});
                 ProviderService tab;
                 tab.id = QStringLiteral("p7");
                 tab.isValid = true;
                 s.tab = tab;
             },
             false,
             0,
             1,
             1,
             false,
             QStringLiteral("Cet onglet est déjà validé.")},
            {"a forward rule names another user",
             [](ValueMap &p) {
                 // Type 2 governs forwarding and this rule has no step_id, so it is not tied to
                 // one step. The signed-in user is 21, not 99: forward drops to 0 while validate
                 // and the custom action stay at 1.
                 p.insert("authorities",
                          ValueList{ValueMap{{"id", 1}, {"type", 2}, {"user_id", 99}}});
             },
             {},
             false,
             1,
             0,
             1,
             false,
             QStringLiteral("Vous n'avez pas le droit de lancer les actions de cette étape.")},
            {"a validate rule of the step names another user",
             [](ValueMap &p) {
                 // Type 1 governs validating, and step_id ties the rule to step 51, the one on
                 // screen. Compared with the case above, the disabled button and the reason both
                 // change.
                 p.insert("authorities",
                          ValueList{ValueMap{
                                  {"id", 2}, {"type", 1}, {"user_id", 99}, {"step_id", 51}}});
             },
             {},
             false,
             0,
             1,
             1,
             false,
             QStringLiteral("Vous n'avez pas le droit de valider cette étape.")},
            {"no validate element in the process",
             [](ValueMap &p) { firstStepElements(p).removeAt(1); },
             {},
             false,
             -1},
            {"a forward target without a forward element",
             [](ValueMap &p) {
                 // Position 2 is the forward button. The target 53 remains in the record's
                 // configuration, yet a target alone brings no button: forward is expected at -1,
                 // not 0.
                 firstStepElements(p).removeAt(2);
                 firstRecordStep(p).insert("config", ValueMap{{"optionEtapeOrder", 53}});
             },
             {},
             false,
             1,
             -1},
            {"the custom-actions element is hidden",
             [](ValueMap &p) { firstStepElements(p)[3].map().insert("hidden", true); },
             {},
             false,
             1,
             1,
             -1},
            {"a custom action without target nor document",
             [](ValueMap &p) {
                 // The type stays -1, so the element is still a custom action, but its inner
                 // configuration is empty. With nothing to go to and nothing to produce, the
                 // button is left out altogether.
                 firstStepElements(p)[3].map().insert(
                         "config", ValueMap{{"type", -1}, {"config", ValueMap{}}});
             },
             {},
             false,
             1,
             1,
             -1},
            {"the engine is busy",
             {},
             [](ProcessFormulaState &s) { s.status = StatusEnum::loading; },
             false,
             -1,
             -1,
             -1,
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap process = footerProcess();
        if (c.process)
            c.process(process);
        // Set before open(), so that the view already finds the network state of the case when it
        // is built.
        connectivity.current = c.offline ? ConnectivityResult{ConnectionKind::none}
                                         : ConnectivityResult{ConnectionKind::wifi};
        open(process);
        // Changes to the engine's state come after loading, since loading would replace them. The
        // state is copied, altered and emitted whole, then turn() lets the bar follow it.
        if (c.state) {
            ProcessFormulaState s = state();
            c.state(s);
            bloc->emitState(s);
            turn();
        }
        ASSERT_TRUE(content->footer());
        EXPECT_EQ(buttonState(footer().validateButton()), c.validate);
        EXPECT_EQ(buttonState(footer().forwardButton()), c.forward);
        // value(0) on an empty list gives a null pointer, which buttonState() reports as -1;
        // indexing would not be valid there.
        EXPECT_EQ(buttonState(footer().customButtons().value(0)), c.custom);
        EXPECT_EQ(footer().layoutFooter()->spinner() != nullptr, c.spinner);
        QLabel *reason = footer().reasonLine();
        // The view is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks whether the line would appear if the bar did.
        EXPECT_EQ(reason->isVisibleTo(&footer()), c.reason.has_value());
        if (c.reason) {
            EXPECT_EQ(reason->text(), *c.reason);
        }
        // Closes the view before the next case reloads the engine, so that an old bar does not
        // react to the new process.
        content.reset();
    }
}

// The buttons stand one under the other on a phone: a spinner in their place alone would pull
// the page down and back at every action.
TEST_F(ProcessFooterTest, WhileBusyTheBarKeepsTheHeightOfItsButtons)
{
    open(footerProcess());
    content->show();
    turn();
    const int shown = footer().layoutFooter()->height();
    // Guards the comparison below: if the bar had not been laid out and its height were close to
    // zero, equal heights before and after would prove nothing.
    ASSERT_GT(shown, footer().layoutFooter()->sizeHint().height() / 2);
    ProcessFormulaState busy = state();
    const StatusEnum before = busy.status;
    // Only the status differs between the two states, so a change in height could come from
    // nothing but the spinner taking the buttons' place. The earlier status is put back afterwards
    // to check the return as well.
    busy.status = StatusEnum::loading;
    bloc->emitState(busy);
    turn();
    ASSERT_TRUE(footer().layoutFooter()->spinner());
    EXPECT_EQ(footer().layoutFooter()->height(), shown);
    busy.status = before;
    bloc->emitState(busy);
    turn();
    EXPECT_FALSE(footer().layoutFooter()->spinner());
    EXPECT_EQ(footer().layoutFooter()->height(), shown);
}

// Uses the same process as the case of a forward target without its element. There the missing
// button was all that could be seen; plan() tells in addition that the bar keeps a gap where the
// button would be.
TEST_F(ProcessFooterTest, AGapStandsForAForwardTargetWhoseActionIsHidden)
{
    ValueMap process = footerProcess();
    firstStepElements(process).removeAt(2);
    firstRecordStep(process).insert("config", ValueMap{{"optionEtapeOrder", 53}});
    open(process);
    EXPECT_FALSE(footer().plan().showForward);
    EXPECT_TRUE(footer().plan().forwardGap);
}

TEST_F(ProcessFooterTest, AnEarlierOpenStepKeepsValidateDisabledOnALaterOne)
{
    open(footerProcess());
    // The event carries an index counted from 0, so 1 shows step 52. That step holds just a text,
    // which is why forward is expected at -1.
    bloc->add(ProcessStepChangeEvent{1});
    turn();
    ASSERT_TRUE(content->footer());
    // The validate element of the first step decides for every step.
    EXPECT_EQ(buttonState(footer().validateButton()), 0);
    EXPECT_EQ(buttonState(footer().forwardButton()), -1);
}

TEST_F(ProcessFooterTest, TheBarFollowsTheNetworkAsItComesAndGoes)
{
    open(footerProcess());
    EXPECT_EQ(buttonState(footer().forwardButton()), 1);
    connectivity.change({ConnectionKind::none});
    // The engine's process is untouched here. Only the connectivity change can move the buttons,
    // in both directions and without reopening the view.
    turn();
    EXPECT_EQ(buttonState(footer().forwardButton()), 0);
    EXPECT_EQ(buttonState(footer().validateButton()), 0);
    connectivity.change({ConnectionKind::wifi});
    turn();
    EXPECT_EQ(buttonState(footer().forwardButton()), 1);
}

// ---- what each press asks the server ----

TEST_F(ProcessFooterTest, ForwardAsksTheServerFirstThenForwardsTheProcess)
{
    open(footerProcess());
    footer().forwardButton()->click();
    turn();
    EXPECT_EQ(sent(),
              "POST /api/v3/process/check_option_validation, PUT "
              "/api/v3/process/forward_step, POST /api/mail/send_mail");
    const ValueMap check = bodyOf("/api/v3/process/check_option_validation");
    // The check identifies the action by the id of the pressed element, 72, next to the step 51 it
    // stands on.
    EXPECT_EQ(check.value("optionMetricId"), Value(72));
    EXPECT_EQ(check.value("stepId"), Value(51));
    EXPECT_EQ(check.value("processId"), Value(kFooterProcess));
    // Pins the size of the whole body: a field added or dropped by the sender fails here even if
    // the three values above are right.
    EXPECT_EQ(check.keys().size(), 18);
    // The button's target is the step id 53; what reaches the server is the order of that step, 3.
    EXPECT_EQ(bodyOf("/api/v3/process/forward_step").value("etapeOrdre"), Value(3));
}

TEST_F(ProcessFooterTest, ARefusedOptionShowsTheServersReasonsAndRunsNothing)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        QString dialog;
    };
    // The server closes the connection without answering, while connectivity still reports a
    // network. The refusal then has no status or body from which a reason could be taken.
    FakeAnswer dropped = FakeAnswer::empty();
    dropped.closeWithoutAnswer = true;
    const QList<Case> cases{
            {"two reasons",
             FakeAnswer::json(QByteArray(R"({"content": ["Habilitation manquante", "Lot fermé"]})"),
                              400),
             QStringLiteral("• Habilitation manquante\n• Lot fermé")},
            // The server gave no reason: the user still learns that it refused.
            {"no reason", FakeAnswer::json(QByteArray("{}"), 403),
             QStringLiteral("• Le serveur a refusé cette action.")},
            // The network went away: the user is told that it is needed, not shown a blank box.
            {"no network", dropped,
             QStringLiteral("• Une connexion réseau est nécessaire pour cette action.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(footerProcess());
        // Has to follow open(), which installs an accepting answer on the same route.
        server.route("POST", "/api/v3/process/check_option_validation", c.answer);
        footer().forwardButton()->click();
        turn();
        EXPECT_EQ(dialogTexts(), QStringList{c.dialog});
        // Only the check went out (the network layer may send it again on a dropped line).
        EXPECT_FALSE(server.requestsTo("/api/v3/process/check_option_validation").isEmpty());
        // Compares two counts instead of expecting 1, so the test holds whether or not the request
        // was repeated: every request recorded went to the check.
        EXPECT_EQ(server.requestsTo("/api/v3/process/check_option_validation").size(),
                  server.requests().size());
        EXPECT_EQ(state().stepIndex, 0);
        // The refused press leaves the bar usable.
        server.clearRequests();
        server.route("POST", "/api/v3/process/check_option_validation",
                     FakeAnswer::json(QByteArray("{}")));
        // Presses the other action after the refusal. One more check going out shows that the
        // refused press left no pending state that blocks the bar.
        footer().customButtons().value(0)->click();
        turn();
        EXPECT_EQ(server.requestsTo("/api/v3/process/check_option_validation").size(), 1);
        content.reset();
    }
}

TEST_F(ProcessFooterTest, ACustomActionIsCheckedWithItsOwnIdThenRun)
{
    open(footerProcess());
    footer().customButtons().value(0)->click();
    turn();
    EXPECT_EQ(sent(),
              "POST /api/v3/process/check_option_validation, PUT "
              "/api/v3/process/forward_step, POST /api/mail/send_mail");
    EXPECT_EQ(bodyOf("/api/v3/process/check_option_validation").value("optionMetricId"), Value(73));
    // The custom action uses the same forward request as the forward button; its navigateStep 52
    // becomes the order 2.
    EXPECT_EQ(bodyOf("/api/v3/process/forward_step").value("etapeOrdre"), Value(2));
}

TEST_F(ProcessFooterTest, ValidateSignsAValidFormAndRecordsTheValuesOfAnInvalidOne)
{
    ValueMap empty = footerProcess();
    // With no value for 61 the form is invalid. The validate button is still enabled at this point
    // and the press itself finds the empty field.
    empty.insert("rawData", ValueMap{});
    open(empty);
    footer().validateButton()->click();
    turn();
    // The required field is empty: its value is recorded for the errors, nothing is sent.
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(state().validator.contains(MapKey(QStringLiteral("61"))));

    // The first view is closed before the same engine is loaded again with the filled process, so
    // the second press starts from a valid form and a cleared request log.
    content.reset();
    open(footerProcess());
    footer().validateButton()->click();
    turn();
    EXPECT_EQ(sent(),
              "PUT /api/v3/process/sign, POST /api/mail/send_mail, PUT "
              "/api/v3/process/update");
}

TEST_F(ProcessFooterTest, AFormValidatingForwardStopsOnAnInvalidForm)
{
    ValueMap process = footerProcess();
    process.insert("rawData", ValueMap{});
    // isComplementaryMaterials makes this forward button validate the form first. The option check
    // is still sent before that, and the empty field then stops the forward and the mail: one
    // request in all.
    firstStepElements(process)[2].map().insert(
            "config",
            ValueMap{{"type", 2},
                     {"config",
                      ValueMap{{"optionEtapeOrder", 3}, {"isComplementaryMaterials", true}}}});
    open(process);
    footer().forwardButton()->click();
    turn();
    EXPECT_EQ(sent(), "POST /api/v3/process/check_option_validation");
    EXPECT_TRUE(state().validator.contains(MapKey(QStringLiteral("61"))));
}

TEST_F(ProcessFooterTest, AStepAskingForASignatureIsSignedOnlyThroughTheDialog)
{
    ValueMap process = footerProcess();
    ValueMap &step = process[MapKey(QStringLiteral("etapes"))].list()[0].map();
    // The step's signature_type concerns validating. The forward button takes its own from
    // etape_propriete, where type_button 2 matches it and signature_type 2 turns into camera =
    // true in the request.
    step.insert("signature_type", 1);
    step.insert("etape_propriete",
                ValueList{ValueMap{
                        {"type_button", 2}, {"etape_propriete_id", 5}, {"signature_type", 2}}});
    open(process);
    footer().validateButton()->click();
    turn();
    EXPECT_TRUE(sent().empty());
    ASSERT_EQ(signatures.size(), 1);
    EXPECT_EQ(signatures.first().action, u"valid");
    EXPECT_EQ(signatures.first().stepId, 51);

    // The forward button's own property asks for a signature with a photo.
    footer().forwardButton()->click();
    turn();
    // Forward runs the option check before asking for the signature, unlike validate, which sends
    // nothing at all. The forward itself waits for the signed dialog.
    EXPECT_EQ(sent(), "POST /api/v3/process/check_option_validation");
    ASSERT_EQ(signatures.size(), 2);
    // The action name is compared literally, in the spelling the request uses; another spelling
    // would no longer match.
    EXPECT_EQ(signatures.last().action, u"foward");
    EXPECT_EQ(signatures.last().signature,
              (ActionSignature{.required = true,
                               .stepPropertyId = 5,
                               .camera = true,
                               .commitmentEnabled = false,
                               .commitmentText = QString()}));
}

TEST_F(ProcessFooterTest, ARefusedStepSignatureIsSaidAndTheStepStaysAsItWas)
{
    ValueMap process = footerProcess();
    process[MapKey(QStringLiteral("etapes"))].list()[0].map().insert("signature_type", 1);
    open(process);
    server.route("POST", "/api/v2/signature/register", FakeAnswer::json(QByteArray("{}"), 403));
    footer().validateButton()->click();
    turn();
    ASSERT_EQ(signatures.size(), 1);
    // What the dialog sends once the user has signed.
    ProcessSignatureValidateStepEvent signedStep;
    signedStep.processId = kFooterProcess;
    signedStep.stepId = 51;
    signedStep.signature = QStringLiteral("data:image/png;base64,AA==");
    signedStep.action = QStringLiteral("valid");
    // onSigned() comes before the event, as the bar must know that the coming outcome belongs to
    // it. The refusal is then announced in a snack bar; the next test shows the same event without
    // this call staying silent.
    signatures.first().onSigned();
    bloc->add(signedStep);
    turn();
    EXPECT_EQ(sent(), "POST /api/v2/signature/register");
    EXPECT_EQ(notify.snackBarTexts(),
              QStringList{"L'action n'a pas abouti : l'étape reste telle qu'elle était."});
    EXPECT_FALSE(state().steps.first().isValid.value_or(false));
    EXPECT_EQ(state().stepIndex, 0);
    // After the refusal the button is back at 1, so the user can try the signature again.
    EXPECT_EQ(buttonState(footer().validateButton()), 1);
}

TEST_F(ProcessFooterTest, ASignatureDialogClosedUnsignedLeavesTheBarAwaitingNothing)
{
    ValueMap process = footerProcess();
    process[MapKey(QStringLiteral("etapes"))].list()[0].map().insert("signature_type", 1);
    // Must be set before open(), which decides there whether requests are recorded or the bar
    // opens its own dialog. The content is shown afterwards because the dialog is looked up over
    // its window.
    realDialog = true;
    open(process);
    server.route("POST", "/api/v2/signature/register", FakeAnswer::json(QByteArray("{}"), 403));
    content->show();
    footer().validateButton()->click();
    turn();
    SignatureDialogFrame *dialog = SignatureDialogFrame::openOver(content->window());
    ASSERT_NE(dialog, nullptr);
    dialog->closeButton()->click();
    turn();
    ASSERT_EQ(SignatureDialogFrame::openOver(content->window()), nullptr);

    // Another view's refused signature is no outcome of the bar's: it says nothing of it.
    ProcessSignatureValidateStepEvent other;
    other.processId = kFooterProcess;
    other.stepId = 51;
    other.signature = QStringLiteral("data:image/png;base64,AA==");
    other.action = QStringLiteral("valid");
    bloc->add(other);
    turn();
    // Confirms that the event really ended in an error. Without this, the empty list of messages
    // below could also mean that nothing had happened.
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_TRUE(notify.snackBarTexts().isEmpty());
}

// ---- the rules apart from the widgets ----

TEST(ProcessFooterRules, LabelsPreferTheStepsOwnTextsAndShowInUpperCase)
{
    // The label in valider_btn wins over the default, and upper case covers accented letters:
    // "Clôturer" becomes "CLÔTURER". For forward the order is label, then optionTextButton, then
    // the default; an empty label counts as none.
    ProcessDetail record;
    ProcessStep step;
    step.config = Value(ValueMap{{"valider_btn", "Clôturer"}});
    record.etape = step;
    EXPECT_EQ(validateLabel(nullptr, record), QStringLiteral("CLÔTURER"));
    EXPECT_EQ(validateLabel(nullptr, std::nullopt), QStringLiteral("VALIDER"));
    EXPECT_EQ(forwardLabel(nullptr, {{"label", ""}, {"optionTextButton", "Renvoyer"}}),
              QStringLiteral("RENVOYER"));
    EXPECT_EQ(forwardLabel(nullptr, {{"label", ""}}), QStringLiteral("OPTION"));
    EXPECT_EQ(forwardLabel(nullptr, {{"label", "Suite"}, {"optionTextButton", "Renvoyer"}}),
              QStringLiteral("SUITE"));
}

// Builds a required routine element of model 8 unless told otherwise. A null phase leaves
// gammePhase unset, which is a case of its own and not the same as an empty text. The key, "g1"
// for id 1, is what the check reports back.
Metric routineElement(qint64 id, const char *phase, std::optional<qint64> model = 8)
{
    MetricConfig config;
    config.gammeModeleId = model;
    config.required = true;
    if (phase)
        config.gammePhase = QString::fromLatin1(phase);
    Metric m;
    m.id = id;
    m.key = QStringLiteral("g%1").arg(id);
    m.dataType = QStringLiteral("gamme_type_picker");
    m.config = config;
    return m;
}

// The outer key "8" matches the default model of routineElement(). Pointed rows are keyed by
// position, so pointed = 2 gives "0" and "1". The number is independent of rows and may exceed
// them, which the shared-rows case needs.
ValueMap routineValue(ValueList rows, int pointed, QString name = QStringLiteral("Gamme A"))
{
    ValueMap pointing;
    for (int i = 0; i < pointed; ++i)
        pointing.insert(MapKey(QString::number(i)), "2024-01-01 10:00");
    return ValueMap{{"8",
                     ValueMap{{"manoeuvres", rows},
                              {"pointedManoeuvres", pointing},
                              {"gammeActive", ValueMap{{"libelle", name}}}}}};
}

TEST(ProcessFooterRules, ARequiredRoutineIsCompleteAsItsPhaseAsks)
{
    const ValueList two{ValueMap{{"id", 1}}, ValueMap{{"id", 2}}};
    const Metric phase4 = routineElement(1, "phase_4");
    const Metric phase2 = routineElement(1, "phase_2");
    const Metric plain = routineElement(1, nullptr);
    struct Case
    {
        const char *name;
        Metric element;
        ValueMap rawData;
        bool complete;
        // The elements of the same model before it.
        QList<Metric> before = {};
    };
    // Phase 4 needs a name and at least one row. Phase 2 needs as many pointed rows as there are
    // rows, so 0 of 0 is complete. Without a phase there must be rows and none of them pointed. In
    // the shared case, the second element's 2 pointings meet the first one's 2 rows.
    const QList<Case> cases{
            {"phase 4 with a name and rows", phase4, {{"1", routineValue(two, 0)}}, true},
            {"phase 4 without a name", phase4, {{"1", routineValue(two, 0, "")}}, false},
            {"phase 4 without rows", phase4, {{"1", routineValue({}, 0)}}, false},
            {"phase 2, every row pointed", phase2, {{"1", routineValue(two, 2)}}, true},
            {"phase 2, no rows at all", phase2, {{"1", routineValue({}, 0)}}, true},
            {"phase 2, a row left", phase2, {{"1", routineValue(two, 1)}}, false},
            {"no phase, nothing pointed, rows", plain, {{"1", routineValue(two, 0)}}, true},
            {"no phase, nothing pointed, no rows", plain, {{"1", routineValue({}, 0)}}, false},
            {"no phase, some pointed", plain, {{"1", routineValue(two, 1)}}, false},
            {"the second element's pointing against the first one's rows",
             routineElement(2, "phase_3"),
             {{"1", routineValue(two, 0)}, {"2", routineValue({}, 2)}},
             true,
             {phase2}},
            {"without a model",
             routineElement(1, "phase_4", std::nullopt),
             {{"1", routineValue(two, 0)}},
             false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier elements are inserted first, so the tested one comes second within its
        // model. Only the tested element is passed as the list to check; the others serve for
        // looking up rows.
        MetricsById grouped;
        for (const Metric &m : c.before)
            grouped.insert(m);
        grouped.insert(c.element);
        const RoutineCheck check = checkRequiredRoutines({c.element}, grouped, c.rawData, {});
        EXPECT_EQ(check.complete, c.complete);
        // The field is reported whatever the verdict is, so callers cannot read completeness from
        // this list.
        EXPECT_EQ(check.routineFields, QStringList{c.element.key.value()});
    }
}

TEST(ProcessFooterRules, AnArticleRoutineIsCompleteOnceItsModelHasRows)
{
    const Metric first = routineElement(1, "phase_2");
    const Metric own = routineElement(2, "phase_3");
    MetricsById grouped;
    grouped.insert(first);
    grouped.insert(own);
    GammeModeleMetrique column;
    column.isArticle = true;
    // The columns are keyed by "2", the id of the element under test. With an article column the
    // pointing no longer counts: one row in the first element and nothing pointed is complete,
    // while three pointings without rows are not.
    const QMap<QString, QList<GammeModeleMetrique>> models{{"2", {column}}};
    const ValueMap withRows{{"1", routineValue({ValueMap{{"id", 1}}}, 0)},
                            {"2", routineValue({}, 0)}};
    EXPECT_TRUE(checkRequiredRoutines({own}, grouped, withRows, models).complete);
    const ValueMap none{{"1", routineValue({}, 0)}, {"2", routineValue({}, 3)}};
    EXPECT_FALSE(checkRequiredRoutines({own}, grouped, none, models).complete);
}

} // namespace
