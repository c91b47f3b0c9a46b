#include "modules/app/root_providers.h"

#include "core/registry.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/data_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/filter_repository.h"
#include "repositories/gamme_repository.h"
#include "repositories/page_repository.h"
#include "repositories/process_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/status_repository.h"
#include "repositories/survey_repository.h"
#include "repositories/workflow_repository.h"
#include "storages/equipment_general_tab_repository.h"

namespace tarvik {

void provideRootServices(Registry &registry)
{
    // Repositories, in the root view's order. Each joins here when its class exists:
    // ServiceRepository, UserRepository, ProviderRepository, EquipmentRepository,
    // AuthorizationRepository, ChatRepository, DocumentRepository, RiskRepository,
    // PermissionRepository, EquipmentLogRepository, SettingRepository, LocationRepository,
    // UserSettingRepository, HabilitationRepository, AssociatedRepository,
    // EvaluationRepository, QcmSettingRepository, QuestionRepository, LanguageRepository,
    // StockRepository, ModeOperatoireRepository, SupplierRepository, MessageRepository,
    // MessageNotificationRepository, MercureRepository, ArticleFamilyRepository,
    // TwoFaRepository, MessageCollationRepository, VisiteMedicaleRepository,
    // QcmPersonalRepository, HabilitationPersonalRepository, FormationsRepository,
    // RiskInterferenceRepository, MedicalExaminationRepository, ImageRepository.
    // TableauRepository is not served: each process screen makes its own.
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

    // The state holders join with their features; none exists yet. The authentication
    // repository, made by the entry point and installed here as it is, comes with sign-in,
    // as does the one email-suggestion state holder made when the root view builds.
}

} // namespace tarvik
