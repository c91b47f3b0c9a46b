#pragma once

// The people of a company and of its contractors, their role profiles, and the writes of the
// profile screen (personal data, avatar, profile assignments).

#include "core/value.h"
#include "models/organisation/provider.h"
#include "models/people/profil.h"
#include "models/people/user.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QString>

namespace tarvik {

class ApiClient;

class UserRepository
{
public:
    explicit UserRepository(ApiClient &api) : m_api(api) { }
    // Each user carries `companyId`, whatever the server said.
    QCoro::Task<QList<User>> getUsers(qint64 companyId);
    QCoro::Task<QList<User>> getUsersByCompany(qint64 companyId);
    // Empty on any failure: the contractor pickers then simply offer none.
    QCoro::Task<QList<Provider>> getPrestairesByCompany(qint64 companyId);
    // Contractor company id to its people. Empty, without a request, for no ids; empty on any
    // failure; a company whose entry has no list of users is left out.
    QCoro::Task<QMap<qint64, QList<User>>> getPrestaireUsers(QList<qint64> companyIds);
    QCoro::Task<User> getUserById(qint64 userId);
    QCoro::Task<QList<Profil>> getProfils(qint64 companyId);
    QCoro::Task<QList<Profil>> getPossibleProfils(qint64 userId);
    // Whether the address is taken; the answer must be a flag.
    QCoro::Task<bool> checkMail(QString mail);
    // The stored user and personnel record.
    QCoro::Task<ValueMap> setProfil(ValueMap user);
    // The stored picture's path.
    QCoro::Task<QString> updateAvatar(ValueMap picture);
    QCoro::Task<void> updateProfils(ValueMap assignments);

private:
    ApiClient &m_api;
};

} // namespace tarvik
