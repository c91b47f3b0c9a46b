#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// A supplier. The address takes no part in equality.
struct Supplier
{
    qint64 id = 0;
    QString libelle = {};
    std::optional<QString> mail = {};

    ValueMap toJson() const;

    friend bool operator==(const Supplier &a, const Supplier &b)
    {
        return a.id == b.id && a.libelle == b.libelle;
    }
};

TARVIK_DECLARED_ADAPTER(Supplier, 50);

} // namespace tarvik
