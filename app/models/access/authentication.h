#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/access/menu_item.h"
#include "models/access/role.h"
#include "models/organisation/service.h"
#include "models/settings/setting.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The signed-in session: who is signed in, for which company, with which role, department,
// software modules, menu entries and personal settings. It carries the company's and the user's
// hub codes (`companySecretCode`, `privateCode`): never write them to a log.
struct Authentication
{
    std::optional<qint64> idCompany = {};
    std::optional<QString> fullName = {};
    qint64 idUser = -1;
    bool eu = false;
    std::optional<QString> companyName = {};
    std::optional<Role> role = {};
    std::optional<Service> serviceModele = {};
    std::optional<Software> software = {};
    std::optional<QList<Software>> softwares = {};
    std::optional<QList<MenuItem>> menuItems = {};
    std::optional<ValueList> menu = {};
    std::optional<QString> companySecretCode = {};
    std::optional<bool> isOwner = false;
    std::optional<qint64> client = {};
    std::optional<QDateTime> loginTime = {};
    std::optional<QString> languageCode = QStringLiteral("fr");
    std::optional<QString> privateCode = {};
    std::optional<QString> firstName = {};
    std::optional<QString> lastName = {};
    std::optional<QString> userColor = {};
    std::optional<QString> googleMapApiKeyWeb = {};
    ValueMap settings = {};
    QList<ValueMap> switchableUsers = {};

    // The answer of the connected-user request.
    static Authentication fromJson(const ValueMap &json);
    // The record held while nobody is signed in.
    static Authentication empty() { return {}; }
    // {"companyId", "role"}: the role as its own JSON form.
    ValueMap toJson() const;
    Authentication copyWith(std::optional<QDateTime> loginTime) const;

    // `softwares` and `menuItems` take no part.
    friend bool operator==(const Authentication &a, const Authentication &b);
};

TARVIK_DECLARED_ADAPTER(Authentication, 3);

} // namespace tarvik
