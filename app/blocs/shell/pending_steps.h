#pragma once

// The steps of the features whose state holders are not part of this build yet: each sends
// nothing and says so in the log. A feature that lands registers a step of the same name,
// which replaces its stand-in; the order given here is the place it keeps.

namespace tarvik {

struct ShellSteps;

void registerPendingFeatureSteps(ShellSteps &steps);

} // namespace tarvik
