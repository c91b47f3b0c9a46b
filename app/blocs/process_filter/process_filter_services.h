#pragma once

// The filter groups' and user settings' state holders in the root view's registry, made at
// first use, and the start-up step that loads the user settings.

namespace tarvik {

class Registry;
struct ShellSteps;

void provideProcessFilterServices(Registry &registry);
void registerProcessFilterSteps(ShellSteps &steps);

} // namespace tarvik
