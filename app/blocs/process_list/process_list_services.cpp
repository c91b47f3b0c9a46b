/*
 * Registers the recipe for a ProcessBloc: its repository and box are looked up in the registry
 * when the factory runs, so both must be obtainable there by then.
 */
#include "blocs/process_list/process_list_services.h"

#include "blocs/process_list/process_bloc.h"
#include "core/clock.h"
#include "core/registry.h"
#include "repositories/process_repository.h"
#include "storages/process_boxes.h"

#include <memory>

namespace tarvik {

void provideProcessListServices(Registry &registry)
{
    registry.factory<ProcessBloc>([](Registry &r) {
        return std::make_unique<ProcessBloc>(r.get<ProcessRepository>(), r.get<ProcessBox>(),
                                             systemClock());
    });
}

} // namespace tarvik
