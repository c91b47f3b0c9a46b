// The process screen's flows without its widgets: for each status the engine publishes and the
// arguments the screen was opened with, where the screen goes, which events the holders hear and
// what the view is asked to show; and where back goes.

#include "../../blocs/process_form/process_form_fixture.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "core/registry.h"
#include "modules/process/process_flow_controller.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/log_repository.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"

#include "support/event_recorder.h"

#include <QCoreApplication>
#include <QFile>

#include <stdexcept>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The three ids differ so that a recorded route or event shows which process it was about. Only
// the boxes a test fills hold them: the parent and the child are added by the tests that need them
// stored.
constexpr qint64 kFlowProcess = 9401;
constexpr qint64 kFlowParent = 9400;
constexpr qint64 kFlowChild = 9402;
constexpr qint64 kFlowPage = 12;

// Answers once `gate` is free, when there is one.
QCoro::Task<QString> flowTestDownload(QString url, QString answer, QStringList *asked,
                                      AsyncLock *gate)
{
    // Noted before any wait, so a download held at the gate already counts as asked for.
    asked->append(url);
    if (gate) {
        AsyncLock::Awaiter waiting = gate->lock();
        AsyncLock::Guard passed = co_await waiting;
    }
    // An empty answer stands for a failed download, and the exception reaches whoever awaits the
    // task.
    if (answer.isEmpty())
        throw std::runtime_error("not reached");
    co_return answer;
}

// Hands the lock's guard to a plain test function, which cannot co_await; runSync() drives this
// task. The gate is taken by reference and must outlive it.
QCoro::Task<AsyncLock::Guard> flowTakeGate(AsyncLock &gate)
{
    AsyncLock::Awaiter waiting = gate.lock();
    co_return co_await waiting;
}

// Ids are derived from the order: order 2 gives detail 202 and step 62. With a path, the step also
// gets an asset named "Rapport", the title expected later in "pdf Rapport file".
ProcessDetail flowStep(qint64 order, bool valid, std::optional<QString> pdf = std::nullopt)
{
    ProcessDetail d;
    d.id = 200 + order;
    d.isValid = valid;
    ProcessStep s;
    s.id = 60 + order;
    s.ordre = order;
    d.etape = s;
    if (pdf) {
        Asset a;
        a.nom = QStringLiteral("Rapport");
        a.path = pdf;
        d.asset = a;
    }
    return d;
}

Process flowProcessOf(qint64 id)
{
    Process p;
    p.id = id;
    return p;
}

// Three steps, the first two validated, the second one shown.
ProcessFormulaState flowState(StatusEnum status)
{
    ProcessFormulaState s;
    s.process = flowProcessOf(kFlowProcess);
    s.pageId = kFlowPage;
    s.steps = {flowStep(1, true), flowStep(2, true), flowStep(3, false)};
    // The index counts from 0 while the order counts from 1, so index 1 is the step made with
    // order 2. The step after it, index 2, is the one expected in "engine: step 2".
    s.stepIndex = 1;
    s.status = status;
    return s;
}

// Turns a navigator call into one line that the tables can compare. A pop carrying a list with
// process 9401 becomes "pop [9401]", and a pop without a value becomes "pop null".
QString flowRoute(const RecordingNavigator::Call &c)
{
    switch (c.op) {
    case RecordingNavigator::Op::Pop:
        return QStringLiteral("pop ") + QString::fromUtf8(toJson(c.value));
    case RecordingNavigator::Op::Replace: {
        // The arguments are read back from the value passed with the route. Process -1 means they
        // could not be read, while "-" marks a parent or a step that is absent.
        const std::optional<ProcessScreenArguments> a = ProcessScreenArguments::from(c.value);
        return QStringLiteral("replace %1 process %2 parent %3 step %4")
                .arg(c.route)
                .arg(a ? a->processId : -1)
                .arg(a && a->parentId ? QString::number(*a->parentId) : QStringLiteral("-"))
                .arg(a && a->validateStep ? QString::number(*a->validateStep)
                                          : QStringLiteral("-"));
    }
    case RecordingNavigator::Op::PushAndRemoveAll:
        return QStringLiteral("fresh ") + c.route;
    default:
        return QStringLiteral("other ") + c.route;
    }
}

