/*
 * Keeps the texts that widgets carry as object names in one set of C string constants, so that the
 * code setting a name and the code looking it up use the same text; `QString::fromLatin1` turns
 * one into the text Qt takes.
 */
#pragma once

// The object names of the equipment screens, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kEquipmentReadingName = "equipmentReading";
inline constexpr const char *kEquipmentSearchRole = "equipmentSearch";
inline constexpr const char *kEquipmentDocumentRowName = "equipmentDocumentRow";
inline constexpr const char *kEquipmentDocumentOpenName = "equipmentDocumentOpen";
inline constexpr const char *kEquipmentBackName = "equipmentBack";
inline constexpr const char *kEquipmentTabsName = "equipmentTabs";
inline constexpr const char *kEquipmentTreeName = "equipmentTree";
inline constexpr const char *kEquipmentTitleName = "equipmentTitle";
inline constexpr const char *kEquipmentDetailButtonName = "equipmentDetailButton";
inline constexpr const char *kEquipmentTreePickerName = "equipmentTreePicker";
inline constexpr const char *kEquipmentMapTabName = "equipmentMapTab";
// The one value here without the "equipment" prefix, so a lookup by that prefix passes it over.
inline constexpr const char *kEquipmentPlanName = "planView";
inline constexpr const char *kEquipmentIncidentName = "equipmentIncident";
inline constexpr const char *kEquipmentFailureName = "equipmentFailure";
inline constexpr const char *kEquipmentRetryName = "equipmentRetry";

} // namespace tarvik
