#pragma once

#include "core/value.h"

#include <QString>

#include <optional>

namespace tarvik {

// One tab of a multi-tab process step, standing for one chosen contractor or department.
// `targetId` and `type` take no part in equality.
struct ProviderService
{
    QString id = {};
    QString name = {};
    bool isService = false;
    Value targetId = {};
    QString type = {};
    bool isValid = false;

    struct Changes
    {
        std::optional<QString> id = {};
        std::optional<QString> name = {};
        std::optional<Value> targetId = {};
        std::optional<QString> type = {};
        std::optional<bool> isService = {};
        std::optional<bool> isValid = {};
    };
    ProviderService copyWith(const Changes &changes) const;
    ValueMap toJson() const;

    friend bool operator==(const ProviderService &a, const ProviderService &b)
    {
        return a.id == b.id && a.name == b.name && a.isService == b.isService
                && a.isValid == b.isValid;
    }
};

enum class ProviderServiceType { service, provider };

// "ProviderServiceType.service" or "ProviderServiceType.provider".
QString providerServiceTypeText(ProviderServiceType type);

// One item of the contractor-or-department chooser.
struct ProviderServiceModel
{
    qint64 id = 0;
    QString libelle = {};
    ProviderServiceType type = ProviderServiceType::service;

    friend bool operator==(const ProviderServiceModel &, const ProviderServiceModel &) = default;
};

} // namespace tarvik
