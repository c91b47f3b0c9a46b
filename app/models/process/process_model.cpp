/*
 * Reads a process's workflow-specific payload from a server map and declares how its types are
 * laid out in the offline store. ProcessModel::fromJson picks the payload type from the package
 * code, lets that type's own fromJson fill it, and returns it as a record value that a process can
 * hold. The desired date of a work request is nested one level deeper and unwraps its flags with
 * valueFlag. Each storage table pairs fields with numbers and is followed by the instantiation of
 * the adapter that uses it.
 */
#include "models/process/process_model.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// Unwraps a flag that arrives inside a map of its own. With {"immediate": {"value": true}} the
// result is true, and a null entry gives none, which keeps "not sent" apart from false. An entry
// that is neither null nor a map, such as a bare true, is reported as a type error naming the key.
std::optional<bool> valueFlag(const ValueMap &json, const char *key)
{
    const Value &entry = json.value(key);
    if (entry.isNull())
        return std::nullopt;
    if (!entry.isMap())
        json::throwType(key, "Map", entry);
    // Once the wrapper is there, its "value" is required: an empty wrapper is not treated as an
    // absent flag.
    return json::required<bool>(entry.toMap(), "value");
}

} // namespace

// Only the id is required. The texts and idPersonneEnCharge may be absent and then stay none. Keys
// must match those written by toJson, or a payload would lose fields on a round trip.
ProcessPdp ProcessPdp::fromJson(const ValueMap &json)
{
    ProcessPdp p;
    p.id = json::required<qint64>(json, "id");
    p.observation = json::maybe<QString>(json, "observation");
    p.moyenMaterielDisposition = json::maybe<QString>(json, "moyenMaterielDisposition");
    p.personneIntervention = json::maybe<QString>(json, "personneIntervention");
    p.descriptionIntervention = json::maybe<QString>(json, "descriptionIntervention");
    p.materielSpecifique = json::maybe<QString>(json, "materielSpecifique");
    p.descriptionTravaux = json::maybe<QString>(json, "descriptionTravaux");
    p.dateIntervention = json::maybe<QString>(json, "dateIntervention");
    p.dateInterventionDebut = json::maybe<QString>(json, "dateInterventionDebut");
    p.dateIntervantionFin = json::maybe<QString>(json, "dateIntervantionFin");
    p.materielDisposition = json::maybe<QString>(json, "materielDisposition");
    p.idPersonneEnCharge = json::maybe<qint64>(json, "idPersonneEnCharge");
    p.remarques = json::maybe<QString>(json, "remarques");
    p.commentaireFournisseur = json::maybe<QString>(json, "commentaireFournisseur");
    p.commentaireClient = json::maybe<QString>(json, "commentaireClient");
    p.remarqueVisite2 = json::maybe<QString>(json, "remarqueVisite2");
    p.commentaireClientFinTravaux = json::maybe<QString>(json, "commentaireClientFinTravaux");
    p.numeroOt = json::maybe<QString>(json, "numeroOt");
    p.exploitantRemarques = json::maybe<QString>(json, "exploitantRemarques");
    p.intervenantRemarques = json::maybe<QString>(json, "intervenantRemarques");
    // These three fall back to false, so a plan read from the server has a definite answer for
    // them. None is left to plans built in code, where the members start out empty.
    p.intervenantChecked = json::optional<bool>(json, "intervenantChecked", false);
    p.exploitantChecked = json::optional<bool>(json, "exploitantChecked", false);
    p.isGestion = json::optional<bool>(json, "isGestion", false);
    return p;
}

// Writes an entry for every member, using null for the ones that are none, so the set of keys is
// the same whatever the plan contains.
ValueMap ProcessPdp::toJson() const
{
    ValueMap out;
    // One slot for each of the 23 inserts below; a new field should raise it too.
    out.reserve(23);
    out.insert("id", Value(id));
    out.insert("observation", orNull(observation));
    out.insert("moyenMaterielDisposition", orNull(moyenMaterielDisposition));
    out.insert("personneIntervention", orNull(personneIntervention));
    out.insert("descriptionIntervention", orNull(descriptionIntervention));
    out.insert("materielSpecifique", orNull(materielSpecifique));
    out.insert("descriptionTravaux", orNull(descriptionTravaux));
    out.insert("dateIntervention", orNull(dateIntervention));
    out.insert("dateInterventionDebut", orNull(dateInterventionDebut));
    out.insert("dateIntervantionFin", orNull(dateIntervantionFin));
    out.insert("materielDisposition", orNull(materielDisposition));
    out.insert("idPersonneEnCharge", orNull(idPersonneEnCharge));
    out.insert("remarques", orNull(remarques));
    out.insert("commentaireFournisseur", orNull(commentaireFournisseur));
    out.insert("commentaireClient", orNull(commentaireClient));
    out.insert("remarqueVisite2", orNull(remarqueVisite2));
    out.insert("commentaireClientFinTravaux", orNull(commentaireClientFinTravaux));
    out.insert("numeroOt", orNull(numeroOt));
    out.insert("exploitantRemarques", orNull(exploitantRemarques));
    out.insert("intervenantRemarques", orNull(intervenantRemarques));
    out.insert("intervenantChecked", orNull(intervenantChecked));
    out.insert("exploitantChecked", orNull(exploitantChecked));
    out.insert("isGestion", orNull(isGestion));
    return out;
}

