/*
 * Expands AllBoxClasses into one factory registration per class, so a class added to that list is
 * provided without any change here.
 */
#include "storages/box_registry.h"

#include "core/registry.h"

#include <memory>

namespace tarvik {

namespace {

template<class... Boxes>
void provideEach(Registry &registry, Store &store, BoxClassList<Boxes...>)
{
    (registry.factory<Boxes>([&store](Registry &) { return std::make_unique<Boxes>(store); }), ...);
}

} // namespace

void provideBoxes(Registry &registry, Store &store)
{
    provideEach(registry, store, AllBoxClasses{});
}

} // namespace tarvik
