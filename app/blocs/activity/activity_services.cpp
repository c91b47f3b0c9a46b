#include "blocs/activity/activity_services.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "blocs/message/message_bloc.h"
#include "core/registry.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/message_repository.h"
#include "storages/activity_boxes.h"

namespace tarvik {

void provideActivityServices(Registry &registry)
{
    registry.factory<ActivityBloc>([](Registry &r) {
        return std::make_unique<ActivityBloc>(
                r.get<ActivityRepository>(), r.get<ActivityInstanceRepository>(),
                r.get<ActivityBox>(), r.get<ActivityInstanceBox>(), r.get<AuthenticationBloc>());
    });
    registry.factory<ActivityCaptureBloc>([](Registry &r) {
        return std::make_unique<ActivityCaptureBloc>(
                r.get<ActivityCaptureRepository>(), r.get<ActivityInstanceRepository>(),
                r.get<AssetRepository>(), r.get<FichierRepository>());
    });
    registry.factory<MessageBloc>([](Registry &r) {
        return std::make_unique<MessageBloc>(r.get<MessageRepository>(),
                                             r.get<FichierRepository>());
    });
}

} // namespace tarvik
