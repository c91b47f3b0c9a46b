/*
 * Wraps one request and its decoded body into a single call, and reads common answer shapes on top
 * of list(), object() and wrapped().
 */
#include "repositories/answer_picks.h"

#include "core/json_reader.h"

namespace tarvik {

namespace call {

QCoro::Task<Value> get(ApiClient &api, QString path)
{
    QCoro::Task<ApiResponse> request = api.get(std::move(path));
    const ApiResponse response = co_await request;
    // Returned by value, because the response ends with this coroutine.
    co_return response.data;
}

QCoro::Task<Value> post(ApiClient &api, QString path, Value body)
{
    QCoro::Task<ApiResponse> request = api.post(std::move(path), std::move(body));
    const ApiResponse response = co_await request;
    co_return response.data;
}

QCoro::Task<Value> put(ApiClient &api, QString path, Value body)
{
    QCoro::Task<ApiResponse> request = api.put(std::move(path), std::move(body));
    const ApiResponse response = co_await request;
    co_return response.data;
}

QString withId(const char *prefix, qint64 id)
{
    return QLatin1StringView(prefix) + QString::number(id);
}

} // namespace call

namespace answer {

// The reference points into `body`, which must outlive it. A "content" that is null passes
// wrapped() and fails in object().
const ValueMap &content(const Value &body)
{
    return object(wrapped(body, QStringLiteral("content")));
}

const ValueList &checkedList(const Value &body)
{
    if (!body.isList())
        throw AnswerShapeError(kInvalidFormat);
    return body.toList();
}

QList<qint64> integersUnder(const Value &body, const char *key)
{
    // For [{"id": 4}, {"id": 9}] and "id" this gives 4, 9. One element that is no object fails the
    // whole read; no shorter list is returned.
    QList<qint64> out;
    for (const Value &item : list(body))
        out.append(json::required<qint64>(object(item), key));
    return out;
}

} // namespace answer
} // namespace tarvik
