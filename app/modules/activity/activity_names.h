#pragma once

// The object names the activity screens give the widgets that their tests and the end-to-end
// programs look for.

namespace tarvik::activity_setup {

// An activity's row is this prefix and the activity's id; an activity equipment's likewise.
inline constexpr const char *kActivityRowPrefix = "activity-";
inline constexpr const char *kActivityEquipmentRowPrefix = "activityEquipment-";
inline constexpr const char *kActivityCreateName = "activityCreate";
inline constexpr const char *kActivityNameFieldName = "activityName";
inline constexpr const char *kActivityEquipmentAddName = "activityEquipmentAdd";
inline constexpr const char *kActivityAddValidateName = "activityAddValidate";

} // namespace tarvik::activity_setup
