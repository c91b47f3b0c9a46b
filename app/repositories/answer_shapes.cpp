/*
 * Checks that an answer has the expected shape and gives access to its inside, or throws an error
 * that says in words what came instead.
 */
#include "repositories/answer_shapes.h"

namespace tarvik::answer {

namespace {

// The words fit into the sentence built by fail(), as in "The server answered a text where a list
// was expected". The message tells the kind of value, not its content.
QString kindName(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return QStringLiteral("nothing");
    case Value::Type::Bool:
        return QStringLiteral("a flag");
    case Value::Type::Int:
    case Value::Type::Double:
        return QStringLiteral("a number");
    case Value::Type::Text:
        return QStringLiteral("a text");
    case Value::Type::List:
        return QStringLiteral("a list");
    case Value::Type::Map:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("another value");
    }
}

[[noreturn]] void fail(const QString &expected, const Value &got)
{
    throw AnswerShapeError(QStringLiteral("The server answered %1 where %2 was expected")
                                   .arg(kindName(got), expected)
                                   .toStdString());
}

} // namespace

// The result refers into `body`, as do those of object() and wrapped(), so the body must be kept
// in a variable while it is used.
const ValueList &list(const Value &body)
{
    if (!body.isList())
        fail(QStringLiteral("a list"), body);
    return body.toList();
}

const ValueMap &object(const Value &body)
{
    if (!body.isMap())
        fail(QStringLiteral("an object"), body);
    return body.toMap();
}

const Value &wrapped(const Value &body, const QString &key)
{
    const ValueMap &map = object(body);
    const Value *v = map.find(MapKey(key));
    // Only a missing key throws. A key holding null is returned as a null value for the caller to
    // judge.
    if (!v)
        throw AnswerShapeError(
                QStringLiteral("The server's answer has no \"%1\"").arg(key).toStdString());
    return *v;
}

} // namespace tarvik::answer
