#pragma once

// How the engine's handlers send the user's work to the server, and keep it on the device for
// the replay when the server is out of reach. Each such send ends one of a few ways; these
// helpers tell which, so that a handler only says what the form shows for each.

#include "blocs/process_form/process_formula_offline.h"
#include "config/api_client.h"

#include <QCoroTask>

#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvik::process_form {

enum class SendEnding : quint8 {
    // The server took the request: `answer` holds what it said.
    answered,
    // Out of reach, and nothing is kept (sendToServer, or a queue write that declined).
    unreachable,
    // Out of reach, and the work waits on the device for the replay.
    queued,
    // Out of reach, and the device could not keep the work: `reason`.
    notKept,
    // The server answered with a failure: `error`.
    refused,
    // The request failed otherwise, or its answer could not be read: `reason`, `failure`.
    unreadable,
};

template<class T>
struct SendOutcome
{
    SendEnding ending = SendEnding::answered;
    T answer{};
    // What the client threw when the server refused or was out of reach.
    std::optional<ApiError> error;
    QString reason;
    // An unreadable ending's failure as it was thrown, for handlers that let it go on.
    std::exception_ptr failure;

    [[noreturn]] void rethrow() const { std::rethrow_exception(failure); }
};

namespace send_detail {

struct SameAnswer
{
    template<class T>
    T operator()(T answer) const
    {
        return answer;
    }
};

} // namespace send_detail

// Awaits `request`, then reads its answer with `read` (an answer `read` throws on counts as
// unreadable, like one the client could not decode).
template<class T, class Read = send_detail::SameAnswer>
QCoro::Task<SendOutcome<std::invoke_result_t<Read &, T>>> sendToServer(QCoro::Task<T> request,
                                                                       Read read = {})
{
    SendOutcome<std::invoke_result_t<Read &, T>> out;
    try {
        out.answer = read(co_await std::move(request));
    } catch (const ApiError &e) {
        out.ending = e.isSocketError() ? SendEnding::unreachable : SendEnding::refused;
        out.error = e;
        out.reason = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        out.ending = SendEnding::unreadable;
        out.reason = QString::fromUtf8(e.what());
        out.failure = std::current_exception();
    } catch (...) {
        out.ending = SendEnding::unreadable;
        out.reason = QStringLiteral("an unknown failure");
        out.failure = std::current_exception();
    }
    co_return out;
}

// As sendToServer; out of reach, `keep` puts the work in the queue box `queueBox` instead. Its
// failures, and those the store reports for that box meanwhile, end as notKept. A `keep` that
// returns false keeps nothing (the work cannot wait for the replay): the ending stays
// unreachable.
template<class T, class Read, class Keep>
QCoro::Task<SendOutcome<std::invoke_result_t<Read &, T>>>
sendOrQueue(QCoro::Task<T> request, Read read, const char *queueBox, Keep keep)
{
    SendOutcome<std::invoke_result_t<Read &, T>> out
            = co_await sendToServer(std::move(request), std::move(read));
    if (out.ending != SendEnding::unreachable)
        co_return out;
    bool kept = true;
    const std::optional<QString> failure = queueWriteFailure({queueBox}, [&] {
        if constexpr (std::is_same_v<std::invoke_result_t<Keep &>, bool>)
            kept = keep();
        else
            keep();
    });
    if (failure) {
        out.ending = SendEnding::notKept;
        out.reason = *failure;
    } else if (kept) {
        out.ending = SendEnding::queued;
    }
    co_return out;
}

// sendOrQueue for requests whose answer the handler reads as it comes.
template<class T, class Keep>
QCoro::Task<SendOutcome<T>> sendOrQueue(QCoro::Task<T> request, const char *queueBox, Keep keep)
{
    return sendOrQueue(std::move(request), send_detail::SameAnswer{}, queueBox, std::move(keep));
}

} // namespace tarvik::process_form
