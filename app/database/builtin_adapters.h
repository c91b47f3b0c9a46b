#pragma once

// The two stored kinds that are not entities. Their payload follows the type byte directly,
// without field indexes or inner type bytes.

#include "core/time_of_day.h"
#include "database/file_ref.h"
#include "database/record_codec.h"

namespace tarvik {

class FileAdapter : public TypeAdapter
{
public:
    static constexpr int kTypeId = 63;
    int typeId() const override { return kTypeId; }
    std::type_index type() const override { return typeid(FileRef); }
    void write(BinaryWriter &out, const Record &record, const TypeCodec &codec) const override;
    Record read(BinaryReader &in, const TypeCodec &codec) const override;
};

class TimeOfDayAdapter : public TypeAdapter
{
public:
    static constexpr int kTypeId = 48;
    int typeId() const override { return kTypeId; }
    std::type_index type() const override { return typeid(TimeOfDay); }
    void write(BinaryWriter &out, const Record &record, const TypeCodec &codec) const override;
    Record read(BinaryReader &in, const TypeCodec &codec) const override;
};

} // namespace tarvik
