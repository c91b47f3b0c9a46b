#pragma once

// Every feature's element types and views of the process forms, registered in one place. A
// feature that draws form elements writes its registration beside its views (the equipment
// feature's, modules/equipment/equipment_element_views.cpp, is the example; the registry's header
// shows its shape) and adds its call here. The process form's own registration comes first: a
// feature registered later may take over one of its placeholder types.

namespace tarvik {

class ElementViewRegistry;
class Registry;

void registerFeatureElementViews(ElementViewRegistry &views);
// Serves the registry of element views, filled by registerFeatureElementViews at first use.
void provideElementViews(Registry &registry);

} // namespace tarvik
