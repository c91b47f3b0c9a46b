/*
 * Exercises the models for qualifications, evaluations, questionnaires, trainings and medical
 * visits. Each JSON test states which fields are required, which get a default and which wrong
 * types throw, since these rules differ from model to model. The record tests use a codec from
 * peopleCodec to round-trip models, and use writtenIndexes and handRecord to pin the field
 * indexes. Optional fields can be none or hold an empty text, and the two are kept apart
 * throughout.
 */
#include "core/json_reader.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"
#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Returns a new codec with the adapters already registered, which encoding and decoding of these
// models depend on. Tests share no codec state.
TypeCodec peopleCodec()
{
    TypeCodec codec;
    registerPeopleModelAdapters(codec);
    return codec;
}

TEST(HabilitationJson, DefaultsAndFailures)
{
    const Habilitation h = Habilitation::fromJson(
            jsonObject(R"({"id": 1, "libelle": null, "habilitation_modele_id": 4})"));
    // Defaults differ by field: a missing domain id becomes -1, a null label becomes an empty
    // text, and a missing summary stays none.
    EXPECT_EQ(h.domainId, -1);
    EXPECT_EQ(h.libelle, "");
    EXPECT_EQ(h.summaryLibelle, std::nullopt);
    // Both id and habilitation_modele_id are required. The label may be null, as above, but a
    // number in its place throws.
    for (const char *text : {R"({"id": 1})", R"({"habilitation_modele_id": 4})",
                             R"({"id": 1, "habilitation_modele_id": 4, "libelle": 3})",
                             R"({"id": 1, "habilitation_modele_id": 4, "domainId": "2"})"})
        EXPECT_THROW(Habilitation::fromJson(jsonObject(text)), JsonTypeError) << text;

    // Here id is enough: the texts fall back to empty, and the summary stays none so that "not
    // given" can be told from "empty".
    const HabilitationPersonal p = HabilitationPersonal::fromJson(jsonObject(R"({"id": 5})"));
    EXPECT_TRUE(p.libelle.isEmpty() && p.domaine.isEmpty() && p.dateHabilitation.isEmpty()
                && p.fichierName.isEmpty() && p.fichier.isEmpty());
    EXPECT_EQ(p.summaryLibelle, std::nullopt);
}

