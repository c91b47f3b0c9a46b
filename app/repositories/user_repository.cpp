/*
 * Loads people, contractors and profiles, and sends account changes to the server. Reads made for
 * a company set the company id on the users and profiles they return, so callers can rely on it.
 * The two contractor reads log a failure and return an empty result, which therefore means either
 * none or unavailable. The other calls let their errors reach the caller.
 */
#include "repositories/user_repository.h"

#include "core/json_reader.h"
#include "core/log.h"
#include "repositories/answer_picks.h"

#include <QDebug>
#include <QUrl>

namespace tarvik {

namespace {

// Used for both company lists and for each entry of usersByCompany, so a user gets the company of
// the request or of the enclosing entry.
QList<User> usersOfCompany(const Value &body, qint64 companyId)
{
    return answer::readListWith<User>(body, "companyId", companyId, &User::fromJson);
}

// Entries without a list of users are left out; any other surprise fails the whole read.
QMap<qint64, QList<User>> usersByCompany(const Value &body)
{
    QMap<qint64, QList<User>> out;
    for (const Value &item : answer::list(body)) {
        const ValueMap &entry = answer::object(item);
        const Value &users = entry.value("users");
        if (!users.isList())
            continue;
        // Read after the check above, so an entry without a user list may also lack its company id
        // without failing the read.
        const qint64 companyId = json::required<qint64>(entry, "entrepriseId");
        // An empty user list still gives the company a key, unlike a missing one. If a company
        // comes twice, the later list replaces the earlier.
        out.insert(companyId, usersOfCompany(users, companyId));
    }
    return out;
}

} // namespace

QCoro::Task<QList<User>> UserRepository::getUsers(qint64 companyId)
{
    const Value body
            = co_await call::get(m_api, call::withId("/api/getCompanyPersonnel/", companyId));
    co_return usersOfCompany(body, companyId);
}

QCoro::Task<QList<User>> UserRepository::getUsersByCompany(qint64 companyId)
{
    ValueMap request{{"entreprise_id", companyId}, {"is_habilitation", true}};
    const Value body = co_await call::post(m_api, QStringLiteral("/api/utilisateur/entreprise"),
                                           std::move(request));
    // The company id travels in the body here and in the path in getUsers, but both answers are
    // read the same way.
    co_return usersOfCompany(body, companyId);
}

QCoro::Task<QList<Provider>> UserRepository::getPrestairesByCompany(qint64 companyId)
{
    try {
        const Value body = co_await call::get(
                m_api, call::withId("/api/entreprise/getPrestatairesByClient/", companyId));
        co_return answer::readList<Provider>(body, &Provider::fromJson);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Contractors of company" << companyId << "unavailable:" << e.what();
    } catch (...) {
        // Catches what does not derive from std::exception and would pass the handler above. Both
        // handlers then fall through to the empty list.
        qCWarning(lcData) << "Contractors of company" << companyId << "unavailable";
    }
    co_return QList<Provider>();
}

QCoro::Task<QMap<qint64, QList<User>>> UserRepository::getPrestaireUsers(QList<qint64> companyIds)
{
    // With no companies to ask about, the empty map is returned without a request.
    if (companyIds.isEmpty())
        co_return QMap<qint64, QList<User>>();
    try {
        ValueList ids;
        ids.reserve(companyIds.size());
        for (qint64 id : companyIds)
            ids.append(id);
        ValueMap request{{"entrepriseIds", std::move(ids)}};
        const Value body = co_await call::post(
                m_api, QStringLiteral("/api/utilisateur/entreprises"), std::move(request));
        // Read inside the try, so one malformed entry empties the whole result and not just its
        // own company.
        co_return usersByCompany(body);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "People of contractors unavailable:" << e.what();
    } catch (...) {
        qCWarning(lcData) << "People of contractors unavailable";
    }
    co_return QMap<qint64, QList<User>>();
}

QCoro::Task<User> UserRepository::getUserById(qint64 userId)
{
    const Value body = co_await call::get(m_api, call::withId("/api/loadPersonnelById/", userId));
    co_return User::fromJson(answer::object(body));
}

QCoro::Task<QList<Profil>> UserRepository::getProfils(qint64 companyId)
{
    const Value body = co_await call::get(m_api, call::withId("/api/profil/get/", companyId));
    // The profiles take the company that was asked for. getPossibleProfils knows only a user, so
    // it reads them as they came.
    co_return answer::readListWith<Profil>(body, "companyId", companyId, &Profil::fromJson);
}

QCoro::Task<QList<Profil>> UserRepository::getPossibleProfils(qint64 userId)
{
    const Value body = co_await call::get(m_api, call::withId("/api/utilisateur/profils/", userId));
    co_return answer::readList<Profil>(body, &Profil::fromJson);
}

QCoro::Task<bool> UserRepository::checkMail(QString mail)
{
    // Typed by the user: one path segment whatever it holds ("/", "?", "#").
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(mail, "@"));
    const Value body = co_await call::get(m_api, QStringLiteral("/checkMail/") + segment);
    // A null, a number or a text is not converted to a flag, since that would give the caller an
    // answer the server never gave.
    if (!body.isBool())
        throw AnswerShapeError("The server answered no flag for the address check");
    co_return body.toBool();
}

QCoro::Task<ValueMap> UserRepository::setProfil(ValueMap user)
{
    const Value body = co_await call::post(m_api, QStringLiteral("/api/insertUserAndPersonnel"),
                                           std::move(user));
    co_return answer::object(body);
}

QCoro::Task<QString> UserRepository::updateAvatar(ValueMap picture)
{
    const Value body = co_await call::post(m_api, QStringLiteral("/api/image/upload_base64"),
                                           std::move(picture));
    // The caller gets the stored picture's path from the answer; a missing one is an error, not an
    // empty text.
    co_return json::required<QString>(answer::object(body), "path");
}

QCoro::Task<void> UserRepository::updateProfils(ValueMap assignments)
{
    // The answer is dropped, so returning without an exception is the only sign of success.
    co_await call::put(m_api, QStringLiteral("/api/utilisateur/update_profils"),
                       std::move(assignments));
}

} // namespace tarvik
