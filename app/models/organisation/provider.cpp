/*
 * Converts a contractor company between JSON and its struct, and declares its layout as a stored
 * record. Reading insists on the id and the label and leaves the other members optional. The one
 * address in the JSON is split into two members on reading, and only one of them is written back.
 */
#include "models/organisation/provider.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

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
    // Copies the value read above, so it must come after the read of `mail`. An absent address
    // leaves both members empty.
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
    // The "mail" key takes its value from `email`, not `mail`. If `mail` is "a" and `email` has
    // since become "b", the output carries "b".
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

template<>
struct stored::Declared<Provider>
{
    // All 15 members have a number, 0 to 14. The two addresses have separate ones, 2 and 6, so a
    // record can hold different values for them.
    static constexpr Fields fields{
            field(0, &Provider::id),
            field(1, &Provider::libelle),
            field(2, &Provider::mail),
            field(3, &Provider::adresse),
            field(4, &Provider::siret),
            field(5, &Provider::tel),
            field(6, &Provider::email),
            field(7, &Provider::represenPar),
            field(8, &Provider::raisonSociale),
            field(9, &Provider::observation),
            field(10, &Provider::responsableHse),
            field(11, &Provider::logo),
            field(12, &Provider::medecinTravail),
            field(13, &Provider::laborCost),
            field(14, &Provider::consignesDeSecurity),
    };
};
// Must follow the field list above, which the adapter is built from.
template class DeclaredAdapter<Provider>;

} // namespace tarvik
