/*
 * Tests the parts nested inside a process: steps, step details, files, statuses, authorisations,
 * signatures and the payloads chosen by package code. JSON literals go through fromJson to fix
 * defaults, fallbacks and the shapes that throw, and records go through a codec to fix what is
 * stored. Reading JSON and reading records follow different rules: fromJson fills in defaults for
 * a step that decoding refuses to supply. Fields outside a type's equality are compared separately
 * after a round trip.
 */
#include "models/process/process_model.h"
#include "models/process/process_model_adapters.h"
#include "models/process/process_parts.h"
#include "models/process/process_step.h"
#include "models/process/record_test_util.h"

#include "core/json_reader.h"
#include "models/document/document.h"
#include "models/organisation/provider_service.h"
#include "models/people/profil.h"
#include "models/people/user.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Adds the user, profile and asset adapters that registerProcessModelAdapters does not register
// itself. They are needed here because a step detail can nest both a user and an asset.
TypeCodec stepCodec()
{
    TypeCodec codec;
    registerProcessModelAdapters(codec);
    codec.registerAdapter<UserAdapter>();
    codec.registerAdapter<ProfilAdapter>();
    codec.registerAdapter<AssetAdapter>();
    return codec;
}

// Spliced into larger JSON literals as a complete object. All three keys matter: a signature whose
// user lacks prenom is rejected.
const char *kUser = R"({"id": 3, "nom": "Durand", "prenom": "Anne"})";

} // namespace

// ---- Steps ----

TEST(ProcessStepTest, SignatureSettings)
{
    // type is a general Value rather than an integer, because a signature type sent as text is
    // passed through unchanged.
    struct Case
    {
        const char *keys;
        bool required;
        Value type;
        bool commitment;
        bool camera;
    };
    // A signature is required when signature_type is an integer, and the camera is on only for
    // type 2 among these rows. The text "2" counts for neither but is still reported as sent, and
    // a missing type becomes -1. The "unused" row is there because the literal built below needs
    // at least one key after its last comma.
    const Case cases[] = {
            {R"("signature_type": 2)", true, 2, false, true},
            {R"("signature_type": 1)", true, 1, false, false},
            {R"("unused": 0)", false, -1, false, false},
            {R"("commitment_enabled": true, "signature_type": 3)", true, 3, true, false},
            {R"("signature_type": "2")", false, "2", false, false},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray(R"({"id": 1, "nom": "S", "ordre": 1, )") + c.keys + "}";
        const ProcessStep s = ProcessStep::fromJson(parseJson(text).toMap());
        const ValueMap cfg = s.signatureConfig.toMap();
        // The full set of five keys is present in a fixed order, even when the step gives none of
        // the settings.
        EXPECT_EQ(cfg.keys(),
                  (QList<MapKey>{"isSignatureRequired", "signatureType", "commitmentEnabled",
                                 "commitmentText", "signatureCamera"}))
                << c.keys;
        EXPECT_EQ(cfg.value("isSignatureRequired"), Value(c.required)) << c.keys;
        EXPECT_EQ(cfg.value("signatureType"), c.type) << c.keys;
        EXPECT_EQ(cfg.value("commitmentEnabled"), Value(c.commitment)) << c.keys;
        EXPECT_EQ(cfg.value("commitmentText"), Value("")) << c.keys;
        EXPECT_EQ(cfg.value("signatureCamera"), Value(c.camera)) << c.keys;
    }
}

TEST(ProcessStepTest, ConfigurationShapes)
{
    // Null, an empty list and empty text all mean an empty configuration.
    EXPECT_EQ(getStepConfig(Value()), ValueMap());
    EXPECT_EQ(getStepConfig(Value(ValueList())), ValueMap());
    EXPECT_EQ(getStepConfig(Value("")), ValueMap());
    // Only the first entry of a list is used. If it is empty or null the result is empty, even
    // when a later entry has content.
    EXPECT_EQ(getStepConfig(parseJson(R"([{"a": 1}])")), (ValueMap{{"a", 1}}));
    EXPECT_EQ(getStepConfig(parseJson(R"([{}, {"a": 1}])")), ValueMap());
    EXPECT_EQ(getStepConfig(parseJson(R"([null])")), ValueMap());
    // An object may carry a nested one under "0", whose keys override the outer ones: a changes
    // from 2 to 1, b stays 3, and "0" itself remains in the result.
    const ValueMap merged = getStepConfig(parseJson(R"({"a": 2, "b": 3, "0": {"a": 1}})"));
    EXPECT_EQ(merged, (ValueMap{{"a", 1}, {"b", 3}, {"0", ValueMap{{"a", 1}}}}));
    // When "0" holds an empty list there is nothing to merge, and the outer value of a stays.
    EXPECT_EQ(getStepConfig(parseJson(R"({"a": 2, "0": []})")),
              (ValueMap{{"a", 2}, {"0", ValueList()}}));
    // Empty text is accepted above, but other text, numbers, booleans and a list starting with a
    // number are errors.
    for (const char *bad : {"3", "true", R"("x")", "[3]"})
        EXPECT_THROW(getStepConfig(parseJson(bad)), JsonTypeError) << bad;
}

