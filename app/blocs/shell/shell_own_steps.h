#pragma once

// The start-up loads of the shell's own state holders (permissions, pages, settings, statuses,
// languages) and the hub's settings event.

namespace tarvik {

struct ShellSteps;

void registerShellOwnSteps(ShellSteps &steps);

} // namespace tarvik