TEST(HabilitationModelJson, SummaryLabelKeyFormsAndSelection)
{
    struct Case
    {
        const char *json;
        std::optional<QString> summary;
    };
    // The key summary_libelle is tried before summaryLibelle, so the first row gives a. A null
    // under the first key counts as absent, so the second row gives b.
    const Case cases[] = {
            {R"({"id": 1, "libelle": "B1", "summary_libelle": "a", "summaryLibelle": "b"})", "a"},
            {R"({"id": 1, "libelle": "B1", "summary_libelle": null, "summaryLibelle": "b"})", "b"},
            {R"({"id": 1, "libelle": "B1", "summaryLibelle": "b"})", "b"},
            {R"({"id": 1, "libelle": "B1"})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HabilitationModel::fromJson(jsonObject(c.json)).summaryLibelle, c.summary)
                << c.json;

    const HabilitationModel m = HabilitationModel::fromJson(jsonObject(
            R"({"id": 1, "libelle": "B1", "summaryLibelle": "b", "habilitation_domain_id": 2,
                "sort": 3})"));
    EXPECT_EQ(m.selected, false);
    const HabilitationModel chosen = m.copyWith(true);
    EXPECT_EQ(chosen.selected, true);
    // Changing one field of the original and comparing shows that the copy carried the other
    // compared fields over.
    HabilitationModel expected = m;
    expected.selected = true;
    EXPECT_EQ(chosen, expected);
    // Without an argument the selection becomes none; it does not keep the current false.
    EXPECT_EQ(m.copyWith().selected, std::nullopt);
    EXPECT_THROW(HabilitationModel::fromJson(jsonObject(R"({"id": 1})")), JsonTypeError);
}

TEST(HabilitationDataValueJson, SpecificLabelIsReplacedOnlyWhenShown)
{
    // The label holds the word alone and also inside a longer one, to show that replacement works
    // on any occurrence: "BSpécifique2" becomes "B-2". The stored label keeps its original text.
    const ValueMap row = jsonObject(R"({"id": 1, "domainId": 2,
        "habilitationModeleLibelle": "B1, Spécifique, BSpécifique2", "habilitationModeles": [4, 5]})");
    const HabilitationDataValue v = HabilitationDataValue::fromJson(row);
    EXPECT_EQ(v.shownModeleLibelle(), "B1, -, B-2");
    EXPECT_EQ(v.habilitationModeleLibelle, "B1, Spécifique, BSpécifique2");

    const ValueMap out = v.toJson();
    QStringList keys;
    for (const auto &[k, val] : out)
        keys.append(k.toText());
    EXPECT_EQ(keys,
              (QStringList{"id", "domainId", "domainLibelle", "habilitationModeleLibelle",
                           "habilitationModeles", "equipement", "indication"}));
    // The writer sends the stored label, not the shown one. Writing the dashes would lose the
    // original text and break the round trip checked below.
    EXPECT_EQ(out.value("habilitationModeleLibelle"), row.value("habilitationModeleLibelle"));
    EXPECT_EQ(out.value("domainLibelle"), Value(""));
    // Both conditions are needed: the key has to be present and its value null, which is different
    // from leaving the key out. A missing domain label, by contrast, is written as an empty text.
    EXPECT_TRUE(out.contains("equipement") && out.value("equipement").isNull());
    EXPECT_EQ(HabilitationDataValue::fromJson(out), v);

    // The rows lack the label, a usable list and the domain id in turn; a null list is not read as
    // an empty one.
    for (const char *text : {
                 R"({"id": 1, "domainId": 2, "habilitationModeles": []})",
                 R"({"id": 1, "domainId": 2, "habilitationModeleLibelle": "a", "habilitationModeles": null})",
                 R"({"id": 1, "habilitationModeleLibelle": "a", "habilitationModeles": []})",
         })
        EXPECT_THROW(HabilitationDataValue::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(EvaluationJson, ScoreIsAnIntegerText)
{
    struct Case
    {
        const char *score;
        qint64 expected;
    };
    // The score must arrive as a text, but its content is read leniently: "85" gives 85 and "-3"
    // gives -3, while "85.5" is not rounded or cut to 85 and gives 0, like "abc" and the empty
    // text.
    for (const Case &c : {Case{R"("85")", 85}, Case{R"("-3")", -3}, Case{R"("85.5")", 0},
                          Case{R"("abc")", 0}, Case{R"("")", 0}}) {
        const QByteArray text
                = QByteArray(R"({"id": 1, "resultat": true, "score": )") + c.score + "}";
        EXPECT_EQ(PersonnelEvaluation::fromJson(jsonObject(text.constData())).score, c.expected)
                << c.score;
    }
    // A numeric 85 throws although "85" is accepted, because the type is checked before the
    // content. The result flag and the score are both required.
    for (const char *text : {R"({"id": 1, "resultat": true, "score": 85})",
                             R"({"id": 1, "resultat": true})", R"({"id": 1, "score": "85"})"})
        EXPECT_THROW(PersonnelEvaluation::fromJson(jsonObject(text)), JsonTypeError) << text;

    const PersonnelEvaluation e
            = PersonnelEvaluation::fromJson(jsonObject(R"({"id": 1, "resultat": false, "score": "1",
                                                  "type": null})"));
    // A null type falls back to this fixed text, while the other missing texts below become empty.
    EXPECT_EQ(e.type, QStringLiteral("nfc"));
    EXPECT_EQ(e.evaluateur, QString());
    EXPECT_EQ(e.fichier, QString());
}

TEST(EvaluationJson, AttemptAndSettings)
{
    const EvaluationHabilitation a = EvaluationHabilitation::fromJson(
            jsonObject(R"({"id": 1, "calculationMethod": 2, "score": 70})"));
    // Missing counts and thresholds become 0 and a missing start date an empty text, but
    // calculationMethod has no default and throws when absent.
    EXPECT_EQ(a.questionCount, 0);
    EXPECT_EQ(a.successThreshold, 0);
    EXPECT_EQ(a.beginDate, "");
    EXPECT_THROW(EvaluationHabilitation::fromJson(jsonObject(R"({"id": 1, "score": 70})")),
                 JsonTypeError);

    // The closing brace is left off so that each case can append its own qcmSetting, or just the
    // brace.
    const char *base = R"({"id": 1, "calculationMethod": 2, "commonQuestionNumberCode": 3,
                           "totalQuestionNumberCode": 4)";
    EXPECT_EQ(EvaluationSetting::fromJson(jsonObject((QByteArray(base) + "}").constData()))
                      .qcmSettingId,
              std::nullopt);
    // The setting id is taken from the nested object, so {"id": 3} gives 3 and no object gives
    // none. A quoted id inside it throws.
    EXPECT_EQ(EvaluationSetting::fromJson(
                      jsonObject((QByteArray(base) + R"(, "qcmSetting": {"id": 3}})").constData()))
                      .qcmSettingId,
              3);
    EXPECT_THROW(EvaluationSetting::fromJson(jsonObject(
                         (QByteArray(base) + R"(, "qcmSetting": {"id": "3"}})").constData())),
                 JsonTypeError);
    const EvaluationSetting d = EvaluationSetting::defaults();
    // The expected values are positional, so inserting or reordering members of EvaluationSetting
    // changes what this line compares.
    EXPECT_EQ(d, (EvaluationSetting{0, 1, 1, std::nullopt, 0, 4}));
}

TEST(QuestionJson, AnswersAreRequiredAndMandatoryIsChecked)
{
    const char *answers
            = R"("answers": [{"answerId": 1, "answer": "Oui", "idx": 0, "isExact": true}])";
    // The object is left open and without answers, so each case below decides how to supply them
    // and close it.
    const QByteArray base = R"({"questionId": 1, "question": "Q?", "numberQuestion": 2,
                               "isActive": true, "comment": "", "area": ["a", "b"])";
    const Question q = Question::fromJson(jsonObject((base + ", " + answers + "}").constData()));
    ASSERT_EQ(q.answers.size(), 1);
    EXPECT_TRUE(q.answers.first().isExact);
    EXPECT_EQ(q.area, (QStringList{"a", "b"}));
    // An empty answer list is valid; what fails below is leaving the key out. A boolean mandatory
    // is accepted here.
    EXPECT_TRUE(Question::fromJson(
                        jsonObject((base + R"(, "answers": [], "mandatory": true})").constData()))
                        .answers.isEmpty());

    // The first tail closes the object without answers. The second gives mandatory as a text,
    // which throws even though the field may be absent. The third repeats comment, this time as
    // null, after the empty text already in the base.
    for (const char *tail :
         {"}", R"(, "answers": [], "mandatory": "yes"})", R"(, "answers": [], "comment": null})"}) {
        EXPECT_THROW(Question::fromJson(jsonObject((base + tail).constData())), JsonTypeError)
                << tail;
    }
    // List elements are checked one by one, so a single number among the area texts rejects the
    // whole question.
    EXPECT_THROW(Question::fromJson(
                         jsonObject(R"({"questionId": 1, "question": "Q?", "numberQuestion": 2,
        "isActive": true, "comment": "", "area": ["a", 2], "answers": []})")),
                 JsonTypeError);
}

TEST(QcmPersonalJson, DocumentNeedsAnIntegerFileAndResultNeedsTheFlag)
{
    struct Case
    {
        const char *extra;
        const char *document;
        bool result;
    };
    // The document link is kept when fichier_id is a true integer: both "12" and 12.0 leave it
    // empty although a link was sent. Likewise the result is true for the boolean true alone, so
    // "true" and 1 read as false. None of these mismatches throws, unlike the strict fields of
    // other models.
    const Case cases[] = {
            {R"("fichier_id": 12, "document": "https://x/doc.pdf", "result": true)",
             "https://x/doc.pdf", true},
            {R"("fichier_id": "12", "document": "https://x/doc.pdf", "result": "true")", "", false},
            {R"("fichier_id": 12.0, "document": "d", "result": 1)", "", false},
            {R"("fichier_id": 12, "result": false)", "", false},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray(R"({"id": 1, "qcm_name": "Q", )") + c.extra + "}";
        const QcmPersonal q = QcmPersonal::fromJson(jsonObject(text.constData()));
        EXPECT_EQ(q.document, c.document) << c.extra;
        EXPECT_EQ(q.result, c.result) << c.extra;
    }
    EXPECT_THROW(QcmPersonal::fromJson(jsonObject(R"({"id": 1})")), JsonTypeError);

    QcmPersonal a = QcmPersonal::fromJson(jsonObject(R"({"id": 1, "qcm_name": "Q"})"));
    QcmPersonal b = a;
    // The file name takes part in equality.
    b.fichierName = "other.pdf";
    EXPECT_NE(a, b);

    const QcmSetting s{3, "Sécurité", false};
    EXPECT_EQ(s.copyWith(true), (QcmSetting{3, "Sécurité", true}));
    // As with the qualification model, a copy without an argument clears the selection to none.
    EXPECT_EQ(s.copyWith().selected, std::nullopt);
}

TEST(TrainingAndVisitJson, DefaultsAndFailures)
{
    const Formations f = Formations::fromJson(
            jsonObject(R"({"id": 1, "date": "2024-01-02", "libelle": "CACES"})"));
    // The flag defaults to false, while the periodicity and file id stay none, so a missing number
    // is not confused with 0.
    EXPECT_EQ(f.reglementaire, false);
    EXPECT_EQ(f.numberYearPeriodicity, std::nullopt);
    EXPECT_EQ(f.fichierId, std::nullopt);
    EXPECT_TRUE(f.fichier.isEmpty() && f.fichierName.isEmpty() && f.fichierHash.isEmpty());
    for (const char *text : {R"({"id": 1, "libelle": "x"})", R"({"id": 1, "date": "d"})",
                             R"({"id": 1, "date": "d", "libelle": "x", "reglementaire": "oui"})"})
        EXPECT_THROW(Formations::fromJson(jsonObject(text)), JsonTypeError) << text;

    const VisiteMedicale v
            = VisiteMedicale::fromJson(jsonObject(R"({"id": 1, "date": "2024-01-02"})"));
    // Reading JSON without a label gives an empty text that is present, not none; the record
    // reader behaves differently, as the last test shows. The expiry date and examination id stay
    // none.
    EXPECT_EQ(v.libelle, QString());
    EXPECT_EQ(v.expiredDate, std::nullopt);
    EXPECT_EQ(v.medicalExaminationId, std::nullopt);
    EXPECT_THROW(VisiteMedicale::fromJson(jsonObject(R"({"id": 1})")), JsonTypeError);
    // This copy keeps the label when no argument is given, unlike the copies that clear their
    // selection.
    EXPECT_EQ(v.copyWith(), v);
    VisiteMedicale renamed = v;
    renamed.libelle = "Aptitude";
    EXPECT_EQ(v.copyWith(QStringLiteral("Aptitude")), renamed);

    // No field is required here: an empty object gives zeros and empty texts. A field that is
    // present with the wrong type still throws.
    const MedicalExamination m = MedicalExamination::fromJson(ValueMap());
    EXPECT_EQ(m, (MedicalExamination{0, "", "", "", 0}));
    EXPECT_THROW(MedicalExamination::fromJson(jsonObject(R"({"name": 4})")), JsonTypeError);
}

TEST(PersonnelRecords, RoundTrips)
{
    const TypeCodec codec = peopleCodec();
    const Habilitation h{1, "B1", 2, 3, "b"};
    EXPECT_EQ(roundTrip(codec, h), h);
    const HabilitationDomain d{2, "Électrique"};
    EXPECT_EQ(roundTrip(codec, d), d);
    // The missing summary has to come back as none and not as an empty text, or the comparison
    // fails.
    const HabilitationPersonal hp{5, "B1", std::nullopt, "Élec", "2024-01-02", "c.pdf", "/f/c.pdf"};
    EXPECT_EQ(roundTrip(codec, hp), hp);
    // Starting from JSON leaves several fields at their defaults, so the round trip covers those
    // as well as the given values.
    const PersonnelEvaluation e = PersonnelEvaluation::fromJson(jsonObject(R"({"id": 1,
        "resultat": true, "score": "85", "fichier_id": 4, "date": "2024-01-02"})"));
    EXPECT_EQ(roundTrip(codec, e), e);
    const QcmPersonal q{1, "Q", "https://x/d.pdf", "80", "2024-01-02", "d.pdf", true};
    EXPECT_EQ(roundTrip(codec, q), q);
    const Formations f = Formations::fromJson(jsonObject(R"({"id": 1, "date": "d", "libelle": "x",
        "number_year_periodicity": 3})"));
    EXPECT_EQ(roundTrip(codec, f), f);
    const VisiteMedicale v = VisiteMedicale::fromJson(jsonObject(R"({"id": 1, "date": "d",
        "medical_examination_id": 2})"));
    EXPECT_EQ(roundTrip(codec, v), v);
    const MedicalExamination m{3, "Audio", "ear", "#fff", 1700000000};
    EXPECT_EQ(roundTrip(codec, m), m);
}

TEST(PersonnelRecords, IndexesStartAtOneForTheCatalogue)
{
    const TypeCodec codec = peopleCodec();
    int count = 0;
    // The missing summary is still written, at index 5, so the record holds five fields whether or
    // not each has a value.
    EXPECT_EQ(writtenIndexes(codec,
                             encode(codec, Value::fromRecord(Habilitation{1, "B1", 2, 3, {}})),
                             &count),
              (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(writtenIndexes(codec, encode(codec, Value::fromRecord(HabilitationDomain{2, "E"})),
                             &count),
              (QList<int>{1, 2}));

    // An index 0 is not the catalogue's: it is ignored, and the required id must be at 1.
    const Value v = decode(
            codec,
            handRecord(codec, HabilitationDomainAdapter::kTypeId, {{0, 99}, {1, 2}, {2, "E"}}));
    // The 99 at index 0 has no effect: the id is the 2 found at index 1.
    EXPECT_EQ(*v.record<HabilitationDomain>(), (HabilitationDomain{2, "E"}));
    // The same id placed at index 0 is not found, so the record lacks its required id and decoding
    // fails.
    EXPECT_THROW(decode(codec,
                        handRecord(codec, HabilitationDomainAdapter::kTypeId, {{0, 2}, {2, "E"}})),
                 StoreDecodeError);
    // A medical visit without its date does not read; without label or expiry it does.
    EXPECT_THROW(decode(codec,
                        handRecord(codec, VisiteMedicaleAdapter::kTypeId,
                                   {{0, 1}, {4, ""}, {6, ""}, {7, ""}})),
                 StoreDecodeError);
    // This adds the date at index 2 to the record that failed above, which shows that the date was
    // the missing part.
    const Value visit = decode(codec,
                               handRecord(codec, VisiteMedicaleAdapter::kTypeId,
                                          {{0, 1}, {2, "d"}, {4, ""}, {6, ""}, {7, ""}}));
    // A label absent from the record stays none, whereas the JSON reader turns a missing label
    // into an empty text. Code that handles visits from both sources has to accept either form.
    EXPECT_EQ(visit.record<VisiteMedicale>()->libelle, std::nullopt);
}

} // namespace
