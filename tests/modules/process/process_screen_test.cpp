// The process screen over the real form engine and the fake company server, in virtual time:
// the step it opens on, the locks, the autosave, the reactions to the engine, the tabs of a step
// filled once per tab, the connectivity banner and the hub subscription.

#include "../../blocs/process_form/process_form_fixture.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/activity/activity_capture_selector.h"
#include "blocs/authorization/authorization_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/message/message_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/inputs/base_input.h"
#include "components/routes/screen_parts.h"
#include "config/secure_storage.h"
#include "core/registry.h"
#include "modules/activity_capture/activity_capture_parts.h"
#include "modules/activity_capture/activity_progress_view.h"
#include "modules/authorization/authorization_parts.h"
#include "modules/chat/chat_button_view.h"
#include "modules/chat/chat_parts.h"
#include "modules/process/process_model_view.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/process_form_look.h"
#include "platform/fakes/fake_services.h"
#include "platform/memory_secure_store.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/authorization_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/log_repository.h"
#include "repositories/message_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/user_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/sign_in_records.h"
#include "support/fake_hub.h"
#include "support/settable.h"
#include "support/style_counter.h"
#include "theme/theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The hub topic "/workflow_creation/9101" repeats this number as text, in the token answer and in
// the push test, so the three must change together.
constexpr qint64 kProcessId = 9101;
// Page and workflow together form the rights entry "page-11-9110" that grant() writes. The screen
// has to be opened with this page for those rights to apply.
constexpr qint64 kPage = 11;
constexpr qint64 kWorkflow = 9110;

// The order generates the other ids: order 2 gives step 42, text element 12 and, once validated,
// record 102. The tests use these numbers directly, so the offsets are part of their expectations.
struct StepShape
{
    qint64 order = 1;
    bool valid = false;
    ValueMap config = {};
    // Elements beside the text element 10 + order.
    ValueList extra = {};
};

ValueMap step(const StepShape &shape)
{
    ValueList elements{ValueMap{{"id", 10 + shape.order},
                                {"nom", "Remarque"},
                                {"dataType", "short_text"},
                                {"idx", qint64(0)}}};
    // Additional elements follow the text element, so the first element of a step stays 10 + order
    // whatever a test adds.
    for (const Value &e : shape.extra)
        elements.append(e);
    ValueMap s{{"id", 40 + shape.order},
               {"nom", QStringLiteral("Étape %1").arg(shape.order)},
               {"ordre", shape.order},
               {"metriques", elements}};
    // An empty configuration is left out instead of being sent as an empty map, so a plain step
    // looks like one that was never configured.
    if (!shape.config.isEmpty())
        s.insert("config", shape.config);
    return s;
}

ValueMap makeProcess(const QList<StepShape> &shapes)
{
    ValueList steps;
    ValueList details;
    for (const StepShape &shape : shapes) {
        steps.append(step(shape));
        // Only validated steps get a record here. {{1, true}, {2}, {3}} thus serves three steps
        // but a single entry in processDetails.
        if (shape.valid)
            details.append(ValueMap{
                    {"id", 100 + shape.order},
                    {"isValid", true},
                    {"etape",
                     ValueMap{{"id", 40 + shape.order}, {"nom", "x"}, {"ordre", shape.order}}}});
    }
    return ValueMap{{"id", kProcessId},
                    {"nomCourt", "Vanne"},
                    {"version", qint64(2)},
                    {"processModele", ValueMap{{"id", kWorkflow}, {"libelle", "Intervention"}}},
                    {"etapes", steps},
                    {"processDetails", details},
                    {"rawData", ValueMap{}}};
}

using SettablePermission = Settable<PermissionBloc>;

// Reading, editing and mobile access, without the create right: enough for the autosave tests,
// where rights limited to reading prevent saving.
Rights editor()
{
    Rights r;
    r.canRead = r.canEdit = r.allowMobileAccess = true;
    return r;
}

// A test may change the served process with serve() or the rights with grant(), then calls open()
// and lets turn() drain the work. Time inside the screen is moved by timers.advance(), so the
// delays of the autosave pass without real waiting.
class ProcessScreenTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // The default process has its first step validated and two open ones, so the screen opens
        // on index 1, where text element 12 is.
        serve(makeProcess({{1, true}, {2}, {3}}));
        server.routePrefix("GET", "/api/etape/get_log/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("[]"));
        });
        // The answer lists the topics the session may follow. It names the topic of this process,
        // which is the one the push test sends to.
        server.route("POST", "/api/auth/register_mercure_token", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray(R"({"content": ["/workflow_creation/9101"]})"));
        });
        // Answers with the served process carrying the values just sent, so a save leaves the form
        // as the user typed it. m_served is read when the request arrives, so a process served
        // later by a test is respected.
        server.route("PUT", "/api/v3/process/update", [this](const RecordedRequest &r) {
            ValueMap process = m_served;
            process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
            return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
        });
        grant(editor());
    }

    void TearDown() override
    {
        // The screen is destroyed first because it listens to the holders below. Waiting for each
        // of them to become idle then lets their last requests end before the base fixture is
        // taken apart.
        screen.reset();
        QCoreApplication::processEvents();
        runSync(lists.idle());
        runSync(activities.idle());
        runSync(messages.idle());
        runSync(capture.idle());
        ProcessFormTest::TearDown();
    }

    // Has to come before open() to have an effect on the screen. The copy in m_served is also what
    // the save route and the push test build on.
    void serve(const ValueMap &process)
    {
        m_served = process;
        server.route("GET", QStringLiteral("/api/v3/process/get/%1").arg(kProcessId),
                     FakeAnswer::json(toJson(Value(process))));
    }

    // Writes under one key, so a second call replaces the first rights: a test that grants reading
    // alone takes away the edit right given in SetUp().
    void grant(const Rights &rights)
    {
        PermissionState s = permissions.state();
        s.permission.insert(QStringLiteral("page-%1-%2").arg(kPage).arg(kWorkflow), rights);
        permissions.emitState(s);
    }

    ProcessScreenServices services()
    {
        ProcessScreenServices s{{*bloc, auth, nullptr},
                                permissions,
                                navigator,
                                notify,
                                lists,
                                registry,
                                activities,
                                capture,
                                messages,
                                routines,
                                menu,
                                drawer};
        // These services are pointers and are set apart from the list above. chatAvailable and the
        // users are left at their defaults; a test that needs them changes its own copy of the
        // result.
        s.hub = &hub;
        s.authentication = &authentication;
        s.connectivity = &connectivity;
        s.timers = &timers;
        return s;
    }

    ProcessModelView &open()
    {
        ProcessScreenArguments a;
        a.processId = kProcessId;
        a.pageId = kPage;
        screen = std::make_unique<ProcessModelView>(services(), a, window.get());
        screen->resize(390, 800);
        // Without a window the screen is built and filled but not shown, so such tests rely on
        // isHidden() or isVisibleTo(), or show the screen themselves.
        if (window)
            screen->show();
        turn();
        return *screen;
    }

    // Three rounds, as an answer handled in one round can start the work of the next. The pause is
    // real time for the fake server; the virtual clock does not move here, so a pending autosave
    // stays pending.
    void turn()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            settle();
            FakeServer::waitUntil([] { return false; }, 5);
        }
        QCoreApplication::processEvents();
    }

    // Sends the change straight to the engine without going through an input. The default, 12, is
    // the text of the second step, which is the one open in the default process.
    void type(const QString &text, qint64 element = 12)
    {
        bloc->add(ProcessValueChangeEvent{element, Value(text), std::nullopt, std::nullopt});
        turn();
    }

    qsizetype saves() const { return server.requestsTo("/api/v3/process/update").size(); }

    ValueMap m_served;
    StateHolder<AuthenticationState> auth;
    // C++ initialises members in the order of their declaration, so every repository stands before
    // the holder built from it, and the secure store before the storage and the records. Moving a
    // holder up would hand it an object that is not constructed yet.
    PermissionRepository permissionRepository{client};
    SettablePermission permissions{permissionRepository, PermissionBox::instance()};
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_TEST")};
    AuthenticationRepository authentication{client, records, nullptr};
    FakeHub hub;
    fakes::FakeConnectivity connectivity;
    ProcessBloc lists{processes, ProcessBox::instance(), clock};
    ActivityRepository activityRepository{client, ActivityBox::instance()};
    ActivityInstanceRepository instanceRepository{client, ActivityBox::instance()};
    ActivityBloc activities{activityRepository, instanceRepository, ActivityBox::instance(),
                            ActivityInstanceBox::instance(), auth};
    ActivityCaptureRepository captureRepository{client};
    AssetRepository assetRepository{client};
    LogRepository logRepository{client};
    ActivityCaptureBloc capture{ActivityCaptureDeps{
            captureRepository, instanceRepository, assetRepository, fichiers, logRepository,
            ActivityCaptureBox::instance(), ActivityBox::instance(),
            ActivityInstanceBox::instance(), systemClock()}};
    MessageRepository messageRepository{client};
    MessageBloc messages{messageRepository, fichiers};
    GammeRepository gammeRepository{client};
    GammeBloc routines{gammeRepository, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    MenuBloc menu;
    DrawerBloc drawer;
    // The parts of other features the screen shows: none unless a test registers them.
    Registry registry;
    // When set, open() shows the screen in it, as the program does in its themed window.
    std::unique_ptr<QWidget> window;
    // Declared after the window and the holders so that it is destroyed before them. With a window
    // set, the screen is also its Qt child and would otherwise be deleted a second time.
    std::unique_ptr<ProcessModelView> screen;
};

