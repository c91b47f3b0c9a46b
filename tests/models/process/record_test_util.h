#pragma once

// Small helpers shared by the process model tests: a server answer from JSON text, and a value
// through the store's typed encoding and back.

#include "core/json.h"
#include "core/value.h"
#include "database/record_codec.h"
#include "support/record_test_helpers.h"

#include <QByteArray>

namespace tarvik::testing {

// Hand-written record bytes: a type byte, then the field count and (index, value) pairs.
class RecordBytes
{
public:
    RecordBytes(int typeId, int fieldCount)
    {
        m_bytes.append(char(32 + typeId));
        m_bytes.append(char(fieldCount));
    }
    RecordBytes &index(int i)
    {
        m_bytes.append(char(i));
        return *this;
    }
    RecordBytes &null()
    {
        m_bytes.append(char(0));
        return *this;
    }
    RecordBytes &integer(qint64 v) { return number(1, double(v)); }
    RecordBytes &real(double v) { return number(2, v); }
    RecordBytes &boolean(bool v)
    {
        m_bytes.append(char(3));
        m_bytes.append(char(v ? 1 : 0));
        return *this;
    }
    RecordBytes &text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        m_bytes.append(char(4));
        u32(quint32(utf8.size()));
        m_bytes.append(utf8);
        return *this;
    }
    RecordBytes &raw(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    RecordBytes &number(char kind, double v)
    {
        m_bytes.append(kind);
        quint64 bits;
        memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            m_bytes.append(char((bits >> (8 * i)) & 0xff));
        return *this;
    }
    void u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xff));
    }
    QByteArray m_bytes;
};

} // namespace tarvik::testing
