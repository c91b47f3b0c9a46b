#pragma once

// Suppliers, contractors and the client company's departments, with the people of a supplier or
// contractor company.

#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "models/people/user.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class ApiClient;

class SupplierRepository
{
public:
    explicit SupplierRepository(ApiClient &api) : m_api(api) { }
    // With an article, only the suppliers of that article.
    QCoro::Task<QList<Supplier>> getSuppliers(std::optional<qint64> articleId = std::nullopt);
    // Empty when the answer is no object or an empty one.
    QCoro::Task<QList<User>> getUsersById(qint64 supplierId);

private:
    ApiClient &m_api;
};

class ProviderRepository
{
public:
    explicit ProviderRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Provider>> getProviders();
    // The answer must be an object of people.
    QCoro::Task<QList<User>> getUsersById(qint64 providerId);

private:
    ApiClient &m_api;
};

class ServiceRepository
{
public:
    explicit ServiceRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Service>> getServices();

private:
    ApiClient &m_api;
};

} // namespace tarvik
