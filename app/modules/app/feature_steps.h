#pragma once

// Every feature's start-up, synchronisation and hub steps, registered in one place: a feature
// that lands adds its registration call here.

namespace tarvik {

struct ShellSteps;

void registerFeatureSteps(ShellSteps &steps);

} // namespace tarvik
