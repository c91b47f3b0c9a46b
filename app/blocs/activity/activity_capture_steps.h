#pragma once

// What the shell runs for the activity capture: the capture of every activity loaded after each
// sign-in, so that a run opened offline finds its equipments.

namespace tarvik {

struct ShellSteps;

void registerActivityCaptureSteps(ShellSteps &steps);

} // namespace tarvik