TEST(ProcessStepTest, ServerAnswer)
{
    const ProcessStep s = ProcessStep::fromJson(jsonObject(
            R"({"id": 4, "nom": "Prépa", "ordre": 2.0, "isValid": true, "hidden": true,
                "metriques": [{"id": 9}], "etape_propriete": {"p": 1}, "etape_propriete_id": 7,
                "config": [{"isGammeDeReleves": true}]})"));
    // A whole number written as 2.0 is accepted as the integer 2. The isValid in the answer is not
    // taken over by the step, which starts as false, whereas hidden is.
    EXPECT_EQ(s.ordre, 2);
    EXPECT_FALSE(s.isValid);
    EXPECT_EQ(s.hidden, true);
    ASSERT_TRUE(s.metrics.has_value());
    EXPECT_EQ(s.metrics->size(), 1);
    // The configuration arrives as a one-entry list and is stored unwrapped, in line with
    // getStepConfig.
    EXPECT_EQ(s.config, Value(ValueMap{{"isGammeDeReleves", true}}));
    EXPECT_EQ(s.etapeProprieteId, 7);
    EXPECT_EQ(s.isUseSequencing, false);

    const ProcessStep bare
            = ProcessStep::fromJson(jsonObject(R"({"id": 4, "nom": "N", "ordre": 1})"));
    // Missing elements stay unset rather than becoming an empty list, so the two cases can be told
    // apart.
    EXPECT_FALSE(bare.metrics.has_value());
    EXPECT_EQ(bare.hidden, false);
    EXPECT_EQ(bare.config, Value(ValueMap()));

    // Steps differing only in their elements are equal.
    ProcessStep other = s;
    other.metrics.reset();
    EXPECT_EQ(other, s);

    // The first three cases each lack a required key. The others show that types are not
    // converted: the text "1" is no order, and 0 is no boolean.
    for (const char *text : {R"({"nom": "N", "ordre": 1})", R"({"id": 1, "ordre": 1})",
                             R"({"id": 1, "nom": "N"})", R"({"id": 1, "nom": "N", "ordre": "1"})",
                             R"({"id": 1, "nom": "N", "ordre": 1, "commitment_enabled": "yes"})",
                             R"({"id": 1, "nom": "N", "ordre": 1, "hidden": 0})",
                             R"({"id": 1, "nom": "N", "ordre": 1, "metriques": [3]})"})
        EXPECT_THROW(ProcessStep::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(ProcessStepTest, DetailDates)
{
    const char *date = "2024-03-05T14:07:00+01:00";
    struct Case
    {
        QByteArray json;
        std::optional<QString> expected;
    };
    const QByteArray d(date);
    // The date is taken from dateRealise.date first, then from datePlanifie.date. Plain text under
    // dateRealise does not count as a date: "r" is passed over and "p" is used, or nothing when
    // the planned date has no date key either.
    const Case cases[] = {
            {R"({"id": 1, "dateRealise": {"date": ")" + d + R"("}})", QString(date)},
            {R"({"id": 1, "dateRealise": "r", "datePlanifie": {"date": "p"}})", QString("p")},
            {R"({"id": 1, "dateRealise": "r", "datePlanifie": {"x": 1}})", std::nullopt},
            {R"({"id": 1})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProcessDetail::fromJson(parseJson(c.json).toMap()).dateRealise, c.expected)
                << c.json.constData();
}

TEST(ProcessStepTest, DetailServerAnswer)
{
    const ProcessDetail d = ProcessDetail::fromJson(jsonObject(
            R"({"id": 2, "isValid": true, "indice": 3.7, "hidden": true,
                "etape": {"id": 4, "nom": "N", "ordre": 1},
                "etatEtapeDetail": {"utilisateur": {"id": 3, "nom": "Durand", "prenom": "Anne"}}})"));
    // The fraction is cut off, not rounded: 3.7 becomes 3. The hidden flag in the answer is
    // ignored here, unlike in a step.
    EXPECT_EQ(d.indice, 3);
    EXPECT_EQ(d.hidden, false);
    ASSERT_TRUE(d.etape.has_value());
    EXPECT_EQ(d.etape->id, 4);
    // The user comes from inside etatEtapeDetail, not from a key of the detail itself.
    ASSERT_TRUE(d.utilisateur.has_value());
    EXPECT_EQ(d.utilisateur->nom, "Durand");
    EXPECT_EQ(ProcessDetail::fromJson(jsonObject(R"({"id": 2})")).isValid, false);

    // The user takes no part in equality.
    ProcessDetail other = d;
    other.utilisateur.reset();
    EXPECT_EQ(other, d);

    // Plain text under dateRealise is tolerated, but a number there is an error.
    for (const char *text : {R"({})", R"({"id": "2"})", R"({"id": 2, "isValid": 1})",
                             R"({"id": 2, "dateRealise": 5})"})
        EXPECT_THROW(ProcessDetail::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(ProcessStepTest, RecordRoundTrips)
{
    const TypeCodec codec = stepCodec();
    ProcessStep s = ProcessStep::fromJson(jsonObject(
            R"({"id": 4, "nom": "N", "ordre": 1, "metriques": [{"id": 9, "nom": "M"}],
                "config": {"a": [1, 2]}, "etape_propriete": [1, "x"]})"));
    // logs is set by hand to show that it is not stored; the expected step therefore has it
    // cleared.
    s.logs = ValueList{ValueMap{{"l", 1}}};
    ProcessStep expected = s;
    expected.logs.reset();
    const ProcessStep back = roundTrip(codec, s);
    EXPECT_EQ(back, expected);
    // Step equality leaves out the elements, so the comparison above would not notice if they were
    // lost.
    EXPECT_EQ(back.metrics, s.metrics);

    ProcessDetail d = ProcessDetail::fromJson(jsonObject(
            R"({"id": 2, "dateRealise": "r", "indice": 1, "etape": {"id": 4, "nom": "N", "ordre": 1},
                "etatEtapeDetail": {"utilisateur": {"id": 3, "nom": "Durand", "prenom": "Anne"}}})"));
    // The asset and planned date are set directly on the detail, so the round trip covers them
    // along with the parsed step and user.
    d.asset = Asset{5, QStringLiteral("photo.jpg"), std::nullopt, true};
    d.datePlanifie = QStringLiteral("p");
    const ProcessDetail dBack = roundTrip(codec, d);
    EXPECT_EQ(dBack, d);
    // The user is outside equality and has to be checked separately.
    EXPECT_EQ(dBack.utilisateur, d.utilisateur);
}

TEST(ProcessStepTest, StoredStepNeedsItsRequiredFields)
{
    const TypeCodec codec = stepCodec();
    // id, nom and ordre but no isValid.
    const QByteArray bytes
            = RecordBytes(13, 3).index(0).integer(1).index(1).text("N").index(2).integer(1).bytes();
    // Decoding does not fall back to false for a missing isValid, although fromJson does. A record
    // that lacks it is refused as a whole.
    EXPECT_THROW(decode(codec, bytes), StoreDecodeError);
    // A detail needs only its id.
    EXPECT_EQ(decode(codec, RecordBytes(10, 1).index(0).integer(8).bytes())
                      .record<ProcessDetail>()
                      ->id,
              8);
}

// ---- Files, statuses, authorisations, signatures ----

TEST(ProcessPartsTest, FilesAndStatuses)
{
    const ProcessFile f = ProcessFile::fromJson(jsonObject(R"({"id": 1, "stepId": 2})"));
    EXPECT_FALSE(f.file.has_value());
    // copyWidth swaps the file and keeps id and stepId, and it also works when there was no file
    // before.
    const ProcessFile replaced = f.copyWidth(Asset{9, QStringLiteral("a.pdf"), {}, false});
    EXPECT_EQ(replaced.id, 1);
    EXPECT_EQ(replaced.stepId, 2);
    EXPECT_EQ(replaced.file->id, 9);

    EXPECT_FALSE(
            ProcessStatus::fromJson(jsonObject(R"({"id": 1, "libelle": "L"})")).code.has_value());
    for (const char *text : {R"({"id": 1})", R"({"id": "1", "libelle": "L"})"})
        EXPECT_THROW(ProcessStatus::fromJson(jsonObject(text)), JsonTypeError) << text;
    // stepId is required, and an empty list is not accepted as an absent file, although other
    // types do treat it as empty.
    for (const char *text : {R"({"id": 1})", R"({"id": 1, "stepId": 2, "file": []})"})
        EXPECT_THROW(ProcessFile::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(ProcessPartsTest, Authorisations)
{
    const ProcessAuthorization a = ProcessAuthorization::fromJson(jsonObject(
            R"({"id": 1, "service_modele_id": 2, "profil_modele_id": 3, "profil_id": 4,
                "user_id": 5, "metrique_id": 6, "parent_id": 7, "type": 8,
                "is_mandatory": true, "can_update": false, "target": "t", "step_id": 9,
                "action_id": 10, "valider_id": 11})"));
    EXPECT_EQ(a.validerId, 11);
    EXPECT_EQ(a.target, "t");
    // The references are optional, but one that is present must be a number: the text "5" is not
    // converted.
    EXPECT_THROW(ProcessAuthorization::fromJson(jsonObject(R"({"id": 1, "user_id": "5"})")),
                 JsonTypeError);

    const TypeCodec codec = stepCodec();
    EXPECT_EQ(roundTrip(codec, a), a);
    const QByteArray bytes = encode(codec, Value::fromRecord(a));
    // Type number 33 plus 32 gives the first byte, 65. The second is the field count, and the
    // third is the index of the first field.
    EXPECT_EQ(quint8(bytes[0]), 32 + 33);
    EXPECT_EQ(quint8(bytes[1]), 14);
    EXPECT_EQ(quint8(bytes[2]), 0);
}

TEST(ProcessPartsTest, Signatures)
{
    const QByteArray text = QByteArray(R"({"id": 1, "processId": 4, "utilisateur": )") + kUser
            + R"(, "signature": {"id": 2, "timestamp": {"date": "2024-03-05"}}})";
    const SignatureModel s = SignatureModel::fromJson(parseJson(text).toMap());
    // The timestamp is sent as an object, and only its date text is kept.
    EXPECT_EQ(s.signature->timestamp, "2024-03-05");
    EXPECT_FALSE(s.tab.has_value());

    ValueMap withTab = parseJson(text).toMap();
    // The tab is added after parsing so that the same answer can be tried with a plain map here
    // and with a record below.
    withTab.insert("tab", ValueMap{{"id", "x"}});
    EXPECT_EQ(SignatureModel::fromJson(withTab).tab, (ValueMap{{"id", "x"}}));
    EXPECT_EQ(SignatureModel::fromJson(withTab), s); // the tab takes no part in equality

    ProviderService choice;
    choice.id = QStringLiteral("7");
    choice.targetId = 12;
    choice.type = QStringLiteral("ProviderServiceType.service");
    // A tab may also hold a ProviderService record instead of a map. It is converted with toJson,
    // so tab is a map in both cases.
    withTab.insert("tab", Value::fromRecord(choice));
    EXPECT_EQ(SignatureModel::fromJson(withTab).tab, choice.toJson());

    for (const char *bad : {R"({"id": 1, "processId": 4})",
                            R"({"id": 1, "processId": 4, "utilisateur": {"id": 3, "nom": "D"}})"})
        EXPECT_THROW(SignatureModel::fromJson(jsonObject(bad)), JsonTypeError) << bad;
    ValueMap listSignature = parseJson(text).toMap();
    // An empty list in place of the signature object is an error, not a missing signature.
    listSignature.insert("signature", ValueList{});
    EXPECT_THROW(SignatureModel::fromJson(listSignature), JsonTypeError);
}

TEST(ProcessPartsTest, ClosedStatus)
{
    // The closed status is built without any input, so its label, color and the value -1 for both
    // id and ordre are fixed here.
    const ProcessReturnStatus closed = ProcessReturnStatus::closed();
    EXPECT_EQ(closed.id, -1);
    EXPECT_EQ(closed.label, "Clôturé");
    EXPECT_EQ(closed.color, "#D8D8D8");
    EXPECT_EQ(closed.ordre, -1);
}

// ---- Model payloads ----

TEST(ProcessModelTest, PayloadByPackageCode)
{
    // The package code selects the payload type, and the match is case-sensitive: f1 gives a
    // ProcessPdp, while F1 or no code gives a null value instead of an error.
    const ValueMap answer = jsonObject(R"({"id": 12, "observation": "o"})");
    const Value pdp = ProcessModel::fromJson(answer, QStringLiteral("f1"));
    ASSERT_NE(pdp.record<ProcessPdp>(), nullptr);
    EXPECT_EQ(pdp.record<ProcessPdp>()->id, 12);
    EXPECT_EQ(pdp.record<ProcessPdp>()->isGestion, false);
    EXPECT_TRUE(ProcessModel::fromJson(answer, QStringLiteral("F1")).isNull());
    EXPECT_TRUE(ProcessModel::fromJson(answer, std::nullopt).isNull());
    // An empty answer is valid for dt3, whose id then defaults to -1, but not for f1, where the id
    // is required.
    EXPECT_EQ(ProcessModel::fromJson({}, QStringLiteral("dt3")).record<ProcessDt3>()->id, -1);
    EXPECT_THROW(ProcessModel::fromJson({}, QStringLiteral("f1")), JsonTypeError);
}

TEST(ProcessModelTest, PreventionPlanJsonRoundTrip)
{
    // The key dateIntervantionFin has to keep exactly this spelling, since it is both read and
    // written under it.
    const ProcessPdp p = ProcessPdp::fromJson(jsonObject(
            R"({"id": 3, "dateIntervantionFin": "2024-03-05", "commentaireClient": "c",
                "remarqueVisite2": "r", "idPersonneEnCharge": 8, "exploitantChecked": true})"));
    const ValueMap json = p.toJson();
    // toJson writes all 23 keys, including ones the input never had, such as observation. fromJson
    // has to accept that full output again, as the comparison below checks.
    EXPECT_EQ(json.size(), 23);
    EXPECT_EQ(json.keys().first().toText(), "id");
    EXPECT_EQ(json.value("dateIntervantionFin"), Value("2024-03-05"));
    EXPECT_TRUE(json.contains("observation"));
    EXPECT_EQ(ProcessPdp::fromJson(json), p);
    EXPECT_THROW(ProcessPdp::fromJson(jsonObject(R"({"id": 3, "remarques": 1})")), JsonTypeError);
}

TEST(ProcessModelTest, WorkRequest)
{
    // A missing key, an empty object and an empty list all leave the wished date unset.
    for (const char *empty : {R"({})", R"({"dateSouhaite": {}})", R"({"dateSouhaite": []})"})
        EXPECT_FALSE(ProcessDt3::fromJson(jsonObject(empty)).dateSouhaite.has_value()) << empty;
    const ProcessDt3 d = ProcessDt3::fromJson(jsonObject(
            R"({"id": 5, "dateSouhaite": {"immediate": {"value": true}}, "dateDebut": "bad date",
                "personneEnChargeCloture": {"id": 3, "nom": "Durand", "prenom": "Anne"}})"));
    // Each choice is wrapped in an object with a value key. A choice that was not sent stays
    // unset, which is different from false. The unreadable dateDebut in the same answer does not
    // make parsing fail.
    EXPECT_EQ(d.dateSouhaite->immediate, true);
    EXPECT_FALSE(d.dateSouhaite->dansLeMois.has_value());
    EXPECT_EQ(d.personneEnChargeCloture->id, 3);
    // Once a choice is present its shape is checked strictly: a bare true without the value object
    // throws, and so does the text "yes" inside it.
    for (const char *bad :
         {R"({"dateSouhaite": [1]})", R"({"dateSouhaite": {"immediate": {"value": "yes"}}})",
          R"({"dateSouhaite": {"immediate": true}})", R"({"timePassed": 3})",
          R"({"personneEnCharges": {}})", R"({"id": "5"})"})
        EXPECT_THROW(ProcessDt3::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(ProcessModelTest, PayloadRecordRoundTrips)
{
    // The work request nests a user, so this round trip needs the user adapter that stepCodec()
    // adds.
    const TypeCodec codec = stepCodec();
    const ProcessPdp p = ProcessPdp::fromJson(jsonObject(R"({"id": 3, "numeroOt": "OT-1"})"));
    EXPECT_EQ(roundTrip(codec, p), p);
    const ProcessDt3 d = ProcessDt3::fromJson(jsonObject(
            R"({"id": 5, "type": "t", "dateSouhaite": {"sur_arret": {"value": false}},
                "personneEnChargeCloture": {"id": 3, "nom": "Durand", "prenom": "Anne"}})"));
    EXPECT_EQ(roundTrip(codec, d), d);
}
