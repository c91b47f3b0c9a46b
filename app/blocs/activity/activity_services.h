#pragma once

// The activity, activity capture and conversation holders in the registry.

namespace tarvik {

class Registry;

void provideActivityServices(Registry &registry);

} // namespace tarvik
