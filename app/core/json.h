#pragma once

// Strict JSON for Value. Reading keeps key order, reads `2` as an int and `2.0` or `2e0` as a
// double, and rejects anything RFC 8259 does not allow (invalid UTF-8, lone surrogates, raw
// control characters, leading zeros, trailing text). Writing never changes data silently: what
// JSON cannot hold (NaN, infinities, records, unpaired surrogates) throws instead.

#include "core/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace tarvik {

class JsonParseError : public std::runtime_error
{
public:
    JsonParseError(qsizetype offset, QString reason);
    // Byte offset in the input where the fault was found.
    qsizetype offset() const { return m_offset; }
    const QString &reason() const { return m_reason; }

private:
    qsizetype m_offset;
    QString m_reason;
};

class JsonWriteError : public std::runtime_error
{
public:
    explicit JsonWriteError(const QString &reason);
};

// Containers nested deeper than this are refused both ways.
inline constexpr int kJsonMaxDepth = 512;

// Parses one JSON text (a leading UTF-8 byte order mark is skipped).
Value parseJson(QByteArrayView utf8);

enum class JsonFormat : quint8 { Compact, Indented };

// Bytes are written as base64 text and date-times as ISO 8601 text with milliseconds; integer map
// keys as their decimal text. Indented output uses two spaces a level.
QByteArray toJson(const Value &value, JsonFormat format = JsonFormat::Compact);

} // namespace tarvik
