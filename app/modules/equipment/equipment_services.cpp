#include "modules/equipment/equipment_services.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "core/registry.h"
#include "core/timers.h"

namespace tarvik {

EquipmentScreenServices EquipmentScreenServices::from(Registry &registry, Navigator &navigator,
                                                      Notify &notify)
{
    static EventLoopTimers timers;
    return {registry.get<EquipmentBloc>(),
            registry.get<EquipmentGeneralBloc>(),
            registry.get<EquipmentGeneralTabBloc>(),
            registry.get<EquipmentSurveyBloc>(),
            registry.get<EquipmentLogBloc>(),
            registry.get<EquipmentDocumentBloc>(),
            registry.get<EquipmentRiskBloc>(),
            registry.get<LocationBloc>(),
            registry.get<AuthenticationBloc>(),
            registry.get<PermissionBloc>(),
            registry.get<SettingBloc>(),
            navigator,
            notify,
            timers};
}

} // namespace tarvik
