#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QList>
#include <QString>

namespace tarvik {

// One choice of a survey reading; `nc` marks a choice that is a non-conformity.
struct Option
{
    qint64 choix = 0;
    QString choi;
    bool nc = false;

    static Option fromJson(const ValueMap &json);
    ValueMap toJson() const;

    // The options of a "choices" list: null items and items whose "choix" is null are skipped.
    static QList<Option> fromChoices(const ValueList &choices);

    friend bool operator==(const Option &, const Option &) = default;
};

TARVIK_DECLARED_ADAPTER(Option, 23);

} // namespace tarvik
