/*
 * Reads a user's authentication record from a JSON map and derives what the map does not state
 * outright: which module is the current one and whether the role is the owner's. The login time is
 * not read from the JSON; copyWith sets it on a copy. toJson writes only the company and the role,
 * under other keys than fromJson reads, so its output does not serve as input for fromJson. The
 * table at the end ties members to numbers for DeclaredAdapter.
 */
#include "models/access/authentication.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

#include <algorithm>

namespace tarvik {

namespace {

// Compared with the role's label character by character, accent and capital included. It is data
// to match, not text to show, so it must not be translated.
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
        // The match is exact, case included. When no entry has the current code, none is marked.
        s.isCurrent = s.code == currentCode;
        out.append(s);
    }
    return out;
}

// The user's settings object; a list or nothing counts as no settings.
std::optional<ValueMap> readSettings(const ValueMap &json)
{
    const Value &v = json.value("settings");
    // Tested before the conversion, so that a list is taken as no settings instead of being
    // converted to a map.
    if (v.isNull() || v.isList())
        return std::nullopt;
    return json::convert<ValueMap>(v, "settings");
}

} // namespace

Authentication Authentication::fromJson(const ValueMap &json)
{
    Authentication a;
    // Read ahead of the modules, which need it to mark the current one; it also fills `software`
    // below.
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
    // Carries the id and code alone: the name stays empty and the flag false, even though the
    // entry with the same code in `softwares` has its name and is marked.
    a.software
            = Software{json::required<qint64>(json, "idLogiciel"), codeLogiciel, QString(), false};
    // QString's "<" compares code units, not a language's alphabet: "Z" comes before "a", and "É"
    // after both. Modules of the same name keep their order from the JSON.
    std::stable_sort(modules.begin(), modules.end(),
                     [](const Software &l, const Software &r) { return l.name < r.name; });
    a.softwares = std::move(modules);
    a.companyName = json::maybe<QString>(json, "companyName");
    const std::optional<ValueMap> settings = readSettings(json);
    // The menu sits inside the settings, so without settings it keeps its initial value.
    if (settings)
        a.menu = json::maybe<ValueList>(*settings, "menu");
    a.menuItems = json::optional<QList<MenuItem>>(json, "menuItems");
    a.companySecretCode = json::maybe<QString>(json, "companySecretCode");
    // Needs the role read above; it is worked out once here and then kept as a member of its own.
    a.isOwner = a.role->libelle == kOwnerLabel;
    a.languageCode = json::optional<QString>(json, "languageCode", QStringLiteral("fr"));
    a.privateCode = json::maybe<QString>(json, "privateCode");
    a.userColor = json::maybe<QString>(json, "userColor");
    if (appEnv)
        a.googleMapApiKeyWeb = json::maybe<QString>(*appEnv, "googleMapApiKeyWeb");
    // Absent settings become an empty map, so from here on they look the same as settings with no
    // entries.
    a.settings = settings.value_or(ValueMap());
    const Value &switchable = json.value("switchableUsers");
    // Anything but a list, such as null or an object, leaves the member at its initial value
    // without trying a conversion.
    if (switchable.isList())
        a.switchableUsers = json::convert<QList<ValueMap>>(switchable, "switchableUsers");
    return a;
}

ValueMap Authentication::toJson() const
{
    ValueMap m;
    m.appendUnique("companyId", stored::put(idCompany));
    // Without a role the key is still written, with an empty Value.
    m.appendUnique("role", role ? Value(role->toJson()) : Value());
    return m;
}

// The argument replaces the login time even when it is empty: passing none clears it in the copy
// and does not keep the old one. The object itself is unchanged.
Authentication Authentication::copyWith(std::optional<QDateTime> newLoginTime) const
{
    Authentication a = *this;
    a.loginTime = std::move(newLoginTime);
    return a;
}

// `softwares` and `menuItems` take no part, so two records that differ only there are equal. The
// login time does count: a copy given another one is no longer equal to its source.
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

// Ties each number from 0 to 22 to one member, in an order of its own that follows neither the
// JSON nor the comparison. It includes members that fromJson leaves alone, such as loginTime at
// 14.
template<>
struct stored::Declared<Authentication>
{
    static constexpr Fields fields{
            field(0, &Authentication::idCompany),
            field(1, &Authentication::fullName),
            field(2, &Authentication::idUser),
            field(3, &Authentication::eu),
            field(4, &Authentication::companyName),
            field(5, &Authentication::role),
            field(6, &Authentication::serviceModele),
            field(7, &Authentication::software),
            field(8, &Authentication::softwares),
            field(9, &Authentication::menuItems),
            field(10, &Authentication::menu),
            field(11, &Authentication::companySecretCode),
            field(12, &Authentication::isOwner),
            field(13, &Authentication::client),
            field(14, &Authentication::loginTime),
            field(15, &Authentication::languageCode),
            field(16, &Authentication::privateCode),
            field(17, &Authentication::firstName),
            field(18, &Authentication::lastName),
            field(19, &Authentication::userColor),
            field(20, &Authentication::googleMapApiKeyWeb),
            field(21, &Authentication::settings),
            field(22, &Authentication::switchableUsers),
    };
};
// Instantiates the adapter's members in this file, where the table is known; the specialization
// has to stay above this line.
template class DeclaredAdapter<Authentication>;

} // namespace tarvik
