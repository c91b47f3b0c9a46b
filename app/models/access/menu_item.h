#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class MenuItemAdapter final : public EntityAdapter<MenuItem>
{
public:
    static constexpr int kTypeId = 1;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const MenuItem &e, const TypeCodec &codec) const override;
    MenuItem readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
