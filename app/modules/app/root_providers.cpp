/*
 * Fills the registry with the program's repositories, state holders and shared services. What is
 * registered is mainly factories, which fetch their own dependencies from the registry when they
 * run, so a type may be registered before the ones it needs. provideRootServices covers the server
 * side, the local boxes, the shell and the features; provideSignInServices adds the sign-in
 * objects its caller owns. Both must have run before LanguageBloc or HubSubscriber is asked for,
 * as their factories need the AuthenticationRepository.
 */
#include "modules/app/root_providers.h"

#include "config/reachability_hook.h"
#include "services/offline/offline_replay.h"

#include "blocs/activity/activity_services.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/authorization/authorization_bloc.h"
#include "blocs/document/document_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_services.h"
#include "blocs/gamme/gamme_services.h"
#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/mercure/mercure_bloc.h"
#include "blocs/mercure/mercure_calls.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/process_filter_services.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_calls.h"
#include "blocs/process_list/process_list_services.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "blocs/shell/shell_mode_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "blocs/status/status_cubit.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "blocs/user/user_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/routes/screen_parts.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "modules/app/feature_routes.h"
#include "modules/app/feature_steps.h"
#include "modules/app/feature_views.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/authorization_repository.h"
#include "repositories/chat_repository.h"
#include "repositories/data_repository.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/evaluation_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/filter_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/habilitation_repository.h"
#include "repositories/image_repository.h"
#include "repositories/language_repository.h"
#include "repositories/location_repository.h"
#include "repositories/log_repository.h"
#include "repositories/mercure_repository.h"
#include "repositories/message_collation_repository.h"
#include "repositories/message_notification_repository.h"
#include "repositories/message_repository.h"
#include "repositories/mode_operatoire_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/personnel_record_repositories.h"
#include "repositories/plan_picture_repository.h"
#include "repositories/process_repository.h"
#include "repositories/qcm_setting_repository.h"
#include "repositories/question_repository.h"
#include "repositories/risk_interference_repository.h"
#include "repositories/risk_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/setting_repository.h"
#include "repositories/status_repository.h"
#include "repositories/stock_repositories.h"
#include "repositories/survey_repository.h"
#include "repositories/two_fa_repository.h"
#include "repositories/user_repository.h"
#include "repositories/user_setting_repository.h"
#include "repositories/workflow_repository.h"
#include "services/mercure_hub.h"
#include "services/offline/process_replay_service.h"
#include "storages/box_registry.h"
#include "storages/equipment_general_tab_repository.h"
#include "storages/process_boxes.h"
#include "storages/sign_in_records.h"

