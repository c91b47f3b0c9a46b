#pragma once

// What the readings of a process form depend on: whether the form links an equipment to its
// routine of readings, and the activities offered to a routine-of-readings element.

#include "blocs/process_form/process_formula_state.h"
#include "models/activity/activity.h"
#include "models/equipment/equipment.h"

#include <functional>

namespace tarvik {

// The form has both an equipment picker and a routine-of-readings element.
bool isLinkEquipment(const ProcessFormulaState &form);
// (Whether a step shows the capture progress is isShowReleves, activity_capture_selector.h.)
// Without an equipment picker, the valid activities. With one, those of the picked equipment's
// routines of readings that name that equipment; `onSingle` hears the id when one is left.
// `equipments` is the equipment holder's list, read once by the caller.
QList<Activity> getActivities(const ProcessFormulaState &form, const QList<Equipment> &equipments,
                              const QList<Activity> &activities,
                              const std::function<void(qint64)> &onSingle);

} // namespace tarvik
