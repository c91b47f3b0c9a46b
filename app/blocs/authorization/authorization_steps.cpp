/*
 * Adds one start-up step that looks the holder up in the registry when the step runs, so
 * registration itself does not need the holder.
 */
#include "blocs/authorization/authorization_steps.h"

#include "blocs/authorization/authorization_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"

namespace tarvik {

void registerAuthorizationSteps(ShellSteps &steps)
{
    steps.startup.add({QStringLiteral("Authorization.getSchema"), 50, [](const StartupContext &c) {
                           c.registry.get<AuthorizationBloc>().add(GetAuthorizationSchemaEvent{});
                       }});
}

} // namespace tarvik
