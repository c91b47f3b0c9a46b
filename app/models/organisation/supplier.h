#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class SupplierAdapter final : public EntityAdapter<Supplier>
{
public:
    static constexpr int kTypeId = 50;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Supplier &e, const TypeCodec &codec) const override;
    Supplier readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
