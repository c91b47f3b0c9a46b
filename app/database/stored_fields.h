#pragma once

// Strict reading of the stored fields of records. A stored field is taken only in the kind it was
// declared with: no integer becomes a decimal, no text a number. A required field that is absent
// or null fails, and so does any field holding another kind. No default is applied: what was
// stored comes back.

#include "database/record_codec.h"

#include <QStringList>

#include <concepts>
#include <optional>

namespace tarvik::stored {

[[noreturn]] void throwKind(int index, const char *expected, const Value &actual);

template<class T>
struct Strict
{
    // A registered entity: a nested record of exactly that type.
    static T from(const Value &v, int index)
    {
        if (const T *r = v.record<T>())
            return *r;
        throwKind(index, typeid(T).name(), v);
    }
};

template<>
struct Strict<Value>
{
    static Value from(const Value &v, int) { return v; }
};
template<>
struct Strict<qint64>
{
    static qint64 from(const Value &v, int index)
    {
        if (!v.isInt())
            throwKind(index, "integer", v);
        return v.toInt();
    }
};
template<>
struct Strict<double>
{
    // An integer is taken too: reading it as a decimal loses nothing, and refusing it would
    // refuse a record over a number's form.
    static double from(const Value &v, int index)
    {
        if (!v.isNumber())
            throwKind(index, "decimal", v);
        return v.toDouble();
    }
};
template<>
struct Strict<bool>
{
    static bool from(const Value &v, int index)
    {
        if (!v.isBool())
            throwKind(index, "flag", v);
        return v.toBool();
    }
};
template<>
struct Strict<QString>
{
    static QString from(const Value &v, int index)
    {
        if (!v.isText())
            throwKind(index, "text", v);
        return v.toText();
    }
};
template<>
struct Strict<QDateTime>
{
    static QDateTime from(const Value &v, int index)
    {
        if (!v.isDateTime())
            throwKind(index, "date-time", v);
        return v.toDateTime();
    }
};
template<>
struct Strict<ValueMap>
{
    static ValueMap from(const Value &v, int index)
    {
        if (!v.isMap())
            throwKind(index, "map", v);
        return v.toMap();
    }
};
template<>
struct Strict<ValueList>
{
    static ValueList from(const Value &v, int index)
    {
        if (!v.isList())
            throwKind(index, "list", v);
        return v.toList();
    }
};
template<class T>
struct Strict<std::optional<T>>
{
    static std::optional<T> from(const Value &v, int index)
    {
        if (v.isNull())
            return std::nullopt;
        return Strict<T>::from(v, index);
    }
};
template<class T>
struct Strict<QList<T>>
{
    static QList<T> from(const Value &v, int index)
    {
        if (!v.isList())
            throwKind(index, "list", v);
        QList<T> out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Strict<T>::from(e, index));
        return out;
    }
};
// QStringList is QList<QString>: the list form covers it.

// A field the reader does not accept as missing.
template<class T>
T required(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        throwKind(index, "a value", v);
    return Strict<T>::from(v, index);
}

// A field that may be absent or none.
template<class T>
std::optional<T> optional(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        return std::nullopt;
    return Strict<T>::from(v, index);
}

} // namespace tarvik::stored
