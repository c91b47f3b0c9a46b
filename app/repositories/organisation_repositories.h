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

class SupplierRepository
{
public:
    // With an article, only the suppliers of that article.
    QCoro::Task<QList<Supplier>> getSuppliers(std::optional<qint64> articleId = std::nullopt);
    // Empty when the answer is no object or an empty one.
    QCoro::Task<QList<User>> getUsersById(qint64 supplierId);
};

class ProviderRepository
{
public:
    QCoro::Task<QList<Provider>> getProviders();
    // The answer must be an object of people.
    QCoro::Task<QList<User>> getUsersById(qint64 providerId);
};

class ServiceRepository
{
public:
    QCoro::Task<QList<Service>> getServices();
};

} // namespace tarvik
