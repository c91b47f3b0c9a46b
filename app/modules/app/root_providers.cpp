#include "modules/app/root_providers.h"

#include "core/registry.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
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
#include "repositories/mercure_repository.h"
#include "repositories/message_collation_repository.h"
#include "repositories/message_notification_repository.h"
#include "repositories/message_repository.h"
#include "repositories/mode_operatoire_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/personnel_record_repositories.h"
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
#include "storages/equipment_general_tab_repository.h"

namespace tarvik {

void provideRootServices(Registry &registry)
{
    // Repositories, in the root view's order.
    // TableauRepository is not served: each process screen makes its own.
    registry.provide<ServiceRepository>();
    registry.provide<UserRepository>();
    registry.provide<ProviderRepository>();
    registry.provide<EquipmentRepository>();
    registry.provide<AuthorizationRepository>();
    registry.provide<ChatRepository>();
    registry.provide<DocumentRepository>();
    registry.provide<RiskRepository>();
    registry.provide<PermissionRepository>();
    registry.provide<EquipmentLogRepository>();
    registry.provide<SettingRepository>();
    registry.provide<LocationRepository>();
    registry.provide<UserSettingRepository>();
    registry.provide<HabilitationRepository>();
    registry.provide<AssociatedRepository>();
    registry.provide<EvaluationRepository>();
    registry.provide<QcmSettingRepository>();
    registry.provide<QuestionRepository>();
    registry.provide<LanguageRepository>();
    registry.provide<StockRepository>();
    registry.provide<ModeOperatoireRepository>();
    registry.provide<SupplierRepository>();
    registry.provide<MessageRepository>();
    registry.provide<MessageNotificationRepository>();
    registry.provide<MercureRepository>();
    registry.provide<ArticleFamilyRepository>();
    registry.provide<TwoFaRepository>();
    registry.provide<MessageCollationRepository>();
    registry.provide<VisiteMedicaleRepository>();
    registry.provide<QcmPersonalRepository>();
    registry.provide<HabilitationPersonalRepository>();
    registry.provide<FormationsRepository>();
    registry.provide<RiskInterferenceRepository>();
    registry.provide<MedicalExaminationRepository>();
    registry.provide<ImageRepository>();
    registry.provide<ProcessRepository>();
    registry.provide<WorkflowRepository>();
    registry.provide<AssetRepository>();
    registry.provide<FichierRepository>();
    registry.provide<ActivityRepository>();
    registry.provide<ActivityInstanceRepository>();
    registry.provide<ActivityCaptureRepository>();
    registry.provide<ActivityPlanningRepository>();
    registry.provide<PageRepository>();
    registry.provide<SurveyRepository>();
    registry.provide<GammeRepository>();
    registry.provide<StatusRepository>();
    registry.provide<FilterRepository>();
    registry.provide<SaisieRepository>();
    registry.provide<ActivityEquipmentRepository>();
    registry.provide<DataRepository>();
    registry.provide<EquipmentGeneralTabRepository>();

    // The state holders join with their screens. The authentication repository needs the
    // sign-in records and the single sign-on services, so the entry point makes it once sign-in
    // routing starts it.
}

} // namespace tarvik