// Builds the controller over recording holders and a recording navigator, and keeps three logs:
// `events` for what the holders were sent, `shown` for the controller's signals and `downloads`
// for the addresses asked. A test sets the download members first, calls open(), clears the logs
// it compares, then calls publish().
class ProcessFlowControllerTest : public ProcessFormTest
{
protected:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // All the recorders write to the one `events` list, so a comparison also checks the order
        // of events across different holders, such as the lists hearing of the process before the
        // engine changes step.
        engine.record<ProcessStepChangeEvent>(events, [](const ProcessStepChangeEvent &e) {
            return QStringLiteral("engine: step %1").arg(e.stepIndex);
        });
        engine.record<ProcessNavigateEvent>(events, [](const ProcessNavigateEvent &) {
            return QStringLiteral("engine: save and close");
        });
        lists.record<ProcessPutEvent>(events, [](const ProcessPutEvent &e) {
            QStringList ids;
            for (const Process &p : e.processes)
                ids.append(QString::number(p.id));
            return QStringLiteral("lists: ") + ids.join(u',');
        });
        capture.record<ActivityCaptureSurveysLinkProcessEvent>(
                events, [](const ActivityCaptureSurveysLinkProcessEvent &e) {
                    return QStringLiteral("capture: link %1").arg(e.processId);
                });
        routines.record<GammeClearAllRowEvent>(events, [](const GammeClearAllRowEvent &) {
            return QStringLiteral("routines: clear rows");
        });
        drawer.record<DrawerChangeEvent>(events, [](const DrawerChangeEvent &e) {
            return QStringLiteral("drawer: ") + e.key;
        });
        Authentication a;
        a.idUser = 5;
        // This company is expected again in the arguments of a created child, which shows that it
        // comes from the session and not from the process.
        a.idCompany = 33;
        auth.emitState({AuthenticationStatus::authenticated, a});
        pdfFile = dir.filePath(QStringLiteral("rapport.pdf"));
        // The file has to exist on disk: a download that answers with a path to no file is treated
        // as failed, as "/nowhere.pdf" shows further down. The local QFile closes when this method
        // ends, which writes the content out.
        QFile file(pdfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }

    void TearDown() override
    {
        // The controller goes first because it works on the engine and the other holders. The
        // engine then finishes its pending work and queued Qt events run while the fixture's
        // members still exist, and only after that does the base class clean up.
        flow.reset();
        runSync(engine.idle());
        QCoreApplication::processEvents();
        ProcessFormTest::TearDown();
    }

