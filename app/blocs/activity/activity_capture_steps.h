#pragma once

// What the shell runs for the activity capture: the capture of every activity loaded after each
// sign-in, so that a run opened offline finds its equipments; the capture's offline queue in the
// one replay, and its replay once the process work is on the server.

namespace tarvik {

struct ShellSteps;

void registerActivityCaptureSteps(ShellSteps &steps);

} // namespace tarvik
