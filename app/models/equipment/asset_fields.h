#pragma once

// Shared reading rules of the asset-side entities: strict stored fields (a field is taken only in
// the kind it was declared with), lists whose elements are checked where they are used, and the
// few conversions the server's JSON needs (JSON carried as text, numbers carried as text).

#include "core/json_reader.h"
#include "core/value.h"
#include "database/record_codec.h"

#include <QStringList>

#include <optional>

namespace tarvik {

namespace asset {

// The kind test and conversion of one list element or stored field.
template<class T>
struct Kind
{
    // A registered entity: a nested record of exactly that type.
    static bool is(const Value &v) { return v.record<T>() != nullptr; }
    static T get(const Value &v) { return *v.record<T>(); }
    static Value put(const T &v) { return Value::fromRecord(v); }
    static constexpr const char *name = "record";
    static constexpr ListKind list = ListKind::Any;
};
template<>
struct Kind<Value>
{
    static bool is(const Value &) { return true; }
    static Value get(const Value &v) { return v; }
    static Value put(const Value &v) { return v; }
    static constexpr const char *name = "value";
    static constexpr ListKind list = ListKind::Any;
};
template<>
struct Kind<qint64>
{
    static bool is(const Value &v) { return v.isInt(); }
    static qint64 get(const Value &v) { return v.toInt(); }
    static Value put(qint64 v) { return v; }
    static constexpr const char *name = "integer";
    static constexpr ListKind list = ListKind::Int;
};
template<>
struct Kind<double>
{
    static bool is(const Value &v) { return v.isDouble(); }
    static double get(const Value &v) { return v.toDouble(); }
    static Value put(double v) { return v; }
    static constexpr const char *name = "decimal";
    static constexpr ListKind list = ListKind::Double;
};
template<>
struct Kind<bool>
{
    static bool is(const Value &v) { return v.isBool(); }
    static bool get(const Value &v) { return v.toBool(); }
    static Value put(bool v) { return v; }
    static constexpr const char *name = "flag";
    static constexpr ListKind list = ListKind::Bool;
};
template<>
struct Kind<QString>
{
    static bool is(const Value &v) { return v.isText(); }
    static QString get(const Value &v) { return v.toText(); }
    static Value put(const QString &v) { return v; }
    static constexpr const char *name = "text";
    static constexpr ListKind list = ListKind::Text;
};
template<>
struct Kind<ValueMap>
{
    static bool is(const Value &v) { return v.isMap(); }
    static ValueMap get(const Value &v) { return v.toMap(); }
    static Value put(const ValueMap &v) { return v; }
    static constexpr const char *name = "map";
    static constexpr ListKind list = ListKind::Any;
};
template<>
struct Kind<QDateTime>
{
    static bool is(const Value &v) { return v.isDateTime(); }
    static QDateTime get(const Value &v) { return v.toDateTime(); }
    static Value put(const QDateTime &v) { return v; }
    static constexpr const char *name = "date-time";
    static constexpr ListKind list = ListKind::Any;
};

[[noreturn]] void throwElementKind(const char *expected, const Value &actual);
[[noreturn]] void throwStoredKind(int index, const char *expected, const Value &actual);

} // namespace asset

// A list of declared element type whose elements are checked when they are used: a list read
// from the store or the server keeps an element of another kind, and only at() or toList() on it
// fails (JsonTypeError). Lists built from typed elements never hold one.
template<class T>
class TypedList
{
public:
    TypedList() = default;
    TypedList(const QList<T> &items) : m_kind(asset::Kind<T>::list)
    {
        m_values.reserve(items.size());
        for (const T &e : items)
            m_values.append(asset::Kind<T>::put(e));
    }
    TypedList(std::initializer_list<T> items) : TypedList(QList<T>(items)) { }
    static TypedList fromValues(ValueList values, ListKind kind = ListKind::Any)
    {
        TypedList l;
        l.m_values = std::move(values);
        l.m_kind = kind;
        return l;
    }

    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    T at(qsizetype i) const
    {
        const Value &v = m_values.at(i);
        if (!asset::Kind<T>::is(v))
            asset::throwElementKind(asset::Kind<T>::name, v);
        return asset::Kind<T>::get(v);
    }
    T operator[](qsizetype i) const { return at(i); }
    QList<T> toList() const
    {
        QList<T> out;
        out.reserve(m_values.size());
        for (qsizetype i = 0; i < m_values.size(); ++i)
            out.append(at(i));
        return out;
    }
    const ValueList &values() const { return m_values; }
    Value toValue() const { return Value(m_values, m_kind); }

