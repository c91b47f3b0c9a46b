#pragma once

// One entry of the log of an equipment or an article.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"
#include "models/process/status.h"

namespace tarvik {

struct Log
{
    qint64 id = 0;
    std::optional<QString> nom;
    std::optional<qint64> number; // hundredths, shown as a whole number
    std::optional<QString> color;
    std::optional<QString> date; // the server's text, not parsed
    std::optional<qint64> equipmentId;
    std::optional<qint64> processId;
    std::optional<ValueMap> status;
    std::optional<Status> equipmentEtat;
    std::optional<bool> isTemporary; // set on entries made locally while a process runs

    static Log fromJson(const ValueMap &json);
    Log copyWidth(std::optional<qint64> equipmentId) const;
    friend bool operator==(const Log &, const Log &) = default;
};

// A decimal text times 100, truncated toward zero, computed on the decimal digits so that
// "0.29" gives 29. None when the text is no decimal number or the result leaves 64 bits.
std::optional<qint64> hundredthsOf(const QString &text);

TARVIK_DECLARED_ADAPTER(Log, 21);

} // namespace tarvik
