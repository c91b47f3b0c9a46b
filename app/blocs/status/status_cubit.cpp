/*
 * Loads the statuses of a company, sorts them by index, keeps them in the local box and publishes
 * them as state. Each load publishes loading first, with the old list still in place, then one
 * result. The selectors read the list straight out of the cubit's current state, so they return
 * whatever was published last.
 */
#include "blocs/status/status_cubit.h"

#include "blocs/status/status_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/status_repository.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicStatus, logic, status)

StatusState StatusState::copyWith(std::optional<QList<Status>> newData, StatusEnum newStatus) const
{
    StatusState s = *this;
    if (newData)
        s.data = std::move(*newData);
    s.status = newStatus;
    return s;
}

StatusCubit::StatusCubit(StatusRepository &repository, StatusBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicStatus(), "StatusCubit");
}

QCoro::Task<void> StatusCubit::getStatus(qint64 idCompany)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        QList<Status> list = co_await m_repository.getStatus(idCompany);
        // A status without index goes after all the others.
        std::stable_sort(list.begin(), list.end(), [](const Status &a, const Status &b) {
            // With an index missing, only a status that has one sorts before one that has none;
            // two without compare equal and keep the order received. Indexes 3, none, 1 become 1,
            // 3, none.
            if (!a.idx || !b.idx)
                return a.idx.has_value() && !b.idx.has_value();
            return *a.idx < *b.idx;
        });
        m_box.addAll(list);
        emitState(state().copyWith(std::move(list), StatusEnum::success));
    } catch (const ApiError &e) {
        // The stored statuses stand in when the server cannot be reached. For other API errors the
        // list is emptied.
        if (e.isSocketError()) {
            emitState(state().copyWith(m_box.getAll().values(), StatusEnum::success));
        } else {
            qCWarning(lcData) << "Statuses not loaded:" << e.what();
            emitState(state().copyWith(QList<Status>{}, StatusEnum::error));
        }
    }
}

const QList<Status> &getStatus(const StatusCubit &cubit)
{
    return cubit.state().data;
}

const QList<Status> &readStatus(const StatusCubit &cubit)
{
    return cubit.state().data;
}

std::optional<QString> getFirstStatusColor(const StatusCubit &cubit)
{
    const QList<Status> &data = cubit.state().data;
    if (data.isEmpty())
        return std::nullopt;
    return data.first().color;
}

} // namespace tarvik
