/*
 * Loads the departments, keeps a copy in the box and publishes the list, taking it from the box
 * when the network fails. Lookups by id then read the published state and never ask the server.
 */
#include "blocs/organisation/service_bloc.h"

#include "blocs/organisation/organisation_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/organisation_repositories.h"
#include "storages/organisation_boxes.h"

namespace tarvik {

ServiceBloc::ServiceBloc(ServiceRepository &repository, ServiceBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicOrganisation(), "ServiceBloc");
    on(&ServiceBloc::onGetServices);
}

QCoro::Task<void> ServiceBloc::onGetServices(const ServiceGetEvent &)
{
    ServiceState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    // No value means that neither source gave a list, which becomes the error status below.
    std::optional<QList<Service>> services;
    try {
        services = co_await m_repository.getServices();
        // An empty answer leaves the departments stored earlier untouched.
        if (!services->isEmpty())
            m_box.addAll(*services);
    } catch (const ApiError &e) {
        if (e.isSocketError())
            services = m_box.getAll().values();
        else
            qCWarning(lcData) << "Departments not loaded:" << e.what();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Departments unreadable:" << e.what();
    }
    ServiceState s = state();
    s.status = services ? StatusEnum::success : StatusEnum::error;
    // On error the list published before stays, so lookups still find its departments.
    if (services)
        s.data = std::move(*services);
    emitState(std::move(s));
}

std::optional<Service> getServiceById(const ServiceState &state, qint64 id)
{
    for (const Service &s : state.data) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

} // namespace tarvik