// ---- the rules, apart from the widgets ----

ProcessDetail detail(qint64 order, bool valid, ValueMap config = {})
{
    // Follows the same numbering as step(): order 2 gives record 102 and step 42.
    ProcessDetail d;
    d.id = 100 + order;
    d.isValid = valid;
    ProcessStep s;
    s.id = 40 + order;
    s.ordre = order;
    s.config = Value(std::move(config));
    // The validated flag is set on the step as well as on the record, so the two agree whichever
    // of them a rule reads.
    s.isValid = valid;
    d.etape = s;
    return d;
}

TEST(ProcessScreenRules, OpensOnTheFirstStepAfterTheLastValidatedOne)
{
    struct Case
    {
        QList<bool> validated;
        int opening;
    };
    // The index is the last validated one plus 1, held within the list: two validated out of four
    // give 2, three out of three stay at 2. With {true, false, true, false} the open second step
    // is passed over and the result is 3. No records give -1.
    const QList<Case> cases{
            {{}, -1},
            {{false, false, false}, 0},
            {{true, true, false, false}, 2},
            {{true, true, true}, 2},
            // A step validated ahead of an open one: after the last validated.
            {{true, false, true, false}, 3},
    };
    for (const Case &c : cases) {
        QList<ProcessDetail> details;
        // Orders start at 1 while positions start at 0, hence i + 1.
        for (qsizetype i = 0; i < c.validated.size(); ++i)
            details.append(detail(i + 1, c.validated.at(i)));
        EXPECT_EQ(openingStepIndex(details), c.opening) << c.validated.size();
    }
}

TEST(ProcessScreenRules, AStepIsLockedWhenValidatedOrAfterAnOpenStep)
{
    // The three records cover the two reasons for a lock: the first is validated, the third stands
    // behind the open second. The second itself is free, because what precedes it is validated.
    const QList<ProcessDetail> details{detail(1, true), detail(2, false), detail(3, false)};
    EXPECT_TRUE(isStepLocked(details.at(0).etape, details));
    EXPECT_FALSE(isStepLocked(details.at(1).etape, details));
    EXPECT_TRUE(isStepLocked(details.at(2).etape, details));
    // The first step of a process has no earlier step to wait for.
    const QList<ProcessDetail> fresh{detail(1, false), detail(2, false)};
    EXPECT_FALSE(isStepLocked(fresh.at(0).etape, fresh));
}

TEST(ProcessScreenRules, OnlyTheStepDirectlyAfterTheCurrentOneIsValidatedAhead)
{
    const ValueMap ahead{{"isStepValidable", true}};
    // Steps 3 and 4 both carry the flag and step 2 is the open one. Of the three arguments tried,
    // 2 alone gives true, so the flag on step 4 does not suffice by itself.
    const QList<ProcessDetail> details{detail(1, true), detail(2, false), detail(3, false, ahead),
                                       detail(4, false, ahead)};
    EXPECT_FALSE(hasEarlyValidation(details, 1));
    EXPECT_TRUE(hasEarlyValidation(details, 2));
    EXPECT_FALSE(hasEarlyValidation(details, 3));
    // Without its configuration's leave, no step is validated ahead.
    const QList<ProcessDetail> plain{detail(1, true), detail(2, false), detail(3, false)};
    EXPECT_FALSE(hasEarlyValidation(plain, 2));
}

// The name is taken from the id, so two calls with the same arguments give equal tabs and the
// expected moves can be compared by value.
ProviderService tab(const char *id, bool finished)
{
    ProviderService t;
    t.id = QString::fromLatin1(id);
    t.name = t.id;
    t.isValid = finished;
    return t;
}

TEST(ProcessScreenRules, TabsOpenAfterTheLastFinishedOne)
{
    // Tab "a" is finished, so "b" at index 1 is shown and selected. In the second list the
    // finished "c" is the last tab: index 2 is shown with no selection, although "b" before it is
    // still open.
    const TabMove second = openingTab({tab("a", true), tab("b", false), tab("c", false)});
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.select, tab("b", false));
    // The last tab is finished: it shows, and nothing is selected in the engine.
    const TabMove last = openingTab({tab("a", true), tab("b", false), tab("c", true)});
    EXPECT_EQ(last, (TabMove{.index = 2}));
}

TEST(ProcessScreenRules, FinishingATabMovesToTheNextAndTheLastClearsTheSelection)
{
    // nextTab() compares the list before and after a change at the shown index. "b" at 1 turns
    // finished, so the move goes to 2 and selects "c". When "c" finishes there is no next tab, and
    // the move only clears the selection.
    const QList<ProviderService> before{tab("a", true), tab("b", false), tab("c", false)};
    const QList<ProviderService> next{tab("a", true), tab("b", true), tab("c", false)};
    EXPECT_EQ(nextTab(before, next, 1), (TabMove{.index = 2, .select = tab("c", false)}));
    const QList<ProviderService> done{tab("a", true), tab("b", true), tab("c", true)};
    EXPECT_EQ(nextTab(next, done, 2), (TabMove{.clear = true}));
    // Nothing finished meanwhile: the shown tab stays.
    EXPECT_EQ(nextTab(before, before, 0), TabMove{});
}

// Goes through fromJson so that the configuration is parsed as it is for a served element. An
// empty one is omitted, which the test of modifiable elements relies on for its first element.
Metric element(qint64 id, const char *type, ValueMap config = {})
{
    ValueMap json{{"id", id}, {"nom", "x"}, {"dataType", QString::fromLatin1(type)}};
    if (!config.isEmpty())
        json.insert("config", config);
    return Metric::fromJson(json);
}

TEST(ProcessScreenRules, AfterValidationOnlyModifiableElementsStayEditable)
{
    Metric own = element(1, "short_text");
    // This element starts enabled, so finding it disabled afterwards shows that validation
    // overrides an element's own flag.
    own.enable = true;
    const QList<Metric> elements{own, element(2, "short_text", {{"modifiable", true}}),
                                 element(3, "short_text", {{"modifiable", false}})};
    // Before validation the elements keep their own flags.
    EXPECT_EQ(getMetricChanges(elements, false), elements);
    const QList<Metric> after = getMetricChanges(elements, true);
    // Elements are not dropped, only their flags change; the positions used below depend on that.
    ASSERT_EQ(after.size(), 3);
    EXPECT_FALSE(after.at(0).enable) << "no configuration: not modifiable";
    EXPECT_TRUE(after.at(1).enable);
    EXPECT_FALSE(after.at(2).enable);
}

