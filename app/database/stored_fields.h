#pragma once

// The stored fields of records: one kind per declared field type, each with one rule, used by
// every entity adapter. A kind says which stored value it accepts (is), how that value becomes the
// field (get), what the field is written as (put), its name in errors, and the list kind a list
// of it is written with.
//
// The rules. Every field is written in its own kind, so a value of another kind is not what the
// entity wrote; no kind converts it, since that could drop a fraction or digits of a large
// integer. What was written comes back as it was.
//   integer (qint64)       an integer only; a decimal is refused, even a whole one
//   decimal (double)       a decimal only; a stored integer is refused
//   number (Number)        an integer or a decimal, kept as it is
//   flag (bool)            a flag only
//   text (QString)         a text only
//   date-time (QDateTime)  a date-time only
//   map (ValueMap)         any map, its keys and values as stored
//   any value (Value)      whatever was stored, none included
//   entity                 a nested record of exactly that entity type
//   list (QList<T>)        any list whose every element passes T's rule when the record is read
//   optional (std::optional<T>)  none, or T's rule
//   lazy list (TypedList<T>, models/equipment/asset_fields.h)  any list; an element of another
//                          kind fails where it is used
// A required field fails when it is absent or none, an optional one reads none then. No default
// is applied on read. A failure throws StoreDecodeError naming the field index.

#include "database/record_codec.h"

#include <QStringList>

#include <optional>
#include <type_traits>

namespace tarvik::stored {

// The declared kind "number": an integer or a decimal. The field holds it as a Value.
struct Number
{ };

// A registered entity.
template<class T>
struct Kind
{
    static_assert(std::is_class_v<T>, "no stored kind for this type");
    using Type = T;
    static constexpr bool entity = true;
    static constexpr const char *name = "record";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.record<T>() != nullptr; }
    static T get(const Value &v) { return *v.record<T>(); }
    static Value put(const T &v) { return Value::fromRecord(v); }
};

template<>
struct Kind<Value>
{
    using Type = Value;
    static constexpr const char *name = "value";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &) { return true; }
    static Value get(const Value &v) { return v; }
    static Value put(const Value &v) { return v; }
};

template<>
struct Kind<qint64>
{
    using Type = qint64;
    static constexpr const char *name = "integer";
    static constexpr ListKind list = ListKind::Int;
    static bool is(const Value &v) { return v.isInt(); }
    static qint64 get(const Value &v) { return v.toInt(); }
    static Value put(qint64 v) { return v; }
};

template<>
struct Kind<double>
{
    using Type = double;
    static constexpr const char *name = "decimal";
    static constexpr ListKind list = ListKind::Double;
    static bool is(const Value &v) { return v.isDouble(); }
    static double get(const Value &v) { return v.toDouble(); }
    static Value put(double v) { return v; }
};

template<>
struct Kind<Number>
{
    using Type = Value;
    static constexpr const char *name = "number";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isNumber(); }
    static Value get(const Value &v) { return v; }
    static Value put(const Value &v) { return v; }
};

template<>
struct Kind<bool>
{
    using Type = bool;
    static constexpr const char *name = "flag";
    static constexpr ListKind list = ListKind::Bool;
    static bool is(const Value &v) { return v.isBool(); }
    static bool get(const Value &v) { return v.toBool(); }
    static Value put(bool v) { return v; }
};

template<>
struct Kind<QString>
{
    using Type = QString;
    static constexpr const char *name = "text";
    static constexpr ListKind list = ListKind::Text;
    static bool is(const Value &v) { return v.isText(); }
    static QString get(const Value &v) { return v.toText(); }
    static Value put(const QString &v) { return v; }
};

template<>
struct Kind<QDateTime>
{
    using Type = QDateTime;
    static constexpr const char *name = "date-time";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isDateTime(); }
    static QDateTime get(const Value &v) { return v.toDateTime(); }
    static Value put(const QDateTime &v) { return v; }
};

template<>
struct Kind<ValueMap>
{
    using Type = ValueMap;
    static constexpr const char *name = "map";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isMap(); }
    static ValueMap get(const Value &v) { return v.toMap(); }
    static Value put(const ValueMap &v) { return v; }
};

// QStringList and ValueList are lists of this form.
template<class T>
struct Kind<QList<T>>
{
    using Type = QList<typename Kind<T>::Type>;
    using Element = T;
    static constexpr const char *name = "list";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v)
    {
        if (!v.isList())
            return false;
        for (const Value &e : v.toList()) {
            if (!Kind<T>::is(e))
                return false;
        }
        return true;
    }
    static Type get(const Value &v)
    {
        Type out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Kind<T>::get(e));
        return out;
    }
    static Value put(const Type &v)
    {
        ValueList l;
        l.reserve(v.size());
        for (const auto &e : v)
            l.append(Kind<T>::put(e));
        return Value(std::move(l), Kind<T>::list);
    }
};

template<class T>
struct Kind<std::optional<T>>
{
    using Type = std::optional<typename Kind<T>::Type>;
    using Inner = T;
    static constexpr const char *name = Kind<T>::name;
    // Such a list may hold none: never a list of one scalar kind.
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isNull() || Kind<T>::is(v); }
    static Type get(const Value &v)
    {
        if (v.isNull())
            return std::nullopt;
        return Kind<T>::get(v);
    }
    static Value put(const Type &v) { return v ? Kind<T>::put(*v) : Value(); }
};

[[noreturn]] void throwKind(int index, const char *expected, const Value &actual);

// Throws for a value that kind K refuses, naming the first refused element of a list.
template<class K>
[[noreturn]] void refuse(const Value &v, int index)
{
    if constexpr (requires { typename Kind<K>::Inner; }) {
        if (!v.isNull())
            refuse<typename Kind<K>::Inner>(v, index);
    }
    if constexpr (requires { typename Kind<K>::Element; }) {
        if (v.isList()) {
            for (const Value &e : v.toList()) {
                if (!Kind<typename Kind<K>::Element>::is(e))
                    refuse<typename Kind<K>::Element>(e, index);
            }
        }
    }
    throwKind(index, Kind<K>::name, v);
}

// One stored value read by the rule of kind K.
template<class K>
typename Kind<K>::Type read(const Value &v, int index)
{
    if (!Kind<K>::is(v))
        refuse<K>(v, index);
    return Kind<K>::get(v);
}

// A field that must hold a value.
template<class K>
typename Kind<K>::Type required(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        throwKind(index, "a value", v);
    return read<K>(v, index);
}

// A field that may be absent or none.
template<class K>
std::optional<typename Kind<K>::Type> optional(const RecordReader &fields, int index)
{
    const Value &v = fields.value(index);
    if (v.isNull())
        return std::nullopt;
    return read<K>(v, index);
}

// A field of any value: whatever was stored, none when absent.
inline Value any(const RecordReader &fields, int index)
{
    return fields.value(index);
}

// The value a field is written as.
template<class T>
Value put(const T &v)
{
    return Kind<T>::put(v);
}

} // namespace tarvik::stored
