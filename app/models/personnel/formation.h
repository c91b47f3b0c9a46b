#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class FormationsAdapter final : public EntityAdapter<Formations>
{
public:
    static constexpr int kTypeId = 79;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Formations &e, const TypeCodec &codec) const override;
    Formations readFields(const RecordReader &fields) const override;
};

class VisiteMedicaleAdapter final : public EntityAdapter<VisiteMedicale>
{
public:
    static constexpr int kTypeId = 76;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const VisiteMedicale &e,
                     const TypeCodec &codec) const override;
    VisiteMedicale readFields(const RecordReader &fields) const override;
};

class MedicalExaminationAdapter final : public EntityAdapter<MedicalExamination>
{
public:
    static constexpr int kTypeId = 92;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const MedicalExamination &e,
                     const TypeCodec &codec) const override;
    MedicalExamination readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
