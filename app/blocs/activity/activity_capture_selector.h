#pragma once

// What the process screens read of the activity capture beside its holder's state.

namespace tarvik {

struct ProcessFormulaState;

// The capture progress shows over a reading step: `defaultValue`, unless the open process links
// an equipment to its readings ("equipment_picker" and "gamme_de_releves" elements) and either
// is still empty or several equipments are chosen, so that no single capture is in hand.
bool isShowReleves(const ProcessFormulaState &state, bool defaultValue);

} // namespace tarvik
