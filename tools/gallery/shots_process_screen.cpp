// The screen of an open process: an ordinary step, a step filled once per work station, the
// same step whose workflow lacks its container element, a process whose steps are all validated
// (locked), the banner of a device that lost its network, the note of work kept on the device,
// and a reading step under its capture progress with the chat button counting unread messages.

#include "gallery.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/message/message_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "components/routes/screen_parts.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "database/store.h"
#include "modules/activity_capture/activity_capture_parts.h"
#include "modules/app/stacked_navigator.h"
#include "modules/chat/chat_parts.h"
#include "modules/process/process_model_view.h"
#include "platform/fakes/fake_services.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/log_repository.h"
#include "repositories/message_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/store_layout.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace tarvik::gallery {

namespace shots_process_screen {
namespace {

// Draws the screen of one open process in seven situations. process() builds the record as a
// server would send it, OpenProcess holds the services the screen needs, and its show() turns the
// record into an engine state, builds the screen, captures it and takes it away again. The seven
// pictures share one OpenProcess, so whatever show() leaves in its holders is still there for the
// next. The ids are shared by the record, the permission key, the queue entry and the screen's
// arguments, and must be changed together.
struct ShownPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};

// `validated` steps done; `container`: the second step holds its tabs' values; `reading`: the
// first step is a reading step.
ValueMap process(int validated, bool container, bool reading = false)
{
    // The displayed name is given twice, as "nom" and as the French text, with Arabic beside it,
    // so the same record serves pictures in both languages.
    auto element = [](qint64 id, const char *name, const char *type, qint64 idx, const char *ar) {
        return Value(ValueMap{{"id", id},
                              {"nom", QString::fromUtf8(name)},
                              {"dataType", QString::fromLatin1(type)},
                              {"idx", idx},
                              {"propertyValues",
                               ValueMap{{"language",
                                         ValueMap{{"fr", QString::fromUtf8(name)},
                                                  {"ar", QString::fromUtf8(ar)}}}}}});
    };
    ValueList second{
            element(91106, "Habilitation vérifiée par", "short_text", 1, "تحقق من التأهيل"),
            element(91107, "Remarque du poste", "long_text", 2, "ملاحظة المركز")};
    // The container goes first because its idx is 0, which keeps the list in idx order. Without it
    // the step still asks for one entry per station but has no element to hold them: this is the
    // misconfigured picture.
    if (container)
        second.prepend(element(91105, "Postes", "prestataire_container", 0, "المراكز"));
    // config is taken by value, so adding the Arabic name changes this step's copy and leaves the
    // caller's map alone.
    auto step = [](qint64 id, const char *name, const char *ar, qint64 order, ValueList elements,
                   ValueMap config) {
        config.insert("language", ValueMap{{"ar", QString::fromUtf8(ar)}});
        return Value(ValueMap{{"id", id},
                              {"nom", QString::fromUtf8(name)},
                              {"ordre", order},
                              {"config", config},
                              {"metriques", elements}});
    };
    // The second step depends on the first: its listControl names element 91102, whose value lists
    // the work stations. Changing that id here means changing it in the values below as well.
    ValueList steps{
            step(9111, "Préparation", "التحضير", 1,
                 {element(91101, "Lieu d'intervention", "short_text", 1, "مكان التدخل"),
                  element(91102, "Postes de travail", "short_text", 2, "مراكز العمل"),
                  element(91103, "Consignes de sécurité", "long_text", 3, "تعليمات السلامة")},
                 reading ? ValueMap{{"isGammeDeReleves", true}} : ValueMap{}),
            step(9112, "Contrôle par poste", "المراقبة حسب المركز", 2, second,
                 ValueMap{{"isPrestataire", true}, {"listControl", ValueList{qint64(91102)}}}),
            step(9113, "Clôture", "الإغلاق", 3,
                 {element(91108, "Bilan des travaux", "long_text", 1, "حصيلة الأعمال")}, {})};
    // Each record carries its whole step, as the server sends it.
    ValueList details;
    // Steps below the count are marked valid: validated = 1 gives true, false, false, and 3 gives
    // true for all three. Record ids run from 91010 to 91012.
    for (int i = 0; i < 3; ++i)
        details.append(ValueMap{
                {"id", qint64(91010 + i)}, {"isValid", i < validated}, {"etape", steps.at(i)}});
    // Values are keyed by element id written as text. The semicolons in 91102 separate three
    // stations: Échafaudage, Nacelle and Cordiste.
    ValueMap values{{"91101", "Toiture de l'atelier B"},
                    {"91102", "Échafaudage;Nacelle;Cordiste"},
                    {"91103", "Harnais obligatoire, balisage au sol."}};
    // The container's value is a map by station, then by element id. One station of the three has
    // an entry, so filled and unfilled tabs can both occur. Without the container element its
    // value is left out too.
    if (container)
        values.insert("91105", ValueMap{{"Échafaudage", ValueMap{{"91106", "Karim Benali"}}}});
    // The closing report is filled in just when the closing step itself counts as validated.
    if (validated == 3)
        values.insert("91108", "Travaux terminés sans incident.");
    // The model id 9110 reappears in the permission key page-11-9110, and the tab id under
    // etatEtapes has to be spelled exactly like a station in 91102.
    return ValueMap{{"id", qint64(9101)},
                    {"nomProcess", "TH-2026-0001"},
                    {"version", qint64(1)},
                    {"processModele",
                     ValueMap{{"id", qint64(9110)}, {"libelle", "Permis de travail en hauteur"}}},
                    {"etapes", steps},
                    {"processDetails", details},
                    {"etatEtapes",
                     ValueList{ValueMap{{"etapeId", qint64(9112)},
                                        {"tab", ValueMap{{"id", "Échafaudage"}}}}}},
                    {"rawData", values}};
}

// Members are destroyed in reverse order, which the references between them rely on: the client
// outlives the repositories, these outlive the blocs, and the last registry goes before the
// capture and message holders it was given.
struct OpenProcess
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there: nothing is sent while the shots are taken.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    SystemClock clock;
    ProcessBloc lists{processes, ProcessBox::instance(), clock};
    PermissionRepository permissionRepository{client};
    ShownPermission permissions{permissionRepository, PermissionBox::instance()};
    StackedNavigator navigator{RouteTable()};
    QuietNotify notify;
    // The box classes over the store in use.
    Registry boxClasses;
    // A pointer, because it can be built only in the constructor's body, once the store is open
    // and in force.
    std::unique_ptr<ProcessFormulaBloc> engine;
    StateHolder<AuthenticationState> auth;
    // Stands in for the device's network state; show() sets it, so the offline banner does not
    // depend on the machine taking the pictures.
    fakes::FakeConnectivity connectivity;
    ActivityCaptureRepository captures{client};
    ActivityInstanceRepository instances{client, ActivityBox::instance()};
    AssetRepository assets{client};
    LogRepository logRepository{client};
    ActivityCaptureBloc capture{ActivityCaptureDeps{
            captures, instances, assets, fichiers, logRepository, ActivityCaptureBox::instance(),
            ActivityBox::instance(), ActivityInstanceBox::instance(), systemClock()}};
    MessageRepository messageRepository{client};
    MessageBloc messages{messageRepository, fichiers};
    ActivityRepository activityRepository{client, ActivityBox::instance()};
    ActivityBloc activities{activityRepository, instances, ActivityBox::instance(),
                            ActivityInstanceBox::instance(), auth};
    GammeRepository gammes{client};
    GammeBloc routines{gammes, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    MenuBloc menu;
    DrawerBloc drawer;
    // The chat button and the capture progress, over the holders above.
    Registry registry;

    OpenProcess()
    {
        // The two holders are entered before the chat and capture parts are registered, as those
        // parts work over them.
        registry.use(capture);
        registry.use(messages);
        registerChatParts(registry.get<ScreenParts>());
        registerActivityCaptureParts(registry.get<ScreenParts>());
        if (!Environment::instance().isConfigured())
            Environment::instance().initConfig(
                    {QStringLiteral("http://127.0.0.1:9"),
                     QStringLiteral("http://127.0.0.1:9/.well-known/mercure"),
                     ConfigKind::Test,
                     {},
                     {},
                     {}});
        // The client gets its address apart from the environment, which may have been configured
        // earlier by another scene.
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        // From here on this store is the one in force, which the engine built next needs for its
        // form boxes.
        scoped = std::make_unique<ScopedBoxStore>(*store);
        engine = std::make_unique<ProcessFormulaBloc>(equipment, fichiers, processes, navigator,
                                                      notify, ProcessFormBoxes::from(boxClasses));
        // Full rights, editing included, so that a locked screen can come only from the validated
        // steps and not from a missing permission.
        Rights all;
        all.canRead = all.canCreate = all.canEdit = all.allowMobileAccess = true;
        permissions.emitState(
                PermissionState{PermissionMap{{"page-11-9110", all}}, StatusEnum::success});
    }

    ~OpenProcess() = default;

    // Takes one picture from start to end. The state is completed and emitted before the screen is
    // built, so the screen starts on its final content. The return value is the capture's result
    // alone.
    bool show(Shot &shot, const QString &name, int validated, bool container, bool online,
              bool reading = false, bool kept = false)
    {
        // runSync() waits for the engine to work the record out into a state; the lines after it
        // need the finished step, values and groups.
        ProcessFormulaState s = runSync(engine->updateState(
                Process::fromJson(process(validated, container, reading)), StatusEnum::success));
        s.pageId = 11;
        // A step validated on the device and not yet sent.
        const MapKey validation(offline::validationKey(9101, 9111, std::nullopt));
        // Queued before the screen is built, so the entry is there when the note is drawn. It
        // names step 9111, which the matching picture also marks valid with validated = 1.
        if (kept)
            offline::OfflineQueue(offline::kActionBox)
                    .put(validation,
                         ValueMap{{"processId", qint64(9101)},
                                  {"stepId", qint64(9111)},
                                  {"actionType", "validated"}});
        // Computed from the state just returned, so it has to follow updateState() and come before
        // the emit. The tabs pictures get their stations from here.
        s.tabs = engine->getProcessMultiTabs(s.step, s.rawData, s.groupMetrics);
        engine->emitState(s);
        connectivity.current = {online ? ConnectionKind::wifi : ConnectionKind::none};
        ProcessScreenServices services{{*engine, auth, &shot.translations()},
                                       permissions,
                                       navigator,
                                       shot.notify(),
                                       lists,
                                       registry,
                                       activities,
                                       capture,
                                       messages,
                                       routines,
                                       menu,
                                       drawer};
        services.connectivity = &connectivity;
        // The progress and the three unread ids are emitted into holders that outlive this call
        // and are not reset. chatAvailable belongs to the local services, so a later picture does
        // not inherit it.
        if (reading) {
            ActivityCaptureState captured;
            captured.progress = 60;
            capture.emitState(captured);
            MessageState unread;
            unread.status = StatusEnum::success;
            unread.idsUnread = {1, 2, 3};
            messages.emitState(unread);
            services.chatAvailable = true;
        }
        ProcessScreenArguments arguments;
        arguments.processId = 9101;
        arguments.pageId = 11;
        // The steps view is a child of a plain page whose layout has no margins, so it fills the
        // page to its edges.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        auto *steps = new ProcessStepsView(services, arguments, page);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(steps);
        shot.setPage(page, shot.wide() ? 700 : 800);
        Shot::settle(100);
        const bool ok = shot.capture(name);
        // The screen was built from the local services, so it is taken away, and given time to
        // settle, while they still exist.
        shot.setPage(nullptr);
        Shot::settle();
        // The queue outlives this call; an entry left in it would put the note on the following
        // pictures too.
        if (kept)
            offline::OfflineQueue(offline::kActionBox).remove(validation);
        return ok;
    }
};

bool processScreen(Shot &shot)
{
    OpenProcess open;
    // The count chooses the step on view: 0 opens the first, 1 the second with its tabs, 3 leaves
    // none to do and locks the process. The flags after it are container, online, reading and
    // kept, in that order.
    bool ok = open.show(shot, QStringLiteral("process-screen-step"), 0, true, true);
    // With &= each capture still runs after an earlier one has failed, and a single failure is
    // enough to make the result false.
    ok &= open.show(shot, QStringLiteral("process-screen-tabs"), 1, true, true);
    ok &= open.show(shot, QStringLiteral("process-screen-tabs-misconfigured"), 1, false, true);
    ok &= open.show(shot, QStringLiteral("process-screen-locked"), 3, true, true);
    ok &= open.show(shot, QStringLiteral("process-screen-offline"), 0, true, false);
    ok &= open.show(shot, QStringLiteral("process-screen-reading"), 0, true, true, true);
    ok &= open.show(shot, QStringLiteral("process-screen-kept-on-device"), 1, true, true, false,
                    true);
    return ok;
}

const Registrar r("process-screen", processScreen);

} // namespace
} // namespace shots_process_screen

} // namespace tarvik::gallery
