#include "models/process/process_model.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

template<class T>
Value nullable(const std::optional<T> &v)
{
    return v ? Value(*v) : Value();
}

bool isEmptyValue(const Value &v)
{
    return v.isNull() || (v.isMap() && v.toMap().isEmpty()) || (v.isList() && v.toList().isEmpty())
            || (v.isText() && v.toText().isEmpty());
}

std::optional<bool> flag(const ValueMap &json, const char *key)
{
    const Value &entry = json.value(key);
    if (entry.isNull())
        return std::nullopt;
    if (!entry.isMap())
        json::throwType(key, "Map", entry);
    return json::required<bool>(entry.toMap(), "value");
}

} // namespace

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
    p.intervenantChecked = json::optional<bool>(json, "intervenantChecked", false);
    p.exploitantChecked = json::optional<bool>(json, "exploitantChecked", false);
    p.isGestion = json::optional<bool>(json, "isGestion", false);
    return p;
}

ValueMap ProcessPdp::toJson() const
{
    ValueMap out;
    out.reserve(23);
    out.insert("id", Value(id));
    out.insert("observation", nullable(observation));
    out.insert("moyenMaterielDisposition", nullable(moyenMaterielDisposition));
    out.insert("personneIntervention", nullable(personneIntervention));
    out.insert("descriptionIntervention", nullable(descriptionIntervention));
    out.insert("materielSpecifique", nullable(materielSpecifique));
    out.insert("descriptionTravaux", nullable(descriptionTravaux));
    out.insert("dateIntervention", nullable(dateIntervention));
    out.insert("dateInterventionDebut", nullable(dateInterventionDebut));
    out.insert("dateIntervantionFin", nullable(dateIntervantionFin));
    out.insert("materielDisposition", nullable(materielDisposition));
    out.insert("idPersonneEnCharge", nullable(idPersonneEnCharge));
    out.insert("remarques", nullable(remarques));
    out.insert("commentaireFournisseur", nullable(commentaireFournisseur));
    out.insert("commentaireClient", nullable(commentaireClient));
    out.insert("remarqueVisite2", nullable(remarqueVisite2));
    out.insert("commentaireClientFinTravaux", nullable(commentaireClientFinTravaux));
    out.insert("numeroOt", nullable(numeroOt));
    out.insert("exploitantRemarques", nullable(exploitantRemarques));
    out.insert("intervenantRemarques", nullable(intervenantRemarques));
    out.insert("intervenantChecked", nullable(intervenantChecked));
    out.insert("exploitantChecked", nullable(exploitantChecked));
    out.insert("isGestion", nullable(isGestion));
    return out;
}

DesiredDate DesiredDate::fromJson(const ValueMap &json)
{
    DesiredDate d;
    d.immediate = flag(json, "immediate");
    d.dansLaSemaine = flag(json, "dans_la_semaine");
    d.dansLeMois = flag(json, "dans_le_mois");
    d.surArret = flag(json, "sur_arret");
    return d;
}

ProcessDt3 ProcessDt3::fromJson(const ValueMap &json)
{
    ProcessDt3 p;
    p.id = json::optional<qint64>(json, "id", -1);
    p.personneEnChargeCloture = json::maybe<User>(json, "personneEnChargeCloture");
    p.descriptionOperation = json::maybe<QString>(json, "descriptionOperation");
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

Value ProcessModel::fromJson(const ValueMap &json, const std::optional<QString> &code)
{
    if (code == QLatin1String("f1"))
        return Value::fromRecord(ProcessPdp::fromJson(json));
    if (code == QLatin1String("dt3"))
        return Value::fromRecord(ProcessDt3::fromJson(json));
    return {};
}

void ProcessPdpAdapter::writeFields(BinaryWriter &out, const ProcessPdp &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 23);
    w.field(0, e.id);
    w.field(1, e.observation);
    w.field(2, e.moyenMaterielDisposition);
    w.field(3, e.personneIntervention);
    w.field(4, e.descriptionIntervention);
    w.field(5, e.materielSpecifique);
    w.field(6, e.descriptionTravaux);
    w.field(7, e.dateIntervention);
    w.field(8, e.dateInterventionDebut);
    w.field(9, e.dateIntervantionFin);
    w.field(10, e.materielDisposition);
    w.field(11, e.idPersonneEnCharge);
    w.field(12, e.remarques);
    w.field(13, e.commentaireFournisseur);
    w.field(14, e.commentaireClient);
    w.field(15, e.remarqueVisite2);
    w.field(16, e.commentaireClientFinTravaux);
    w.field(17, e.numeroOt);
    w.field(18, e.exploitantRemarques);
    w.field(19, e.intervenantRemarques);
    w.field(20, e.intervenantChecked);
    w.field(21, e.exploitantChecked);
    w.field(22, e.isGestion);
}

