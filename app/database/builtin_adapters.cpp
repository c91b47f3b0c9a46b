/*
 * Writes file references and times of day as bare payloads and reads them back; a time is two
 * doubles, hour then minute, so both directions must keep that order.
 */
#include "database/builtin_adapters.h"

#include <cmath>

namespace tarvik {

void FileAdapter::write(BinaryWriter &out, const Record &record, const TypeCodec &) const
{
    const FileRef *file = record.get<FileRef>();
    if (!file)
        throw StoreEncodeError("record of another type given to the file adapter");
    out.utf8(file->path);
}

Record FileAdapter::read(BinaryReader &in, const TypeCodec &) const
{
    return Record::make(FileRef{in.utf8(in.u32())});
}

void TimeOfDayAdapter::write(BinaryWriter &out, const Record &record, const TypeCodec &) const
{
    const TimeOfDay *time = record.get<TimeOfDay>();
    if (!time)
        throw StoreEncodeError("record of another type given to the time-of-day adapter");
    out.f64(double(time->hour));
    out.f64(double(time->minute));
}

namespace {
int storedPart(double d)
{
    // Checked before the cast, since converting NaN, an infinity or a double beyond int's range is
    // undefined behaviour. The cast then drops any fraction: 7.9 gives 7.
    if (!std::isfinite(d) || std::fabs(d) > 1e9)
        throw StoreDecodeError("time of day out of range");
    return int(d);
}
} // namespace

Record TimeOfDayAdapter::read(BinaryReader &in, const TypeCodec &) const
{
    TimeOfDay time;
    time.hour = storedPart(in.f64());
    time.minute = storedPart(in.f64());
    return Record::make(time);
}

} // namespace tarvik
