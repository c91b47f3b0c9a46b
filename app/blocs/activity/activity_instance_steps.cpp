#include "blocs/activity/activity_instance_steps.h"

#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"

namespace tarvik {

void registerActivityInstanceSteps(ShellSteps &steps)
{
    // The stand-in's place: after the risks, before the equipment.
    steps.startup.add({QStringLiteral("ActivityInstance.get"), 180, [](const StartupContext &c) {
                           c.registry.get<ActivityInstanceBloc>().add(ActivityInstanceGetEvent{});
                       }});
}

} // namespace tarvik
