#pragma once

// An id read from a dynamic value (an argument, a stored choice, a cell), under the forms the
// caller accepts. Each caller keeps the rule its data has always had:
//
//     idFromValue(arguments["processId"], IdForm::Int | IdForm::Text)
//     idFromValue(cell, IdForm::Int | IdForm::WholeDouble)
//     idFromValue(entry, IdForm::Int | IdForm::MapId)          // 7 or {"id": 7}

#include "core/value.h"

#include <QFlags>
#include <QtGlobal>

#include <optional>

namespace tarvik {

enum class IdForm : unsigned {
    Int = 0x1, // an integer
    Text = 0x2, // a text Qt reads as a whole number: ASCII blanks around, a sign, leading zeros
    TrimmedText = 0x4, // the same once every Unicode blank around it is cut (a no-break space)
    CanonicalText = 0x8, // a value whose text form is exactly the number's ("12", not "012")
    WholeDouble = 0x10, // a double with no fraction, within the range of an id
    MapId = 0x20, // a map's "id" entry, read by the other forms given
};
Q_DECLARE_FLAGS(IdForms, IdForm)
Q_DECLARE_OPERATORS_FOR_FLAGS(IdForms)

// The id `value` holds in one of `forms`, or none.
std::optional<qint64> idFromValue(const Value &value, IdForms forms);

} // namespace tarvik
