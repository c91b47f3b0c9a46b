// The runs, the planning, the readings screen of an activity equipment and the placement editor:
// filled, while loading, after a failure and without network (nothing answers the client here:
// every request takes the offline path). The editor's web view is the platform fake.

#include "gallery.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/activity/activity_planning_bloc.h"
#include "blocs/activity/activity_property_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "config/secure_storage.h"
#include "cookie/app_cookie_jar.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timers.h"
#include "database/store.h"
#include "modules/activity/activity_instance_view.h"
#include "modules/activity/activity_planning_view.h"
#include "modules/activity/activity_readings_view.h"
#include "modules/activity/placement_editor_view.h"
#include "modules/activity/reading_inputs.h"
#include "modules/app/stacked_navigator.h"
#include "platform/fakes/fake_web.h"
#include "platform/memory_secure_store.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/authentication_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace tarvik::gallery {

namespace shots_activity_runs {
namespace {

// Renders the activity screens on real repositories and blocs that have no server to reach. One
// `Site`, shared by all four shot functions, holds the store, the client, the blocs and the fake
// web views. The `Shown` types republish `emitState`, so a shot can put a bloc in the state it
// wants, while the offline shots let the real request fail. Because the blocs are shared, a shot
// emits its own state, and where a view may have started work it calls `idle` first.
struct ShownRuns : ActivityInstanceBloc
{
    using ActivityInstanceBloc::ActivityInstanceBloc;
    using ActivityInstanceBloc::emitState;
};
// Unlike the other three this one is not kept in `Site`: the planning view takes ownership of its
// bloc, so `planningShots` makes one when it needs it.
struct ShownPlanning : ActivityPlanningBloc
{
    using ActivityPlanningBloc::ActivityPlanningBloc;
    using ActivityPlanningBloc::emitState;
};
// Lets `readingsShots` fill the table once the view's own requests have ended.
struct ShownReadings : ActivityPropertyBloc
{
    using ActivityPropertyBloc::ActivityPropertyBloc;
    using ActivityPropertyBloc::emitState;
};
// `Site` builds this one last, as it takes two repositories, two boxes and the authentication
// bloc.
struct ShownActivities : ActivityBloc
{
    using ActivityBloc::ActivityBloc;
    using ActivityBloc::emitState;
};

// A null `name` or `progression` leaves the field as a new `ActivityInstance` has it, which is how
// the gaps in a row are shown. Names are decoded as UTF-8 for their accents; numbers and progress
// are plain ASCII.
ActivityInstance run(qint64 id, const char *number, const char *name, const char *progression,
                     std::optional<QDateTime> updated, bool synced)
{
    ActivityInstance r;
    r.id = id;
    r.activityId = 1;
    r.number = QString::fromLatin1(number);
    if (name)
        r.name = QString::fromUtf8(name);
    if (progression)
        r.progression = QString::fromLatin1(progression);
    r.updatedDate = std::move(updated);
    r.synchronized = synced;
    return r;
}

// Each row covers a case: 101 is complete and synchronized, 102 is partly done and not
// synchronized, 103 has a long name but neither progress nor date, and 104 has no name and a
// two-digit number. The dates are fixed, so the pictures do not change from day to day.
QList<ActivityInstance> sampleRuns()
{
    const QDate day(2026, 12, 1);
    return {run(101, "1", "Tournée chaufferie", "100", QDateTime(day, QTime(16, 40)), true),
            run(102, "2", "Tournée chaufferie", "45", QDateTime(day.addDays(1), QTime(9, 5)),
                false),
            run(103, "3", "Relevés atelier d'usinage et contrôle des compresseurs", nullptr,
                std::nullopt, false),
            run(104, "12", nullptr, "10", QDateTime(day.addDays(3), QTime(7, 30)), true)};
}

// `due` may be empty, for an activity without a due date.
Activity planned(qint64 id, const char *name, std::optional<QDateTime> due)
{
    Activity a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    a.dueDate = std::move(due);
    return a;
}

// The last entry joins a long name to a missing due date, so wrapping and the empty date are seen
// in one row.
QList<Activity> samplePlanning()
{
    return {planned(1, "Tournée chaufferie", QDateTime(QDate(2026, 12, 31), QTime(8, 0))),
            planned(2, "Relevés atelier d'usinage", QDateTime(QDate(2027, 1, 15), QTime(14, 30))),
            planned(3, "Contrôle des extincteurs du bâtiment B et des issues de secours",
                    std::nullopt)};
}

QList<Survey> sampleReadings()
{
    QList<Survey> out;
    const std::pair<qint64, const char *> rows[]
            = {{1, "Pression d'entrée"}, {2, "Température de sortie"}, {3, "Photo du manomètre"}};
    for (const auto &[id, name] : rows) {
        Survey s;
        s.id = id;
        s.name = QString::fromUtf8(name);
        // Reading 3, the photo, gets type 2 and the two measures type 1, so the table shows more
        // than one type.
        s.type = id == 3 ? 2 : 1;
        out.append(s);
    }
    return out;
}

// The ids 61 and 7 and the code "ACTIVITY" are repeated in the parameters of `editorShots`; change
// them together to keep both screens on the same element.
ActivityEquipment element()
{
    ActivityEquipment e;
    e.id = 12;
    e.activiteId = 1;
    e.equipementId = 61;
    e.objectActiviteId = 7;
    e.typeCode = QStringLiteral("ACTIVITY");
    e.name = QStringLiteral("Chaudière gaz 450 kW");
    e.nom = e.name;
    return e;
}

// What the four shot functions share. Members are built from top to bottom and destroyed in
// reverse, so the blocs, declared last, go before the repositories, boxes, client and store they
// were made from.
struct Site
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    ApiClient client;
    MemorySecureStore secure;
    // This initializer and the two after it use members declared above them: `storage` takes
    // `secure`, `records` takes `storage`, and `authRepository` takes `client` and `records`.
    // Moving one up would hand it an object not yet constructed.
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    AuthenticationRepository authRepository{client, records, nullptr};
    SystemClock clock;
    ManualTimers timers;
    AppCookieJar jar;
    fakes::FakeInAppWebViewFactory webViews;
    std::unique_ptr<ActivityInstanceRepository> runsRepository;
    std::unique_ptr<ActivityPlanningRepository> plannings;
    std::unique_ptr<ActivityRepository> activitiesRepository;
    std::unique_ptr<ActivityEquipmentRepository> equipmentRepository;
    std::unique_ptr<ActivityInstanceBox> runBox;
    std::unique_ptr<ActivityPropertyBox> readingBox;
    std::unique_ptr<ActivityEquipmentBox> equipmentBox;
    std::unique_ptr<AuthenticationBloc> authentication;
    std::unique_ptr<ShownRuns> runs;
    std::unique_ptr<ShownReadings> readings;
    std::unique_ptr<ActivityEquipmentBloc> equipment;
    std::unique_ptr<ShownActivities> activities;

