/*
 * Packs one changed process id as a one-entry list and reads such lists back strictly.
 */
#include "blocs/process_form/process_screen_result.h"

namespace tarvik {

Value processScreenResult(qint64 changedId)
{
    return Value(ValueList{Value(changedId)});
}

std::optional<QList<qint64>> processScreenResultIds(const Value &result)
{
    if (result.isNull())
        return QList<qint64>();
    if (!result.isList())
        return std::nullopt;
    QList<qint64> ids;
    for (const Value &v : result.toList()) {
        // One entry that is not an integer voids the whole result.
        if (!v.isInt())
            return std::nullopt;
        ids.append(v.toInt());
    }
    return ids;
}

} // namespace tarvik
