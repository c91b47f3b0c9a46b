#pragma once

// The list of one key that an activity holder loads (an activity's equipment, an equipment's
// readings): the server's answer is kept on the device, and the kept one is shown while the
// server cannot be reached. Only the last load started publishes.

#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "core/status_enum.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tarvik {

template<typename List>
struct KeptListLoad
{
    std::function<QCoro::Task<List>()> fetch;
    // Whether this load is still the last one started.
    std::function<bool()> current;
    std::function<void(StatusEnum, std::optional<List>)> publish;
    std::function<void(const List &)> keep;
    std::function<std::optional<List>()> kept;
    // For the log: "Activity equipment", "Reading definitions".
    const char *what = "";
};

template<typename List>
QCoro::Task<void> loadKeptList(KeptListLoad<List> load)
{
    try {
        QCoro::Task<List> call = load.fetch();
        List loaded = co_await call;
        if (!load.current())
            co_return;
        load.keep(loaded);
        load.publish(StatusEnum::success, std::move(loaded));
    } catch (const ApiError &e) {
        if (!load.current())
            co_return;
        if (e.isSocketError()) {
            load.publish(StatusEnum::success, load.kept().value_or(List()));
        } else {
            qCWarning(lcLogicActivity).noquote() << load.what << "not loaded, status" << e.status();
            load.publish(StatusEnum::error, std::nullopt);
        }
    } catch (const std::exception &e) {
        // An unreadable answer: the screen must still leave its spinner.
        if (!load.current())
            co_return;
        qCWarning(lcLogicActivity).noquote() << load.what << "unreadable:" << e.what();
        load.publish(StatusEnum::error, std::nullopt);
    }
}

} // namespace tarvik
