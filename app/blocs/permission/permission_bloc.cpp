/*
 * Loads the permission entries, turns them into the map the screens read and publishes it. The
 * entries themselves go into the box, and a network failure rebuilds the map from them.
 */
#include "blocs/permission/permission_bloc.h"

#include "blocs/permission/permission_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/permission_repository.h"
#include "storages/access_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicPermission, logic, permission)

PermissionState PermissionState::copyWith(std::optional<PermissionMap> newPermission,
                                          StatusEnum newStatus) const
{
    PermissionState s = *this;
    if (newPermission)
        s.permission = std::move(*newPermission);
    s.status = newStatus;
    return s;
}

PermissionBloc::PermissionBloc(PermissionRepository &repository, PermissionBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicPermission(), "PermissionBloc");
    on<PermissionGetEvent>(&PermissionBloc::onGet);
}

QCoro::Task<void> PermissionBloc::onGet(const PermissionGetEvent &event)
{
    // The current map stays during a reload, so rights can still be read while the answer is
    // awaited.
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    bool offline = false;
    try {
        const QList<Permission> entries
                = co_await m_repository.getPermissions(!event.authentication.eu, event.softwareId);
        // The map depends on the authentication of the event as well as on the entries, so the box
        // keeps the entries and not the finished map.
        PermissionMap map = buildPermission(entries, event.authentication);
        m_box.addAll(entries);
        emitState(state().copyWith(std::move(map), StatusEnum::success));
        co_return;
    } catch (const ApiError &e) {
        if (!e.isSocketError()) {
            qCWarning(lcData) << "Permissions not loaded:" << e.what();
            emitState(state().copyWith(std::nullopt, StatusEnum::error));
            co_return;
        }
        offline = true;
    }
    // Only a network failure gets this far; a success and any other API error have already
    // returned.
    if (offline) {
        const QList<Permission> stored = m_box.getAll().values();
        emitState(state().copyWith(buildPermission(stored, event.authentication),
                                   StatusEnum::success));
    }
}

// Gives a reference into the holder's state; a caller that needs the map beyond a later change
// must copy it.
const PermissionMap &getPermission(const PermissionBloc &bloc)
{
    return bloc.state().permission;
}

} // namespace tarvik
