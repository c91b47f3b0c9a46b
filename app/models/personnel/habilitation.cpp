#include "models/personnel/habilitation.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Habilitation Habilitation::fromJson(const ValueMap &json)
{
    Habilitation h;
    h.id = json::required<qint64>(json, "id");
    h.libelle = json::optional<QString>(json, "libelle");
    h.domainId = json::optional<qint64>(json, "domainId", -1);
    h.habilitationModeleId = json::required<qint64>(json, "habilitation_modele_id");
    h.summaryLibelle = json::maybe<QString>(json, "summaryLibelle");
    return h;
}

HabilitationPersonal HabilitationPersonal::fromJson(const ValueMap &json)
{
    HabilitationPersonal h;
    h.id = json::required<qint64>(json, "id");
    h.libelle = json::optional<QString>(json, "libelle");
    h.summaryLibelle = json::maybe<QString>(json, "summary_libelle");
    h.domaine = json::optional<QString>(json, "domaine");
    h.dateHabilitation = json::optional<QString>(json, "date_habilitation");
    h.fichierName = json::optional<QString>(json, "fichier_name");
    h.fichier = json::optional<QString>(json, "fichier");
    return h;
}

HabilitationModel HabilitationModel::fromJson(const ValueMap &json)
{
    HabilitationModel h;
    h.id = json::required<qint64>(json, "id");
    h.libelle = json::required<QString>(json, "libelle");
    h.summaryLibelle = json::maybe<QString>(json, {"summary_libelle", "summaryLibelle"});
    h.habilitationDomainId = json::maybe<qint64>(json, "habilitation_domain_id");
    h.sort = json::maybe<qint64>(json, "sort");
    h.selected = false;
    return h;
}

HabilitationModel HabilitationModel::copyWith(std::optional<bool> newSelected) const
{
    HabilitationModel h = *this;
    h.selected = newSelected;
    return h;
}

HabilitationDataValue HabilitationDataValue::fromJson(const ValueMap &json)
{
    HabilitationDataValue h;
    h.id = json::required<qint64>(json, "id");
    h.domainId = json::required<qint64>(json, "domainId");
    h.domainLibelle = json::optional<QString>(json, "domainLibelle");
    h.habilitationModeleLibelle = json::required<QString>(json, "habilitationModeleLibelle");
    h.habilitationModeles = json::required<ValueList>(json, "habilitationModeles");
    h.equipement = json::maybe<QString>(json, "equipement");
    h.indication = json::maybe<QString>(json, "indication");
    return h;
}

ValueMap HabilitationDataValue::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("domainId", domainId);
    m.appendUnique("domainLibelle", domainLibelle);
    m.appendUnique("habilitationModeleLibelle", habilitationModeleLibelle);
    m.appendUnique("habilitationModeles", habilitationModeles);
    m.appendUnique("equipement", stored::put(equipement));
    m.appendUnique("indication", stored::put(indication));
    return m;
}

QString HabilitationDataValue::shownModeleLibelle() const
{
    QString shown = habilitationModeleLibelle;
    return shown.replace(QStringLiteral("Spécifique"), QStringLiteral("-"));
}

void HabilitationAdapter::writeFields(BinaryWriter &out, const Habilitation &e,
                                      const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(1, e.id);
    w.field(2, e.libelle);
    w.field(3, e.domainId);
    w.field(4, e.habilitationModeleId);
    w.field(5, e.summaryLibelle);
}

Habilitation HabilitationAdapter::readFields(const RecordReader &f) const
{
    Habilitation h;
    h.id = stored::required<qint64>(f, 1);
    h.libelle = stored::required<QString>(f, 2);
    h.domainId = stored::required<qint64>(f, 3);
    h.habilitationModeleId = stored::required<qint64>(f, 4);
    h.summaryLibelle = stored::optional<QString>(f, 5);
    return h;
}

void HabilitationDomainAdapter::writeFields(BinaryWriter &out, const HabilitationDomain &e,
                                            const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(1, e.id);
    w.field(2, e.libelle);
}

HabilitationDomain HabilitationDomainAdapter::readFields(const RecordReader &f) const
{
    HabilitationDomain d;
    d.id = stored::required<qint64>(f, 1);
    d.libelle = stored::required<QString>(f, 2);
    return d;
}

void HabilitationPersonalAdapter::writeFields(BinaryWriter &out, const HabilitationPersonal &e,
                                              const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 7);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.summaryLibelle);
    w.field(3, e.domaine);
    w.field(4, e.dateHabilitation);
    w.field(5, e.fichierName);
    w.field(6, e.fichier);
}

HabilitationPersonal HabilitationPersonalAdapter::readFields(const RecordReader &f) const
{
    HabilitationPersonal h;
    h.id = stored::required<qint64>(f, 0);
    h.libelle = stored::required<QString>(f, 1);
    h.summaryLibelle = stored::optional<QString>(f, 2);
    h.domaine = stored::required<QString>(f, 3);
    h.dateHabilitation = stored::required<QString>(f, 4);
    h.fichierName = stored::required<QString>(f, 5);
    h.fichier = stored::required<QString>(f, 6);
    return h;
}

} // namespace tarvik
