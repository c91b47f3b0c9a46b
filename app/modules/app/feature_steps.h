#pragma once

// Every feature's start-up, synchronisation and hub steps, registered in one place. A feature
// that lands writes its own registration file beside its state holder and adds its call here:
//
//     void registerEquipmentSteps(ShellSteps &steps)
//     {
//         steps.startup.add({"Equipment.get", 190, [](const StartupContext &c) {
//                                c.registry.get<EquipmentBloc>().add(EquipmentGetEvent{});
//                            }});
//         steps.hubEvents.add("equipment", "Equipment.refresh",
//                             [](Registry &r, const ValueMap &event) {
//                                 r.get<EquipmentBloc>().add(EquipmentRefreshEvent{event});
//                             });
//     }
//
// A step named as a stand-in (blocs/shell/pending_steps.cpp) replaces it; taking the stand-in's
// order keeps the shell's order.

namespace tarvik {

struct ShellSteps;

void registerFeatureSteps(ShellSteps &steps);

} // namespace tarvik
