#pragma once

// The repositories and state holders the root view serves to every screen, each made at its
// first lookup and kept until the root view goes.

namespace tarvik {

class Registry;

// Provides them in `registry`, which should refuse what is not provided.
void provideRootServices(Registry &registry);

} // namespace tarvik
