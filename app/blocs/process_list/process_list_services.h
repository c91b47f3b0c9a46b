#pragma once

// The process lists' state holder in the root view's registry, made at first use.

namespace tarvik {

class Registry;

void provideProcessListServices(Registry &registry);

} // namespace tarvik
