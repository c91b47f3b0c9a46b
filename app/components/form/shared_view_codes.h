#pragma once

// The codes of the element views one feature builds inside another's views: a table element's
// cells, an equipment record's custom texts. Like the route names screens open each other by,
// they are the only names the features share; each view stays in its own feature's folder.

#include <QStringView>

namespace tarvik {

// The process form's controls.
inline constexpr QStringView kProcessDatePickerView = u"process_date_picker";
inline constexpr QStringView kDropdownView = u"dropdown";
inline constexpr QStringView kSupplierPickerView = u"supplier_picker";
inline constexpr QStringView kMultipleUserView = u"multiple_user";
inline constexpr QStringView kMultipleProviderView = u"multiple_provider";
inline constexpr QStringView kPrestataireServiceView = u"prestataire_service";
inline constexpr QStringView kMultipleServiceView = u"multiple_service";
// The equipment feature's tree field.
inline constexpr QStringView kEquipmentView = u"equipment";

} // namespace tarvik
