#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class ServiceAdapter final : public EntityAdapter<Service>
{
public:
    static constexpr int kTypeId = 6;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Service &e, const TypeCodec &codec) const override;
    Service readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
