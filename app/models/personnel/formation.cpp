#include "models/personnel/formation.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Formations Formations::fromJson(const ValueMap &json)
{
    Formations f;
    f.id = json::required<qint64>(json, "id");
    f.date = json::required<QString>(json, "date");
    f.libelle = json::required<QString>(json, "libelle");
    f.reglementaire = json::optional<bool>(json, "reglementaire", false);
    f.numberYearPeriodicity = json::maybe<qint64>(json, "number_year_periodicity");
    f.fichier = json::optional<QString>(json, "fichier");
    f.fichierId = json::maybe<qint64>(json, "fichier_id");
    f.fichierName = json::optional<QString>(json, "fichier_name");
    f.fichierHash = json::optional<QString>(json, "fichier_hash");
    return f;
}

VisiteMedicale VisiteMedicale::fromJson(const ValueMap &json)
{
    VisiteMedicale v;
    v.id = json::required<qint64>(json, "id");
    v.libelle = json::optional<QString>(json, "libelle");
    v.date = json::required<QString>(json, "date");
    v.expiredDate = json::maybe<QString>(json, "expired_date");
    v.fichier = json::optional<QString>(json, "fichier");
    v.fichierId = json::maybe<qint64>(json, "fichier_id");
    v.fichierName = json::optional<QString>(json, "fichier_name");
    v.fichierHash = json::optional<QString>(json, "fichier_hash");
    v.medicalExaminationId = json::maybe<qint64>(json, "medical_examination_id");
    return v;
}

VisiteMedicale VisiteMedicale::copyWith(std::optional<QString> newLibelle) const
{
    VisiteMedicale v = *this;
    if (newLibelle)
        v.libelle = std::move(newLibelle);
    return v;
}

MedicalExamination MedicalExamination::fromJson(const ValueMap &json)
{
    MedicalExamination m;
    m.id = json::optional<qint64>(json, "id", 0);
    m.name = json::optional<QString>(json, "name");
    m.icon = json::optional<QString>(json, "icon");
    m.color = json::optional<QString>(json, "color");
    m.createdAt = json::optional<qint64>(json, "createdAt", 0);
    return m;
}

void FormationsAdapter::writeFields(BinaryWriter &out, const Formations &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 9);
    w.field(0, e.id);
    w.field(1, e.date);
    w.field(2, e.libelle);
    w.field(3, e.reglementaire);
    w.field(4, e.numberYearPeriodicity);
    w.field(5, e.fichier);
    w.field(6, e.fichierId);
    w.field(7, e.fichierName);
    w.field(8, e.fichierHash);
}

Formations FormationsAdapter::readFields(const RecordReader &f) const
{
    Formations t;
    t.id = stored::required<qint64>(f, 0);
    t.date = stored::required<QString>(f, 1);
    t.libelle = stored::required<QString>(f, 2);
    t.reglementaire = stored::optional<bool>(f, 3);
    t.numberYearPeriodicity = stored::optional<qint64>(f, 4);
    t.fichier = stored::required<QString>(f, 5);
    t.fichierId = stored::optional<qint64>(f, 6);
    t.fichierName = stored::required<QString>(f, 7);
    t.fichierHash = stored::required<QString>(f, 8);
    return t;
}

void VisiteMedicaleAdapter::writeFields(BinaryWriter &out, const VisiteMedicale &e,
                                        const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 9);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.date);
    w.field(3, e.expiredDate);
    w.field(4, e.fichier);
    w.field(5, e.fichierId);
    w.field(6, e.fichierName);
    w.field(7, e.fichierHash);
    w.field(8, e.medicalExaminationId);
}

VisiteMedicale VisiteMedicaleAdapter::readFields(const RecordReader &f) const
{
    VisiteMedicale v;
    v.id = stored::required<qint64>(f, 0);
    v.libelle = stored::optional<QString>(f, 1);
    v.date = stored::required<QString>(f, 2);
    v.expiredDate = stored::optional<QString>(f, 3);
    v.fichier = stored::required<QString>(f, 4);
    v.fichierId = stored::optional<qint64>(f, 5);
    v.fichierName = stored::required<QString>(f, 6);
    v.fichierHash = stored::required<QString>(f, 7);
    v.medicalExaminationId = stored::optional<qint64>(f, 8);
    return v;
}

void MedicalExaminationAdapter::writeFields(BinaryWriter &out, const MedicalExamination &e,
                                            const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, e.id);
    w.field(1, e.name);
    w.field(2, e.icon);
    w.field(3, e.color);
    w.field(4, e.createdAt);
}

MedicalExamination MedicalExaminationAdapter::readFields(const RecordReader &f) const
{
    MedicalExamination m;
    m.id = stored::required<qint64>(f, 0);
    m.name = stored::optional<QString>(f, 1);
    m.icon = stored::optional<QString>(f, 2);
    m.color = stored::optional<QString>(f, 3);
    m.createdAt = stored::optional<qint64>(f, 4);
    return m;
}

} // namespace tarvik