    friend bool operator==(const TypedList &a, const TypedList &b)
    {
        return a.m_values == b.m_values;
    }

private:
    ValueList m_values;
    ListKind m_kind = ListKind::Any;
};

namespace asset {

// Stored fields, read strictly by their declared kind.
template<class T>
struct Stored
{
    static T from(const Value &v, int index)
    {
        if (!Kind<T>::is(v))
            throwStoredKind(index, Kind<T>::name, v);
        return Kind<T>::get(v);
    }
    static Value to(const T &v) { return Kind<T>::put(v); }
};
template<class T>
struct Stored<TypedList<T>>
{
    static TypedList<T> from(const Value &v, int index)
    {
        if (!v.isList())
            throwStoredKind(index, "list", v);
        return TypedList<T>::fromValues(v.toList(), v.listKind());
    }
    static Value to(const TypedList<T> &v) { return v.toValue(); }
};
// A list whose every element must have the kind already when the record is read.
template<class T>
struct Stored<QList<T>>
{
    static QList<T> from(const Value &v, int index)
    {
        if (!v.isList())
            throwStoredKind(index, "list", v);
        QList<T> out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Stored<T>::from(e, index));
        return out;
    }
    static Value to(const QList<T> &v)
    {
        ValueList l;
        l.reserve(v.size());
        for (const T &e : v)
            l.append(Stored<T>::to(e));
        return Value(std::move(l), Kind<T>::list);
    }
};

template<class T>
T required(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        throwStoredKind(index, "a value", v);
    return Stored<T>::from(v, index);
}

template<class T>
std::optional<T> optional(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        return std::nullopt;
    return Stored<T>::from(v, index);
}

// A field of "any value": whatever was stored.
inline Value any(const RecordReader &fields, int index)
{
    return fields.value(index);
}

template<class T>
Value put(const T &v)
{
    return Stored<T>::to(v);
}
template<class T>
Value put(const std::optional<T> &v)
{
    return v ? Stored<T>::to(*v) : Value();
}
inline Value put(const Value &v)
{
    return v;
}

// JSON side.

// The value of one key or null.
const Value &get(const ValueMap &json, const char *key);
// A nested object that must be a map when it holds a value; empty when absent or null.
ValueMap objectOrEmpty(const ValueMap &json, const char *key);
// Decodes JSON carried as text; invalid text throws JsonParseError naming the key.
Value decodeJsonText(const QString &text, const char *key);
// A list read lazily from JSON: the key must hold a list (or be absent: empty).
template<class T>
TypedList<T> lazyList(const ValueMap &json, const char *key)
{
    const Value &v = get(json, key);
    if (v.isNull())
        return {};
    if (!v.isList())
        json::throwType(key, "List", v);
    return TypedList<T>::fromValues(v.toList());
}
// An optional number as a decimal: an integer becomes the equal decimal.
std::optional<double> decimal(const ValueMap &json, const char *key);
// Parses a decimal floating-point text (sign, digits, fraction, exponent, blanks around).
std::optional<double> parseDecimalText(const QString &text);
// The base address of the company server, without a trailing "/".
QString apiHost();
void setApiHost(const QString &host);

} // namespace asset

// A text that should have held a number or a date but does not.
class ValueFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace json {
template<class T>
struct Convert<TypedList<T>>
{
    static TypedList<T> from(const Value &v, const char *key)
    {
        return TypedList<T>(Convert<QList<T>>::from(v, key));
    }
};
} // namespace json

} // namespace tarvik

// Declares the record adapter of one entity: its type number and its two field functions.
#define TARVIK_RECORD_ADAPTER(Entity, number) \
    class Entity##Adapter final : public ::tarvik::EntityAdapter<Entity> \
    { \
    public: \
        static constexpr int kTypeId = number; \
        int typeId() const override { return kTypeId; } \
\
    protected: \
        void writeFields(::tarvik::BinaryWriter &out, const Entity &e, \
                         const ::tarvik::TypeCodec &codec) const override; \
        Entity readFields(const ::tarvik::RecordReader &f) const override; \
    }
