#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// A profile (role model) of a company. `companyId` takes no part in equality.
struct Profil
{
    qint64 id = 0;
    QString libelle = {};
    QString aliasLibelle = {};
    qint64 idx = 0;
    std::optional<ValueMap> pmlConfig = {};
    std::optional<qint64> companyId = {};

    static Profil fromJson(const ValueMap &json);

    friend bool operator==(const Profil &a, const Profil &b)
    {
        return a.id == b.id && a.libelle == b.libelle && a.idx == b.idx
                && a.aliasLibelle == b.aliasLibelle && a.pmlConfig == b.pmlConfig;
    }
};

TARVIK_DECLARED_ADAPTER(Profil, 67);

} // namespace tarvik
