/*
 * Builds users from server JSON, writes them back as JSON, and copies, compares and declares them
 * for storage. The reading path goes through small helpers that accept the several shapes a birth
 * date, a profile or a photo id can arrive in. `fullName` is derived from the two names wherever a
 * user is parsed or copied, so it is never read from the JSON. The JSON keys and the stored
 * indexes are separate mappings, so a new field has to be considered in each of them and in the
 * equality.
 */
#include "models/people/user.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// Neither part is trimmed: "Martin" and "Paul" give "Martin Paul", and an empty `prenom` leaves
// the blank at the end.
QString joinNames(const QString &nom, const QString &prenom)
{
    return nom + QLatin1Char(' ') + prenom;
}

// A text stays whole; a server date object gives the date part of its "date".
std::optional<QString> readBirthDate(const ValueMap &json)
{
    const Value &v = json.value("dateNaissance");
    if (v.isText())
        return v.toText();
    if (!v.isMap())
        return std::nullopt;
    const std::optional<QString> date = json::maybe<QString>(v.toMap(), "date");
    if (!date)
        return std::nullopt;
    // "1990-05-12 00:00:00" has its first blank at 10, so the first 10 characters, "1990-05-12",
    // are kept. A text without a blank is returned whole.
    const qsizetype blank = date->indexOf(QLatin1Char(' '));
    return blank < 0 ? *date : date->left(blank);
}

// Tries the flat id keys first, then the id inside a "profil" object, then "profil" as a plain
// number. The last form is the one `User::toJson` writes.
std::optional<qint64> readProfilId(const ValueMap &json)
{
    // Tests whether an id was found, not its value, so an id of 0 also ends the search here.
    if (auto id = json::maybe<qint64>(json, {"profilId", "profil_id"}))
        return id;
    const Value &profil = json.value("profil");
    if (profil.isMap())
        return json::required<qint64>(profil.toMap(), "id");
    return json::maybe<qint64>(json, "profil");
}

// An integer as it is, else whatever text form the value has, when that is an integer.
std::optional<qint64> readPhotoId(const ValueMap &json)
{
    const Value &v = json.value("photoId");
    if (v.isInt())
        return v.toInt();
    // A text such as " 42 " gives 42, while "abc", "4.5" or an empty text leaves `ok` false and
    // the user without a photo id.
    bool ok = false;
    const qint64 parsed = v.textForm().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

// `possibleProfils` is not read here and stays unset; `copyWith` can fill it in afterwards.
User User::fromJson(const ValueMap &json)
{
    User u;
    u.id = json::required<qint64>(json, "id");
    u.nom = json::required<QString>(json, "nom");
    u.prenom = json::required<QString>(json, "prenom");
    u.fullName = joinNames(u.nom, u.prenom);
    u.mail = json::maybe<QString>(json, "mail");
    u.tel = json::maybe<QString>(json, "tel");
    u.companyId
            = json::maybe<qint64>(json, {"companyId", "company_id", "idCompany", "entrepriseId"});
    u.color = json::maybe<QString>(json, "color");
    u.serviceId = json::maybe<qint64>(json, {"servicemodeleid", "serviceModelId", "serviceId"});
    u.enable = json::optional<bool>(json, "enable", false);
    u.isSuperAdmin = json::optional<bool>(json, "isSuperAdmin", false);
    u.photoPath = json::maybe<QString>(json, "photoPath");
    u.rfId = json::maybe<QString>(json, "rfId");
    u.profilId = readProfilId(json);
    u.isProfilChangeable = json::optional<bool>(json, "isProfilChangeable", false);
    u.photoId = readPhotoId(json);
    u.fonction = json::maybe<QString>(json, "fonction");
    u.dateNaissance = readBirthDate(json);
    u.missingHabilitation = json::optional<bool>(json, "missingHabilitation", false);
    return u;
}

// Writes a subset of the fields: `enable`, `photoPath`, `photoId`, `isProfilChangeable`,
// `possibleProfils` and `fullName` are left out. Parsing the result again therefore does not
// always give an equal user.
ValueMap User::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("nom", nom);
    m.appendUnique("prenom", prenom);
    m.appendUnique("mail", stored::put(mail));
    // The phone number goes out under "phone" and "tel", and the service id under "serviceId" and
    // "service". `fromJson` reads back only "tel" and "serviceId" of these, so each pair must
    // carry the same value.
    m.appendUnique("phone", stored::put(tel));
    m.appendUnique("color", stored::put(color));
    m.appendUnique("serviceId", stored::put(serviceId));
    m.appendUnique("service", stored::put(serviceId));
    m.appendUnique("isSuperAdmin", isSuperAdmin);
    m.appendUnique("profil", stored::put(profilId));
    m.appendUnique("tel", stored::put(tel));
    m.appendUnique("entrepriseId", stored::put(companyId));
    m.appendUnique("rfId", stored::put(rfId));
    m.appendUnique("fonction", stored::put(fonction));
    m.appendUnique("dateNaissance", stored::put(dateNaissance));
    m.appendUnique("missingHabilitation", stored::put(missingHabilitation));
    return m;
}

// An argument left out means "keep", so this method can replace a profile id or list but not clear
// it. An empty list counts as given and does replace the old one.
User User::copyWith(std::optional<qint64> newProfilId,
                    std::optional<QList<Profil>> newPossibleProfils) const
{
    User u = *this;
    if (newProfilId)
        u.profilId = newProfilId;
    if (newPossibleProfils)
        u.possibleProfils = std::move(newPossibleProfils);
    u.fullName = joinNames(nom, prenom);
    return u;
}

// The profile lists are compared with the equality of `Profil`, so a difference in a profile's
// `companyId` alone does not make two users differ.
bool operator==(const User &a, const User &b)
{
    return a.id == b.id && a.nom == b.nom && a.prenom == b.prenom && a.mail == b.mail
            && a.tel == b.tel && a.color == b.color && a.companyId == b.companyId
            && a.serviceId == b.serviceId && a.enable == b.enable
            && a.isSuperAdmin == b.isSuperAdmin && a.profilId == b.profilId && a.rfId == b.rfId
            && a.photoPath == b.photoPath && a.isProfilChangeable == b.isProfilChangeable
            && a.possibleProfils == b.possibleProfils && a.photoId == b.photoId
            && a.fonction == b.fonction && a.dateNaissance == b.dateNaissance
            && a.missingHabilitation == b.missingHabilitation;
}

// Ties each member to its storage index. Data already written relies on these pairs, so a member
// must keep its number even if the lines are reordered.
template<>
struct stored::Declared<User>
{
    static constexpr Fields fields{
            field(0, &User::id),
            field(1, &User::nom),
            field(2, &User::prenom),
            field(3, &User::fullName),
            field(4, &User::mail),
            field(5, &User::tel),
            field(6, &User::companyId),
            field(7, &User::color),
            field(8, &User::serviceId),
            field(9, &User::enable),
            field(10, &User::isSuperAdmin),
            field(11, &User::photoPath),
            field(12, &User::rfId),
            field(13, &User::profilId),
            field(14, &User::isProfilChangeable),
            field(15, &User::possibleProfils),
            field(16, &User::photoId),
            field(17, &User::fonction),
            field(18, &User::dateNaissance),
            field(19, &User::missingHabilitation),
    };
};
// Instantiates the adapter explicitly, after the field table it depends on has been specialised.
template class DeclaredAdapter<User>;

} // namespace tarvik
