#pragma once

// The contractor companies, loaded after each sign-in and kept on the device for offline use,
// and the enabled people of the contractor last asked for.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/organisation/provider.h"
#include "models/people/user.h"

#include <QList>

#include <optional>

namespace tarvik {

class ProviderBox;
class ProviderRepository;

struct ProviderState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Provider> data;
    QList<User> users;

    friend bool operator==(const ProviderState &, const ProviderState &) = default;
};

struct ProviderGetEvent
{
    friend bool operator==(const ProviderGetEvent &, const ProviderGetEvent &) = default;
};

struct ProviderGetUsersEvent
{
    qint64 providerId = 0;

    friend bool operator==(const ProviderGetUsersEvent &, const ProviderGetUsersEvent &) = default;
};

class ProviderBloc : public StateHolder<ProviderState>
{
public:
    // Both must outlive the holder.
    ProviderBloc(ProviderRepository &repository, ProviderBox &box);

private:
    QCoro::Task<void> onGetProviders(const ProviderGetEvent &event);
    QCoro::Task<void> onGetUsersById(const ProviderGetUsersEvent &event);

    ProviderRepository &m_repository;
    ProviderBox &m_box;
};

// The contractor of the list with that id; none when the list has none.
std::optional<Provider> selectProviderById(const ProviderState &state, qint64 id);

} // namespace tarvik
