/*
 * Tries the accepted forms in a fixed order and returns the first id that reads; a form that fails
 * falls through to the next, and a map's entry comes last.
 */
#include "core/value_ids.h"

#include <cmath>

namespace tarvik {

namespace {

std::optional<qint64> numberOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<qint64> wholeOf(double d)
{
    // 2^63 is the first double out of range; a NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    // Must precede the cast below, which is undefined for a double out of range; -2^63 itself is
    // exact and passes.
    if (!(d >= -kLimit && d < kLimit) || d != std::trunc(d))
        return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<qint64> idFromValue(const Value &value, IdForms forms)
{
    if (value.isInt() && forms.testFlag(IdForm::Int))
        return value.toInt();
    if (value.isDouble() && forms.testFlag(IdForm::WholeDouble)) {
        if (std::optional<qint64> id = wholeOf(value.toDouble()))
            return id;
    }
    if (value.isText()) {
        if (forms.testFlag(IdForm::Text)) {
            if (std::optional<qint64> id = numberOf(value.toText()))
                return id;
        }
        if (forms.testFlag(IdForm::TrimmedText)) {
            if (std::optional<qint64> id = numberOf(value.toText().trimmed()))
                return id;
        }
    }
    // Not limited to texts. Printing the number back must give the same text: "012" reads as 12,
    // prints as "12" and is refused.
    if (!value.isNull() && forms.testFlag(IdForm::CanonicalText)) {
        const QString text = value.textForm();
        const std::optional<qint64> id = numberOf(text);
        if (id && QString::number(*id) == text)
            return id;
    }
    if (value.isMap() && forms.testFlag(IdForm::MapId)) {
        // Without MapId the recursion goes one level only: under Int | MapId, {"id": {"id": 7}}
        // gives none.
        IdForms inner = forms;
        inner.setFlag(IdForm::MapId, false);
        return idFromValue(value.toMap().value("id"), inner);
    }
    return std::nullopt;
}

} // namespace tarvik
