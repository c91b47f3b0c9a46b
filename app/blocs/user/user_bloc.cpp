/*
 * Loads people by company and publishes them in one shared state. One handler serves the personnel
 * list: it always asks the server and keeps the enabled people. The other fills the per-company
 * map, and skips companies already there or on their way. Both store what they receive in the box
 * and fall back on it when the server cannot be reached. The selectors at the end work on a state
 * passed to them.
 */
#include "blocs/user/user_bloc.h"

#include "blocs/user/user_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/user_repository.h"
#include "storages/access_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicUser, logic, user)

UserBloc::UserBloc(UserRepository &repository, UserBox &box) : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicUser(), "UserBloc");
    on(&UserBloc::onGetByCompany);
    on(&UserBloc::onGetUsers);
}

QCoro::Task<void> UserBloc::onGetUsers(const UserGetEvent &event)
{
    const qint64 companyId = event.companyId;
    UserState loading = state();
    loading.status = StatusEnum::loading;
    // Emptied so that another company's people do not show during the load. The offline branch
    // below appends to this list and relies on it.
    loading.data.clear();
    emitState(std::move(loading));
    try {
        const QList<User> users = co_await m_repository.getUsers(companyId);
        // The box receives everyone, the disabled too; the filter below applies only to what is
        // published.
        m_box.addAll(users);
        QList<User> enabled;
        for (const User &u : users) {
            // A user whose flag is absent counts as disabled.
            if (u.enable.value_or(false))
                enabled.append(u);
        }
        UserState s = state();
        s.companyId = companyId;
        s.data = enabled;
        // Also fills the map, so a later request by company finds a non-empty list and returns at
        // once.
        s.companyUsers.insert(companyId, enabled);
        s.status = StatusEnum::success;
        emitState(std::move(s));
    } catch (const ApiError &e) {
        UserState s = state();
        if (e.isSocketError()) {
            // Offline: everyone of that company kept on the device, enabled or not.
            s.companyId = companyId;
            for (const User &u : m_box.getAll().values()) {
                if (u.companyId == companyId)
                    s.data.append(u);
            }
            s.status = StatusEnum::success;
        } else {
            qCWarning(lcData) << "Personnel of company" << companyId << "not loaded, status"
                              << e.status();
            s.status = StatusEnum::error;
        }
        emitState(std::move(s));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Personnel of company" << companyId << "unreadable:" << e.what();
        UserState s = state();
        s.status = StatusEnum::error;
        emitState(std::move(s));
    }
}

QCoro::Task<void> UserBloc::onGetByCompany(const UserGetByCompanyEvent &event)
{
    const qint64 companyId = event.companyId;
    // An empty list counts as not loaded, so a company without users is asked for again each time.
    if (!state().companyUsers.value(companyId).isEmpty() || m_loading.contains(companyId))
        co_return;
    // Marked before the first wait, so a second event for the same company returns early.
    m_loading.insert(companyId);
    UserState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    std::optional<QList<User>> users;
    StatusEnum status = StatusEnum::success;
    try {
        users = co_await m_repository.getUsersByCompany(companyId);
        m_box.addAll(*users);
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            // Offline: the people of that company kept on the device.
            QList<User> stored;
            for (const User &u : m_box.getAll().values()) {
                if (u.companyId == companyId)
                    stored.append(u);
            }
            users = std::move(stored);
        } else {
            qCWarning(lcData) << "Users of company" << companyId << "not loaded:" << e.what();
            status = StatusEnum::error;
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Users of company" << companyId << "unreadable:" << e.what();
        status = StatusEnum::error;
    }
    // Reached after success and after each handled failure; an id left in the set would block
    // every later load of that company.
    m_loading.remove(companyId);
    // Read again after the wait, since loads of other companies may have published their lists
    // meanwhile.
    UserState s = state();
    if (users)
        s.companyUsers.insert(companyId, *users);
    s.status = status;
    emitState(std::move(s));
}

QList<User> readAllUsers(const UserState &state)
{
    QList<User> out;
    for (const QList<User> &users : state.companyUsers)
        out += users;
    return out;
}

QList<User> readAllProviderUsers(const UserState &state)
{
    QList<User> out;
    for (const QList<User> &users : state.providerUsers)
        out += users;
    return out;
}

// True for a company whose loaded list is empty, unlike the test made before loading.
bool loadedUserByCompanyId(const UserState &state, qint64 companyId)
{
    return state.companyUsers.contains(companyId);
}

} // namespace tarvik
