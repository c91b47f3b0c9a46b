#pragma once

// Strict reading of the stored fields of the process-side records. A field is taken only in the
// kind it was written with; a required field that is absent or null fails, and so does a field of
// any other kind. No default is applied: what was stored comes back.

#include "database/record_codec.h"

#include <QStringList>

#include <optional>

namespace tarvik::record {

[[noreturn]] void kindError(int index, const char *expected, const Value &actual);

template<class T>
struct Kind
{
    // A nested entity: a record of exactly that type.
    static T from(const Value &v, int index)
    {
        if (const T *r = v.record<T>())
            return *r;
        kindError(index, typeid(T).name(), v);
    }
};

template<>
struct Kind<Value>
{
    static Value from(const Value &v, int) { return v; }
};
template<>
struct Kind<bool>
{
    static bool from(const Value &v, int index)
    {
        if (!v.isBool())
            kindError(index, "bool", v);
        return v.toBool();
    }
};
template<>
struct Kind<qint64>
{
    static qint64 from(const Value &v, int index)
    {
        if (!v.isInt())
            kindError(index, "int", v);
        return v.toInt();
    }
};
template<>
struct Kind<double>
{
    static double from(const Value &v, int index)
    {
        if (!v.isNumber())
            kindError(index, "double", v);
        return v.toDouble();
    }
};
template<>
struct Kind<QString>
{
    static QString from(const Value &v, int index)
    {
        if (!v.isText())
            kindError(index, "String", v);
        return v.toText();
    }
};
template<>
struct Kind<ValueMap>
{
    static ValueMap from(const Value &v, int index)
    {
        if (!v.isMap())
            kindError(index, "Map", v);
        return v.toMap();
    }
};
template<>
struct Kind<ValueList>
{
    static ValueList from(const Value &v, int index)
    {
        if (!v.isList())
            kindError(index, "List", v);
        return v.toList();
    }
};
template<class T>
struct Kind<std::optional<T>>
{
    static std::optional<T> from(const Value &v, int index)
    {
        if (v.isNull())
            return std::nullopt;
        return Kind<T>::from(v, index);
    }
};
// Also serves QStringList, which is QList<QString>.
template<class T>
struct Kind<QList<T>>
{
    static QList<T> from(const Value &v, int index)
    {
        if (!v.isList())
            kindError(index, "List", v);
        QList<T> out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Kind<T>::from(e, index));
        return out;
    }
};

// A field that must be present and not null.
template<class T>
T need(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        kindError(index, "a value", v);
    return Kind<T>::from(v, index);
}

// A field that may be absent or null.
template<class T>
std::optional<T> maybe(const RecordReader &fields, int index)
{
    return Kind<std::optional<T>>::from(fields.value(index), index);
}

} // namespace tarvik::record
