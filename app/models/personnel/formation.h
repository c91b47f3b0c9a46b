#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// One training a person followed, with its certificate file. `date` is the server's text.
struct Formations
{
    qint64 id = 0;
    QString date = {};
    QString libelle = {};
    std::optional<bool> reglementaire = {};
    std::optional<qint64> numberYearPeriodicity = {};
    QString fichier = {};
    std::optional<qint64> fichierId = {};
    QString fichierName = {};
    QString fichierHash = {};

    static Formations fromJson(const ValueMap &json);

    friend bool operator==(const Formations &, const Formations &) = default;
};

// One medical visit of a person; `medicalExaminationId` names its examination kind.
struct VisiteMedicale
{
    qint64 id = 0;
    std::optional<QString> libelle = {};
    QString date = {};
    std::optional<QString> expiredDate = {};
    QString fichier = {};
    std::optional<qint64> fichierId = {};
    QString fichierName = {};
    QString fichierHash = {};
    std::optional<qint64> medicalExaminationId = {};

    static VisiteMedicale fromJson(const ValueMap &json);
    VisiteMedicale copyWith(std::optional<QString> libelle = std::nullopt) const;

    friend bool operator==(const VisiteMedicale &, const VisiteMedicale &) = default;
};

// One kind of medical examination of the company's reference list.
struct MedicalExamination
{
    qint64 id = 0;
    std::optional<QString> name = {};
    std::optional<QString> icon = {};
    std::optional<QString> color = {};
    std::optional<qint64> createdAt; // as the server sent it, unconverted

    static MedicalExamination fromJson(const ValueMap &json);

    friend bool operator==(const MedicalExamination &, const MedicalExamination &) = default;
};

TARVIK_DECLARED_ADAPTER(Formations, 79);

TARVIK_DECLARED_ADAPTER(VisiteMedicale, 76);

TARVIK_DECLARED_ADAPTER(MedicalExamination, 92);

} // namespace tarvik
