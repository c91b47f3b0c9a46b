#pragma once

// How repositories read server answers: the shapes an answer may have (list, object, wrapped under
// a key), and the errors raised when it has another one.

#include "core/value.h"

#include <QList>
#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

namespace tarvik {

// An answer of another shape than the operation expects, or a missing wrapped key.
class AnswerShapeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The failure without message of the operations that need status 200 or a present body.
class BareFailure : public std::exception
{
public:
    const char *what() const noexcept override { return ""; }
};

namespace answer {

// The messages of the operations that check the shape themselves.
inline constexpr const char *kInvalidFormat = "Invalid response format";
inline constexpr const char *kNotAMap = "Invalid response format: not a Map";

// Throw AnswerShapeError naming what was expected.
const ValueList &list(const Value &body);
const ValueMap &object(const Value &body);
// The value under `key` of an object body; throws when the body is no object or lacks the key.
const Value &wrapped(const Value &body, const QString &key);

// Each element of a list body read by `reader` (taking a ValueMap), in answer order. An element
// that is not an object fails the read.
template<class T, class Reader>
QList<T> readList(const Value &body, Reader &&reader)
{
    const ValueList &items = list(body);
    QList<T> out;
    out.reserve(items.size());
    for (const Value &item : items)
        out.append(reader(object(item)));
    return out;
}

} // namespace answer
} // namespace tarvik
