#include "blocs/activity/activity_capture_steps.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"

namespace tarvik {

void registerActivityCaptureSteps(ShellSteps &steps)
{
    // The stand-in's place: after the equipment.
    steps.startup.add({QStringLiteral("ActivityCapture.getAll"), 200, [](const StartupContext &c) {
                           c.registry.get<ActivityCaptureBloc>().add(ActivityCaptureGetAllEvent{});
                       }});
}

} // namespace tarvik