    // The screen's flows over the state `at`, opened with `arguments`.
    ProcessFlowController &open(const ProcessFormulaState &at, ProcessScreenArguments arguments)
    {
        // The controller is built over the same state with status success, which leads to no
        // action. The status under test therefore arrives only with the later emit, when the
        // controller is there to hear it.
        ProcessFormulaState before = at;
        before.status = StatusEnum::success;
        engine.emitState(before);
        // Set here for every caller, so the table rows never need to fill it in.
        arguments.processId = kFlowProcess;
        // The answer and the gate choice are taken now, so `downloadAnswer`, `gated` and
        // `withDownload` must be set before open(); changing them afterwards does not affect this
        // controller.
        QString answer = downloadAnswer;
        QStringList *asked = &downloads;
        AsyncLock *waitFor = gated ? &gate : nullptr;
        // Assigning builds the new controller before the old one is destroyed. The loops reset
        // `flow` after each case, so two controllers never listen to the engine at once.
        flow = std::make_unique<ProcessFlowController>(
                ProcessFlowParts{.engine = engine,
                                 .authentication = auth,
                                 .navigator = navigator,
                                 .processes = lists,
                                 .capture = capture,
                                 .routines = routines,
                                 .menu = menu,
                                 .drawer = drawer,
                                 .download = withDownload
                                         ? std::function<QCoro::Task<QString>(QString)>(
                                                 [answer, asked, waitFor](QString url) {
                                                     // The lambda is not a coroutine itself; it passes
                                                     // everything on as parameters, which are kept in the
                                                     // coroutine's own frame. A fetch still waiting at
                                                     // the gate thus survives the destruction of the
                                                     // controller and of this lambda. The list and the
                                                     // gate are plain pointers into the fixture.
                                                     return flowTestDownload(std::move(url), answer,
                                                                             asked, waitFor);
                                                 })
                                         : nullptr},
                std::move(arguments));
        QObject::connect(
                flow.get(), &ProcessFlowController::showPdf,
                [this](const std::optional<QString> &title, const QString &file, bool finished) {
                    // The full path differs with the test directory, so the expected file is
                    // written as "file" and any other path in full. A finished process adds a last
                    // word, as in "pdf Rapport file finished".
                    shown.append(QStringLiteral("pdf %1 %2%3")
                                         .arg(title.value_or(QString()),
                                              file == pdfFile ? QStringLiteral("file") : file,
                                              finished ? QStringLiteral(" finished") : QString()));
                });
        QObject::connect(flow.get(), &ProcessFlowController::showMessages,
                         [this](const QStringList &messages) {
                             shown.append(QStringLiteral("messages ") + messages.join(u'|'));
                         });
        QObject::connect(flow.get(), &ProcessFlowController::showNotice,
                         [this](const QString &text, NoticeKind kind) {
                             shown.append((kind == NoticeKind::Error ? QStringLiteral("error ")
                                                                     : QStringLiteral("notice "))
                                          + text);
                         });
        // The reference is good until `flow` is reset or open() is called again.
        return *flow;
    }

    // Publishes the state and lets the handlers and fetches run.
    void publish(const ProcessFormulaState &s)
    {
        // The order matters: the emit starts the controller's reaction, idle() lets the engine
        // work off the events it was sent, and processEvents() delivers what is still queued in
        // Qt.
        engine.emitState(s);
        runSync(engine.idle());
        QCoreApplication::processEvents();
    }

    QStringList routes() const
    {
        QStringList out;
        for (const RecordingNavigator::Call &c : navigator.calls())
            out.append(flowRoute(c));
        return out;
    }

    // The box classes over the store in use.
    Registry boxClasses;
    // Members are built in the order they are declared, so `boxClasses` has to stand above the
    // engine, and the repositories above the capture and routine holders that take them.
    EventRecorder<ProcessFormulaBloc> engine{equipment,
                                             fichiers,
                                             processes,
                                             navigator,
                                             notify,
                                             ProcessFormBoxes::from(boxClasses),
                                             ProcessFormulaServices{&clock, &timers}};
    EventRecorder<ProcessBloc> lists{processes, ProcessBox::instance(), clock};
    ActivityCaptureRepository captureRepository{client};
    ActivityInstanceRepository instanceRepository{client, ActivityBox::instance()};
    AssetRepository assetRepository{client};
    LogRepository logRepository{client};
    EventRecorder<ActivityCaptureBloc> capture{ActivityCaptureDeps{
            captureRepository, instanceRepository, assetRepository, fichiers, logRepository,
            ActivityCaptureBox::instance(), ActivityBox::instance(),
            ActivityInstanceBox::instance(), systemClock()}};
    GammeRepository gammeRepository{client};
    EventRecorder<GammeBloc> routines{
            gammeRepository, GammeBoxes{GammeMetricBox::instance(), GammeModeleBox::instance()}};
    MenuBloc menu;
    EventRecorder<DrawerBloc> drawer;
    StateHolder<AuthenticationState> auth;
    // Declared below the holders it refers to, so it is destroyed before them even when TearDown()
    // has not reset it.
    std::unique_ptr<ProcessFlowController> flow;
    QStringList events;
    // What the view was asked to show, in order.
    QStringList shown;
    QStringList downloads;
    QString pdfFile;
    // What the fake download answers; empty: it fails.
    QString downloadAnswer;
    // When false, open() passes an empty function, which stands for a platform that cannot
    // download.
    bool withDownload = true;
    // The download waits for the gate.
    bool gated = false;
    // Looked at only when `gated` is set; otherwise the download gets a null pointer and answers
    // without waiting.
    AsyncLock gate;
};