DesiredDate DesiredDate::fromJson(const ValueMap &json)
{
    DesiredDate d;
    d.immediate = valueFlag(json, "immediate");
    d.dansLaSemaine = valueFlag(json, "dans_la_semaine");
    d.dansLeMois = valueFlag(json, "dans_le_mois");
    d.surArret = valueFlag(json, "sur_arret");
    return d;
}

// Unlike a prevention plan, a work request may come without an id. The fields that are kept are
// filled first, then some further keys are only checked, so a bad type there can still fail the
// whole read.
ProcessDt3 ProcessDt3::fromJson(const ValueMap &json)
{
    ProcessDt3 p;
    // The fallback equals the member's default, so a request read without an id looks the same as
    // one built in code.
    p.id = json::optional<qint64>(json, "id", -1);
    p.personneEnChargeCloture = json::maybe<User>(json, "personneEnChargeCloture");
    p.descriptionOperation = json::maybe<QString>(json, "descriptionOperation");
    // An empty value leaves the date none as a whole, which differs from a DesiredDate whose four
    // flags are all none. For example, {"immediate": {"value": true}} gives a date with immediate
    // true and the other three none.
    const Value &wanted = json.value("dateSouhaite");
    if (!isEmptyValue(wanted))
        p.dateSouhaite = json::convert<DesiredDate>(wanted, "dateSouhaite");
    p.type = json::maybe<QString>(json, "type");

    // Accepted without being kept, but still checked, so that a malformed answer is noticed.
    for (const char *key : {"commentaire2", "descriptionOperation2", "timePassed", "timePlanned",
                            "dateDebut", "dateFin"})
        json::maybe<QString>(json, key);
    json::maybe<ValueList>(json, "personneEnCharges");
    return p;
}

// A missing code compares unequal to both literals, so it ends in the null value just like an
// unknown one. "F1" does too, because case matters. The map is not looked at in that case, so its
// content cannot cause an error.
Value ProcessModel::fromJson(const ValueMap &json, const std::optional<QString> &code)
{
    if (code == QLatin1String("f1"))
        return Value::fromRecord(ProcessPdp::fromJson(json));
    if (code == QLatin1String("dt3"))
        return Value::fromRecord(ProcessDt3::fromJson(json));
    return {};
}

// The number ties a member to its place in the stored record. Giving an existing member another
// number would make records already on a device load into the wrong member, so a new member should
// take the next free one, here 23.
template<>
struct stored::Declared<ProcessPdp>
{
    static constexpr Fields fields{
            field(0, &ProcessPdp::id),
            field(1, &ProcessPdp::observation),
            field(2, &ProcessPdp::moyenMaterielDisposition),
            field(3, &ProcessPdp::personneIntervention),
            field(4, &ProcessPdp::descriptionIntervention),
            field(5, &ProcessPdp::materielSpecifique),
            field(6, &ProcessPdp::descriptionTravaux),
            field(7, &ProcessPdp::dateIntervention),
            field(8, &ProcessPdp::dateInterventionDebut),
            field(9, &ProcessPdp::dateIntervantionFin),
            field(10, &ProcessPdp::materielDisposition),
            field(11, &ProcessPdp::idPersonneEnCharge),
            field(12, &ProcessPdp::remarques),
            field(13, &ProcessPdp::commentaireFournisseur),
            field(14, &ProcessPdp::commentaireClient),
            field(15, &ProcessPdp::remarqueVisite2),
            field(16, &ProcessPdp::commentaireClientFinTravaux),
            field(17, &ProcessPdp::numeroOt),
            field(18, &ProcessPdp::exploitantRemarques),
            field(19, &ProcessPdp::intervenantRemarques),
            field(20, &ProcessPdp::intervenantChecked),
            field(21, &ProcessPdp::exploitantChecked),
            field(22, &ProcessPdp::isGestion),
    };
};
// Must stay below the table: the specialisation has to be declared before anything instantiates
// the adapter that relies on it.
template class DeclaredAdapter<ProcessPdp>;

// The keys that fromJson merely checks have no number here, so they are gone after a read. The
// user and the desired date are records themselves and need adapters of their own in the codec.
template<>
struct stored::Declared<ProcessDt3>
{
    static constexpr Fields fields{
            field(0, &ProcessDt3::id),
            field(1, &ProcessDt3::personneEnChargeCloture),
            field(2, &ProcessDt3::descriptionOperation),
            field(3, &ProcessDt3::dateSouhaite),
            field(4, &ProcessDt3::type),
    };
};
template class DeclaredAdapter<ProcessDt3>;

// Stores the flags already unwrapped, so the {"value": ...} form exists only in the server's map.
template<>
struct stored::Declared<DesiredDate>
{
    static constexpr Fields fields{
            field(0, &DesiredDate::immediate),
            field(1, &DesiredDate::dansLaSemaine),
            field(2, &DesiredDate::dansLeMois),
            field(3, &DesiredDate::surArret),
    };
};
template class DeclaredAdapter<DesiredDate>;

} // namespace tarvik
