#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The first text that is neither null nor blank, returned untrimmed; none when there is none.
std::optional<QString> firstNonEmpty(const QList<std::optional<QString>> &texts);

// A number typed by a person: every character other than the ASCII digits, "," and "." is
// dropped, "," reads as ".", and the rest must be one decimal number. So "-3" gives 3 and
// "1.234,5" gives none.
std::optional<double> parseCustomNumber(const std::optional<QString> &text);

// The first text unless blank, followed by the second unless null or blank; no separator.
QString safeConcat(const QString &first, const std::optional<QString> &second);

// True when the text is empty or only white space.
bool isBlank(QStringView text);

} // namespace tarvik