ProcessPdp ProcessPdpAdapter::readFields(const RecordReader &f) const
{
    ProcessPdp p;
    p.id = stored::required<qint64>(f, 0);
    p.observation = stored::optional<QString>(f, 1);
    p.moyenMaterielDisposition = stored::optional<QString>(f, 2);
    p.personneIntervention = stored::optional<QString>(f, 3);
    p.descriptionIntervention = stored::optional<QString>(f, 4);
    p.materielSpecifique = stored::optional<QString>(f, 5);
    p.descriptionTravaux = stored::optional<QString>(f, 6);
    p.dateIntervention = stored::optional<QString>(f, 7);
    p.dateInterventionDebut = stored::optional<QString>(f, 8);
    p.dateIntervantionFin = stored::optional<QString>(f, 9);
    p.materielDisposition = stored::optional<QString>(f, 10);
    p.idPersonneEnCharge = stored::optional<qint64>(f, 11);
    p.remarques = stored::optional<QString>(f, 12);
    p.commentaireFournisseur = stored::optional<QString>(f, 13);
    p.commentaireClient = stored::optional<QString>(f, 14);
    p.remarqueVisite2 = stored::optional<QString>(f, 15);
    p.commentaireClientFinTravaux = stored::optional<QString>(f, 16);
    p.numeroOt = stored::optional<QString>(f, 17);
    p.exploitantRemarques = stored::optional<QString>(f, 18);
    p.intervenantRemarques = stored::optional<QString>(f, 19);
    p.intervenantChecked = stored::optional<bool>(f, 20);
    p.exploitantChecked = stored::optional<bool>(f, 21);
    p.isGestion = stored::optional<bool>(f, 22);
    return p;
}

void ProcessDt3Adapter::writeFields(BinaryWriter &out, const ProcessDt3 &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, e.id);
    w.field(1, e.personneEnChargeCloture);
    w.field(2, e.descriptionOperation);
    w.field(3, e.dateSouhaite);
    w.field(4, e.type);
}

ProcessDt3 ProcessDt3Adapter::readFields(const RecordReader &f) const
{
    ProcessDt3 p;
    p.id = stored::required<qint64>(f, 0);
    p.personneEnChargeCloture = stored::optional<User>(f, 1);
    p.descriptionOperation = stored::optional<QString>(f, 2);
    p.dateSouhaite = stored::optional<DesiredDate>(f, 3);
    p.type = stored::optional<QString>(f, 4);
    return p;
}

void DesiredDateAdapter::writeFields(BinaryWriter &out, const DesiredDate &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.immediate);
    w.field(1, e.dansLaSemaine);
    w.field(2, e.dansLeMois);
    w.field(3, e.surArret);
}

DesiredDate DesiredDateAdapter::readFields(const RecordReader &f) const
{
    DesiredDate d;
    d.immediate = stored::optional<bool>(f, 0);
    d.dansLaSemaine = stored::optional<bool>(f, 1);
    d.dansLeMois = stored::optional<bool>(f, 2);
    d.surArret = stored::optional<bool>(f, 3);
    return d;
}

} // namespace tarvik
