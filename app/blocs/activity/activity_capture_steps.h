#pragma once

namespace tarvik {

struct ShellSteps;

// The capture of every activity loaded after each sign-in (so that a run opened offline finds
// its equipments), the capture's offline queue in the one replay, and its replay after the
// process work.
void registerActivityCaptureSteps(ShellSteps &steps);

} // namespace tarvik
