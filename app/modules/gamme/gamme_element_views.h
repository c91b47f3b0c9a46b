#pragma once

// The routine feature's element type in the registry of element views: "gamme_type_picker",
// the routine element, drawn with the routine holders the feature hands each form; a routine
// element without its model takes no room.

namespace tarvik {

class ElementViewRegistry;

void registerGammeElementViews(ElementViewRegistry &views);

} // namespace tarvik
