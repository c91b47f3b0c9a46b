#include "models/access/authentication.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

#include <algorithm>

namespace tarvik {

namespace {

const QString kOwnerLabel = QStringLiteral("Propriétaire");

QList<Software> readSoftwares(const ValueMap &json, const QString &currentCode)
{
    QList<Software> out;
    for (const Value &element : json::required<ValueList>(json, "logiciels")) {
        const ValueMap entry = json::convert<ValueMap>(element, "logiciels");
        Software s;
        s.id = json::required<qint64>(entry, "id");
        s.name = json::required<QString>(entry, "nom");
        s.code = json::required<QString>(entry, "code");
        s.isCurrent = s.code == currentCode;
        out.append(s);
    }
    return out;
}

// The user's settings object; a list or nothing counts as no settings.
std::optional<ValueMap> readSettings(const ValueMap &json)
{
    const Value &v = json.value("settings");
    if (v.isNull() || v.isList())
        return std::nullopt;
    return json::convert<ValueMap>(v, "settings");
}

} // namespace

Authentication Authentication::fromJson(const ValueMap &json)
{
    Authentication a;
    const QString codeLogiciel = json::required<QString>(json, "codeLogiciel");
    QList<Software> modules = readSoftwares(json, codeLogiciel);
    a.role = Role::fromJson(json::required<ValueMap>(json, "profil"));
    const std::optional<ValueMap> appEnv = json::maybe<ValueMap>(json, "appEnv");
    a.idUser = json::required<qint64>(json, "idUser");
    a.fullName = json::maybe<QString>(json, "fullName");
    a.firstName = json::maybe<QString>(json, "firstName");
    a.lastName = json::maybe<QString>(json, "lastName");
    a.idCompany = json::maybe<qint64>(json, "idCompany");
    a.client = json::maybe<qint64>(json, "client");
    a.eu = json::optional<bool>(json, "eu", false);
    a.serviceModele = Service::fromJson(json::required<ValueMap>(json, "serviceModele"));
    a.software
            = Software{json::required<qint64>(json, "idLogiciel"), codeLogiciel, QString(), false};
    std::stable_sort(modules.begin(), modules.end(),
                     [](const Software &l, const Software &r) { return l.name < r.name; });
    a.softwares = std::move(modules);
    a.companyName = json::maybe<QString>(json, "companyName");
    const std::optional<ValueMap> settings = readSettings(json);
    if (settings)
        a.menu = json::maybe<ValueList>(*settings, "menu");
    a.menuItems = json::optional<QList<MenuItem>>(json, "menuItems");
    a.companySecretCode = json::maybe<QString>(json, "companySecretCode");
    a.isOwner = a.role->libelle == kOwnerLabel;
    a.languageCode = json::optional<QString>(json, "languageCode", QStringLiteral("fr"));
    a.privateCode = json::maybe<QString>(json, "privateCode");
    a.userColor = json::maybe<QString>(json, "userColor");
    if (appEnv)
        a.googleMapApiKeyWeb = json::maybe<QString>(*appEnv, "googleMapApiKeyWeb");
    a.settings = settings.value_or(ValueMap());
    const Value &switchable = json.value("switchableUsers");
    if (switchable.isList())
        a.switchableUsers = json::convert<QList<ValueMap>>(switchable, "switchableUsers");
    return a;
}

ValueMap Authentication::toJson() const
{
    ValueMap m;
    m.appendUnique("companyId", stored::put(idCompany));
    m.appendUnique("role", role ? Value(role->toJson()) : Value());
    return m;
}

Authentication Authentication::copyWith(std::optional<QDateTime> newLoginTime) const
{
    Authentication a = *this;
    a.loginTime = std::move(newLoginTime);
    return a;
}

bool operator==(const Authentication &a, const Authentication &b)
{
    return a.idCompany == b.idCompany && a.client == b.client && a.role == b.role
            && a.serviceModele == b.serviceModele && a.software == b.software
            && a.fullName == b.fullName && a.firstName == b.firstName && a.lastName == b.lastName
            && a.idUser == b.idUser && a.eu == b.eu && a.companyName == b.companyName
            && a.companySecretCode == b.companySecretCode && a.isOwner == b.isOwner
            && a.languageCode == b.languageCode && a.loginTime == b.loginTime && a.menu == b.menu
            && a.privateCode == b.privateCode && a.userColor == b.userColor
            && a.googleMapApiKeyWeb == b.googleMapApiKeyWeb && a.settings == b.settings
            && a.switchableUsers == b.switchableUsers;
}

void AuthenticationAdapter::writeFields(BinaryWriter &out, const Authentication &e,
                                        const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 23);
    w.field(0, e.idCompany);
    w.field(1, e.fullName);
    w.field(2, e.idUser);
    w.field(3, e.eu);
    w.field(4, e.companyName);
    w.field(5, e.role);
    w.field(6, e.serviceModele);
    w.field(7, e.software);
    w.field(8, e.softwares);
    w.field(9, e.menuItems);
    w.field(10, e.menu);
    w.field(11, e.companySecretCode);
    w.field(12, e.isOwner);
    w.field(13, e.client);
    w.field(14, e.loginTime);
    w.field(15, e.languageCode);
    w.field(16, e.privateCode);
    w.field(17, e.firstName);
    w.field(18, e.lastName);
    w.field(19, e.userColor);
    w.field(20, e.googleMapApiKeyWeb);
    w.field(21, e.settings);
    w.field(22, e.switchableUsers);
}

Authentication AuthenticationAdapter::readFields(const RecordReader &f) const
{
    using stored::optional;
    Authentication a;
    a.idCompany = optional<qint64>(f, 0);
    a.fullName = optional<QString>(f, 1);
    a.idUser = stored::required<qint64>(f, 2);
    a.eu = stored::required<bool>(f, 3);
    a.companyName = optional<QString>(f, 4);
    a.role = optional<Role>(f, 5);
    a.serviceModele = optional<Service>(f, 6);
    a.software = optional<Software>(f, 7);
    a.softwares = optional<QList<Software>>(f, 8);
    a.menuItems = optional<QList<MenuItem>>(f, 9);
    a.menu = optional<ValueList>(f, 10);
    a.companySecretCode = optional<QString>(f, 11);
    a.isOwner = optional<bool>(f, 12);
    a.client = optional<qint64>(f, 13);
    a.loginTime = optional<QDateTime>(f, 14);
    a.languageCode = optional<QString>(f, 15);
    a.privateCode = optional<QString>(f, 16);
    a.firstName = optional<QString>(f, 17);
    a.lastName = optional<QString>(f, 18);
    a.userColor = optional<QString>(f, 19);
    a.googleMapApiKeyWeb = optional<QString>(f, 20);
    a.settings = stored::required<ValueMap>(f, 21);
    a.switchableUsers = stored::required<QList<ValueMap>>(f, 22);
    return a;
}

} // namespace tarvik
