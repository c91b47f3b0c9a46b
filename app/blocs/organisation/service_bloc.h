#pragma once

// The client company's departments, loaded after each sign-in and kept on the device for
// offline use.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/organisation/service.h"

#include <QList>

#include <optional>

namespace tarvik {

class ServiceBox;
class ServiceRepository;

struct ServiceState
{
    QList<Service> data;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const ServiceState &, const ServiceState &) = default;
};

struct ServiceGetEvent
{
    friend bool operator==(const ServiceGetEvent &, const ServiceGetEvent &) = default;
};

class ServiceBloc : public StateHolder<ServiceState>
{
public:
    // Both must outlive the holder.
    ServiceBloc(ServiceRepository &repository, ServiceBox &box);

private:
    QCoro::Task<void> onGetServices(const ServiceGetEvent &event);

    ServiceRepository &m_repository;
    ServiceBox &m_box;
};

// The first department of the list with that id; none when no department has it.
std::optional<Service> getServiceById(const ServiceState &state, qint64 id);

} // namespace tarvik
