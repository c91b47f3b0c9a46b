#pragma once

// Small pieces the people, personnel and registry repositories share: one-request calls that give
// the decoded body, and readers for the answers that carry an entity under "content", lists whose
// items get a key written in first, and lists of ids picked from their items.

#include "config/api_client.h"
#include "core/value.h"
#include "repositories/answer_shapes.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

namespace tarvik {

namespace call {

// Each sends one request and gives the decoded body of the answer.
QCoro::Task<Value> get(ApiClient &api, QString path);
QCoro::Task<Value> post(ApiClient &api, QString path, Value body);
QCoro::Task<Value> put(ApiClient &api, QString path, Value body);

// `prefix` followed by the id in decimal.
QString withId(const char *prefix, qint64 id);

} // namespace call

namespace answer {

// The object under the body's "content".
const ValueMap &content(const Value &body);

// A list body whose every element is an object; fails with "Invalid response format" (and no
// other text) when the body is not a list.
const ValueList &checkedList(const Value &body);

// The integer under `key` of each element of a list body, in order.
QList<qint64> integersUnder(const Value &body, const char *key);

// As readList, each element first getting `key` set to `value` (an existing one is replaced).
template<class T, class Reader>
QList<T> readListWith(const Value &body, const char *key, const Value &value, Reader &&reader)
{
    const ValueList &items = list(body);
    QList<T> out;
    out.reserve(items.size());
    for (const Value &item : items) {
        ValueMap map = object(item);
        map.insert(key, value);
        out.append(reader(map));
    }
    return out;
}

} // namespace answer
} // namespace tarvik
