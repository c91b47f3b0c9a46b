#include "blocs/equipment/equipment_services.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_edit_queue.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/registry.h"
#include "repositories/asset_repository.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/image_repository.h"
#include "repositories/location_repository.h"
#include "repositories/process_repository.h"
#include "repositories/risk_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/stock_repositories.h"
#include "repositories/survey_repository.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_releves_service.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/equipment_general_tab_repository.h"

namespace tarvik {

void provideEquipmentServices(Registry &registry)
{
    registry.factory<EquipmentBloc>([](Registry &r) {
        // An edit that joins a waiting queue is sent by the replay, at once when it can.
        auto requestReplay = [&r] {
            if (offline::OfflineReplay *replay = r.peek<offline::OfflineReplay>())
                replay->request("an equipment edit joined its queue");
        };
        return std::make_unique<EquipmentBloc>(r.get<EquipmentRepository>(),
                                               EquipmentBox::instance(), systemClock(),
                                               std::move(requestReplay));
    });
    registry.factory<EquipmentGeneralBloc>([](Registry &r) {
        return std::make_unique<EquipmentGeneralBloc>(
                r.get<EquipmentRepository>(), r.get<FichierRepository>(), EquipmentBox::instance(),
                r.get<EquipmentBloc>());
    });
    registry.factory<EquipmentGeneralTabBloc>([](Registry &r) {
        return std::make_unique<EquipmentGeneralTabBloc>(r.get<EquipmentGeneralTabRepository>());
    });
    registry.factory<EquipmentSurveyBloc>([](Registry &r) {
        return std::make_unique<EquipmentSurveyBloc>(
                r.get<SurveyRepository>(), r.get<AssetRepository>(), r.get<FichierRepository>(),
                SurveyBox::instance());
    });
    registry.factory<EquipmentLogBloc>([](Registry &r) {
        return std::make_unique<EquipmentLogBloc>(r.get<EquipmentLogRepository>(),
                                                  r.get<ProcessRepository>(), LogBox::instance(),
                                                  systemClock());
    });
    registry.factory<EquipmentDocumentBloc>([](Registry &r) {
        return std::make_unique<EquipmentDocumentBloc>(r.get<DocumentRepository>(),
                                                       DocumentBox::instance());
    });
    registry.factory<EquipmentRiskBloc>([](Registry &r) {
        return std::make_unique<EquipmentRiskBloc>(r.get<RiskRepository>(), RiskBox::instance());
    });
    registry.factory<EquipmentStockBloc>([](Registry &r) {
        return std::make_unique<EquipmentStockBloc>(r.get<StockRepository>(), StockBox::instance());
    });
    registry.factory<EquipmentSaisieBloc>([](Registry &r) {
        return std::make_unique<EquipmentSaisieBloc>(r.get<SaisieRepository>(),
                                                     SaisieBox::instance());
    });
    // The image cache of the plan view comes with the screens; until then nothing is fetched
    // ahead.
    registry.factory<LocationBloc>([](Registry &r) {
        return std::make_unique<LocationBloc>(r.get<LocationRepository>(), r.get<ImageRepository>(),
                                              LocationBox::instance(), ImageBox::instance(),
                                              r.get<ApiClient>().baseUrl());
    });
}

void registerEquipmentSteps(ShellSteps &steps)
{
    // The orders are those of the stand-ins these steps replace.
    steps.startup.add({QStringLiteral("Location.get"), 60, [](const StartupContext &c) {
                           c.registry.get<LocationBloc>().add(LocationGetEvent{});
                       }});
    steps.startup.add({QStringLiteral("Equipment.get"), 190, [](const StartupContext &c) {
                           c.registry.get<EquipmentBloc>().add(EquipmentGetEvent{});
                       }});
    steps.afterHubReplay.add({QStringLiteral("Equipment.get"), 10, [](Registry &r) {
                                  r.get<EquipmentBloc>().add(EquipmentGetEvent{});
                              }});
    steps.hubEvents.add(QStringLiteral("equipment"), QStringLiteral("Equipment.refresh"),
                        [](Registry &r, const ValueMap &event) {
                            r.get<EquipmentBloc>().add(EquipmentRefreshEvent{event});
                        });
    // Readings kept on the device: the equipment's and those of activity captures, after the
    // process work (their activity instances are made with their processes), each reading's
    // photo or recording before the saves that hold the reading.
    steps.queues.add({QStringLiteral("EquipmentSurvey.queues"),
                      EquipmentSurveyBloc::kAssetQueueOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          addSurveyQueues(replay, r.get<ApiClient>());
                          offline::addReadingImageQueue(replay, r.get<ApiClient>(),
                                                        r.get<ActivityInstanceBox>());
                      }});
    // The edits kept on the device go with the one replay, after the process queues.
    steps.queues.add({QStringLiteral("Equipment.editQueue"), kEquipmentEditOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          replay.addQueue(kEquipmentEditOrder,
                                          makeEquipmentEditQueue(r.get<EquipmentBloc>()));
                      }});
}

} // namespace tarvik
