#pragma once

#include "core/value.h"

#include <QStringList>

namespace tarvik {

// The interface languages the company offers.
struct Language
{
    QString currentLanguage = QStringLiteral("fr");
    QStringList languageCodes{QStringLiteral("fr")};

    static Language fromJson(const ValueMap &json);

    friend bool operator==(const Language &, const Language &) = default;
};

} // namespace tarvik