TEST(ProcessScreenRules, ElementsOfEquipmentRecordsFollowTheRightsOfTheirMenuEntry)
{
    // Builds an element whose value goes to a property of an equipment record, named by
    // parametresCible. Element 1 has no such target and serves as the comparison.
    auto targeting = [](qint64 id, const char *target) {
        return element(id, "short_text",
                       {{"parametresCible", ValueList{Value(QString::fromLatin1(target))}}});
    };
    const QList<Metric> elements{element(1, "short_text"), targeting(2, "nom"),
                                 targeting(3, "text1"), targeting(4, "numero")};
    MenuItem names;
    // The property "nom" follows the entry with the general slug, while "text1" has an entry whose
    // slug ends in its own name. The ids 7 and 8 become the rights keys "menu-7" and "menu-8".
    names.id = 7;
    names.slug = QStringLiteral("/mm_equipement");
    MenuItem texts;
    texts.id = 8;
    texts.slug = QStringLiteral("/mm_equipement/general/text1");
    Rights create;
    create.canCreate = create.allowMobileAccess = true;
    Rights read;
    read.canRead = read.allowMobileAccess = true;
    Rights all;
    all.canRead = all.canCreate = all.canEdit = all.canRemove = true;
    struct Case
    {
        const char *who;
        PermissionMap rights;
        // Shown ids, with their edit right.
        QList<QPair<qint64, bool>> shown;
    };
    // Element 1 is shown in the three cases with its edit flag false, as no menu entry concerns
    // it. In the second case, create alone shows the name and makes it editable, whereas read
    // alone shows the text without letting it be changed.
    const Case cases[] = {
            {"no right on the entries", {}, {{1, false}}},
            // The name is edited with the create right; another property with the edit right.
            {"create on the names, read on the texts",
             {{"menu-7", create}, {"menu-8", read}},
             {{1, false}, {2, true}, {3, false}}},
            // "numero" has no menu entry: only rights that grant everything show it.
            {"every right",
             {{kOwnerPermissionKey, all}},
             {{1, false}, {2, true}, {3, true}, {4, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Ids and edit flags are gathered in the order returned, so the comparison also fixes the
        // order of the elements.
        QList<QPair<qint64, bool>> shown;
        for (const Metric &m : getAvailableMetrics(elements, c.rights, {names, texts}))
            shown.append({m.id, m.canEdit});
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ProcessScreenRules, TheCaptureProgressNeedsOneChosenEquipmentAndItsReadings)
{
    struct Case
    {
        const char *what;
        bool linked; // the process has the equipment and the readings elements
        ValueMap values;
        bool flag;
        bool shows;
    };
    const ValueMap chosen{{"31", qint64(5)}, {"32", qint64(9)}};
    // Both values must be single and present: a missing key, a null value and a list of two
    // equipments each count as no choice. The flag must hold too. Without the linked elements in
    // the process, the flag decides alone.
    const Case cases[] = {
            {"one equipment and its readings", true, chosen, true, true},
            {"the step is no reading step", true, chosen, false, false},
            {"no equipment chosen", true, {{"32", qint64(9)}}, true, false},
            {"no readings chosen", true, {{"31", qint64(5)}, {"32", Value()}}, true, false},
            {"several equipments",
             true,
             {{"31", ValueList{qint64(5), qint64(6)}}, {"32", qint64(9)}},
             true,
             false},
            {"no equipment element: the step's flag", false, {}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessFormulaState s;
        // A neutral element is inserted in each case, so the unlinked case tests a process that
        // has elements, not an empty one.
        s.groupMetrics.insert(element(30, "short_text"));
        if (c.linked) {
            s.groupMetrics.insert(element(31, "equipment_picker"));
            s.groupMetrics.insert(element(32, "gamme_de_releves"));
        }
        s.rawData = c.values;
        EXPECT_EQ(isShowReleves(s, c.flag), c.shows);
    }
}

// ---- the screen ----

TEST_F(ProcessScreenTest, ShowsProgressUntilLoadedThenOpensAfterTheValidatedStep)
{
    ProcessModelView &view = open();
    ASSERT_TRUE(view.steps());
    EXPECT_TRUE(view.progressPage()->isHidden());
    // Index 1 is the second step: the first is validated in the default process, and the opening
    // rule goes one past it.
    EXPECT_EQ(state().stepIndex, 1);
    ASSERT_TRUE(view.steps()->header());
    EXPECT_EQ(view.steps()->header()->tabs().size(), 3);
    ASSERT_TRUE(view.steps()->content()->form());
    EXPECT_FALSE(view.steps()->content()->form()->isLocked());

    // A tap on the third tab: the engine shows it, locked behind the open second step.
    view.steps()->header()->tabs().at(2)->tapped(2);
    turn();
    EXPECT_EQ(state().stepIndex, 2);
    ASSERT_TRUE(view.steps()->content()->form());
    EXPECT_TRUE(view.steps()->content()->form()->isLocked());
}

TEST_F(ProcessScreenTest, TheHeaderNamesTheProcessAndAClosedStepSaysWhy)
{
    ValueMap process = makeProcess({{1, true}, {2}, {3}});
    // The served name is "Vanne" but element 11 holds "Vanne V12", and the title is expected to
    // show the latter after the number 1042.
    process.insert("nomProcess", qint64(1042));
    // The device names a process after its first element's value.
    process.insert("rawData", ValueMap{{"11", "Vanne V12"}});
    serve(process);
    ProcessModelView &view = open();
    ASSERT_TRUE(view.steps());
    // The expected text contains an invisible left-to-right mark, U+200E, after "N°". A comparison
    // that fails on it can look identical in the output.
    EXPECT_EQ(view.steps()->title()->text(), QStringLiteral("N°\u200E 1042 · Vanne V12"));
    EXPECT_TRUE(view.steps()->title()->isVisibleTo(&view));

    struct Case
    {
        int tab;
        std::optional<QString> note; // none: no note
    };
    // The three steps give the three outcomes: step 2 is open and has no note, step 3 waits for
    // step 2, and step 1 is validated. The first tap goes to the step already shown.
    const Case cases[] = {
            {1, std::nullopt},
            {2,
             QStringLiteral("Étape non modifiable : une étape précédente n'est pas encore "
                            "validée.")},
            {0, QStringLiteral("Étape non modifiable : elle est déjà validée.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        view.steps()->header()->tabs().at(c.tab)->tapped(c.tab);
        turn();
        ASSERT_EQ(state().stepIndex, c.tab);
        QLabel *note = view.steps()->content()->closedStepNote();
        // The screen is not shown in this test, so visibility is asked relative to the view.
        EXPECT_EQ(note->isVisibleTo(&view), c.note.has_value());
        if (c.note) {
            EXPECT_EQ(note->text(), *c.note);
        }
    }
}

// A busy spell locks the step tabs of the header on screen; a new header would leave its row
// empty for a turn and the page would jump by its height.
TEST_F(ProcessScreenTest, ABusySpellKeepsTheHeaderAndLocksItsTabs)
{
    ProcessModelView &view = open();
    ASSERT_TRUE(view.steps() && view.steps()->header());
    // A QPointer turns null when its object is deleted, so a header destroyed and rebuilt during
    // the busy spell fails the comparison below instead of leaving a dangling pointer.
    const QPointer<ProcessLayoutHeader> header = view.steps()->header();
    ProcessFormulaState busy = state();
    busy.status = StatusEnum::loading;
    bloc->emitState(busy);
    turn();
    EXPECT_EQ(view.steps()->header(), header.data());
    // The tap is sent to the first tab, whose step could be shown at other times. The index
    // staying at 1 is therefore due to the busy status.
    header->tabs().at(0)->tapped(0);
    turn();
    EXPECT_EQ(state().stepIndex, 1) << "a tab tapped while busy";
}

TEST_F(ProcessScreenTest, AStepThatNamesAnotherUserSaysSo)
{
    ValueMap process = makeProcess({{1, true}, {2}, {3}});
    // The rule is of type 1 and bound to step 42, the second step, on which the screen opens. It
    // names user 99 while user 5 is signed in.
    process.insert("authorities",
                   ValueList{ValueMap{{"id", 1}, {"type", 1}, {"user_id", 99}, {"step_id", 42}}});
    serve(process);
    Authentication someone;
    someone.idUser = 5;
    auth.emitState({AuthenticationStatus::authenticated, someone});
    ProcessModelView &view = open();
    ASSERT_EQ(state().stepIndex, 1);
    ASSERT_TRUE(view.steps()->content()->form());
    // The step is neither validated nor behind an open one, so no lock by order applies; it is the
    // right to fill that is missing, and the note must give that reason.
    ASSERT_FALSE(view.steps()->content()->form()->mayFill());
    QLabel *note = view.steps()->content()->closedStepNote();
    EXPECT_TRUE(note->isVisibleTo(&view));
    EXPECT_EQ(note->text(),
              QStringLiteral("Étape non modifiable : vous n'avez pas le droit de la remplir."));
}

TEST(ProcessScreenRules, TheTitleTakesTheNumberAndTheShortNameOrTheWorkflowsName)
{
    struct Case
    {
        const char *number;
        std::optional<QString> name;
        const char *workflow;
        QString title;
    };
    // A name made of spaces counts as none, and the workflow's name takes its place. An empty
    // number drops the "N°" part and its separator, so a process with nothing to show gives an
    // empty title and no stray punctuation.
    const Case cases[] = {
            {"1042", QStringLiteral("Vanne"), "Intervention",
             QStringLiteral("N°\u200E 1042 · Vanne")},
            {"1042", QStringLiteral("  "), "Intervention",
             QStringLiteral("N°\u200E 1042 · Intervention")},
            {"", std::nullopt, "Intervention", QStringLiteral("Intervention")},
            {"", std::nullopt, "", QString()},
    };
    for (const Case &c : cases) {
        Process p;
        p.number = QString::fromLatin1(c.number);
        p.name = c.name;
        p.workflow.libelle = QString::fromLatin1(c.workflow);
        EXPECT_EQ(processTitle(p), c.title) << c.number << " " << c.workflow;
    }
}

TEST_F(ProcessScreenTest, TheListedCopyFollowsTheDerivedValuesAndTheSchemasAreAskedOnOpening)
{
    server.route("GET", "/api/v2/authorization-schemas", FakeAnswer::json(QByteArray("[]")));
    ProcessBloc &list = lists;
    ProcessState listed;
    // The list holds a copy of its own, made from the same data. It is separate from the engine's
    // process, which is why derived values have to be passed on to it.
    listed.data = {Process::fromJson(makeProcess({{1, true}, {2}, {3}}))};
    listed.pageId = kPage;
    list.emitState(listed);
    // These two live in the test's own scope, unlike the holders of the fixture. The screen
    // watches them and must be closed before the test ends; leaving that to TearDown() would be
    // too late.
    AuthorizationRepository schemas(client);
    AuthorizationBloc authorizations(schemas, AuthorizationSchemaBox::instance());
    registerAuthorizationParts(registry.get<ScreenParts>());
    registry.use(authorizations);
    ProcessScreenServices s = services();
    ProcessScreenArguments a;
    a.processId = kProcessId;
    a.pageId = kPage;
    screen = std::make_unique<ProcessModelView>(s, a);
    screen->resize(390, 800);
    screen->show();
    turn();
    ASSERT_NE(screen->steps(), nullptr);
    ASSERT_NE(screen->authorizationWatcher(), nullptr);
    // The request is started while the screen opens. Waiting for the holder to be idle makes the
    // count below reliable.
    runSync(authorizations.idle());
    const QList<RecordedRequest> asked = server.requestsTo("/api/v2/authorization-schemas");
    ASSERT_EQ(asked.size(), 1) << "the schemas of the workflow opened";
    EXPECT_EQ(asked.first().queryValues("workflowId"), QStringList{QString::number(kWorkflow)});

    // The engine derives new display values: the list's copy takes them.
    ProcessFormulaState derived = bloc->state();
    // Only the display value changes, on a copy of the engine's state that is then emitted. The
    // value for "12" arriving in the list's state shows that the screen carried it over.
    derived.process->rawDataDetail.insert("12", "Vanne fermée");
    bloc->emitState(derived);
    runSync(list.idle());
    ASSERT_EQ(list.state().data.size(), 1);
    EXPECT_EQ(list.state().data.first().rawDataDetail.value("12"), Value("Vanne fermée"));
    screen.reset();
    runSync(list.idle());
}

TEST_F(ProcessScreenTest, WithoutTheOtherFeaturesPartsTheStepsShowAlone)
{
    // A reading step with one equipment chosen, where the capture progress would show.
    const ValueList linked{
            ValueMap{{"id", qint64(31)}, {"nom", "Équipement"}, {"dataType", "equipment_picker"}},
            ValueMap{{"id", qint64(32)}, {"nom", "Relevés"}, {"dataType", "gamme_de_releves"}}};
    // The flag, one equipment and one reading are all present, so the rule for the capture
    // progress is met. Its absence below can then come only from the empty registry.
    ValueMap process = makeProcess({{1, false, ValueMap{{"isGammeDeReleves", true}}, linked}});
    process.insert("rawData", ValueMap{{"31", qint64(5)}, {"32", qint64(9)}});
    serve(process);
    ProcessScreenServices s = services();
    // The chat is declared available, yet no part is registered to draw its button, so none
    // appears.
    s.chatAvailable = true;
    ProcessScreenArguments a;
    a.processId = kProcessId;
    a.pageId = kPage;
    screen = std::make_unique<ProcessModelView>(s, a);
    screen->resize(390, 800);
    screen->show();
    turn();
    ASSERT_TRUE(screen->steps());
    EXPECT_FALSE(screen->authorizationWatcher());
    // The steps sit directly in the screen, with no watcher wrapped around them as there is when
    // the authorization part is registered.
    EXPECT_EQ(screen->steps()->parentWidget(), screen.get());
    EXPECT_TRUE(screen->steps()->isVisible());
    EXPECT_FALSE(screen->steps()->chatButton());
    EXPECT_FALSE(screen->steps()->content()->captureProgress());
}

TEST_F(ProcessScreenTest, OpeningAnotherProcessShowsProgressAgain)
{
    open();
    ASSERT_TRUE(screen->steps());
    // The next opening resets the engine; the screen waits for its own process.
    bloc->add(ProcessResetEvent{});
    turn();
    EXPECT_FALSE(screen->steps());
    EXPECT_FALSE(screen->progressPage()->isHidden());
}

TEST_F(ProcessScreenTest, ValuesTypedInQuickSuccessionGiveOneSaveFiveSecondsAfterTheLast)
{
    open();
    type("a");
    // The second text comes at 3000 and restarts the delay. At 7900 nothing has been saved,
    // although 5000 after the first text has passed; at 8000 the save goes out, carrying "ab".
    timers.advance(3000);
    type("ab");
    timers.advance(4900);
    turn();
    EXPECT_EQ(saves(), 0);
    timers.advance(100);
    turn();
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(server.requestsTo("/api/v3/process/update").first().body.contains("\"ab\""), true);
    // Nothing changed since: no second save.
    timers.advance(10000);
    turn();
    EXPECT_EQ(saves(), 1);
}

TEST_F(ProcessScreenTest, AUserWithoutCreateOrEditRightsNeverAutosaves)
{
    Rights reader;
    reader.canRead = reader.allowMobileAccess = true;
    // The new rights are in place before the screen opens. 6000 is beyond the 5000 delay, so an
    // armed autosave would have gone out by then.
    grant(reader);
    open();
    type("a");
    timers.advance(6000);
    turn();
    EXPECT_EQ(saves(), 0);
}

TEST_F(ProcessScreenTest, ClosingTheScreenCancelsAPendingAutosaveAndTheSubscription)
{
    open();
    EXPECT_EQ(hub.openSubscriptions(), 1);
    EXPECT_TRUE(screen->isFollowingHub());
    type("a");
    screen.reset();
    // Processes what the destruction left queued before the subscriptions are counted. The clock
    // then passes the delay to prove that the pending save went away with the screen.
    QCoreApplication::processEvents();
    EXPECT_EQ(hub.openSubscriptions(), 0);
    timers.advance(6000);
    turn();
    EXPECT_EQ(saves(), 0);
}

TEST_F(ProcessScreenTest, TextHeldBackWhenTheScreenClosesReachesTheEngineButNotTheScreen)
{
    open();
    ProcessFormView *form = screen->steps()->content()->form();
    ASSERT_TRUE(form);
    auto *text = qobject_cast<ShortTextView *>(form->viewFor(QStringLiteral("12")));
    ASSERT_TRUE(text);
    QTest::keyClicks(text->input()->editor(), QStringLiteral("fermee"));
    // Checks the starting point: the input delays what is typed. If the text had already reached
    // the engine, the rest of the test would show nothing about closing.
    ASSERT_NE(state().rawData.value("12"), Value("fermee")) << "still held back by the input";
    // Forgets the timers requested so far, so the empty list at the end speaks only of the
    // closing. A screen still listening would have asked for a new autosave timer when the text
    // arrived.
    timers.forgetAsked();
    screen.reset();
    EXPECT_EQ(state().rawData.value("12"), Value("fermee")) << "delivered as the input went";
    EXPECT_TRUE(timers.asked().empty()) << "the closing screen heard the change";
}

TEST_F(ProcessScreenTest, APushedChangeOfTheProcessReachesTheForm)
{
    open();
    ValueMap pushed = m_served;
    pushed.insert("rawData", ValueMap{{"12", "Posée par un autre"}});
    // The message names its type and carries the process under "payload". push() returns how many
    // subscriptions received it, so 1 confirms that the screen follows this topic.
    const QByteArray data
            = toJson(Value(ValueMap{{"type", "update_process"}, {"payload", pushed}}));
    EXPECT_EQ(hub.push("/workflow_creation/9101", data), 1);
    turn();
    EXPECT_EQ(state().rawData.value("12"), Value("Posée par un autre"));
}

TEST_F(ProcessScreenTest, AScreenClosedBeforeTheGrantAnsweredFollowsNothing)
{
    ProcessScreenArguments a;
    a.processId = kProcessId;
    // The screen is created and destroyed with no turn in between, so the answer granting the
    // topics arrives when it is gone. Waiting for the request first gives that answer a chance to
    // come before the subscriptions are counted.
    screen = std::make_unique<ProcessModelView>(services(), a);
    screen.reset();
    turn();
    FakeServer::waitUntil(
            [&] { return !server.requestsTo("/api/auth/register_mercure_token").isEmpty(); }, 2000);
    turn();
    EXPECT_EQ(hub.openSubscriptions(), 0);
}

TEST_F(ProcessScreenTest, AValidatedStepMovesOnAndTheLastOneClosesWithTheProcess)
{
    open();
    // The second step is signed and validated.
    ProcessFormulaState s = state();
    // Both parts are needed to describe a finished signature: the shown step marked valid and the
    // status signed_. The screen then moves from index 1 to 2.
    s.steps[1].isValid = true;
    s.status = StatusEnum::signed_;
    bloc->emitState(s);
    turn();
    EXPECT_EQ(state().stepIndex, 2);

    // The state is read again because the index has moved meanwhile. Emitting the older copy would
    // send the engine back to the second step.
    s = state();
    s.steps[2].isValid = true;
    s.status = StatusEnum::signed_;
    bloc->emitState(s);
    turn();
    ASSERT_FALSE(navigator.calls().isEmpty());
    const RecordingNavigator::Call &last = navigator.calls().last();
    EXPECT_EQ(last.op, RecordingNavigator::Op::Pop);
    // The id only: the opener reads the stored copy, never a process handed over whole.
    EXPECT_EQ(last.value, Value(ValueList{Value(kProcessId)}));
}

TEST_F(ProcessScreenTest, ARefusedValidationListsItsMessagesOnce)
{
    open();
    ProcessFormulaState s = state();
    s.status = StatusEnum::error;
    // The first refusal brings two messages into one dialog. The second state differs in its
    // errors but not in its status, and the screen reacts to the change of status, so the count
    // stays at 1.
    s.errors = Value(ValueList{Value("Signature manquante"), Value("Date invalide")});
    bloc->emitState(s);
    turn();
    // The same status again: no second dialog.
    s.errors = Value(ValueList{Value("Signature manquante")});
    bloc->emitState(s);
    turn();
    const QList<RecordingNotify::Call> dialogs = notify.callsOf(RecordingNotify::Op::MessageDialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first().text.contains(u"Date invalide"));
}

TEST_F(ProcessScreenTest, HiddenStepsGetNoTab)
{
    ValueMap process = makeProcess({{1, true}, {2}, {3}});
    // value() and toList() give copies, so the changed step is written back into the list and the
    // list into the process; editing the copy alone would serve the step unhidden.
    ValueList steps = process.value("etapes").toList();
    ValueMap hidden = steps[1].toMap();
    hidden.insert("hidden", true);
    steps[1] = Value(hidden);
    process.insert("etapes", steps);
    serve(process);
    ProcessModelView &view = open();
    ASSERT_TRUE(view.steps());
    EXPECT_EQ(view.steps()->header()->tabs().size(), 2);
}

TEST_F(ProcessScreenTest, AValidatedStepKeepsOnlyItsModifiableElementsEditable)
{
    // Element 21 is added to the first, validated step beside the text 11, which has no
    // configuration. The two differ only in the modifiable setting as far as locking goes.
    const ValueList modifiable{ValueMap{{"id", qint64(21)},
                                        {"nom", "Correction"},
                                        {"dataType", "short_text"},
                                        {"idx", qint64(1)},
                                        {"config", ValueMap{{"modifiable", true}}}}};
    serve(makeProcess({{1, true, {}, modifiable}, {2}}));
    Authentication owner;
    owner.idUser = 5;
    // The owner is not held back by missing rights, so a field found read-only is so because its
    // step is validated.
    owner.isOwner = true;
    auth.emitState({AuthenticationStatus::authenticated, owner});
    ProcessModelView &view = open();
    // Looks the form up at each call, because moving to another step can replace it. The result is
    // null when there is no form or the element is not a short text.
    auto field = [&view](const char *key) {
        ProcessFormView *form = view.steps()->content()->form();
        auto *shown = form ? qobject_cast<ShortTextView *>(form->viewFor(QString::fromLatin1(key)))
                           : nullptr;
        return shown ? shown->input() : nullptr;
    };
    // The open step: its elements as they are.
    ASSERT_EQ(state().stepIndex, 1);
    ASSERT_TRUE(field("12"));
    EXPECT_FALSE(field("12")->isReadOnly());

    view.steps()->header()->tabs().at(0)->tapped(0);
    turn();
    ASSERT_EQ(state().stepIndex, 0);
    ASSERT_TRUE(field("11") && field("21"));
    EXPECT_TRUE(field("11")->isReadOnly());
    EXPECT_FALSE(field("21")->isReadOnly()) << "configured modifiable";
}

TEST_F(ProcessScreenTest, TheBannerShowsWhileOfflineAndUntilTheFirstAnswer)
{
    // The check itself fails, so the view has no answer to rely on. No turn() follows the changes
    // below: the banner reacts within the call that announces them.
    connectivity.failCheck = true;
    connectivity.current = {ConnectionKind::none};
    ProcessModelView &view = open();
    ProcessContentView *content = view.steps()->content();
    // The status could not be read: offline until the first change.
    EXPECT_TRUE(content->isOffline());
    connectivity.change({ConnectionKind::wifi});
    EXPECT_FALSE(content->isOffline());
    EXPECT_TRUE(content->offlineBanner()->isHidden());
    connectivity.change({ConnectionKind::none});
    EXPECT_TRUE(content->isOffline());
    EXPECT_FALSE(content->offlineBanner()->isHidden());
}

TEST_F(ProcessScreenTest, ANoteSaysWhileWorkOnTheProcessWaitsOnTheDevice)
{
    const MapKey key(offline::dataKey(kProcessId));
    // The work is queued before the screen opens, under the key of this process. Separate
    // OfflineQueue objects on the same box see the same entries, so the removal below acts on what
    // was put here.
    offline::OfflineQueue(offline::kDataBox)
            .put(key, ValueMap{{"processId", kProcessId}, {"rawData", ValueMap()}});
    ProcessModelView &view = open();
    QLabel *note = view.steps()->content()->keptOnDeviceNote();
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
              QStringLiteral("Modifications enregistrées sur l'appareil, en attente "
                             "d'envoi"));
    // The replay has sent it: the note goes without anything else changing on the screen.
    offline::OfflineQueue(offline::kDataBox).remove(key);
    turn();
    EXPECT_TRUE(note->isHidden());
    // Work on another process is not this one's.
    offline::OfflineQueue(offline::kActionBox)
            .put(MapKey(offline::validationKey(kProcessId + 1, 40, std::nullopt)),
                 ValueMap{{"processId", kProcessId + 1}, {"actionType", "validated"}});
    turn();
    EXPECT_TRUE(note->isHidden());
}

TEST_F(ProcessScreenTest, EveryOpeningWhileOfflineShowsTheBanner)
{
    connectivity.current = {ConnectionKind::none};
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // On the second pass the new screen is constructed before the assignment destroys the
        // first one, so two screens exist briefly over the same engine and connectivity.
        ProcessModelView &view = open();
        EXPECT_TRUE(view.steps()->content()->isOffline());
    }
}

TEST_F(ProcessScreenTest, TheLastElementOfALongStepCanBeScrolledIntoView)
{
    ValueList extra;
    // Gives ids 100 to 139 with idx 1 to 40, behind the step's own text at idx 0. The last element
    // is therefore 139.
    for (int i = 0; i < 40; ++i)
        extra.append(ValueMap{{"id", qint64(100 + i)},
                              {"nom", QStringLiteral("Contrôle %1").arg(i + 1)},
                              {"dataType", "short_text"},
                              {"idx", qint64(i + 1)}});
    serve(makeProcess({{1, false, {}, extra}}));
    ProcessModelView &view = open();
    // Positions and scroll ranges come from a real layout, so this screen has to be shown.
    view.show();
    turn();
    ProcessFormView *form = view.steps()->content()->form();
    ASSERT_TRUE(form);
    ElementView *last = form->viewFor(QStringLiteral("139"));
    ASSERT_TRUE(last);

    // One scroll area carries the whole form; every one above the last element brings it in.
    QList<QScrollArea *> scrolls;
    // Climbs from the element to the top of the window and keeps each scroll area on the way.
    // Exactly one is expected; with a second one nested, reaching the end of one would not
    // guarantee that the element is seen.
    for (QWidget *up = last->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scrolls.append(scroll);
    }
    ASSERT_EQ(scrolls.size(), 1);
    for (QScrollArea *scroll : scrolls) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // After scrolling to the end, the element's rectangle is translated into the viewport's
        // coordinates. contains() requires the whole rectangle to fit, not merely a part of it.
        const QRect seen(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(seen))
                << "the last element at " << seen.y() << ".." << seen.bottom() << " in a view "
                << scroll->viewport()->height() << " high";
    }
    EXPECT_TRUE(last->isVisible());
}

// A step filled once per tab, with the descriptors the engine computed.
class ProcessTabsTest : public ProcessScreenTest
{
protected:
    // Loads a step marked as multi-tab, then emits the two tabs into the engine's state. With a
    // container, the values lie under element "30", one entry per tab id: a map for "5" and a list
    // for "6", which does not have the expected shape.
    void openWithTabs(bool container, const ValueList &stepStates = {})
    {
        ValueList extra;
        if (container)
            extra.append(ValueMap{{"id", qint64(30)},
                                  {"nom", "Prestataires"},
                                  {"dataType", "prestataire_container"},
                                  {"idx", qint64(1)}});
        ValueMap process = makeProcess({{1, false, ValueMap{{"isPrestataire", true}}, extra}});
        process.insert("etatEtapes", stepStates);
        if (container)
            process.insert(
                    "rawData",
                    ValueMap{{"30",
                              ValueMap{{"5", ValueMap{{"11", "Dupont SA"}}}, {"6", ValueList{}}}}});
        serve(process);
        open();
        ProcessFormulaState s = state();
        // The ids 5 and 6 match the keys in the container's value, which is how a tab finds its
        // own values.
        s.tabs = {ValueMap{{"id", qint64(5)}, {"label", "Dupont"}, {"type", "provider"}},
                  ValueMap{{"id", qint64(6)}, {"label", "Martin"}, {"type", "provider"}}};
        bloc->emitState(s);
        turn();
    }

    // Reads through the screen at each call and needs the steps to be loaded; the result may be
    // null when the step has no tabs.
    ProviderServiceTabs *tabs() const { return screen->steps()->content()->tabs(); }
};

// In the themed window, the screen styles each widget of a step's form, or of a tab's, once:
// built apart and moved into their scroll areas, every one was styled again. The form's rules
// still reach its labels from the screen, which alone carries them.
TEST_F(ProcessTabsTest, TheScreenStylesEachWidgetOfItsFormsOnceAndKeepsTheirLook)
{
    // One element for each of several kinds of input, so that the count covers the widgets of
    // different views, ending with a label whose look is examined below.
    const ValueList elements{ValueMap{{"id", qint64(20)},
                                      {"nom", "Notes"},
                                      {"dataType", "long_text"},
                                      {"idx", qint64(1)}},
                             ValueMap{{"id", qint64(21)},
                                      {"nom", "Poids"},
                                      {"dataType", "numeric_value"},
                                      {"idx", qint64(2)},
                                      {"config", ValueMap{{"unit", "kg"}}}},
                             ValueMap{{"id", qint64(22)},
                                      {"nom", "Jour"},
                                      {"dataType", "date_field"},
                                      {"idx", qint64(3)}},
                             ValueMap{{"id", qint64(23)},
                                      {"nom", "Vérifié"},
                                      {"dataType", "coche"},
                                      {"idx", qint64(4)}},
                             ValueMap{{"id", qint64(24)},
                                      {"nom", "Consigne"},
                                      {"dataType", "libelle"},
                                      {"idx", qint64(5)},
                                      {"config",
                                       ValueMap{{"text", "Relever"},
                                                {"predefini", true},
                                                {"predefiniSelected", "workflowNumber"}}}}};
    for (const bool onTabs : {false, true}) {
        SCOPED_TRACE(onTabs ? "a tab's form" : "a step's form");
        // The screen is a child of the window. It has to go first, otherwise replacing the window
        // would delete it while the fixture still owns it.
        screen.reset();
        window = std::make_unique<QWidget>();
        applyTheme(*window, theme());
        window->resize(390, 800);
        window->show();
        // Created once the window is themed and shown but before the screen opens, so it counts
        // the styling done by the opening and not that of the window itself.
        tarvik::testing::StyleCounter counter;
        if (onTabs) {
            openWithTabs(true);
        } else {
            serve(makeProcess({{1, true}, {2, false, {}, elements}, {3}}));
            open();
        }
        ProcessFormView *form = onTabs ? (tabs() ? tabs()->shownForm() : nullptr)
                                       : screen->steps()->content()->form();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isVisible());
        // Lists the widgets under the form that were styled more than once. The names are joined
        // into the failure message to show which ones.
        const QStringList again = counter.styledAgain(*form);
        EXPECT_TRUE(again.isEmpty()) << again.size() << ": " << again.join(u", ").toStdString();
        // The screen's rules once, on the screen: not again on the steps inside it.
        EXPECT_FALSE(screen->styleSheet().isEmpty());
        EXPECT_TRUE(screen->steps()->styleSheet().isEmpty());
        // The label with id 24 belongs to the elements of the step's form; the tab's form was
        // built without it, so the look is compared for the first pass only.
        if (onTabs)
            continue;
        auto *label = qobject_cast<LabelView *>(form->viewFor(QStringLiteral("24")));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->line(), nullptr);
        const ProcessFormLook &look = processFormLook();
        EXPECT_EQ(label->line()->palette().color(QPalette::WindowText), look.labelLine);
        EXPECT_EQ(label->line()->font().pixelSize(), look.labelLineFontSize);
    }
}

TEST_F(ProcessTabsTest, TabsShowEachTabsOwnValuesAndSelectTheFirstOpenTab)
{
    openWithTabs(true);
    ASSERT_TRUE(tabs());
    EXPECT_EQ(tabs()->tabBar()->count(), 2);
    EXPECT_TRUE(tabs()->configurationError()->isHidden());
    ASSERT_TRUE(state().tab);
    // The tab was described with the number 5 and its id is held as text, which matches the key in
    // the stored values.
    EXPECT_EQ(state().tab->id, "5");
    ProcessFormView *form = tabs()->shownForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isLocked());
    // What is typed on a tab goes under the container, in that tab's entry.
    form->changeValue(11, Value("Dupont et fils"));
    turn();
    EXPECT_EQ(state().rawData.value("30")["5"]["11"], Value("Dupont et fils"));

    // The second tab holds a list where its values should be: an empty form.
    tabs()->tabBar()->setCurrentIndex(1);
    turn();
    EXPECT_EQ(state().tab->id, "6");
    ASSERT_TRUE(tabs()->shownForm());
    EXPECT_FALSE(tabs()->shownForm()->isLocked());
}

TEST_F(ProcessTabsTest, TabsWithoutAContainerAreReadOnlyUnderAConfigurationError)
{
    openWithTabs(false);
    ASSERT_TRUE(tabs());
    EXPECT_FALSE(tabs()->configurationError()->isHidden());
    // Goes through the tabs one by one because the shown form belongs to the selected tab. Without
    // the container there is no place to keep values per tab, hence the lock on both.
    for (int i = 0; i < tabs()->tabBar()->count(); ++i) {
        tabs()->tabBar()->setCurrentIndex(i);
        ASSERT_TRUE(tabs()->shownForm());
        EXPECT_TRUE(tabs()->shownForm()->isLocked()) << i;
    }
}

TEST_F(ProcessTabsTest, AMultiTabStepWithoutTabsShowsNothingNotEvenItsActionBar)
{
    serve(makeProcess({{1, false, ValueMap{{"isPrestataire", true}}}}));
    open();
    ProcessContentView *content = screen->steps()->content();
    // The tabs widget and the bar are both built but hidden, so that tabs arriving later have
    // something to appear in.
    ASSERT_TRUE(content->tabs());
    ASSERT_TRUE(content->footer());
    EXPECT_TRUE(content->tabs()->isHidden());
    EXPECT_TRUE(content->footer()->isHidden());

    // Tabs computed later bring the bar back.
    ProcessFormulaState s = state();
    s.tabs = {ValueMap{{"id", qint64(5)}, {"label", "Dupont"}, {"type", "provider"}}};
    bloc->emitState(s);
    turn();
    ASSERT_TRUE(content->tabs());
    EXPECT_FALSE(content->tabs()->isHidden());
    ASSERT_TRUE(content->footer());
    EXPECT_FALSE(content->footer()->isHidden());
}

TEST_F(ProcessTabsTest, FinishingTheLastTabClearsTheEnginesSelection)
{
    openWithTabs(true);
    ProcessFormulaState s = state();
    Process p = *s.process;
    // Each entry ties step 41 to one tab. With both 5 and 6 listed, no tab is left to move to, and
    // the selection made on opening is dropped.
    p.etatEtapes
            = ValueList{ValueMap{{"etapeId", qint64(41)}, {"tab", ValueMap{{"id", qint64(5)}}}},
                        ValueMap{{"etapeId", qint64(41)}, {"tab", ValueMap{{"id", qint64(6)}}}}};
    s.process = p;
    bloc->emitState(s);
    turn();
    EXPECT_FALSE(state().tab);
}

// The holders the screen tells of the opened process, over the same fake server.
class ProcessScreenHoldersTest : public ProcessScreenTest
{
protected:
    void SetUp() override
    {
        ProcessScreenTest::SetUp();
        server.route("GET", "/api/v2/conversation", FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/activite/gets", FakeAnswer::json(QByteArray("[]")));
        // The path ends in 12, the company set by signIn(); another company there would leave this
        // request without an answer.
        server.route("GET", "/api/getCompanyPersonnel/12", FakeAnswer::json(QByteArray("[]")));
        registry.use(messages);
        registry.use(capture);
        registerChatParts(registry.get<ScreenParts>());
        registerActivityCaptureParts(registry.get<ScreenParts>());
    }

    // Must be called before the screen opens, as the session is read on opening. The software code
    // decides whether the activities are asked for: "formulaires" does, "gmao" does not.
    void signIn(bool forms)
    {
        Authentication a;
        a.idUser = 5;
        a.idCompany = 12;
        Software software;
        software.code = forms ? QStringLiteral("formulaires") : QStringLiteral("gmao");
        a.softwares = QList<Software>{software};
        auth.emitState({AuthenticationStatus::authenticated, a});
    }

    ProcessModelView &openWithHolders(bool chat = false)
    {
        ProcessScreenServices s = services();
        s.chatAvailable = chat;
        // The users reach the screen through the form services, a pointer the base fixture leaves
        // unset.
        s.form.users = &users;
        ProcessScreenArguments a;
        a.processId = kProcessId;
        a.pageId = kPage;
        screen = std::make_unique<ProcessModelView>(s, a);
        screen->resize(390, 800);
        turn();
        // turn() covers a limited number of rounds. Waiting for each holder makes sure that what
        // the opening started has ended before a test counts requests or reads states.
        runSync(users.idle());
        runSync(activities.idle());
        runSync(messages.idle());
        runSync(capture.idle());
        return *screen;
    }

    // The users holder belongs to this class and is destroyed before the base class's members, so
    // its work has to end here, ahead of the base TearDown().
    void TearDown() override
    {
        screen.reset();
        runSync(users.idle());
        runSync(activities.idle());
        runSync(messages.idle());
        runSync(capture.idle());
        ProcessScreenTest::TearDown();
    }

    qsizetype asked(const char *path) const
    {
        return server.requestsTo(QString::fromLatin1(path)).size();
    }

    UserRepository userRepository{client};
    UserBloc users{userRepository, UserBox::instance()};
};

TEST_F(ProcessScreenHoldersTest, OpeningTellsTheHoldersOfTheProcessAndTheSession)
{
    signIn(true);
    // Stands for an earlier process's capture at 40 with a final status. Emitted before opening,
    // it shows that the opening resets both fields.
    ActivityCaptureState left;
    left.progress = 40;
    left.status = StatusEnum::success;
    capture.emitState(left);
    openWithHolders();
    ASSERT_EQ(asked("/api/v2/conversation"), 1);
    EXPECT_EQ(server.requestsTo("/api/v2/conversation").first().queryValues("processId"),
              QStringList{QString::number(kProcessId)});
    EXPECT_EQ(messages.state().processId, kProcessId);
    EXPECT_EQ(asked("/api/activite/gets"), 1);
    EXPECT_EQ(asked("/api/getCompanyPersonnel/12"), 1);
    // What an earlier process left in the capture is gone.
    EXPECT_EQ(capture.state().progress, 0);
    EXPECT_EQ(capture.state().status, StatusEnum::unknown);
}

TEST_F(ProcessScreenHoldersTest, WithoutASessionOrTheFormsSoftwareNothingIsAskedForThem)
{
    openWithHolders();
    EXPECT_EQ(asked("/api/v2/conversation"), 0);
    EXPECT_EQ(asked("/api/activite/gets"), 0);
    EXPECT_EQ(asked("/api/getCompanyPersonnel/12"), 0);
    // Closes the first screen before signing in, so that the requests counted next belong to the
    // second opening. The first one asked for nothing, so the total of 1 is the second's alone.
    screen.reset();
    signIn(false);
    openWithHolders();
    EXPECT_EQ(asked("/api/v2/conversation"), 1);
    EXPECT_EQ(asked("/api/activite/gets"), 0);
}

TEST_F(ProcessScreenHoldersTest, ACreatedChildOpensInPlaceAndReturnsToThisProcess)
{
    struct Case
    {
        const char *route;
        std::optional<qint64> validateStep;
    };
    // A child made through the link button stays open once its first step is done.
    const QList<Case> cases{{"", 0}, {"linkWorkflow", std::nullopt}};
    signIn(true);
    openWithHolders();
    Process child = Process::fromJson(makeProcess({{1}}));
    child.id = 9300;
    // The child is put in the device's store because the screen opens only a child it finds there.
    // The second part of the test uses 9399, which was not stored, and expects no navigation.
    ProcessBox::instance().add(child);
    for (const Case &c : cases) {
        navigator.clearCalls();
        ProcessFormulaState s = state();
        s.status = StatusEnum::created;
        s.subProcessId = 9300;
        s.route = QString::fromLatin1(c.route);
        bloc->emitState(s);
        turn();
        ASSERT_FALSE(navigator.calls().isEmpty()) << c.route;
        const RecordingNavigator::Call &opened = navigator.calls().last();
        EXPECT_EQ(opened.op, RecordingNavigator::Op::Replace);
        EXPECT_EQ(opened.route, QString::fromLatin1(ProcessModelView::kRoute));
        // The arguments are read back from the navigator's value as the next screen would do. They
        // carry this process as the parent, with its page and company, so the child can lead back
        // here.
        const std::optional<ProcessScreenArguments> a = ProcessScreenArguments::from(opened.value);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->processId, 9300);
        EXPECT_EQ(a->parentId, kProcessId);
        EXPECT_EQ(a->pageId, kPage);
        EXPECT_EQ(a->companyId, 12);
        EXPECT_EQ(a->validateStep, c.validateStep) << c.route;
        // Leaves the created status between the cases; otherwise the second case would repeat the
        // same status and bring no change to react to.
        s.status = StatusEnum::success;
        bloc->emitState(s);
        turn();
    }

    // A child the device does not hold is not opened.
    navigator.clearCalls();
    ProcessFormulaState s = state();
    s.status = StatusEnum::created;
    s.subProcessId = 9399;
    bloc->emitState(s);
    turn();
    EXPECT_TRUE(navigator.calls().isEmpty());
}

TEST_F(ProcessScreenHoldersTest, BackWithNothingToReturnToOpensTheMenusFirstEntry)
{
    openWithHolders();
    // A row value left in the routines holder. Going back must clear it, which the test checks
    // after the navigation.
    GammeState rows = routines.state();
    rows.gammeRowMetric.insert("77", ValueMap{{"1", "neuf"}});
    routines.emitState(rows);
    DrawerItem first;
    first.key = QStringLiteral("menu-8");
    first.route = QStringLiteral("/processList");
    first.arguments = ValueMap{{"pageId", kPage}};
    MenuState items;
    items.data = {first};
    menu.emitState(items);
    // Confirms that there is no earlier screen. With one, the back button would have somewhere to
    // return to and the menu would not be needed.
    ASSERT_FALSE(navigator.canPop());
    navigator.clearCalls();
    screen->steps()->header()->backButton()->click();
    turn();
    // Clearing the routines and selecting the menu entry run in their own holders, so both are
    // awaited before their states are read.
    runSync(routines.idle());
    runSync(drawer.idle());
    EXPECT_TRUE(routines.state().gammeRowMetric.isEmpty());
    ASSERT_FALSE(navigator.calls().isEmpty());
    EXPECT_EQ(navigator.calls().last().op, RecordingNavigator::Op::PushAndRemoveAll);
    EXPECT_EQ(navigator.calls().last().route, QStringLiteral("/processList"));
    EXPECT_EQ(drawer.state().selectedId, QStringLiteral("menu-8"));
}

TEST_F(ProcessScreenHoldersTest, AReadingStepShowsTheCaptureProgressWhileOneEquipmentIsChosen)
{
    const ValueList linked{
            ValueMap{{"id", qint64(31)}, {"nom", "Équipement"}, {"dataType", "equipment_picker"}},
            ValueMap{{"id", qint64(32)}, {"nom", "Relevés"}, {"dataType", "gamme_de_releves"}}};
    // The step carries the reading flag, and the values hold one equipment, 5, and one reading, 9:
    // together the conditions for the progress to show.
    ValueMap process = makeProcess({{1, false, ValueMap{{"isGammeDeReleves", true}}, linked}});
    process.insert("rawData", ValueMap{{"31", qint64(5)}, {"32", qint64(9)}});
    serve(process);
    openWithHolders();
    ProcessContentView *content = screen->steps()->content();
    ASSERT_TRUE(content->captureProgress());
    auto *progress = qobject_cast<ActivityProgressView *>(content->captureProgress());
    ASSERT_TRUE(progress);
    ActivityCaptureState captured = capture.state();
    captured.progress = 40;
    capture.emitState(captured);
    // No turn() in between: the view takes the new progress within the call that emits the state.
    EXPECT_EQ(progress->text(), QStringLiteral("40%"));

    // Several equipments chosen: no single capture is in hand.
    bloc->add(ProcessValueChangeEvent{31, Value(ValueList{qint64(5), qint64(6)}), std::nullopt,
                                      std::nullopt});
    turn();
    EXPECT_FALSE(content->captureProgress());
}

TEST_F(ProcessScreenHoldersTest, TheChatButtonShowsOnlyWhenTheChatCanOpenAndCountsTheUnread)
{
    openWithHolders();
    EXPECT_FALSE(screen->steps()->chatButton()) << "no conversation screen to open";
    screen.reset();

    openWithHolders(true);
    auto *chat = qobject_cast<ChatButtonView *>(screen->steps()->chatButton());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->unreadCount(), 0);
    MessageState unread = messages.state();
    // The id 4 appears twice and the badge is expected to show 2, so unread conversations are
    // counted by distinct id and not by the length of the list.
    unread.idsUnread = {3, 4, 4};
    unread.status = StatusEnum::success;
    messages.emitState(unread);
    EXPECT_EQ(chat->unreadCount(), 2);
    EXPECT_FALSE(chat->isLoading());

    navigator.clearCalls();
    chat->click();
    // The click reaches the navigator at once, so the call can be read without a turn. It pushes
    // the chat on top of this screen, which stays open underneath.
    ASSERT_FALSE(navigator.calls().isEmpty());
    const RecordingNavigator::Call &opened = navigator.calls().last();
    EXPECT_EQ(opened.op, RecordingNavigator::Op::Push);
    EXPECT_EQ(opened.route, QStringLiteral("/chatV2"));
    EXPECT_EQ(opened.value["processId"], Value(kProcessId));
    EXPECT_EQ(opened.value["flag"], Value(true)) << "opened from inside the application";
}

} // namespace
