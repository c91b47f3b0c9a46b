#pragma once

// Strict readers for entities: an absent or null key gives the stated default, a value of the
// wrong kind fails the whole read with a JsonTypeError naming the key, and a field may accept
// several key forms, tried in order (the first with a non-null value wins).

#include "core/value.h"

#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tarvik {

class JsonTypeError : public std::runtime_error
{
public:
    JsonTypeError(QString key, QString expected, QString actual);
    const QString &key() const { return m_key; }
    const QString &expected() const { return m_expected; }
    const QString &actual() const { return m_actual; }

private:
    QString m_key;
    QString m_expected;
    QString m_actual;
};

namespace json {

// One key or several forms of one key, tried in order.
class Keys
{
public:
    Keys(const char *key) : m_keys{key} { }
    Keys(std::initializer_list<const char *> keys) : m_keys(keys) { }
    const QList<const char *> &list() const { return m_keys; }
    QString joined() const;

private:
    QList<const char *> m_keys;
};

// The first non-null value among the key forms, or nullptr with the name of the first key.
const Value *lookup(const ValueMap &object, const Keys &keys, const char **foundKey = nullptr);

// Converts one present, non-null value to T or throws JsonTypeError for `key`.
// Supported: Value, bool, int, qint64, double (an integer is accepted), QString, ValueList,
// ValueMap, QStringList, QList<qint64>, QList<int>, QList<double>, std::optional<T> of those, any
// type with `static T fromJson(const ValueMap &)`, and QList of such types.
template<class T>
struct Convert;

template<class T>
T convert(const Value &v, const char *key)
{
    return Convert<T>::from(v, key);
}

[[noreturn]] void throwType(const char *key, const char *expected, const Value &actual);
// An integer outside the 32-bit range where an int is read.
[[noreturn]] void throwRange(const char *key, const Value &actual);

template<>
struct Convert<Value>
{
    static Value from(const Value &v, const char *) { return v; }
};
template<>
struct Convert<bool>
{
    static bool from(const Value &v, const char *key)
    {
        if (!v.isBool())
            throwType(key, "bool", v);
        return v.toBool();
    }
};
template<>
struct Convert<qint64>
{
    static qint64 from(const Value &v, const char *key)
    {
        if (!v.isInt())
            throwType(key, "int", v);
        return v.toInt();
    }
};
template<>
struct Convert<int>
{
    static int from(const Value &v, const char *key)
    {
        if (!v.isInt())
            throwType(key, "int", v);
        // Cutting a wider number down would silently read another value.
        if (v.toInt() < std::numeric_limits<int>::min()
            || v.toInt() > std::numeric_limits<int>::max())
            throwRange(key, v);
        return int(v.toInt());
    }
};
template<>
struct Convert<double>
{
    static double from(const Value &v, const char *key)
    {
        if (!v.isNumber())
            throwType(key, "num", v);
        return v.toDouble();
    }
};
template<>
struct Convert<QString>
{
    static QString from(const Value &v, const char *key)
    {
        if (!v.isText())
            throwType(key, "String", v);
        return v.toText();
    }
};
template<>
struct Convert<ValueMap>
{
    static ValueMap from(const Value &v, const char *key)
    {
        if (!v.isMap())
            throwType(key, "Map", v);
        return v.toMap();
    }
};
template<>
struct Convert<ValueList>
{
    static ValueList from(const Value &v, const char *key)
    {
        if (!v.isList())
            throwType(key, "List", v);
        return v.toList();
    }
};
template<class T>
struct Convert<std::optional<T>>
{
    static std::optional<T> from(const Value &v, const char *key)
    {
        if (v.isNull())
            return std::nullopt;
        return Convert<T>::from(v, key);
    }
};

template<class T>
concept FromJson = requires(const ValueMap &m)
{
    {
        T::fromJson(m)
        } -> std::convertible_to<T>;
};

template<FromJson T>
struct Convert<T>
{
    static T from(const Value &v, const char *key)
    {
        if (!v.isMap())
            throwType(key, "Map", v);
        return T::fromJson(v.toMap());
    }
};

// A list whose every element converts to T; a null element fails like a wrong kind.
template<class T>
struct Convert<QList<T>>
{
    static QList<T> from(const Value &v, const char *key)
    {
        if (!v.isList())
            throwType(key, "List", v);
        QList<T> out;
        out.reserve(v.toList().size());
        for (const Value &e : v.toList())
            out.append(Convert<T>::from(e, key));
        return out;
    }
};
// QStringList is QList<QString>: the list form above covers it.

// A date-time given as ISO 8601 text (milliseconds optional) or as a date-time value.
template<>
struct Convert<QDateTime>
{
    static QDateTime from(const Value &v, const char *key);
};

// A key that must be present and non-null; its absence throws JsonTypeError("null").
template<class T>
T required(const ValueMap &object, const Keys &keys)
{
    const char *key = nullptr;
    const Value *v = lookup(object, keys, &key);
    if (!v)
        throwType(key, "present", Value());
    return convert<T>(*v, key);
}

// An absent or null key gives `def`.
template<class T>
T optional(const ValueMap &object, const Keys &keys, T def = T{})
{
    const char *key = nullptr;
    const Value *v = lookup(object, keys, &key);
    if (!v)
        return def;
    return convert<T>(*v, key);
}

// An absent or null key gives std::nullopt.
template<class T>
std::optional<T> maybe(const ValueMap &object, const Keys &keys)
{
    const char *key = nullptr;
    const Value *v = lookup(object, keys, &key);
    if (!v)
        return std::nullopt;
    return convert<T>(*v, key);
}

} // namespace json
} // namespace tarvik
