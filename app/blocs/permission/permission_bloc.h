#pragma once

// The rights of the signed-in user, keyed by target ("menu-3", "page-4-9", ...), loaded once
// after sign-in and read by every screen that gates an action.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/access/authentication.h"
#include "models/access/permission_rules.h"

namespace tarvik {

class PermissionBox;
class PermissionRepository;

struct PermissionState
{
    PermissionMap permission;
    StatusEnum status = StatusEnum::unknown;

    // Without `permission` the current map stays.
    PermissionState copyWith(std::optional<PermissionMap> permission, StatusEnum status) const;

    friend bool operator==(const PermissionState &, const PermissionState &) = default;
};

struct PermissionGetEvent
{
    Authentication authentication;
    qint64 softwareId = 0;
};

class PermissionBloc : public StateHolder<PermissionState>
{
public:
    // Both must outlive the holder.
    PermissionBloc(PermissionRepository &repository, PermissionBox &box);

private:
    QCoro::Task<void> onGet(const PermissionGetEvent &event);

    PermissionRepository &m_repository;
    PermissionBox &m_box;
};

// The map the screens check their rights against.
const PermissionMap &getPermission(const PermissionBloc &bloc);

} // namespace tarvik
