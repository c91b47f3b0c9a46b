#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// One entry of the server menu; `slug` is the client route it opens.
struct MenuItem
{
    qint64 id = 0;
    std::optional<QString> name = {};
    std::optional<QString> icon = {};
    std::optional<bool> isDefault = {};
    std::optional<qint64> idx = {};
    std::optional<bool> isMenuItem = {};
    std::optional<qint64> parentId = {};
    std::optional<QString> slug = {};

    static MenuItem fromJson(const ValueMap &json);

    friend bool operator==(const MenuItem &, const MenuItem &) = default;
};

TARVIK_DECLARED_ADAPTER(MenuItem, 1);

} // namespace tarvik
