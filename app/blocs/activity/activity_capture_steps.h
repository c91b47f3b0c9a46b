#pragma once

namespace tarvik {

struct ShellSteps;

// The capture's offline queue in the one replay, and its replay after the process work.
void registerActivityCaptureSteps(ShellSteps &steps);

} // namespace tarvik