// ---- what follows a status ----

TEST_F(ProcessFlowControllerTest, EachStatusLeadsWhereTheStepAndTheArgumentsSay)
{
    // Makes 9400 a parent the device holds. Id 9499 is never added, so the row that uses it finds
    // nothing to open.
    ProcessBox::instance().add(flowProcessOf(kFlowParent));
    struct Case
    {
        const char *name;
        StatusEnum status;
        // Changes the default state and arguments before the screen opens, so each row spells out
        // only how it differs from three steps with the second one shown and validated.
        std::function<void(ProcessFormulaState &, ProcessScreenArguments &)> shape;
        QStringList routes;
        QStringList events;
        QStringList shown = {};
    };
    const auto none = [](ProcessFormulaState &, ProcessScreenArguments &) {
    };
    // With index 2 of three steps shown and validated there is no next step, so the controller
    // pops with the process id instead of sending a step change.
    const auto lastShown = [](ProcessFormulaState &s, ProcessScreenArguments &) {
        s.steps[2].isValid = true;
        s.stepIndex = 2;
    };
    // The lists hear of process 9401 in every row that signs, forwards, notifies or closes,
    // whether or not the screen then moves.
    const QString put = QStringLiteral("lists: %1").arg(kFlowProcess);
    const QString closed = QStringLiteral("pop [%1]").arg(kFlowProcess);
    const QList<Case> cases{
            {"a validated step moves on", StatusEnum::signed_, none, {}, {put, "engine: step 2"}},
            {"forwarded and notified move on the same way",
             StatusEnum::forwarded,
             none,
             {},
             {put, "engine: step 2"}},
            {"notified", StatusEnum::notified, none, {}, {put, "engine: step 2"}},
            {"a step left open stays",
             StatusEnum::signed_,
             [](ProcessFormulaState &s, ProcessScreenArguments &) { s.steps[1].isValid = false; },
             {},
             {put}},
            {"a signed tab keeps the step",
             StatusEnum::signed_,
             [](ProcessFormulaState &s, ProcessScreenArguments &) { s.tab = ProviderService{}; },
             {},
             {put}},
            {"the last validated step closes with the process",
             StatusEnum::signed_,
             lastShown,
             {closed},
             {put}},
            {"a closed process closes", StatusEnum::closeProcess, none, {closed}, {put}},
            {"the step the screen was opened for returns to the log",
             StatusEnum::signed_,
             [](ProcessFormulaState &, ProcessScreenArguments &a) {
                 // Matches the shown index 1, so the screen's purpose is fulfilled. Coming from
                 // the log, it pops without a value rather than moving on to step 2.
                 a.validateStep = 1;
                 a.fromPage = QStringLiteral("log");
             },
             {"pop null"},
             {put}},
            {"the step the screen was opened for returns to the stored parent",
             StatusEnum::signed_,
             [](ProcessFormulaState &, ProcessScreenArguments &a) {
                 // The same match with a stored parent replaces the screen by that parent. The
                 // parent is opened with neither a parent nor a step of its own, hence the two
                 // dashes in the route.
                 a.validateStep = 1;
                 a.parentId = kFlowParent;
             },
             {QStringLiteral("replace /processForm process %1 parent - step -").arg(kFlowParent)},
             {put}},
            {"a parent the device does not hold is not opened",
             StatusEnum::signed_,
             [](ProcessFormulaState &, ProcessScreenArguments &a) {
                 // The step matches but the parent is not in the box. The screen then stays where
                 // it is: it neither navigates nor falls back to the next step.
                 a.validateStep = 1;
                 a.parentId = 9499;
             },
             {},
             {put}},
            {"another step than the one opened for moves on",
             StatusEnum::signed_,
             [](ProcessFormulaState &, ProcessScreenArguments &a) {
                 // Index 0 is not the shown index 1, so the stored parent is ignored and the
                 // normal move to step 2 applies.
                 a.validateStep = 0;
                 a.parentId = kFlowParent;
             },
             {},
             {put, "engine: step 2"}},
            {"assigned processes go to the lists",
             StatusEnum::assigned,
             [](ProcessFormulaState &s, ProcessScreenArguments &) {
                 // The lists get the assigned processes alone; the process on the screen, 9401, is
                 // not among them.
                 s.assignedProcesses = {flowProcessOf(9410), flowProcessOf(9411)};
             },
             {},
             {"lists: 9410,9411"}},
            {"nothing assigned tells the lists nothing", StatusEnum::assigned, none, {}, {}},
            {"a returned step without a PDF stays", StatusEnum::returned, none, {}, {}},
            {"a refusal lists its messages",
             StatusEnum::error,
             [](ProcessFormulaState &s, ProcessScreenArguments &) {
                 // Messages need not be text: the number 7 is shown as "7" beside the string.
                 s.errors = Value(ValueList{Value("Signature manquante"), Value(qint64(7))});
             },
             {},
             {},
             {"messages Signature manquante|7"}},
            {"a refusal without messages is the action bar's to say",
             StatusEnum::error,
             [](ProcessFormulaState &s, ProcessScreenArguments &) {
                 // An empty list must not raise an empty message box, so nothing at all is
                 // expected in `shown`.
                 s.errors = Value(ValueList{});
             },
             {},
             {}},
            {"a save changes nothing", StatusEnum::success, none, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessFormulaState s = flowState(c.status);
        ProcessScreenArguments arguments;
        c.shape(s, arguments);
        open(s, arguments);
        // Cleared after open(), so that only what follows the published status is compared, not
        // traces of the setup or of the row before.
        navigator.clearCalls();
        events.clear();
        shown.clear();
        publish(s);
        EXPECT_EQ(routes(), c.routes);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(shown, c.shown);
        // Gone before the next open() emits its starting state, which this row's controller would
        // otherwise hear.
        flow.reset();
    }
}

TEST_F(ProcessFlowControllerTest, ACreatedChildOpensInPlaceWhenTheDeviceHoldsIt)
{
    // Only this child is held by the device. The last row asks for 9499, which is not, and so
    // expects neither a route nor a list update.
    ProcessBox::instance().add(flowProcessOf(kFlowChild));
    struct Case
    {
        const char *name;
        qint64 child;
        // Decides how the child is opened. When empty, the child is told to return after step 0;
        // with "linkWorkflow" it gets no step, so finishing one does not send it back. The parent
        // is 9401 in both cases.
        QString route;
        QStringList routes;
        QStringList events;
    };
    const QList<Case> cases{
            {"a child returns to this process once its first step is done",
             kFlowChild,
             QString(),
             {QStringLiteral("replace /processForm process %1 parent %2 step 0")
                      .arg(kFlowChild)
                      .arg(kFlowProcess)},
             {QStringLiteral("lists: %1").arg(kFlowChild),
              QStringLiteral("capture: link %1").arg(kFlowChild)}},
            {"a linked child stays open",
             kFlowChild,
             QStringLiteral("linkWorkflow"),
             {QStringLiteral("replace /processForm process %1 parent %2 step -")
                      .arg(kFlowChild)
                      .arg(kFlowProcess)},
             {QStringLiteral("lists: %1").arg(kFlowChild),
              QStringLiteral("capture: link %1").arg(kFlowChild)}},
            // The readings are linked all the same.
            {"a child the device does not hold is not opened",
             9499,
             QString(),
             {},
             {"capture: link 9499"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessFormulaState s = flowState(StatusEnum::created);
        s.subProcessId = c.child;
        s.route = c.route;
        open(s, {});
        navigator.clearCalls();
        events.clear();
        publish(s);
        EXPECT_EQ(routes(), c.routes);
        EXPECT_EQ(events, c.events);
        // The row with the unknown child makes no call, and last() must not be used on an empty
        // list.
        if (!navigator.calls().isEmpty()) {
            // The board and the session's company go with the child.
            const std::optional<ProcessScreenArguments> a
                    = ProcessScreenArguments::from(navigator.calls().last().value);
            ASSERT_TRUE(a);
            // The page comes from the engine's state and the company from the authentication state
            // set in SetUp().
            EXPECT_EQ(a->pageId, kFlowPage);
            EXPECT_EQ(a->companyId, 33);
        }
        flow.reset();
    }
}

TEST_F(ProcessFlowControllerTest, TheStepPdfIsFetchedShownAndAFinishedProcessClosesOnceItIsRead)
{
    struct Case
    {
        const char *name;
        StatusEnum status;
        bool lastStep;
        QStringList shown;
        // After the PDF is closed.
        QStringList routes;
    };
    const QString preparing = QStringLiteral("notice Le PDF de l'étape est en préparation…");
    const QString ready = QStringLiteral("notice Le PDF de l'étape est prêt.");
    const QList<Case> cases{
            {"a returned step shows its PDF",
             StatusEnum::returned,
             false,
             {preparing, ready, "pdf Rapport file"},
             {}},
            {"a step that moves on shows its PDF",
             StatusEnum::signed_,
             false,
             {preparing, ready, "pdf Rapport file"},
             {}},
            {"the last step's PDF closes the process once read",
             StatusEnum::signed_,
             true,
             {preparing, ready, "pdf Rapport file finished"},
             {QStringLiteral("pop [%1]").arg(kFlowProcess)}},
    };
    // Names the file written in SetUp(), so the fetch succeeds. It is set before the loop because
    // open() copies it.
    downloadAnswer = pdfFile;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessFormulaState s = flowState(c.status);
        // The shown step has none: the first step's is taken.
        s.steps[0] = flowStep(1, true, QStringLiteral("/uploads/rapport.pdf"));
        // Here the third step is shown and validated, so the process is finished. The PDF still
        // comes from the first step, two places before the shown one.
        if (c.lastStep) {
            s.steps[2].isValid = true;
            s.stepIndex = 2;
        }
        open(s, {});
        navigator.clearCalls();
        shown.clear();
        downloads.clear();
        publish(s);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(downloads, QStringList{"/uploads/rapport.pdf"});
        // Nothing closes before the PDF is read.
        EXPECT_TRUE(routes().isEmpty());
        // The view reports that the PDF was closed and passes back the finished flag it was given
        // by showPdf. True pops with process 9401, while false leaves the screen as it is.
        flow->stepPdfClosed(c.lastStep);
        EXPECT_EQ(routes(), c.routes);
        flow.reset();
    }
}

TEST_F(ProcessFlowControllerTest, AStepPdfThatCannotBeFetchedIsSaidAndTheScreenStays)
{
    struct Case
    {
        const char *name;
        bool download;
        QString answer;
    };
    const QList<Case> cases{
            {"the download fails", true, QString()},
            {"the download names no file of this machine", true, QStringLiteral("/nowhere.pdf")},
            {"the platform has no downloads", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        withDownload = c.download;
        downloadAnswer = c.answer;
        // This status would normally pop with the process id at once. With a PDF on the shown step
        // the close depends on the PDF having been read, so a failed fetch leaves the screen open.
        ProcessFormulaState s = flowState(StatusEnum::closeProcess);
        s.steps[1] = flowStep(2, true, QStringLiteral("/uploads/rapport.pdf"));
        open(s, {});
        navigator.clearCalls();
        shown.clear();
        publish(s);
        // The three causes look alike to the user: the preparing notice comes first, even without
        // a download function, and then one error.
        EXPECT_EQ(shown,
                  (QStringList{"notice Le PDF de l'étape est en préparation…",
                               "error Le PDF de l'étape n'a pas pu être affiché."}));
        EXPECT_TRUE(routes().isEmpty());
        flow.reset();
    }
}

TEST_F(ProcessFlowControllerTest, AFetchThatOutlivesTheScreenShowsNothing)
{
    downloadAnswer = pdfFile;
    gated = true;
    // The test holds the gate before the screen opens, so the fetch started below is sure to stop
    // there.
    AsyncLock::Guard held = runSync(flowTakeGate(gate));
    ProcessFormulaState s = flowState(StatusEnum::returned);
    s.steps[1] = flowStep(2, true, QStringLiteral("/uploads/rapport.pdf"));
    open(s, {});
    // Emitted directly instead of through publish(), because the controller has to be destroyed
    // while its fetch is still waiting.
    engine.emitState(s);
    flow.reset();
    // Lets the fetch go on after the controller is gone; processEvents() then gives it the chance
    // to finish. It must do so without using the destroyed object.
    held.unlock();
    QCoreApplication::processEvents();
    EXPECT_EQ(downloads, QStringList{"/uploads/rapport.pdf"});
    // Only the notice sent before the wait is there. Neither the ready notice nor the PDF follows.
    EXPECT_EQ(shown, QStringList{"notice Le PDF de l'étape est en préparation…"});
}

// ---- back, the step tabs and the opening step ----

TEST_F(ProcessFlowControllerTest, BackSavesAndClosesOrOpensTheMenusFirstEntry)
{
    struct Case
    {
        const char *name;
        bool canPop;
        bool menuEntry;
        QStringList routes;
        QStringList events;
    };
    const QList<Case> cases{
            {"a screen to return to",
             true,
             true,
             {},
             {"routines: clear rows", "engine: save and close"}},
            {"nothing to return to",
             false,
             true,
             {"fresh /processList"},
             {"routines: clear rows", "drawer: menu-8"}},
            {"nothing to return to and no menu", false, false, {}, {"routines: clear rows"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own navigator because its history decides the outcome: two pushed
        // screens leave one to go back to, none leaves nothing.
        RecordingNavigator screens;
        if (c.canPop) {
            screens.push(QStringLiteral("/processList"));
            screens.push(QStringLiteral("/processForm"));
        }
        // Emitted even when empty, so that the entry of an earlier row does not remain in the
        // menu.
        MenuState items;
        if (c.menuEntry) {
            DrawerItem first;
            first.key = QStringLiteral("menu-8");
            first.route = QStringLiteral("/processList");
            first.arguments = ValueMap{{"pageId", kFlowPage}};
            items.data = {first};
        }
        menu.emitState(items);
        events.clear();
        // Built here rather than by open(), which always uses the fixture's navigator. The engine
        // keeps that other navigator, so `screens` records only what the controller itself does.
        ProcessFlowController back({.engine = engine,
                                    .authentication = auth,
                                    .navigator = screens,
                                    .processes = lists,
                                    .capture = capture,
                                    .routines = routines,
                                    .menu = menu,
                                    .drawer = drawer},
                                   {});
        screens.clearCalls();
        // The routine rows are cleared in all three rows, even when there is nowhere to go. The
        // menu's first entry is used only when nothing can be popped; its key goes to the drawer
        // and its route replaces all screens.
        back.leave();
        runSync(engine.idle());
        QStringList out;
        for (const RecordingNavigator::Call &call : screens.calls())
            out.append(flowRoute(call));
        EXPECT_EQ(out, c.routes);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(ProcessFlowControllerTest, TheScreenOpensAfterTheLastValidatedStepAndTabsChangeTheStep)
{
    ProcessFormulaState s = flowState(StatusEnum::success);
    // Starts on the first step with indexes 0 and 1 validated, so the step to open is index 2.
    s.stepIndex = 0;
    ProcessFlowController &opened = open(s, {});
    opened.openFirstOpenStep();
    opened.changeStep(0);
    // The events are compared without running the engine, so both are noted as they are sent.
    // Since the list was not cleared after open(), this also shows that opening the screen sends
    // none by itself.
    EXPECT_EQ(events, (QStringList{"engine: step 2", "engine: step 0"}));

    // Already on it: nothing is asked.
    events.clear();
    // Index 2 is now the shown step as well as the one to open, so a step change would be
    // pointless.
    s.stepIndex = 2;
    engine.emitState(s);
    opened.openFirstOpenStep();
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
