#include "models/people/user.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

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
    const qsizetype blank = date->indexOf(QLatin1Char(' '));
    return blank < 0 ? *date : date->left(blank);
}

std::optional<qint64> readProfilId(const ValueMap &json)
{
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
    bool ok = false;
    const qint64 parsed = v.textForm().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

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

ValueMap User::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("nom", nom);
    m.appendUnique("prenom", prenom);
    m.appendUnique("mail", stored::put(mail));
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

void UserAdapter::writeFields(BinaryWriter &out, const User &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 20);
    w.field(0, e.id);
    w.field(1, e.nom);
    w.field(2, e.prenom);
    w.field(3, e.fullName);
    w.field(4, e.mail);
    w.field(5, e.tel);
    w.field(6, e.companyId);
    w.field(7, e.color);
    w.field(8, e.serviceId);
    w.field(9, e.enable);
    w.field(10, e.isSuperAdmin);
    w.field(11, e.photoPath);
    w.field(12, e.rfId);
    w.field(13, e.profilId);
    w.field(14, e.isProfilChangeable);
    w.field(15, e.possibleProfils);
    w.field(16, e.photoId);
    w.field(17, e.fonction);
    w.field(18, e.dateNaissance);
    w.field(19, e.missingHabilitation);
}

User UserAdapter::readFields(const RecordReader &f) const
{
    User u;
    u.id = stored::required<qint64>(f, 0);
    u.nom = stored::required<QString>(f, 1);
    u.prenom = stored::required<QString>(f, 2);
    u.fullName = stored::optional<QString>(f, 3);
    u.mail = stored::optional<QString>(f, 4);
    u.tel = stored::optional<QString>(f, 5);
    u.companyId = stored::optional<qint64>(f, 6);
    u.color = stored::optional<QString>(f, 7);
    u.serviceId = stored::optional<qint64>(f, 8);
    u.enable = stored::optional<bool>(f, 9);
    u.isSuperAdmin = stored::required<bool>(f, 10);
    u.photoPath = stored::optional<QString>(f, 11);
    u.rfId = stored::optional<QString>(f, 12);
    u.profilId = stored::optional<qint64>(f, 13);
    u.isProfilChangeable = stored::required<bool>(f, 14);
    u.possibleProfils = stored::optional<QList<Profil>>(f, 15);
    u.photoId = stored::optional<qint64>(f, 16);
    u.fonction = stored::optional<QString>(f, 17);
    u.dateNaissance = stored::optional<QString>(f, 18);
    u.missingHabilitation = stored::optional<bool>(f, 19);
    return u;
}

} // namespace tarvik
