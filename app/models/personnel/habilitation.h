#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// One qualification of the company's catalogue, in its domain, standing for one qualification
// model. Stored with the indexes 1 to 5.
struct Habilitation
{
    qint64 id = 0;
    QString libelle = {};
    qint64 domainId = -1;
    qint64 habilitationModeleId = 0;
    std::optional<QString> summaryLibelle = {};

    static Habilitation fromJson(const ValueMap &json);

    friend bool operator==(const Habilitation &, const Habilitation &) = default;
};

// A qualification domain. Stored with the indexes 1 and 2.
struct HabilitationDomain
{
    qint64 id = 0;
    QString libelle = {};

    friend bool operator==(const HabilitationDomain &, const HabilitationDomain &) = default;
};

// A qualification held by one person, with its certificate file. `dateHabilitation` is the
// server's text, unparsed.
struct HabilitationPersonal
{
    qint64 id = 0;
    QString libelle = {};
    std::optional<QString> summaryLibelle = {};
    QString domaine = {};
    QString dateHabilitation = {};
    QString fichierName = {};
    QString fichier = {};

    static HabilitationPersonal fromJson(const ValueMap &json);

    friend bool operator==(const HabilitationPersonal &, const HabilitationPersonal &) = default;
};

// A qualification model (a level) that an evaluation can be taken on.
struct HabilitationModel
{
    qint64 id = 0;
    QString libelle = {};
    std::optional<QString> summaryLibelle = {};
    std::optional<qint64> habilitationDomainId = {};
    std::optional<qint64> sort = {};
    std::optional<bool> selected = false;

    static HabilitationModel fromJson(const ValueMap &json);
    // `selected` always takes the argument, so leaving it out clears it.
    HabilitationModel copyWith(std::optional<bool> selected = std::nullopt) const;

    friend bool operator==(const HabilitationModel &, const HabilitationModel &) = default;
};

// One row of the qualification table element of a process form, as kept in the value map.
struct HabilitationDataValue
{
    qint64 id = 0;
    qint64 domainId = 0;
    QString domainLibelle = {};
    QString habilitationModeleLibelle; // the labels of the row's qualifications, joined by ", "
    ValueList habilitationModeles = {};
    std::optional<QString> equipement = {};
    std::optional<QString> indication = {};

    static HabilitationDataValue fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // The joined labels as the table shows them: "Spécifique" reads "-". The kept text is left
    // alone so that writing the row back does not change what the server holds.
    QString shownModeleLibelle() const;

    friend bool operator==(const HabilitationDataValue &, const HabilitationDataValue &) = default;
};

// What one column of the qualification table shows.
enum class HabilitationTypeEnum { habilitationModeleLibelle, equipement, indication, action };

struct HabilitationColumn
{
    HabilitationTypeEnum type = HabilitationTypeEnum::action;
    QString title; // French header text, shown through the translation lookup
    int width = 0; // percent of the table width
    QString fieldKey; // "habilitationModelName", "equipment", "indication" or ""

    friend bool operator==(const HabilitationColumn &, const HabilitationColumn &) = default;
};

TARVIK_DECLARED_ADAPTER(Habilitation, 61);

TARVIK_DECLARED_ADAPTER(HabilitationDomain, 62);

TARVIK_DECLARED_ADAPTER(HabilitationPersonal, 78);

} // namespace tarvik
