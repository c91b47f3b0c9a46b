#pragma once

#include <QtGlobal>

namespace tarvik {

// The standard CRC-32 (zlib, PNG) of the bytes. Uses carry-less multiplication where the
// processor has it, which makes checking a whole box file at opening several times faster.
quint32 crc32(const char *data, qsizetype size);

} // namespace tarvik
