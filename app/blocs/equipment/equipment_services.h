#pragma once

// The equipment feature: its state holders in the root view's registry, each made at first use
// from the registry's repositories and boxes, and its start-up, synchronisation and hub steps.

namespace tarvik {

class Registry;
struct ShellSteps;

void provideEquipmentServices(Registry &registry);
void registerEquipmentSteps(ShellSteps &steps);

} // namespace tarvik
