/*
 * Gathers the views that draw process form elements into an ElementViewRegistry, and gives the
 * program's registry the factory that makes one.
 */
#include "modules/app/feature_views.h"

#include "components/form/element_view_registry.h"
#include "core/registry.h"
#include "modules/equipment/equipment_element_views.h"
#include "modules/gamme/gamme_element_views.h"
#include "modules/process_form/process_form_registration.h"

namespace tarvik {

void registerFeatureElementViews(ElementViewRegistry &views)
{
    registerProcessFormElementViews(views);
    registerEquipmentElementViews(views);
    registerGammeElementViews(views);
}

void provideElementViews(Registry &registry)
{
    registry.factory<ElementViewRegistry>([](Registry &) {
        auto views = std::make_unique<ElementViewRegistry>();
        // Filled before it is returned, so no form gets a half-filled registry.
        registerFeatureElementViews(*views);
        return views;
    });
}

} // namespace tarvik
