#pragma once

// What the shell runs for the activity runs: their list loaded after each sign-in.

namespace tarvik {

struct ShellSteps;

void registerActivityInstanceSteps(ShellSteps &steps);

} // namespace tarvik
