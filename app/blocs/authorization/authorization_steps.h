#pragma once

// The start-up load of every authorisation schema, into the root's state holder.

namespace tarvik {

struct ShellSteps;

void registerAuthorizationSteps(ShellSteps &steps);

} // namespace tarvik
