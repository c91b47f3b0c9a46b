/*
 * Declares two value records, one holding a list of the other, with their JSON reading, comparison
 * and adapter numbers.
 */
#pragma once

// The remark and pictures attached to a reading, and a picture file on the company server.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"

namespace tarvik {

struct Picture
{
    qint64 id = 0;
    QString nom;
    std::optional<QString> path;

    static Picture fromJson(const ValueMap &json);
    friend bool operator==(const Picture &, const Picture &) = default;
};

struct Observation
{
    // fromJson requires an id, so an unset one belongs to an observation that was built in code.
    std::optional<qint64> id;
    std::optional<QString> description;
    // Unset and an empty list are different values and compare unequal.
    std::optional<TypedList<Picture>> pictures;

    static Observation fromJson(const ValueMap &json);
    Observation copyWith(std::optional<qint64> id = std::nullopt,
                         std::optional<QString> description = std::nullopt,
                         std::optional<TypedList<Picture>> pictures = std::nullopt) const;
    friend bool operator==(const Observation &, const Observation &) = default;
};

TARVIK_DECLARED_ADAPTER(Picture, 24);
TARVIK_DECLARED_ADAPTER(Observation, 25);

} // namespace tarvik
