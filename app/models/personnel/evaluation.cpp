/*
 * Parses the server's evaluation and questionnaire objects into plain structs, and declares the
 * storage fields of `PersonnelEvaluation` and `QcmPersonal`. The parsers differ in how strict they
 * are: some fields are required, some fall back to a default, and some stay unset. Scores need
 * care, because they come as text in one type, as an integer in another, and are kept as text in a
 * third.
 */
#include "models/personnel/evaluation.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

#include <QRegularExpression>

namespace tarvik {

namespace {

// Digits with an optional sign; anything else scores 0.
qint64 parseScore(const QString &text)
{
    // Static, so the pattern is compiled once and reused by later calls. It also refuses blanks,
    // which `toLongLong` alone would skip: " 85" scores 0, as does "85.5", while "+85" scores 85.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Digits alone do not guarantee a fit: "99999999999999999999" passes the pattern but exceeds
    // 64 bits, so it scores 0.
    return ok ? v : 0;
}

} // namespace

// The score is required as text and goes through `parseScore`, so a stored 0 can mean a real zero
// or a text that was not an integer.
PersonnelEvaluation PersonnelEvaluation::fromJson(const ValueMap &json)
{
    PersonnelEvaluation e;
    e.id = json::required<qint64>(json, "id");
    e.date = json::maybe<QString>(json, "date");
    // `json::optional` gives a plain string, so `evaluateur` and `fichier` hold a value after
    // parsing even when the key is missing. The fields read with `json::maybe` can stay unset
    // instead.
    e.evaluateur = json::optional<QString>(json, "evaluateur");
    e.fichier = json::optional<QString>(json, "fichier");
    e.fichierId = json::maybe<qint64>(json, "fichier_id");
    e.fichierHash = json::maybe<QString>(json, "fichier_hash");
    e.fichierName = json::maybe<QString>(json, "fichier_name");
    e.habilitationEvaluationId = json::maybe<qint64>(json, "habilitation_evaluation_id");
    e.libelle = json::maybe<QString>(json, "libelle");
    e.score = parseScore(json::required<QString>(json, "score"));
    e.resultat = json::required<bool>(json, "resultat");
    e.type = json::optional<QString>(json, "type", QStringLiteral("nfc"));
    return e;
}

// Here the score is already an integer in the JSON, unlike in `PersonnelEvaluation`, so it needs
// no text parsing.
EvaluationHabilitation EvaluationHabilitation::fromJson(const ValueMap &json)
{
    EvaluationHabilitation e;
    e.id = json::required<qint64>(json, "id");
    e.beginDate = json::optional<QString>(json, "beginDate");
    e.endDate = json::optional<QString>(json, "endDate");
    e.calculationMethod = json::required<qint64>(json, "calculationMethod");
    e.questionCount = json::optional<qint64>(json, "questionCount", 0);
    e.score = json::required<qint64>(json, "score");
    e.successThreshold = json::optional<qint64>(json, "successThreshold", 0);
    return e;
}

// The two codes and the calculation method are required, so the 1, 1 and 4 set in the struct show
// up only in `defaults()` and never stand in for a missing key.
EvaluationSetting EvaluationSetting::fromJson(const ValueMap &json)
{
    EvaluationSetting s;
    s.id = json::required<qint64>(json, "id");
    s.calculationMethod = json::required<qint64>(json, "calculationMethod");
    s.commonQuestionNumberCode = json::required<qint64>(json, "commonQuestionNumberCode");
    // Only the id of the nested settings object is kept; without that object `qcmSettingId` stays
    // unset.
    if (auto qcm = json::maybe<ValueMap>(json, "qcmSetting"))
        s.qcmSettingId = json::maybe<qint64>(*qcm, "id");
    s.successThreshold = json::optional<qint64>(json, "successThreshold", 0);
    s.totalQuestionNumberCode = json::required<qint64>(json, "totalQuestionNumberCode");
    return s;
}

Answer Answer::fromJson(const ValueMap &json)
{
    Answer a;
    a.answerId = json::required<qint64>(json, "answerId");
    a.answer = json::required<QString>(json, "answer");
    a.idx = json::required<qint64>(json, "idx");
    a.isExact = json::required<bool>(json, "isExact");
    return a;
}

// Each field that is kept is read as required, with no fallback, so a question is not filled in
// from partial data.
Question Question::fromJson(const ValueMap &json)
{
    Question q;
    q.answers = json::required<QList<Answer>>(json, "answers");
    q.questionId = json::required<qint64>(json, "questionId");
    q.question = json::required<QString>(json, "question");
    q.numberQuestion = json::required<qint64>(json, "numberQuestion");
    q.isActive = json::required<bool>(json, "isActive");
    q.comment = json::required<QString>(json, "comment");
    q.area = json::required<QStringList>(json, "area");
    // Checked for its kind only; the question keeps no such field.
    json::maybe<bool>(json, "mandatory");
    return q;
}

QcmPersonal QcmPersonal::fromJson(const ValueMap &json)
{
    QcmPersonal q;
    q.id = json::required<qint64>(json, "id");
    q.qcmName = json::required<QString>(json, "qcm_name");
    // The document address counts only when the result has an integer file id. With "fichier_id"
    // null, `document` stays empty even if the JSON has a "document" text.
    if (json.value("fichier_id").isInt())
        q.document = json::optional<QString>(json, "document");
    q.score = json::optional<QString>(json, "score");
    q.date = json::optional<QString>(json, "date");
    q.fichierName = json::optional<QString>(json, "fichier_name");
    // Only a real boolean true counts as passed. A missing key, the number 1 or the text "true"
    // gives false, and the kind is tested first so that `toBool` runs on booleans alone.
    const Value &result = json.value("result");
    q.result = result.isBool() && result.toBool();
    return q;
}

// Called without an argument this is not a plain copy: a `selected` of true or false becomes
// unset, and unset does not compare equal to false.
QcmSetting QcmSetting::copyWith(std::optional<bool> newSelected) const
{
    QcmSetting s = *this;
    s.selected = newSelected;
    return s;
}

// The indexes 0 to 11 identify the members in stored data; give a new member an unused index
// instead of shifting these.
template<>
struct stored::Declared<PersonnelEvaluation>
{
    static constexpr Fields fields{
            field(0, &PersonnelEvaluation::id),
            field(1, &PersonnelEvaluation::date),
            field(2, &PersonnelEvaluation::evaluateur),
            field(3, &PersonnelEvaluation::fichier),
            field(4, &PersonnelEvaluation::fichierId),
            field(5, &PersonnelEvaluation::fichierHash),
            field(6, &PersonnelEvaluation::fichierName),
            field(7, &PersonnelEvaluation::habilitationEvaluationId),
            field(8, &PersonnelEvaluation::libelle),
            field(9, &PersonnelEvaluation::score),
            field(10, &PersonnelEvaluation::resultat),
            field(11, &PersonnelEvaluation::type),
    };
};
template class DeclaredAdapter<PersonnelEvaluation>;

// Holds the same seven members that `fromJson` fills. `document` is stored as parsed, so it is
// empty for results without a file id.
template<>
struct stored::Declared<QcmPersonal>
{
    static constexpr Fields fields{
            field(0, &QcmPersonal::id),       field(1, &QcmPersonal::qcmName),
            field(2, &QcmPersonal::document), field(3, &QcmPersonal::score),
            field(4, &QcmPersonal::date),     field(5, &QcmPersonal::fichierName),
            field(6, &QcmPersonal::result),
    };
};
template class DeclaredAdapter<QcmPersonal>;

} // namespace tarvik
