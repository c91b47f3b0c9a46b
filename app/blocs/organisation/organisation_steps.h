#pragma once

// The start-up loads of the contractor and department lists.

namespace tarvik {

struct ShellSteps;

void registerOrganisationSteps(ShellSteps &steps);

} // namespace tarvik
