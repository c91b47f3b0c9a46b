/*
 * Parses the qualification types, from the catalogue entry and the model to the one a person holds
 * and the row of a process form. Three of the types also get storage tables, and the form row can
 * be written back to JSON. Key spelling varies between the server objects, with both camel case
 * and snake case in use, so each parser must keep the exact keys it has.
 */
#include "models/personnel/habilitation.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Habilitation Habilitation::fromJson(const ValueMap &json)
{
    Habilitation h;
    h.id = json::required<qint64>(json, "id");
    h.libelle = json::optional<QString>(json, "libelle");
    // A missing domain becomes -1, the same as the struct's own default, which keeps it apart from
    // a domain with id 0.
    h.domainId = json::optional<qint64>(json, "domainId", -1);
    h.habilitationModeleId = json::required<qint64>(json, "habilitation_modele_id");
    // The short label is read in camel case here, but as "summary_libelle" in
    // `HabilitationPersonal`. `HabilitationModel` accepts both spellings.
    h.summaryLibelle = json::maybe<QString>(json, "summaryLibelle");
    return h;
}

// Only the id is required. The short label can stay unset, while the other texts are plain strings
// and cannot show that their key was missing.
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
    // The selection is local state and is not read from the JSON, so each freshly parsed model
    // starts unselected.
    h.selected = false;
    return h;
}

// The argument is assigned without a test, so the result can be selected, unselected or unset; the
// other fields are copied as they are.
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
    // The list is kept as raw values and not turned into models, which lets `toJson` hand the
    // entries back as they came.
    h.habilitationModeles = json::required<ValueList>(json, "habilitationModeles");
    h.equipement = json::maybe<QString>(json, "equipement");
    h.indication = json::maybe<QString>(json, "indication");
    return h;
}

// Writes the same seven keys that `fromJson` reads. Keep the two in step, or a row loses a field
// when it is written back.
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
    // `replace` changes the string in place, so it works on a copy. Each occurrence is replaced:
    // "B1, Spécifique" is shown as "B1, -". The match is case-sensitive.
    QString shown = habilitationModeleLibelle;
    return shown.replace(QStringLiteral("Spécifique"), QStringLiteral("-"));
}

// The indexes start at 1 here, whereas `HabilitationPersonal` below starts at 0. Renumbering
// either to match the other would no longer fit the data already stored.
template<>
struct stored::Declared<Habilitation>
{
    static constexpr Fields fields{
            field(1, &Habilitation::id),
            field(2, &Habilitation::libelle),
            field(3, &Habilitation::domainId),
            field(4, &Habilitation::habilitationModeleId),
            field(5, &Habilitation::summaryLibelle),
    };
};
template class DeclaredAdapter<Habilitation>;

// Also starts at 1, as in `Habilitation`, with the label at 2.
template<>
struct stored::Declared<HabilitationDomain>
{
    static constexpr Fields fields{
            field(1, &HabilitationDomain::id),
            field(2, &HabilitationDomain::libelle),
    };
};
template class DeclaredAdapter<HabilitationDomain>;

// Starts at 0 and puts the short label at 2, directly after the label, while `Habilitation` has it
// last.
template<>
struct stored::Declared<HabilitationPersonal>
{
    static constexpr Fields fields{
            field(0, &HabilitationPersonal::id),
            field(1, &HabilitationPersonal::libelle),
            field(2, &HabilitationPersonal::summaryLibelle),
            field(3, &HabilitationPersonal::domaine),
            field(4, &HabilitationPersonal::dateHabilitation),
            field(5, &HabilitationPersonal::fichierName),
            field(6, &HabilitationPersonal::fichier),
    };
};
template class DeclaredAdapter<HabilitationPersonal>;

} // namespace tarvik