namespace tarvik {

namespace {

// Every server repository sends through the one client the registry was given.
template<class R>
void provideRepository(Registry &registry)
{
    // R must be constructible from an ApiClient alone; a repository that needs more gets a factory
    // of its own, as ActivityRepository does below. The client is looked up when R is built.
    registry.factory<R>([](Registry &r) { return std::make_unique<R>(r.get<ApiClient>()); });
}

} // namespace

void provideRootServices(Registry &registry, ApiClient &api)
{
    // The one object here that is handed in ready-made; the repository factories below all look it
    // up under this type.
    registry.use<ApiClient>(api);
    // Repositories, in the root view's order.
    // TableauRepository is not served: each process screen makes its own.
    provideRepository<ServiceRepository>(registry);
    provideRepository<UserRepository>(registry);
    provideRepository<ProviderRepository>(registry);
    provideRepository<EquipmentRepository>(registry);
    // Not the AuthenticationRepository, which is handed to provideSignInServices by its caller
    // instead of being built here.
    provideRepository<AuthorizationRepository>(registry);
    provideRepository<ChatRepository>(registry);
    provideRepository<DocumentRepository>(registry);
    provideRepository<RiskRepository>(registry);
    provideRepository<PermissionRepository>(registry);
    provideRepository<EquipmentLogRepository>(registry);
    provideRepository<SettingRepository>(registry);
    provideRepository<LocationRepository>(registry);
    provideRepository<UserSettingRepository>(registry);
    provideRepository<HabilitationRepository>(registry);
    provideRepository<AssociatedRepository>(registry);
    provideRepository<EvaluationRepository>(registry);
    provideRepository<QcmSettingRepository>(registry);
    provideRepository<QuestionRepository>(registry);
    provideRepository<LanguageRepository>(registry);
    provideRepository<StockRepository>(registry);
    provideRepository<ModeOperatoireRepository>(registry);
    provideRepository<SupplierRepository>(registry);
    provideRepository<MessageRepository>(registry);
    provideRepository<MessageNotificationRepository>(registry);
    provideRepository<MercureRepository>(registry);
    provideRepository<ArticleFamilyRepository>(registry);
    provideRepository<TwoFaRepository>(registry);
    provideRepository<MessageCollationRepository>(registry);
    provideRepository<VisiteMedicaleRepository>(registry);
    provideRepository<QcmPersonalRepository>(registry);
    provideRepository<HabilitationPersonalRepository>(registry);
    provideRepository<FormationsRepository>(registry);
    provideRepository<RiskInterferenceRepository>(registry);
    provideRepository<MedicalExaminationRepository>(registry);
    provideRepository<ImageRepository>(registry);
    provideRepository<PlanPictureRepository>(registry);
    provideRepository<ProcessRepository>(registry);
    provideRepository<WorkflowRepository>(registry);
    provideRepository<AssetRepository>(registry);
    provideRepository<FichierRepository>(registry);
    // This repository and the next also take the ActivityBox, so provideRepository cannot build
    // them. Both get it from the registry and so work on the same box.
    registry.factory<ActivityRepository>([](Registry &r) {
        return std::make_unique<ActivityRepository>(r.get<ApiClient>(), r.get<ActivityBox>());
    });
    registry.factory<ActivityInstanceRepository>([](Registry &r) {
        return std::make_unique<ActivityInstanceRepository>(r.get<ApiClient>(),
                                                            r.get<ActivityBox>());
    });
    provideRepository<ActivityCaptureRepository>(registry);
    provideRepository<LogRepository>(registry);
    provideRepository<ActivityPlanningRepository>(registry);
    provideRepository<PageRepository>(registry);
    provideRepository<SurveyRepository>(registry);
    provideRepository<GammeRepository>(registry);
    provideRepository<StatusRepository>(registry);
    provideRepository<FilterRepository>(registry);
    provideRepository<SaisieRepository>(registry);
    provideRepository<ActivityEquipmentRepository>(registry);
    provideRepository<DataRepository>(registry);
    // Registered by type alone: unlike the repositories above, it is given no client here.
    registry.provide<EquipmentGeneralTabRepository>();
    // The box classes, over the store in use now: the program's, or the one a test put in place.
    Store &store = boxStore();
    // The store is fetched once per call of this function, and the factories below that take a
    // store keep this same one. A test has to put its own in place before calling, since a later
    // swap would not reach them.
    provideBoxes(registry, store);

    // State holders of the shell. The sign-in ones come with provideSignInServices.
    registry.factory<PageBloc>([](Registry &r) {
        // A pattern several holders below share: a repository for the server's data and a box for
        // the local copy, both fetched from the registry when the holder is built.
        return std::make_unique<PageBloc>(r.get<PageRepository>(), r.get<PageBox>());
    });
    registry.provide<DrawerBloc>();
    registry.factory<WorkflowBloc>([](Registry &r) {
        return std::make_unique<WorkflowBloc>(r.get<WorkflowRepository>(), r.get<WorkflowBox>());
    });
    registry.provide<TableauBloc>();
    registry.factory<DocumentBloc>([](Registry &r) {
        return std::make_unique<DocumentBloc>(r.get<DocumentRepository>(), r.get<DocumentBox>());
    });
    registry.factory<PermissionBloc>([](Registry &r) {
        return std::make_unique<PermissionBloc>(r.get<PermissionRepository>(),
                                                r.get<PermissionBox>());
    });
    registry.factory<SettingBloc>([](Registry &r) {
        return std::make_unique<SettingBloc>(r.get<SettingRepository>(), r.get<SettingBox>());
    });
    registry.factory<StatusCubit>([](Registry &r) {
        return std::make_unique<StatusCubit>(r.get<StatusRepository>(), r.get<StatusBox>());
    });
    registry.provide<MenuBloc>();
    // The AuthenticationRepository comes from provideSignInServices, so this holder cannot be
    // built until that has run.
    registry.factory<LanguageBloc>([](Registry &r) {
        return std::make_unique<LanguageBloc>(r.get<LanguageRepository>(),
                                              r.get<AuthenticationRepository>());
    });
    registry.factory<TwoFaBloc>(
            [](Registry &r) { return std::make_unique<TwoFaBloc>(r.get<TwoFaRepository>()); });
    // The capture binds to the Store object itself, not to the local name, so it stays valid after
    // this function returns for as long as the store lives.
    registry.factory<ShellModeBloc>(
            [&boxes = store](Registry &) { return std::make_unique<ShellModeBloc>(boxes); });
    // The one replay of the work kept on the device, with every feature's queues.
    registry.factory<offline::OfflineReplay>([](Registry &r) {
        // The replay and its hook come into being only when something first asks for
        // OfflineReplay; registering the factory starts nothing.
        auto replay = std::make_unique<offline::OfflineReplay>();
        // The replay is passed as an argument because the registry does not hold it until this
        // factory returns; a queue step that asked the registry for it here would come back into
        // the factory. Asking for ShellSteps builds the step table if it is not there yet.
        r.get<ShellSteps>().queues.run(r, *replay);
        // The company server answers again: what waits goes out, network change or not.
        r.get<ApiClient>().addHook(std::make_shared<ReachabilityHook>(
                [weak = QPointer<offline::OfflineReplay>(replay.get())] {
                    // The client holds the hook and may outlive the replay; the weak pointer is
                    // null by then and the call does nothing.
                    if (weak)
                        weak->request("the company server answers again");
                }));
        return replay;
    });
    // The one holder behind every open process form, for the whole run.
    registry.factory<ProcessReplayService>([](Registry &r) {
        // Asking for this service also brings up the OfflineReplay, with its queues and its
        // reachability hook.
        return std::make_unique<ProcessReplayService>(r.get<offline::OfflineReplay>());
    });
    registry.factory<ProcessFormulaBloc>([](Registry &r) {
        ProcessFormulaServices services;
        // A plain pointer to an object the registry owns. Building the form holder therefore pulls
        // in a chain: ProcessReplayService, then OfflineReplay, then ShellSteps.
        services.replays = &r.get<ProcessReplayService>();
        // Routine pointing changes equipment states: the equipment holder shows them.
        services.equipmentChanged = [&r](const Equipment &equipment) {
            // The equipment holder is looked up at each change, not when the form holder is built,
            // so the form does not force it into being. The captured registry has to outlive the
            // form holder.
            r.get<EquipmentBloc>().add(EquipmentSyncGammeEvent{equipment});
        };
        // Navigator and Notify are required here as references, so both must be in the registry
        // before the first process form is opened.
        return std::make_unique<ProcessFormulaBloc>(
                r.get<EquipmentRepository>(), r.get<FichierRepository>(),
                r.get<ProcessRepository>(), r.get<Navigator>(), r.get<Notify>(),
                ProcessFormBoxes::from(r), services);
    });
    registry.factory<UserBloc>([](Registry &r) {
        return std::make_unique<UserBloc>(r.get<UserRepository>(), r.get<UserBox>());
    });
    registry.factory<ProviderBloc>([](Registry &r) {
        return std::make_unique<ProviderBloc>(r.get<ProviderRepository>(), r.get<ProviderBox>());
    });
    registry.factory<ServiceBloc>([](Registry &r) {
        return std::make_unique<ServiceBloc>(r.get<ServiceRepository>(), r.get<ServiceBox>());
    });
    // The form's workflow models and suppliers.
    registry.factory<ProcessFormCatalogs>([](Registry &r) {
        // Uses the registry's WorkflowBloc, so the form and the shell see the same workflow
        // models.
        return std::make_unique<ProcessFormCatalogs>(
                r.get<WorkflowBloc>(), r.get<SupplierRepository>(), r.get<SupplierBox>());
    });
    registry.factory<AuthorizationBloc>([](Registry &r) {
        return std::make_unique<AuthorizationBloc>(r.get<AuthorizationRepository>(),
                                                   r.get<AuthorizationSchemaBox>());
    });
    // Takes the whole store, as ShellModeBloc does, where the other holders here take single
    // boxes.
    registry.factory<MercureBloc>([&boxes = store](Registry &r) {
        return std::make_unique<MercureBloc>(r.get<MercureRepository>(), boxes);
    });

    // What the shell runs for each feature, and what it watches of the engine and the hub.
    registry.factory<ShellSteps>([](Registry &) {
        // Registration receives only the step table and no registry. That is what lets the
        // OfflineReplay factory ask for ShellSteps in the middle of its own work without a circle.
        auto steps = std::make_unique<ShellSteps>();
        registerFeatureSteps(*steps);
        return steps;
    });
    // The widgets each feature offers the screens of others.
    registry.factory<ScreenParts>([](Registry &) {
        auto parts = std::make_unique<ScreenParts>();
        // The parts are added before the object is handed over, so a screen that looks one up
        // finds the full set from the first request on.
        registerFeatureParts(*parts);
        return parts;
    });
    // Which view draws each element of the process forms.
    provideElementViews(registry);
    // Registered under the interface: callers ask for ProcessEngineCalls and do not depend on the
    // form holder behind it. The adapter wraps the registry's ProcessFormulaBloc, so its calls act
    // on the same holder the open forms use.
    registry.factory<ProcessEngineCalls>([](Registry &r) {
        return std::make_unique<ProcessFormulaCalls>(r.get<ProcessFormulaBloc>());
    });
    // The same arrangement for the hub, an interface over the shared MercureBloc.
    registry.factory<HubCalls>(
            [](Registry &r) { return std::make_unique<MercureBlocCalls>(r.get<MercureBloc>()); });
    // A grant the hub refuses is asked again of the server through the sign-in repository.
    registry.factory<HubSubscriber>([](Registry &r) {
        MercureHub::Options options;
        // A hub that accepts the connection again means the server is back.
        options.onConnected = [&r] {
            // peek does not build anything: if the hub connects before anyone has asked for the
            // replay, it returns null and there is nothing to request. Using get here would create
            // the replay, its queues and its hook from inside a connection callback.
            if (offline::OfflineReplay *replay = r.peek<offline::OfflineReplay>())
                replay->request("the hub is connected again");
        };
        // Served as HubSubscriber, so users of the hub do not name MercureHub. Building it needs
        // provideSignInServices to have run, for the repository that grants are asked through.
        return std::make_unique<MercureHub>(
                MercureHub::serverGrant(r.get<AuthenticationRepository>()), options);
    });
    registry.provide<MessagingCalls>();
    // The equipment feature's state holders.
    provideEquipmentServices(registry);
    provideGammeServices(registry);
    // The process lists' state holder.
    provideProcessListServices(registry);
    // The filter groups and the user settings.
    provideProcessFilterServices(registry);
    // The activities, the activity capture and the conversation of a process.
    provideActivityServices(registry);
}

// The repository, the records and the clock stay the caller's: the factories keep references to
// them, so all three must live as long as the registry can still build or hold these state
// holders. A temporary clock would not do.
void provideSignInServices(Registry &registry, AuthenticationRepository &repository,
                           SignInRecords &records, const Clock &clock, int firstStatusDelayMs)
{
    registry.use<AuthenticationRepository>(repository);
    // The access-denied routes look for these records with peek, and get an empty sign-out
    // function when there are none.
    registry.use<SignInRecords>(records);
    // The delay is captured by value because the parameter is gone when the factory runs. The box
    // is looked up in the registry, so the boxes have to be provided before the holder is first
    // asked for.
    registry.factory<AuthenticationBloc>([&repository, &clock, firstStatusDelayMs](Registry &r) {
        return std::make_unique<AuthenticationBloc>(repository, r.get<AuthenticationBox>(), clock,
                                                    firstStatusDelayMs);
    });
    // A holder of its own rather than a part of LoginBloc, so other users of the suggestions share
    // the one the login works with.
    registry.factory<EmailSuggestionBloc>([](Registry &r) {
        return std::make_unique<EmailSuggestionBloc>(r.get<EmailSuggestionBox>());
    });
    registry.factory<LoginBloc>([&repository, &records](Registry &r) {
        // Uses the captured repository, which is the same object the registry serves, and builds
        // the suggestion holder first if it does not exist yet.
        return std::make_unique<LoginBloc>(repository, records, r.get<EmailSuggestionBloc>());
    });
}

} // namespace tarvik