    // Goes from the bottom up: environment and client address, store and boxes, repositories, box
    // objects, then blocs. Each step uses the results of those before it.
    Site()
    {
        // The environment is shared by the process and another group may have configured it
        // already; in that case it is left as it is.
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        // Opens the whole layout, so the box objects made further down find their boxes whatever
        // screen is shown.
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        runsRepository
                = std::make_unique<ActivityInstanceRepository>(client, ActivityBox::instance());
        plannings = std::make_unique<ActivityPlanningRepository>(client);
        activitiesRepository
                = std::make_unique<ActivityRepository>(client, ActivityBox::instance());
        equipmentRepository = std::make_unique<ActivityEquipmentRepository>(client);
        runBox = std::make_unique<ActivityInstanceBox>(*store);
        readingBox = std::make_unique<ActivityPropertyBox>(*store);
        equipmentBox = std::make_unique<ActivityEquipmentBox>(*store);
        // Made before `activities`, which is given a reference to it.
        authentication = std::make_unique<AuthenticationBloc>(
                authRepository, AuthenticationBox::instance(), clock, 3600 * 1000);
        runs = std::make_unique<ShownRuns>(*runsRepository, *runBox);
        readings = std::make_unique<ShownReadings>(*activitiesRepository, *readingBox);
        equipment = std::make_unique<ActivityEquipmentBloc>(*equipmentRepository, *equipmentBox);
        activities = std::make_unique<ShownActivities>(*activitiesRepository, *runsRepository,
                                                       ActivityBox::instance(), *runBox,
                                                       *authentication);
        // Comes after `setBaseUrl`, because the cookie is stored for that address. The views
        // receive the same address as `apiHost`, so the cookie matches the host they ask for.
        jar.setCookiesFromUrl({QNetworkCookie("PHPSESSID", "gallery")}, client.baseUrl());
    }

    // Members are still alive while this body runs, so pending work of the blocs ends before
    // anything it uses is destroyed.
    ~Site() { idle(); }

