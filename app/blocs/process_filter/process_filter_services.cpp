/*
 * Registers how the two state holders are built from their repositories, and the start-up step
 * that asks for the user settings.
 */
#include "blocs/process_filter/process_filter_services.h"

#include "blocs/process_filter/filter_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"
#include "repositories/filter_repository.h"
#include "repositories/user_setting_repository.h"

namespace tarvik {

void provideProcessFilterServices(Registry &registry)
{
    registry.factory<FilterBloc>(
            [](Registry &r) { return std::make_unique<FilterBloc>(r.get<FilterRepository>()); });
    registry.factory<UserSettingBloc>([](Registry &r) {
        return std::make_unique<UserSettingBloc>(r.get<UserSettingRepository>());
    });
}

void registerProcessFilterSteps(ShellSteps &steps)
{
    // The order of the stand-in it replaces.
    steps.startup.add({QStringLiteral("UserSetting.get"), 70, [](const StartupContext &c) {
                           // The holder is looked up when the step runs, so its factory must be
                           // registered by then; the step does not wait for the load.
                           c.registry.get<UserSettingBloc>().add(GetUserSettingEvent{});
                       }});
}

} // namespace tarvik
