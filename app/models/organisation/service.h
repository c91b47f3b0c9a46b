#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// A department of a company. `level` and `expanded` only serve the department trees and take no
// part in equality.
struct Service
{
    qint64 id = 0;
    QString libelle = {};
    std::optional<QString> color = {};
    std::optional<qint64> idx = {};
    std::optional<qint64> level = {};
    std::optional<bool> expanded = {};
    std::optional<qint64> parentId = {};
    std::optional<qint64> createdForEeByClient = {};

    static Service fromJson(const ValueMap &json);
    // `expanded` always takes the argument, so leaving it out clears it.
    Service copyWith(std::optional<bool> expanded = std::nullopt) const;

    friend bool operator==(const Service &a, const Service &b)
    {
        return a.id == b.id && a.libelle == b.libelle && a.color == b.color && a.idx == b.idx
                && a.parentId == b.parentId && a.createdForEeByClient == b.createdForEeByClient;
    }
};

TARVIK_DECLARED_ADAPTER(Service, 6);

} // namespace tarvik