    // Runs the `idle` of the four shared blocs to its end, one after the other. The planning bloc
    // belongs to its view and is not covered, so `planningShots` waits for it separately. The list
    // type is spelled out because the four pointers have different types and need their common
    // base.
    void idle()
    {
        for (StateHolderBase *holder : std::initializer_list<StateHolderBase *>{
                     runs.get(), readings.get(), equipment.get(), activities.get()})
            runSync(holder->idle());
    }

    // The parameter `webViews` hides the member of the same name: the views get the factory the
    // caller passes, not necessarily the one of this `Site`. The navigator and the notifier also
    // come from the caller, as they belong to one shot.
    ActivityReadingsServices readingServices(Navigator &navigator, Notify &notify,
                                             InAppWebViewFactory *webViews)
    {
        return {.readings = *readings,
                .equipment = *equipment,
                .activities = *activities,
                .navigator = navigator,
                .notify = notify,
                .timers = timers,
                .webViews = webViews,
                .apiHost = client.baseUrl(),
                .cookies = jar,
                .authentication = *authentication};
    }
};

// Built on the first call, not when the groups are registered, so a run that keeps none of these
// groups never opens the store. Later calls, in other looks too, return the same object with the
// state the last shot left in it.
Site &theSite()
{
    static Site s;
    return s;
}

// Captures the list once per state, then once more with a search typed in.
bool runsShots(Shot &shot)
{
    Site &s = theSite();
    StackedNavigator navigator{RouteTable()};
    bool ok = true;
    // Loading and error carry no runs, so they show the screens of a first load; the last entry is
    // a success with nothing in it, which is a different screen from an error.
    const std::pair<ActivityInstanceState, const char *> states[] = {
            {{StatusEnum::success, sampleRuns()}, "activity-runs"},
            {{StatusEnum::loading, {}}, "activity-runs-loading"},
            {{StatusEnum::error, {}}, "activity-runs-error"},
            {{StatusEnum::success, {}}, "activity-runs-empty"},
    };
    for (const auto &[state, name] : states) {
        // Emitted before the view is made, so the view starts out in that state.
        s.runs->emitState(state);
        shot.setPage(new ActivityInstanceView({*s.runs, navigator, shot.notify()}, std::nullopt));
        ok &= shot.capture(QString::fromLatin1(name));
    }
    // A search: the run without an activity name goes.
    s.runs->emitState({StatusEnum::success, sampleRuns()});
    // The loop ended on the empty list, hence the runs emitted again just above for the search to
    // work on.
    auto *view = new ActivityInstanceView({*s.runs, navigator, shot.notify()}, std::nullopt);
    shot.setPage(view);
    view->searchField()->setFocus();
    // "chauff" occurs in the names of runs 101 and 102 and not in that of 103, so two of the four
    // rows match.
    view->searchField()->insert(QStringLiteral("chauff"));
    ok &= shot.capture(QStringLiteral("activity-runs-search"));
    return ok;
}

// The first view is driven by hand through three states; the second makes its own bloc and really
// fails.
bool planningShots(Shot &shot)
{
    Site &s = theSite();
    StackedNavigator navigator{RouteTable()};
    const ActivityPlanningScreenServices services{*s.plannings, *s.runsRepository, navigator,
                                                  shot.notify()};
    bool ok = true;
    {
        auto planning = std::make_unique<ShownPlanning>(*s.plannings, *s.runsRepository);
        // Taken before the move below, which leaves `planning` null; this pointer is then the way
        // to reach the bloc inside the view.
        ShownPlanning *shown = planning.get();
        auto *view = new ActivityPlanningView(services, std::move(planning), std::nullopt);
        // Emitted after the view is constructed, so the sample takes the place of the state it
        // started with.
        shown->emitState({StatusEnum::success, samplePlanning(), std::nullopt});
        shot.setPage(view);
        ok &= shot.capture(QStringLiteral("activity-planning"));
        // The same view goes on to the next state with its activities kept, as when a run is being
        // created from the list.
        shown->emitState({StatusEnum::loading, samplePlanning(), std::nullopt});
        ok &= shot.capture(QStringLiteral("activity-planning-creating"));
        // A creation that failed: the list stays and the notice says so.
        shown->emitState({StatusEnum::error, samplePlanning(), std::nullopt});
        ok &= shot.capture(QStringLiteral("activity-planning-create-failed"));
    }
    // Without network the load fails at once.
    auto *offline = new ActivityPlanningView(services, qint64(1));
    shot.setPage(offline);
    // Waits for the failed load to end; otherwise the picture could catch the loading state.
    runSync(offline->planning().idle());
    ok &= shot.capture(QStringLiteral("activity-planning-offline"));
    return ok;
}

// Each view is set, left to finish its own requests, then given the sample readings. The order
// matters: a request still pending could otherwise replace the sample with its failure.
bool readingsShots(Shot &shot)
{
    Site &s = theSite();
    StackedNavigator navigator{RouteTable()};
    fakes::FakeInAppWebViewFactory &webViews = s.webViews;
    bool ok = true;
    for (const bool panel : {false, true}) {
        // The side panel exists just for wide shots, so a narrow look gives "activity-readings"
        // and no "activity-readings-panel".
        if (panel && !shot.wide())
            continue;
        auto *view = new ActivityPropertyView(
                s.readingServices(navigator, shot.notify(), &webViews), element(), false, panel);
        shot.setPage(view);
        // Without network the requests end in failure; the success emitted next is what the
        // picture shows.
        s.idle();
        s.readings->emitState({StatusEnum::success, sampleReadings()});
        ok &= shot.capture(panel ? QStringLiteral("activity-readings-panel")
                                 : QStringLiteral("activity-readings"));
    }
    // A valid activity: the name and the table are read-only, the eye is idle.
    auto *valid = new ActivityPropertyView(s.readingServices(navigator, shot.notify(), &webViews),
                                           element(), true, false);
    shot.setPage(valid);
    s.idle();
    s.readings->emitState({StatusEnum::success, sampleReadings()});
    ok &= shot.capture(QStringLiteral("activity-readings-valid"));
    // A rename without network, told of.
    auto *offline = new ActivityPropertyView(s.readingServices(navigator, shot.notify(), &webViews),
                                             element(), false, false);
    shot.setPage(offline);
    s.idle();
    s.readings->emitState({StatusEnum::success, sampleReadings()});
    // The line edit is looked up inside the input, and set only if found.
    if (auto *field = offline->nameField()->input()->findChild<QLineEdit *>())
        field->setText(QStringLiteral("Chaudière gaz 450 kW - nord"));
    offline->rename();
    // The rename has to have failed before the capture, for its notice to be in the picture.
    s.idle();
    ok &= shot.capture(QStringLiteral("activity-readings-rename-offline"));
    return ok;
}

// Follows one editor page from loading to failure, then shows a second one that has no web engine.
bool editorShots(Shot &shot)
{
    Site &s = theSite();
    StackedNavigator navigator{RouteTable()};
    fakes::FakeInAppWebViewFactory &webViews = s.webViews;
    const PlacementEditorParams params{61, 7, QStringLiteral("ACTIVITY"), false};
    // The factory is the one thing that varies: the fake one, or null for a platform without a web
    // view.
    const auto services = [&](InAppWebViewFactory *factory) {
        return PlacementEditorServices{.webViews = factory,
                                       .apiHost = s.client.baseUrl(),
                                       .cookies = s.jar,
                                       .authentication = *s.authentication,
                                       .navigator = navigator};
    };
    bool ok = true;
    auto *page = new ActivityPropertyVisualView(services(&webViews), params);
    shot.setPage(page);
    // Captured before the fake reports anything about the page, so the editor is still waiting.
    ok &= shot.capture(QStringLiteral("placement-editor-loading"));
    // Offline: the engine reports the page failed.
    if (!webViews.made.isEmpty() && webViews.made.back())
        webViews.made.back()->simulateLoad(false);
    // `made` belongs to the shared factory and may hold views from earlier shots; the last entry
    // is the newest, which is why the failure was reported to `back()`.
    ok &= shot.capture(QStringLiteral("placement-editor-offline"));
    // With a null factory no web view can be made, and the page has to say so itself.
    shot.setPage(new ActivityPropertyVisualView(services(nullptr), params));
    ok &= shot.capture(QStringLiteral("placement-editor-no-engine"));
    // Puts a blank page in the editor's place while `navigator`, a local the editor was given,
    // still exists. It is not captured.
    shot.setPage(new QWidget);
    return ok;
}

// `--only` looks at these group names, not at the picture names: "activity-runs" keeps the search
// shot as well, since it belongs to that group.
const Registrar a("activity-runs", runsShots);
const Registrar b("activity-planning", planningShots);
// Named apart from the group "activity-readings", which shows the inputs of the form and not this
// screen.
const Registrar c("activity-readings-screen", readingsShots);
const Registrar d("placement-editor", editorShots);

} // namespace
} // namespace shots_activity_runs

} // namespace tarvik::gallery
