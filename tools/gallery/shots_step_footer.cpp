// The action bar under a step's form: a custom action, the forward option and the validate
// action with their translated labels; the same bar on a device without network; and the notice
// of an option the server could not be asked about.

#include "gallery.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/message/message_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "config/api_client.h"
#include "config/environment.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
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
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/store_layout.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace tarvik::gallery {

namespace shots_step_footer {
namespace {

// Builds a two-step process from literal data, shows it in a ProcessStepsView and captures the bar
// under the form three times. One fixture holds the chain the screen needs, from a temporary store
// through client and repositories to the blocs, and it serves all three shots. Each run of show()
// puts a fresh state into the form engine, sets the connectivity, builds the page, clicks the
// forward button if asked, captures, and takes the page down again. The engine must hold its state
// before the view is built on it. The permission type declared here only makes the base's
// emitState and constructors usable from this code.
struct FooterPermission : PermissionBloc
{
    using PermissionBloc::emitState;
    using PermissionBloc::PermissionBloc;
};

// The French text serves twice, as the plain name and as the "fr" translation, so the two cannot
// drift apart. Both strings go through fromUtf8 because they hold accents and Arabic letters.
Value footerText(qint64 id, const char *name, const char *ar, qint64 idx)
{
    return ValueMap{
            {"id", id},
            {"nom", QString::fromUtf8(name)},
            {"dataType", "short_text"},
            {"idx", idx},
            {"propertyValues",
             ValueMap{{"language",
                       ValueMap{{"fr", QString::fromUtf8(name)}, {"ar", QString::fromUtf8(ar)}}}}}};
}

// The action's type sits beside a second, inner "config" that holds its options: {"config":
// {"type": 2, "config": {...}}}. An action without options, such as "Valider", passes {} and gets
// an empty inner map.
Value footerButton(qint64 id, const char *name, qint64 type, ValueMap config)
{
    return ValueMap{{"id", id},
                    {"nom", QString::fromUtf8(name)},
                    {"dataType", "button"},
                    {"config", ValueMap{{"type", type}, {"config", config}}}};
}

// The process as JSON-like values, in the shape Process::fromJson reads. The ids tie the parts
// together: the step 9211 holds metrics 92101 to 92105, and two of its buttons point at the
// closing step 9212. Changing one of these ids means changing each place that refers to it.
ValueMap footerShotProcess()
{
    // Both translated buttons use this same shape, {"textBtn": {"fr": ..., "ar": ...}}, but under
    // different keys: "optionLanguage" for the forward option and "language" for the custom
    // action.
    auto translations = [](const char *fr, const char *ar) {
        return Value(
                ValueMap{{"textBtn",
                          ValueMap{{"fr", QString::fromUtf8(fr)}, {"ar", QString::fromUtf8(ar)}}}});
    };
    ValueMap config{{"language", ValueMap{{"ar", QString::fromUtf8("التفتيش")}}}};
    // Two text readings come first, then one button of each type used here: 1, 2 and -1. Despite
    // its name, optionEtapeOrder is given the id of the closing step, 9212, and not its "ordre",
    // which is 2; navigateStep gets the same id.
    ValueMap step{{"id", qint64(9211)},
                  {"nom", "Inspection"},
                  {"ordre", qint64(1)},
                  {"config", config},
                  {"metriques",
                   ValueList{footerText(92101, "Constat", "المعاينة", 1),
                             footerText(92102, "Mesures prises", "الإجراءات المتخذة", 2),
                             footerButton(92103, "Valider", 1, {}),
                             footerButton(92104, "Transférer", 2,
                                          {{"optionEtapeOrder", qint64(9212)},
                                           {"optionTextButton", "Transmettre au responsable"},
                                           {"optionLanguage",
                                            translations("Transmettre au responsable",
                                                         "إحالة إلى المسؤول")}}),
                             footerButton(92105, "Demander une contre-visite", -1,
                                          {{"navigateStep", qint64(9212)},
                                           {"language",
                                            translations("Demander une contre-visite",
                                                         "طلب زيارة ثانية")}})}}};
    ValueMap closing{{"id", qint64(9212)},
                     {"nom", "Clôture"},
                     {"ordre", qint64(2)},
                     {"metriques", ValueList{footerText(92106, "Bilan", "الحصيلة", 1)}}};
    // Each detail embeds the whole step again and has an id of its own, 92010 or 92011, distinct
    // from the step's. Both are marked not valid, so neither step is presented as finished.
    ValueList details{ValueMap{{"id", qint64(92010)}, {"isValid", false}, {"etape", step}},
                      ValueMap{{"id", qint64(92011)}, {"isValid", false}, {"etape", closing}}};
    // The steps appear twice, directly under "etapes" and inside "processDetails", built from the
    // same two maps so that both views of the process agree. The rawData key is a metric id
    // written as text: "92101" gives the "Constat" reading its value, while 92102 has none.
    return ValueMap{{"id", qint64(9201)},
                    {"nomProcess", "IN-2026-0042"},
                    {"version", qint64(1)},
                    {"processModele",
                     ValueMap{{"id", qint64(9210)}, {"libelle", "Inspection de chantier"}}},
                    {"etapes", ValueList{step, closing}},
                    {"processDetails", details},
                    {"rawData", ValueMap{{"92101", "Garde-corps déposé côté est."}}}};
}

// Everything the step screen is given, kept alive across the shots. Members are built in
// declaration order and destroyed in reverse, so each repository comes after the client it refers
// to and each bloc after its repositories. Moving a member above one it uses would hand over a
// reference to an object not yet built.
struct FooterShotProcess
{
    // Declared first and therefore destroyed last: the directory is removed only after the store
    // that has its home there is gone.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    // Nothing answers there: the option check finds no network.
    ApiClient client;
    EquipmentRepository equipment{client};
    FichierRepository fichiers{client};
    ProcessRepository processes{client};
    SystemClock clock;
    ProcessBloc lists{processes, ProcessBox::instance(), clock};
    PermissionRepository permissionRepository{client};
    FooterPermission permissions{permissionRepository, PermissionBox::instance()};
    StackedNavigator navigator{RouteTable()};
    // Given to the form engine alone. The screen's own services get shot.notify() instead, so a
    // notice raised through them goes to the shot being captured.
    QuietNotify notify;
    // The box classes over the store in use.
    Registry boxClasses;
    // Held by pointer because it is created in the constructor body, once the store and its boxes
    // are open, and not with the other members.
    std::unique_ptr<ProcessFormulaBloc> engine;
    StateHolder<AuthenticationState> auth;
    fakes::FakeConnectivity connectivity;
    // What the screen is told of; no part of another feature shows.
    Registry registry;
    ActivityRepository activityRepository{client, ActivityBox::instance()};
    ActivityInstanceRepository instances{client, ActivityBox::instance()};
    ActivityBloc activities{activityRepository, instances, ActivityBox::instance(),
                            ActivityInstanceBox::instance(), auth};
    ActivityCaptureRepository captures{client};
    AssetRepository assets{client};
    LogRepository logRepository{client};
    ActivityCaptureBloc capture{ActivityCaptureDeps{
            captures, instances, assets, fichiers, logRepository, ActivityCaptureBox::instance(),
            ActivityBox::instance(), ActivityInstanceBox::instance(), systemClock()}};
    MessageRepository messageRepository{client};
    MessageBloc messages{messageRepository, fichiers};
    GammeRepository gammes{client};
    GammeBloc routines{gammes, {GammeMetricBox::instance(), GammeModeleBox::instance()}};
    MenuBloc menu;
    DrawerBloc drawer;

    FooterShotProcess()
    {
        // The environment is shared by the whole program, so a configuration already in place is
        // kept. The client's base address is set separately below and does not depend on which
        // configuration won.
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
        // The adapters are registered in the codec before the first openBox, so that a box whose
        // content needs one finds it there.
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store->openBox(entry.name, entry.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        engine = std::make_unique<ProcessFormulaBloc>(equipment, fichiers, processes, navigator,
                                                      notify, ProcessFormBoxes::from(boxClasses));
        // Some signed-in user is put in the holder before a screen is built on it; the id 21
        // refers to nothing else in this fixture.
        Authentication user;
        user.idUser = 21;
        AuthenticationState s;
        s.authentication = user;
        auth.emitState(s);
    }

    // `press`: the forward option is pressed before the capture.
    bool show(Shot &shot, const QString &name, bool online, bool press)
    {
        // The state is computed synchronously, then given page 11 and emitted. The screen's
        // arguments below carry the same page 11 and the process id 9201 of the literal data; the
        // three must stay in step for the screen to find this state. Recomputing it on each call
        // also drops what an earlier shot may have changed in it.
        ProcessFormulaState s = runSync(
                engine->updateState(Process::fromJson(footerShotProcess()), StatusEnum::success));
        s.pageId = 11;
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
        ProcessScreenArguments arguments;
        arguments.processId = 9201;
        arguments.pageId = 11;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        auto *steps = new ProcessStepsView(services, arguments, page);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(steps);
        shot.setPage(page, shot.wide() ? 700 : 800);
        Shot::settle(100);
        // The click starts the option check, which ends in a failed request some time later.
        // Twenty short settles keep the event loop turning, so that the failure can arrive and its
        // notice can be drawn before the capture. If there is no footer or forward button, the
        // click is skipped and the page is captured as it stands.
        if (press) {
            if (ProcessFooterView *footer = steps->content()->footer();
                footer && footer->forwardButton())
                footer->forwardButton()->click();
            for (int i = 0; i < 20; ++i)
                Shot::settle(50);
        }
        // The result is kept while the page is taken off the shot, because services and arguments
        // are locals of this call and the page must not be in use once they are gone.
        const bool ok = shot.capture(name);
        shot.setPage(nullptr);
        Shot::settle();
        return ok;
    }
};

// The third shot reports wifi while the client's address gives no answer: the device believes it
// is connected and the check itself fails, unlike the offline shot, where the connectivity already
// says none. Using &= instead of && lets the later shots be taken even after one has failed.
bool stepFooter(Shot &shot)
{
    FooterShotProcess open;
    bool ok = open.show(shot, QStringLiteral("step-footer"), true, false);
    ok &= open.show(shot, QStringLiteral("step-footer-offline"), false, false);
    ok &= open.show(shot, QStringLiteral("step-footer-no-network"), true, true);
    return ok;
}

// A namespace-scope object: its constructor runs during static initialisation and ties the shot's
// name to its function, with no call needed elsewhere.
const Registrar r("step-footer", stepFooter);

} // namespace
} // namespace shots_step_footer

} // namespace tarvik::gallery
