#pragma once

#include "core/value.h"

#include <QString>

#include <optional>

namespace tarvik {

// Null, false, a blank text, 0, 0.0, and an empty list, map or byte array.
bool isFalsy(const Value &value);

// The text lower-cased and folded: combining marks (U+0300 to U+036F) dropped, Latin letters with
// diacritics to their base letters, ligatures to letter pairs ("æ" gives "ae"), "ß" to "s".
QString removeAccents(const QString &text);

// Whether every term of the query (split at each single space, so an empty term matches
// anything) occurs in the text, both folded by removeAccents. A null text never matches.
bool searchWithoutAccents(const std::optional<QString> &text, const QString &query);

// A decimal or exponent number, white space around allowed, or "Infinity" / "NaN" with a sign;
// true unless the value is NaN or positive infinity (so "-Infinity" and "-1e999" count).
bool isNumeric(const QString &text);

// A plain address: local part, "@", one domain label, ".", a last label of two letters or more;
// ASCII only.
bool isValidEmail(const QString &text);

} // namespace tarvik
