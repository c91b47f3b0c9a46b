#include "models/organisation/provider.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Provider Provider::fromJson(const ValueMap &json)
{
    Provider p;
    p.id = json::required<qint64>(json, "id");
    p.libelle = json::required<QString>(json, "libelle");
    p.mail = json::maybe<QString>(json, "mail");
    p.adresse = json::maybe<QString>(json, "adresse");
    p.siret = json::maybe<QString>(json, "siret");
    p.tel = json::maybe<QString>(json, "tel");
    p.email = p.mail;
    p.represenPar = json::maybe<qint64>(json, "represenPar");
    p.raisonSociale = json::maybe<QString>(json, "raisonSociale");
    p.observation = json::maybe<QString>(json, "observation");
    p.responsableHse = json::maybe<qint64>(json, "responsableHse");
    p.logo = json::maybe<QString>(json, "logo");
    p.medecinTravail = json::maybe<QString>(json, "medecinTravail");
    p.laborCost = json::maybe<QString>(json, "laborCost");
    p.consignesDeSecurity = json::maybe<QString>(json, "consignesDeSecurity");
    return p;
}

ValueMap Provider::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("libelle", libelle);
    m.appendUnique("mail", stored::put(email));
    m.appendUnique("adresse", stored::put(adresse));
    m.appendUnique("siret", stored::put(siret));
    m.appendUnique("tel", stored::put(tel));
    m.appendUnique("represenPar", stored::put(represenPar));
    m.appendUnique("raisonSociale", stored::put(raisonSociale));
    m.appendUnique("observation", stored::put(observation));
    m.appendUnique("responsableHse", stored::put(responsableHse));
    m.appendUnique("logo", stored::put(logo));
    m.appendUnique("medecinTravail", stored::put(medecinTravail));
    m.appendUnique("laborCost", stored::put(laborCost));
    m.appendUnique("consignesDeSecurity", stored::put(consignesDeSecurity));
    return m;
}

void ProviderAdapter::writeFields(BinaryWriter &out, const Provider &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.mail);
    w.field(3, e.adresse);
    w.field(4, e.siret);
    w.field(5, e.tel);
    w.field(6, e.email);
    w.field(7, e.represenPar);
    w.field(8, e.raisonSociale);
    w.field(9, e.observation);
    w.field(10, e.responsableHse);
    w.field(11, e.logo);
    w.field(12, e.medecinTravail);
    w.field(13, e.laborCost);
    w.field(14, e.consignesDeSecurity);
}

Provider ProviderAdapter::readFields(const RecordReader &f) const
{
    Provider p;
    p.id = stored::required<qint64>(f, 0);
    p.libelle = stored::required<QString>(f, 1);
    p.mail = stored::optional<QString>(f, 2);
    p.adresse = stored::optional<QString>(f, 3);
    p.siret = stored::optional<QString>(f, 4);
    p.tel = stored::optional<QString>(f, 5);
    p.email = stored::optional<QString>(f, 6);
    p.represenPar = stored::optional<qint64>(f, 7);
    p.raisonSociale = stored::optional<QString>(f, 8);
    p.observation = stored::optional<QString>(f, 9);
    p.responsableHse = stored::optional<qint64>(f, 10);
    p.logo = stored::optional<QString>(f, 11);
    p.medecinTravail = stored::optional<QString>(f, 12);
    p.laborCost = stored::optional<QString>(f, 13);
    p.consignesDeSecurity = stored::optional<QString>(f, 14);
    return p;
}

} // namespace tarvik
