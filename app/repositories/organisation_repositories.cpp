/*
 * Reads suppliers, contractors and departments, plus the people of a company. Suppliers and
 * contractors share one people endpoint and one conversion, but differ in strictness: an answer
 * that is no object means no people for a supplier, while a contractor's must be an object.
 */
#include "repositories/organisation_repositories.h"

#include "core/json_reader.h"
#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

Supplier readSupplier(const ValueMap &json)
{
    Supplier s;
    s.id = json::required<qint64>(json, "id");
    s.libelle = json::required<QString>(json, "libelle");
    // Only the mail may be missing; id and name are mandatory.
    s.mail = json::maybe<QString>(json, "mail");
    return s;
}

// The people of a company answer as an object of users; its keys mean nothing here.
QList<User> membersOf(const ValueMap &people)
{
    // Users come out in the order in which the map is walked. An object with two keys gives two
    // users, and an empty one gives none.
    QList<User> out;
    out.reserve(people.size());
    for (const ValueMap::Entry &entry : people)
        out.append(User::fromJson(answer::object(entry.second)));
    return out;
}

// Serves both kinds of company, so supplier and contractor ids go into the same path.
QString peoplePath(qint64 companyId)
{
    return call::withId("/api/utilisateur/get_utilisateurs_prestataire/", companyId);
}

} // namespace

QCoro::Task<QList<Supplier>> SupplierRepository::getSuppliers(std::optional<qint64> articleId)
{
    QString path = QStringLiteral("/api/fournisseurs");
    // Without an article the parameter is left out, and the request asks for suppliers unfiltered.
    if (articleId)
        path += QStringLiteral("?articleId=") + encodeQueryValue(*articleId);
    const Value body = co_await call::get(m_api, std::move(path));
    co_return answer::readList<Supplier>(body, &readSupplier);
}

QCoro::Task<QList<User>> SupplierRepository::getUsersById(qint64 supplierId)
{
    const Value body = co_await call::get(m_api, peoplePath(supplierId));
    // Tested before the conversion, so a null or a list ends as no people.
    if (!body.isMap())
        co_return QList<User>();
    co_return membersOf(body.toMap());
}

QCoro::Task<QList<Provider>> ProviderRepository::getProviders()
{
    const Value body
            = co_await call::get(m_api, QStringLiteral("/api/prestataire/get_prestataires"));
    co_return answer::readList<Provider>(body, &Provider::fromJson);
}

QCoro::Task<QList<User>> ProviderRepository::getUsersById(qint64 providerId)
{
    const Value body = co_await call::get(m_api, peoplePath(providerId));
    // No such test here: the body goes straight to the object reader.
    co_return membersOf(answer::object(body));
}

QCoro::Task<QList<Service>> ServiceRepository::getServices()
{
    const Value body
            = co_await call::get(m_api, QStringLiteral("/api/v2/service_modele/client/get"));
    co_return answer::readList<Service>(body, &Service::fromJson);
}

} // namespace tarvik
