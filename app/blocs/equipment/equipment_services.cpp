/*
 * Connects the equipment feature to the application in two passes. The first function hands the
 * registry a factory for each of the feature's state holders; the second adds the steps that run
 * at start-up, after the hub replay, on hub events and when the offline queues are assembled. The
 * steps hold no bloc themselves: they look it up in the registry when they run, so the factories
 * must be registered before a step fires. Work kept offline meets the blocs again in the queue
 * steps at the end.
 */
#include "blocs/equipment/equipment_services.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_edit_queue.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_record_getters.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/registry.h"
#include "repositories/asset_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/image_repository.h"
#include "repositories/location_repository.h"
#include "repositories/plan_picture_repository.h"
#include "repositories/process_repository.h"
#include "repositories/risk_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/stock_repositories.h"
#include "repositories/survey_repository.h"
#include "services/hub_subscriber.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_releves_service.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/equipment_general_tab_repository.h"
#include "storages/organisation_boxes.h"
#include "storages/setting_box.h"

namespace tarvik {

void provideEquipmentServices(Registry &registry)
{
    registry.factory<EquipmentBloc>([](Registry &r) {
        // An edit that joins a waiting queue is sent by the replay, at once when it can.
        auto requestReplay = [&r] {
            // The lookup is made at each call, not when the bloc is built, and its result may be
            // null: without a replay the edit simply stays in its queue. The lambda refers to the
            // registry, which must therefore outlive the bloc.
            if (offline::OfflineReplay *replay = r.peek<offline::OfflineReplay>())
                replay->request("an equipment edit joined its queue");
        };
        return std::make_unique<EquipmentBloc>(r.get<EquipmentRepository>(), r.get<EquipmentBox>(),
                                               systemClock(), std::move(requestReplay));
    });
    // Building this bloc also obtains the EquipmentBloc, so both work on the same equipment box.
    // The EquipmentBloc's factory must never ask for this one in return, or the two would wait on
    // each other.
    registry.factory<EquipmentGeneralBloc>([](Registry &r) {
        return std::make_unique<EquipmentGeneralBloc>(
                r.get<EquipmentRepository>(), r.get<FichierRepository>(), r.get<EquipmentBox>(),
                r.get<EquipmentBloc>(), r.get<AuthenticationRepository>(), r.get<HubSubscriber>());
    });
    // The struct is filled by position, so the boxes have to follow the order of its fields.
    registry.factory<EquipmentRecordTexts>([](Registry &r) {
        return std::make_unique<EquipmentRecordTexts>(EquipmentRecordBoxes{
                r.get<EquipmentBox>(), r.get<SettingBox>(), r.get<SupplierBox>(), r.get<UserBox>(),
                r.get<ProviderBox>(), r.get<ServiceBox>()});
    });
    registry.factory<EquipmentGeneralTabBloc>([](Registry &r) {
        return std::make_unique<EquipmentGeneralTabBloc>(r.get<EquipmentGeneralTabRepository>());
    });
    // No equipment box is passed: the equipment whose readings are shown comes with the events.
    registry.factory<EquipmentSurveyBloc>([](Registry &r) {
        return std::make_unique<EquipmentSurveyBloc>(
                r.get<SurveyRepository>(), r.get<AssetRepository>(), r.get<FichierRepository>(),
                r.get<SurveyBox>());
    });
    registry.factory<EquipmentLogBloc>([](Registry &r) {
        return std::make_unique<EquipmentLogBloc>(r.get<EquipmentLogRepository>(),
                                                  r.get<ProcessRepository>(), r.get<LogBox>(),
                                                  systemClock());
    });
    registry.factory<EquipmentDocumentBloc>([](Registry &r) {
        return std::make_unique<EquipmentDocumentBloc>(r.get<DocumentRepository>(),
                                                       r.get<DocumentBox>());
    });
    registry.factory<EquipmentRiskBloc>([](Registry &r) {
        return std::make_unique<EquipmentRiskBloc>(r.get<RiskRepository>(), r.get<RiskBox>());
    });
    registry.factory<EquipmentStockBloc>([](Registry &r) {
        return std::make_unique<EquipmentStockBloc>(r.get<StockRepository>(), r.get<StockBox>());
    });
    registry.factory<EquipmentSaisieBloc>([](Registry &r) {
        return std::make_unique<EquipmentSaisieBloc>(r.get<SaisieRepository>(), r.get<SaisieBox>());
    });
    registry.factory<LocationBloc>([](Registry &r) {
        // Taken out of the registry here so that the callback below holds the repository itself;
        // the repository must outlive the bloc that keeps the callback.
        PlanPictureRepository &pictures = r.get<PlanPictureRepository>();
        return std::make_unique<LocationBloc>(
                r.get<LocationRepository>(), r.get<ImageRepository>(), r.get<LocationBox>(),
                r.get<ImageBox>(), r.get<LocationPinBox>(), r.get<ApiClient>().baseUrl(),
                [&pictures](const QUrl &address) {
                    // Nothing awaits the download, so the bloc goes on while the picture is
                    // fetched.
                    startDetached(pictures.precache(address.toString()), "plan picture");
                });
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
    // Sends the same event as at start-up, so the equipment goes through its full load again once
    // the hub replay is over.
    steps.afterHubReplay.add({QStringLiteral("Equipment.get"), 10, [](Registry &r) {
                                  r.get<EquipmentBloc>().add(EquipmentGetEvent{});
                              }});
    steps.hubEvents.add(QStringLiteral("equipment"), QStringLiteral("Equipment.refresh"),
                        [](Registry &r, const ValueMap &event) {
                            // The event's map is passed on unread; interpreting it is left to the
                            // bloc.
                            r.get<EquipmentBloc>().add(EquipmentRefreshEvent{event});
                        });
    // Readings kept on the device: the equipment's and those of activity captures, after the
    // process work (their activity instances are made with their processes), each reading's
    // photo or recording before the saves that hold the reading.
    steps.queues.add({QStringLiteral("EquipmentSurvey.queues"),
                      EquipmentSurveyBloc::kAssetQueueOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          // The box is used twice: for the store that holds the survey queues, and
                          // for the names that label the queued saves. EquipmentSurveyBloc writes
                          // those queues through SurveyBox's store, so both boxes must belong to
                          // the same store.
                          EquipmentBox &equipment = r.get<EquipmentBox>();
                          // Adds two queues, one for files and one for saves, each under its own
                          // order; the order given to this step is that of the files.
                          addSurveyQueues(replay, r.get<ApiClient>(), equipment.store(), equipment);
                          offline::addReadingImageQueue(replay, r.get<ApiClient>(),
                                                        r.get<ActivityInstanceBox>());
                      }});
    // The edits kept on the device go with the one replay, after the process queues.
    steps.queues.add({QStringLiteral("Equipment.editQueue"), kEquipmentEditOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          // The order appears twice on purpose: above it places this step, here it
                          // places the queue inside the replay.
                          replay.addQueue(kEquipmentEditOrder,
                                          makeEquipmentEditQueue(r.get<EquipmentBloc>(),
                                                                 r.get<EquipmentBox>()));
                      }});
}

} // namespace tarvik
