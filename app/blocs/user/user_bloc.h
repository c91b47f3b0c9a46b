#pragma once

// The people of the companies the screens have asked for, by company id: the client company's
// users and those of contractors, loaded once per company and kept for the session.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/people/user.h"

#include <QList>
#include <QMap>
#include <QSet>

namespace tarvik {

class UserBox;
class UserRepository;

struct UserState
{
    // The personnel list of one company (`companyId`).
    std::optional<qint64> companyId;
    QList<User> data;
    QMap<qint64, QList<User>> companyUsers;
    // The contractors' people, by contractor company id.
    QMap<qint64, QList<User>> providerUsers;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const UserState &, const UserState &) = default;
};

struct UserGetByCompanyEvent
{
    qint64 companyId = 0;

    friend bool operator==(const UserGetByCompanyEvent &, const UserGetByCompanyEvent &) = default;
};

// The personnel list of a company: its enabled people, or offline all those kept on the device.
struct UserGetEvent
{
    qint64 companyId = 0;
};

class UserBloc : public StateHolder<UserState>
{
public:
    // Both must outlive the holder.
    UserBloc(UserRepository &repository, UserBox &box);

private:
    QCoro::Task<void> onGetByCompany(const UserGetByCompanyEvent &event);
    QCoro::Task<void> onGetUsers(const UserGetEvent &event);

    UserRepository &m_repository;
    UserBox &m_box;
    QSet<qint64> m_loading;
};

// ---- selectors ----
// Every user of every loaded company, in company id order.
QList<User> readAllUsers(const UserState &state);
QList<User> readAllProviderUsers(const UserState &state);
bool loadedUserByCompanyId(const UserState &state, qint64 companyId);

} // namespace tarvik
