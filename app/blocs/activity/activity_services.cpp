/*
 * Registers one builder per activity holder, plus one for the message holder, and each builder
 * takes what its holder depends on from the registry it is handed. The capture, equipment,
 * property and instance builders also tie the new holder to the authentication holder, so that a
 * change of signed-in user adds a reset event to it. The activity holder is given the
 * authentication holder itself instead. The registry must therefore be able to supply the
 * authentication holder, the repositories and the boxes by the time a builder runs.
 */
#include "blocs/activity/activity_services.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/activity/activity_property_bloc.h"
#include "blocs/activity/activity_user_reset.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/message/message_bloc.h"
#include "core/clock.h"
#include "core/registry.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_equipment_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/log_repository.h"
#include "repositories/message_repository.h"
#include "services/offline/offline_replay.h"
#include "storages/activity_boxes.h"

namespace tarvik {

void provideActivityServices(Registry &registry)
{
    // The authentication holder goes in as a constructor argument, so no reset is connected here,
    // unlike in the four builders that follow.
    registry.factory<ActivityBloc>([](Registry &r) {
        return std::make_unique<ActivityBloc>(
                r.get<ActivityRepository>(), r.get<ActivityInstanceRepository>(),
                r.get<ActivityBox>(), r.get<ActivityInstanceBox>(), r.get<AuthenticationBloc>());
    });
    registry.factory<ActivityCaptureBloc>([](Registry &r) {
        auto bloc = std::make_unique<ActivityCaptureBloc>(ActivityCaptureDeps{
                r.get<ActivityCaptureRepository>(), r.get<ActivityInstanceRepository>(),
                r.get<AssetRepository>(), r.get<FichierRepository>(), r.get<LogRepository>(),
                r.get<ActivityCaptureBox>(), r.get<ActivityBox>(), r.get<ActivityInstanceBox>(),
                systemClock()});
        // The holder is also the connection's context object, so Qt drops the connection when the
        // holder is destroyed and the raw pointer in the callback is not used after that.
        // Returning the unique_ptr moves the pointer, not the object, so the captured address
        // stays valid.
        resetWhenUserChanges(r.get<AuthenticationBloc>(), *bloc, [holder = bloc.get()] {
            holder->add(ActivityCaptureUserResetEvent{});
        });
        // The capture's work kept on the device goes with the one replay.
        bloc->useOfflineReplay(r.get<offline::OfflineReplay>());
        return bloc;
    });
    registry.factory<ActivityEquipmentBloc>([](Registry &r) {
        auto bloc = std::make_unique<ActivityEquipmentBloc>(r.get<ActivityEquipmentRepository>(),
                                                            r.get<ActivityEquipmentBox>());
        resetWhenUserChanges(r.get<AuthenticationBloc>(), *bloc,
                             [holder = bloc.get()] { holder->add(ActivityEquipmentResetEvent{}); });
        return bloc;
    });
    registry.factory<ActivityPropertyBloc>([](Registry &r) {
        auto bloc = std::make_unique<ActivityPropertyBloc>(r.get<ActivityRepository>(),
                                                           r.get<ActivityPropertyBox>());
        // The reset has to reach the holder and not just its box: a load begun for the previous
        // user may still be waiting for its answer.
        resetWhenUserChanges(r.get<AuthenticationBloc>(), *bloc,
                             [holder = bloc.get()] { holder->add(ActivityPropertyResetEvent{}); });
        return bloc;
    });
    registry.factory<ActivityInstanceBloc>([](Registry &r) {
        auto bloc = std::make_unique<ActivityInstanceBloc>(r.get<ActivityInstanceRepository>(),
                                                           r.get<ActivityInstanceBox>());
        resetWhenUserChanges(r.get<AuthenticationBloc>(), *bloc,
                             [holder = bloc.get()] { holder->add(ActivityInstanceResetEvent{}); });
        return bloc;
    });
    registry.factory<MessageBloc>([](Registry &r) {
        return std::make_unique<MessageBloc>(r.get<MessageRepository>(),
                                             r.get<FichierRepository>());
    });
}

} // namespace tarvik
