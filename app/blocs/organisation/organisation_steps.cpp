/*
 * Adds two start-up steps. Each one looks up its holder in the registry only when it runs and
 * hands it a load event; the result arrives later, through the holder's state.
 */
#include "blocs/organisation/organisation_steps.h"

#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"

namespace tarvik {

void registerOrganisationSteps(ShellSteps &steps)
{
    steps.startup.add({QStringLiteral("Provider.get"), 80, [](const StartupContext &c) {
                           c.registry.get<ProviderBloc>().add(ProviderGetEvent{});
                       }});
    steps.startup.add({QStringLiteral("Service.get"), 100, [](const StartupContext &c) {
                           c.registry.get<ServiceBloc>().add(ServiceGetEvent{});
                       }});
}

} // namespace tarvik
