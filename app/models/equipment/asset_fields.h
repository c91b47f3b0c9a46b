#pragma once

// Shared reading rules of the asset-side entities: lists whose elements are checked where they
// are used, and the few conversions the server's JSON needs (JSON carried as text, numbers
// carried as text). Stored fields follow database/stored_fields.h.

#include "core/json_reader.h"
#include "core/value.h"
#include "database/stored_fields.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace tarvik {

namespace asset {

[[noreturn]] void throwElementKind(const char *expected, const Value &actual);

} // namespace asset

// A list of declared element type whose elements are checked when they are used: a list read
// from the store or the server keeps an element of another kind, and only at() or toList() on it
// fails (JsonTypeError). Lists built from typed elements never hold one.
template<class T>
class TypedList
{
public:
    TypedList() = default;
    TypedList(const QList<T> &items) : m_kind(stored::Kind<T>::list)
    {
        m_values.reserve(items.size());
        for (const T &e : items)
            m_values.append(stored::Kind<T>::put(e));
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
        if (!stored::Kind<T>::is(v))
            asset::throwElementKind(stored::Kind<T>::name, v);
        return stored::Kind<T>::get(v);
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

namespace stored {
// A list of X whose elements are checked where they are used: any stored list reads.
template<class T>
struct Kind<TypedList<T>>
{
    using Type = TypedList<T>;
    static constexpr const char *name = "list";
    static constexpr ListKind list = ListKind::Any;
    static bool is(const Value &v) { return v.isList(); }
    static TypedList<T> get(const Value &v)
    {
        return TypedList<T>::fromValues(v.toList(), v.listKind());
    }
    static Value put(const TypedList<T> &v) { return v.toValue(); }
};
} // namespace stored

namespace asset {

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

} // namespace asset

// What reading an answer of the company server needs besides the answer: the server's address,
// which turns the file paths some answers carry into addresses. Made from the address of the
// server the answer came from and handed to each reader that needs it.
struct ReadContext
{
    // Scheme, host and port of the company server, without a trailing "/".
    QString apiHost;

    // The context of the server at `baseUrl` (its trailing "/" dropped).
    static ReadContext forServer(const QUrl &baseUrl);
    // The address of a file path of an answer: the server's address, "/", the path's text.
    QString fileUrl(const Value &path) const { return apiHost + u'/' + path.textForm(); }
};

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
