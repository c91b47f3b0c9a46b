#pragma once

// The state definitions of the company (label, colour, order), loaded after sign-in.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/process/status.h"

#include <QList>

#include <optional>

namespace tarvik {

class StatusBox;
class StatusRepository;

struct StatusState
{
    QList<Status> data;
    StatusEnum status = StatusEnum::unknown;

    // Without `data` the current list stays.
    StatusState copyWith(std::optional<QList<Status>> data, StatusEnum status) const;

    friend bool operator==(const StatusState &, const StatusState &) = default;
};

class StatusCubit : public StateHolder<StatusState>
{
public:
    // Both must outlive the holder.
    StatusCubit(StatusRepository &repository, StatusBox &box);

    // Completes once the list is published. The holder must outlive the call.
    QCoro::Task<void> getStatus(qint64 idCompany);

private:
    StatusRepository &m_repository;
    StatusBox &m_box;
};

// ---- selectors ----
const QList<Status> &getStatus(const StatusCubit &cubit);
const QList<Status> &readStatus(const StatusCubit &cubit);
// The colour of the first status; none for an empty list or a status without colour.
std::optional<QString> getFirstStatusColor(const StatusCubit &cubit);

} // namespace tarvik
