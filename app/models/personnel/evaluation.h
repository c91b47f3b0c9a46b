#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// One evaluation a person took, with its score (a percentage), its result and its document.
struct PersonnelEvaluation
{
    qint64 id = 0;
    std::optional<QString> date = {};
    std::optional<QString> evaluateur = {};
    std::optional<QString> fichier = {};
    std::optional<qint64> fichierId = {};
    std::optional<QString> fichierHash = {};
    std::optional<QString> fichierName = {};
    std::optional<qint64> habilitationEvaluationId = {};
    std::optional<QString> libelle = {};
    qint64 score = 0;
    bool resultat = false;
    std::optional<QString> type = {};

    static PersonnelEvaluation fromJson(const ValueMap &json);

    friend bool operator==(const PersonnelEvaluation &, const PersonnelEvaluation &) = default;
};

// The evaluation attempt the server opens when a person starts an evaluation.
struct EvaluationHabilitation
{
    qint64 id = 0;
    QString beginDate = {};
    QString endDate = {};
    qint64 calculationMethod = 0;
    qint64 questionCount = 0;
    qint64 score = 0;
    qint64 successThreshold = 0;

    static EvaluationHabilitation fromJson(const ValueMap &json);

    friend bool operator==(const EvaluationHabilitation &, const EvaluationHabilitation &)
            = default;
};

// The settings of one evaluation kind.
struct EvaluationSetting
{
    qint64 id = 0;
    qint64 calculationMethod = 1;
    qint64 commonQuestionNumberCode = 1;
    std::optional<qint64> qcmSettingId = {};
    qint64 successThreshold = 0;
    qint64 totalQuestionNumberCode = 4;

    static EvaluationSetting fromJson(const ValueMap &json);
    // The settings of an evaluation kind that has none.
    static EvaluationSetting defaults() { return {}; }

    friend bool operator==(const EvaluationSetting &, const EvaluationSetting &) = default;
};

struct Answer
{
    qint64 answerId = 0;
    QString answer = {};
    qint64 idx = 0;
    bool isExact = false;

    static Answer fromJson(const ValueMap &json);

    friend bool operator==(const Answer &, const Answer &) = default;
};

struct Question
{
    qint64 questionId = 0;
    QString question = {};
    qint64 numberQuestion = 0;
    bool isActive = false;
    QString comment = {};
    QStringList area = {};
    QList<Answer> answers = {};

    static Question fromJson(const ValueMap &json);

    friend bool operator==(const Question &, const Question &) = default;
};

// One questionnaire result of a person, with the full address of its document.
struct QcmPersonal
{
    qint64 id = 0;
    QString qcmName = {};
    QString document = {};
    QString score = {};
    QString date = {};
    QString fichierName = {};
    bool result = false;

    static QcmPersonal fromJson(const ValueMap &json);

    friend bool operator==(const QcmPersonal &, const QcmPersonal &) = default;
};

// One questionnaire a person can take.
struct QcmSetting
{
    qint64 id = 0;
    QString name = {};
    std::optional<bool> selected = false;

    // `selected` always takes the argument, so leaving it out clears it.
    QcmSetting copyWith(std::optional<bool> selected = std::nullopt) const;

    friend bool operator==(const QcmSetting &, const QcmSetting &) = default;
};

TARVIK_DECLARED_ADAPTER(PersonnelEvaluation, 75);

TARVIK_DECLARED_ADAPTER(QcmPersonal, 77);

} // namespace tarvik
