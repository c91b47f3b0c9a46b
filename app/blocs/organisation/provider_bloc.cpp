/*
 * Loads the contractors and, on request, the people of one contractor. Each load publishes
 * loading, waits for the repository, then publishes success or error on a freshly read state.
 * Contractors are also written to the box, which supplies the list when the network fails; people
 * have no stored copy.
 */
#include "blocs/organisation/provider_bloc.h"

#include "blocs/organisation/organisation_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/organisation_repositories.h"
#include "storages/organisation_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicOrganisation, logic, organisation)

ProviderBloc::ProviderBloc(ProviderRepository &repository, ProviderBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicOrganisation(), "ProviderBloc");
    on(&ProviderBloc::onGetProviders);
    on(&ProviderBloc::onGetUsersById);
}

QCoro::Task<void> ProviderBloc::onGetProviders(const ProviderGetEvent &)
{
    ProviderState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    // Holds a value once the server or the box has supplied a list, and so decides between success
    // and error below. An empty list is still a success.
    std::optional<QList<Provider>> providers;
    try {
        providers = co_await m_repository.getProviders();
        // An empty answer keeps the stored contractors for the next time offline.
        if (!providers->isEmpty())
            m_box.addAll(*providers);
    } catch (const ApiError &e) {
        // Only a network failure falls back to the box; another API error leaves the published
        // list as it was and ends in error.
        if (e.isSocketError())
            providers = m_box.getAll().values();
        else
            qCWarning(lcData) << "Contractors not loaded:" << e.what();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Contractors unreadable:" << e.what();
    }
    ProviderState s = state();
    s.status = providers ? StatusEnum::success : StatusEnum::error;
    if (providers)
        s.data = std::move(*providers);
    emitState(std::move(s));
}

QCoro::Task<void> ProviderBloc::onGetUsersById(const ProviderGetUsersEvent &event)
{
    ProviderState loading = state();
    loading.status = StatusEnum::loading;
    // Drops the people of the contractor asked for before, so they are not taken for the new
    // one's.
    loading.users.clear();
    emitState(std::move(loading));
    std::optional<QList<User>> enabled;
    try {
        const QList<User> users = co_await m_repository.getUsersById(event.providerId);
        // Set only after the answer, so a contractor without enabled people gives success with an
        // empty list, not an error.
        enabled.emplace();
        for (const User &u : users) {
            // A missing flag counts as not enabled.
            if (u.enable.value_or(false))
                enabled->append(u);
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "People of contractor" << event.providerId
                          << "not loaded:" << e.what();
    }
    ProviderState s = state();
    s.status = enabled ? StatusEnum::success : StatusEnum::error;
    s.users = enabled.value_or(QList<User>());
    emitState(std::move(s));
}

std::optional<Provider> selectProviderById(const ProviderState &state, qint64 id)
{
    for (const Provider &p : state.data) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

} // namespace tarvik
