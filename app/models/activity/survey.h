#pragma once

// Readings: one value to capture on one equipment, with its definition and history.

#include "models/activity/observation.h"
#include "models/process/option.h"

namespace tarvik {

// One past value of a reading.
struct SurveyHistory
{
    qint64 id = 0;
    std::optional<qint64> ovId;
    std::optional<QString> timestamp;
    std::optional<QString> par;
    Value value; // the text shown in the history list
    std::optional<bool> isReleveConform;
    std::optional<qint64> activiteInstanceId;
    Value rawValue;

    static SurveyHistory fromJson(const ValueMap &json);
    // "5 mars 2024 • 14:07"; a text that is no date-time comes back unchanged.
    static QString formatDateTime(const QString &text);
    friend bool operator==(const SurveyHistory &, const SurveyHistory &) = default;
};

struct Survey
{
    qint64 id = 0;
    QString name;
    qint64 type = -1;
    Value value;
    std::optional<double> borneInferieure;
    std::optional<double> borneSuperieure;
    qint64 precision = 0;
    std::optional<QString> tagNFC;
    std::optional<Observation> observation;
    std::optional<TypedList<Option>> choices;
    std::optional<qint64> equipmentId;
    std::optional<bool> obligatoire;
    std::optional<TypedList<Value>> optionReleves;
    std::optional<TypedList<Value>> excelList;
    bool hidden = false; // not stored
    std::optional<qint64> idx;
    std::optional<QString> codeBarres;
    std::optional<QString> labelText;
    Value imageConfig;
    std::optional<QString> nombreDHeures;
    std::optional<QString> counterStart;
    std::optional<QString> counterNumOfMonths;
    std::optional<QString> counterText;
    std::optional<qint64> parentId; // not stored
    bool isConfirm = false; // not stored
    bool showOptions = false; // not stored
    std::optional<QString> excelName;
    Value previousValue;
    std::optional<QString> labelTextBold;
    std::optional<QString> labelTextRed;
    std::optional<TypedList<SurveyHistory>> histories;
    std::optional<qint64> equipmentType;
    std::optional<TypedList<qint64>> statusSelections;

    // The file address of a signature or picture reading is made with `context`.
    static Survey fromJson(const ValueMap &json, const ReadContext &context);
    ValueMap toJson() const;

    // `value` and `parentId` are always taken from the changes (none when left out); the other
    // fields only when given.
    struct Changes
    {
        Value value{};
        std::optional<Observation> observation{};
        std::optional<bool> hidden{};
        Value imageConfig{};
        std::optional<qint64> parentId{};
        Value previousValue{};
        std::optional<TypedList<SurveyHistory>> histories{};
    };
    Survey copyWith(const Changes &changes) const;
    Survey copyWith() const { return copyWith(Changes{}); }
    bool existValue() const;

    friend bool operator==(const Survey &a, const Survey &b)
    {
        return a.id == b.id && a.name == b.name && a.type == b.type && a.value == b.value
                && a.borneInferieure == b.borneInferieure && a.borneSuperieure == b.borneSuperieure
                && a.precision == b.precision && a.observation == b.observation
                && a.choices == b.choices && a.tagNFC == b.tagNFC && a.equipmentId == b.equipmentId
                && a.obligatoire == b.obligatoire && a.optionReleves == b.optionReleves
                && a.hidden == b.hidden && a.excelList == b.excelList && a.idx == b.idx
                && a.codeBarres == b.codeBarres && a.labelText == b.labelText
                && a.parentId == b.parentId && a.isConfirm == b.isConfirm
                && a.showOptions == b.showOptions && a.nombreDHeures == b.nombreDHeures
                && a.counterStart == b.counterStart && a.counterNumOfMonths == b.counterNumOfMonths
                && a.counterText == b.counterText && a.labelTextBold == b.labelTextBold
                && a.labelTextRed == b.labelTextRed && a.histories == b.histories
                && a.equipmentType == b.equipmentType && a.statusSelections == b.statusSelections;
    }
};

TARVIK_DECLARED_ADAPTER(Survey, 22);
TARVIK_DECLARED_ADAPTER(SurveyHistory, 88);

} // namespace tarvik
