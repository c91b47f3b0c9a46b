/*
 * Parses trainings, medical visits and examination kinds from server JSON and declares how each is
 * stored. Dates are carried as the server's text and are neither checked nor converted here.
 * Trainings and visits share the same group of file fields, but their required keys and their
 * storage indexes differ, so a change to one does not carry over to the other.
 */
#include "models/personnel/formation.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

// The date and the label must come from the server. A missing "reglementaire" is read as false,
// while a missing periodicity stays unset and so remains distinct from 0.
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

// Unlike for a training, only the id and the date are required. The label has a fallback, and the
// expiry date, file id and examination id can stay unset.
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

// Leaving the label out keeps the current one, so this method cannot clear it. A label that is
// given replaces it, even when empty.
VisiteMedicale VisiteMedicale::copyWith(std::optional<QString> newLibelle) const
{
    VisiteMedicale v = *this;
    if (newLibelle)
        v.libelle = std::move(newLibelle);
    return v;
}

// Nothing is required, so even an empty map gives a record, with id 0. Its `createdAt` is then 0
// and not unset, so it does not equal a default-constructed `MedicalExamination`.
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

// Index 1 is the date and 2 the label, the reverse of `VisiteMedicale` below. Copying lines
// between the two tables would swap these texts.
template<>
struct stored::Declared<Formations>
{
    static constexpr Fields fields{
            field(0, &Formations::id),
            field(1, &Formations::date),
            field(2, &Formations::libelle),
            field(3, &Formations::reglementaire),
            field(4, &Formations::numberYearPeriodicity),
            field(5, &Formations::fichier),
            field(6, &Formations::fichierId),
            field(7, &Formations::fichierName),
            field(8, &Formations::fichierHash),
    };
};
// The instantiation has to come after the table, as a specialisation must be declared before its
// first use.
template class DeclaredAdapter<Formations>;

// The label has index 1 and the date index 2 here. Both are texts, so the compiler would not
// notice if their numbers were exchanged.
template<>
struct stored::Declared<VisiteMedicale>
{
    static constexpr Fields fields{
            field(0, &VisiteMedicale::id),
            field(1, &VisiteMedicale::libelle),
            field(2, &VisiteMedicale::date),
            field(3, &VisiteMedicale::expiredDate),
            field(4, &VisiteMedicale::fichier),
            field(5, &VisiteMedicale::fichierId),
            field(6, &VisiteMedicale::fichierName),
            field(7, &VisiteMedicale::fichierHash),
            field(8, &VisiteMedicale::medicalExaminationId),
    };
};
template class DeclaredAdapter<VisiteMedicale>;

// `createdAt` is stored as the same unconverted number that was parsed, so readers of stored and
// of fresh records treat it alike.
template<>
struct stored::Declared<MedicalExamination>
{
    static constexpr Fields fields{
            field(0, &MedicalExamination::id),        field(1, &MedicalExamination::name),
            field(2, &MedicalExamination::icon),      field(3, &MedicalExamination::color),
            field(4, &MedicalExamination::createdAt),
    };
};
template class DeclaredAdapter<MedicalExamination>;

} // namespace tarvik
