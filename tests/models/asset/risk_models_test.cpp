/*
 * Tests the risk models: plain risks, pictograms, risk processes, operating modes with their
 * lines, and interference risks built from several JSON sources. Most cases fix which key wins
 * when two name the same thing, which default fills a gap, and which input throws JsonTypeError.
 * Others check that records survive the store codec. Equality leaves out some fields on purpose in
 * these checks, so an equal result does not prove that each field matches.
 */
#include "asset_test_support.h"

#include "models/risk/mode_operatoire.h"
#include "models/risk/risk_interference.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {
// Runs during static initialisation, so the adapter is in the codec before a test encodes or
// decodes a record. The bool merely gives the lambda something to initialise.
const bool registered = [] {
    assetCodecMutable().registerAdapter<ProviderAdapter>();
    return true;
}();
} // namespace

TEST(Risk, KeysIconAndDefaults)
{
    // When both ids are present, object_propriete_id wins over id: 9, not 5.
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"object_propriete_id":9,"id":5})")).id, 9);
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"id":1,"libelle":"L"})")).name, "L");
    // A name takes precedence over libelle, which is used only in its absence, as the line above
    // shows.
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"id":1,"libelle":"L","name":"N"})")).name, "N");
    // An iconId overrides icon, and 0 is a real id here, so testing it for truth would break this
    // case.
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"id":1,"iconId":0,"icon":"x"})")).icon,
              "/tmp/icon/icon_0.png");
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"id":1,"icon":"/i.png"})")).icon, "/i.png");
    // A null equipment_id counts as missing, and the other spelling is tried next.
    EXPECT_EQ(Risk::fromJson(jsonObject(R"({"id":1,"equipment_id":null,"equipement_id":4})"))
                      .equipmentId,
              4);
    const Risk bare = Risk::fromJson(jsonObject(R"({"id":1})"));
    EXPECT_EQ(bare.icon, "/icon/no_risk_icon.png");
    EXPECT_FALSE(bare.name || bare.equipmentId || bare.isParent || bare.expanded);
    EXPECT_EQ(bare.level, 0);
    EXPECT_TRUE(bare.preventionPictograms.isEmpty());
    EXPECT_TRUE(Risk::fromJson(jsonObject(R"({"id":1,"preventionPictograms":"x"})"))
                        .preventionPictograms.isEmpty());
    // The id is required and icon must be text. Pictograms that are not a list read as empty, as
    // just checked, but a list with an entry that is not an object throws.
    for (const char *bad : {"{}", R"({"id":1,"icon":3})", R"({"id":1,"preventionPictograms":[1]})"})
        EXPECT_THROW(Risk::fromJson(jsonObject(bad)), JsonTypeError) << bad;

    // The values set by this copyWith take no part in equality or toJson. Code that must notice a
    // change in them cannot rely on comparing risks.
    const Risk deep = bare.copyWith(true, 3);
    EXPECT_EQ(deep, bare);
    EXPECT_EQ(Risk::fromJson(deep.toJson()), bare);
    EXPECT_EQ(deep.toJson().keys(), (QList<MapKey>{"id", "action", "libelle"}));
}

TEST(PreventionPictogram, ConfigAndCopies)
{
    const auto p = PreventionPictogram::fromJson(jsonObject(R"({"id":1,"config":[1]})"));
    EXPECT_EQ(p.config, ValueMap());
    EXPECT_EQ(p.toJson().keys(),
              (QList<MapKey>{"id", "name", "libelle", "icon", "iconId", "config"}));
    // The changes are passed by field name, so one can be set alone; with no changes the copy
    // equals its source.
    EXPECT_EQ(p.copyWith({.name = QString("n")}).name, "n");
    EXPECT_EQ(p.copyWith(), p);
    EXPECT_EQ(roundTrip(p), p);
    // Unlike the other hand-made records in these tests, one with no fields decodes here, and the
    // id is simply unset.
    EXPECT_FALSE(decode(handRecord(86, {})).record<PreventionPictogram>()->id);
}

TEST(RiskProcess, ModelCompaniesAndRecords)
{
    // A model id of -1 is accepted like any other. The model itself is required, while missing
    // companies and pictograms become empty lists, so the dereference below is valid.
    const auto r = RiskProcess::fromJson(jsonObject(R"({"id":3,"risqueModele":{"id":-1}})"));
    EXPECT_EQ(r.risqueModele.id, -1);
    EXPECT_EQ(r.risqueModele.icon, "/icon/no_risk_icon.png");
    EXPECT_TRUE(r.entrepriseInCharges->isEmpty() && r.preventionPictograms.isEmpty());
    EXPECT_THROW(RiskProcess::fromJson(jsonObject(R"({"id":3})")), JsonTypeError);

    const auto full = RiskProcess::fromJson(jsonObject(
            R"({"id":3,"risqueModele":{"id":2,"preventionPictograms":[{"id":1}]},"entrepriseInCharges":[{"id":5,"libelle":"Acme"}],"remarque":"r","processId":8})"));
    EXPECT_EQ(full.entrepriseInCharges->at(0).id, 5);
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(indexesOf(recordBytes(full.risqueModele)), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The missing fields are not filled with defaults; decoding fails.
    EXPECT_THROW(decode(handRecord(38, {{0, 1}, {3, "i"}, {7, false}})), StoreDecodeError);
}

TEST(ModeOperatoire, LinesSortedAndJson)
{
    // Lines are sorted by rising ordre, and one without it comes first, even before -1. The ids 1,
    // 2, 3, 4 with ordre 3, 1, none, -1 therefore come out as 3, 4, 2, 1.
    const auto m = ModeOperatoire::fromJson(jsonObject(
            R"({"id":1,"libelle":"M","modeOperatoireDetails":[{"id":1,"libelle":"a","ordre":3},{"id":2,"libelle":"b","ordre":1},{"id":3,"libelle":"c"},{"id":4,"libelle":"d","ordre":-1}]})"));
    QList<qint64> order;
    for (const auto &d : m.modeOperatoireDetails.toList())
        order.append(d.id);
    EXPECT_EQ(order, (QList<qint64>{3, 4, 2, 1}));
    // The lines are read from modeOperatoireDetails but written under details, so toJson output
    // cannot be fed back to fromJson without losing them.
    EXPECT_EQ(m.toJson().keys(), (QList<MapKey>{"id", "libelle", "details"}));
    EXPECT_EQ(m.toJson().value("details").toList().size(), 4);
    EXPECT_TRUE(ModeOperatoire::fromJson(
                        jsonObject(R"({"id":1,"libelle":"M","modeOperatoireDetails":{}})"))
                        .modeOperatoireDetails.isEmpty());
    const auto line
            = ModeOperatoireDetail::fromJson(jsonObject(R"({"id":1,"libelle":"a"})")).toJson();
    EXPECT_EQ(line.keys(),
              (QList<MapKey>{"id", "risque", "prevention", "outil", "libelle", "ordre"}));
    // A missing ordre is written as null, not as 0, which would be a real position.
    EXPECT_TRUE(line.value("ordre").isNull());
    // The label is required, a provider must be an object, and ordre must be a number: the text
    // "2" is refused.
    for (const char *bad :
         {R"({"id":1})", R"({"id":1,"libelle":"M","prestataire":3})",
          R"({"id":1,"libelle":"M","modeOperatoireDetails":[{"id":1,"libelle":"a","ordre":"2"}]})"})
        EXPECT_THROW(ModeOperatoire::fromJson(jsonObject(bad)), JsonTypeError) << bad;

    const auto withProvider = ModeOperatoire::fromJson(
            jsonObject(R"({"id":1,"libelle":"M","prestataire":{"id":5,"libelle":"Acme"}})"));
    EXPECT_EQ(roundTrip(m), m);
    EXPECT_EQ(roundTrip(withProvider), withProvider);
    EXPECT_THROW(decode(handRecord(41, {{0, 1}, {1, "M"}})), StoreDecodeError);
}

TEST(RiskInterference, ServerItem)
{
    const auto r = RiskInterference::fromJson(jsonObject(
            R"({"id":1,"tabId":"12","utilisateur":{"nom":"A"},"riskSource":{"type":"x"}})"));
    // Here tabId is expected as text: "12" gives 12, "abc" leaves it unset, and a bare number
    // throws.
    EXPECT_EQ(r.tabId, 12);
    // The user map is completed with id and user_id after its own keys. A missing id becomes empty
    // text, whereas an existing 4 is kept.
    EXPECT_EQ(r.utilisateur.toMap().keys(), (QList<MapKey>{"nom", "id", "user_id"}));
    EXPECT_EQ(r.utilisateur["id"], Value(""));
    EXPECT_EQ(
            RiskInterference::fromJson(jsonObject(R"({"utilisateur":{"id":4}})")).utilisateur["id"],
            Value(4));
    EXPECT_FALSE(RiskInterference::fromJson(jsonObject(R"({"tabId":"abc"})")).tabId);
    EXPECT_THROW(RiskInterference::fromJson(jsonObject(R"({"tabId":12})")), JsonTypeError);
    const auto bare = RiskInterference::fromJson(jsonObject(R"({"id":1})"));
    EXPECT_EQ(bare.icon, "/icon/no_risk_icon.png");
    EXPECT_TRUE(bare.preventionPictograms.isEmpty() && bare.config.isEmpty());
    EXPECT_EQ(bare.riskFichiers, Value(ValueList()));

    // Neither tabId nor utilisateur counts in equality, so changing both still leaves the two
    // equal; a changed remarque does not.
    RiskInterference other = r;
    other.tabId = 4;
    other.utilisateur = Value();
    EXPECT_EQ(other, r);
    other.remarque = "changed";
    EXPECT_NE(other, r);
}

TEST(RiskInterference, SourceReaders)
{
    // The line's risque becomes the activities and its prevention the remark. The source type is
    // set by the reader, so the incoming "old" is dropped.
    const auto mode = RiskInterference::fromModeOperatoireRiskJson(
            jsonObject(R"({"id":1,"libelle":"L","risque":"R","prevention":"P","type":"old"})"));
    EXPECT_EQ(mode.activitesConcernees, "R");
    EXPECT_EQ(mode.remarque, "P");
    EXPECT_EQ(mode.riskSource->value("type"), Value("liee_un_mode_operatoire"));
    EXPECT_EQ(mode.risqueModele->keys(), (QList<MapKey>{"id", "name", "action"}));

    // Gaps are filled key by key: a missing id or name is null, but a missing action is empty
    // text. This reader takes tabId as a number and uses it as the reference.
    const auto contractor = RiskInterference::fromPrestataireRiskJson(jsonObject(R"({"tabId":3})"));
    EXPECT_TRUE(contractor.riskSource->value("id").isNull());
    EXPECT_EQ(contractor.riskSource->value("action"), Value(""));
    EXPECT_EQ(contractor.riskSource->value("reference"), Value(3));
    EXPECT_TRUE(contractor.risqueModele->value("name").isNull());

    // There is no English text here, so asking for "en" falls back to the language named by
    // firstLanguage. When "en" exists it wins, as the "W" case shows.
    const char *model
            = R"({"id":2,"name":"N","icon":"x","config":{"configActivites":{"firstLanguage":"fr","fr":"Soudure"}}})";
    EXPECT_EQ(RiskInterference::fromRiskModeleJson(jsonObject(model), "en").activitesConcernees,
              "Soudure");
    // The model's icon text "x" is not carried over; a path is produced from iconId, as with 7
    // below.
    EXPECT_TRUE(RiskInterference::fromRiskModeleJson(jsonObject(model), "en")
                        .risqueModele->value("icon")
                        .isNull());
    EXPECT_EQ(
            RiskInterference::fromRiskModeleJson(
                    jsonObject(
                            R"({"config":{"configActivites":{"firstLanguage":"fr","fr":"S","en":"W"}}})"),
                    "en")
                    .activitesConcernees,
            "W");
    EXPECT_EQ(RiskInterference::fromRiskModeleJson(jsonObject(R"({"id":2,"iconId":7})"), "fr")
                      .risqueModele->value("icon"),
              Value("/tmp/icon/icon_7.png"));
    EXPECT_EQ(RiskInterference::fromRiskModeleJson(jsonObject(R"({"id":2})"), "fr")
                      .activitesConcernees,
              "");
    // Activity text of the wrong kind throws, while a missing config gives empty text.
    EXPECT_THROW(RiskInterference::fromRiskModeleJson(
                         jsonObject(R"({"config":{"configActivites":{"fr":3}}})"), "fr"),
                 JsonTypeError);

    const auto equipment = RiskInterference::fromEquipmentRiskJson(
            jsonObject(R"({"id":4,"name":"N","action":"A","equipement_id":9})"));
    EXPECT_EQ(equipment.riskSource->value("type"), Value("liee_equipement"));
    EXPECT_EQ(equipment.riskSource->value("reference"), Value(9));

    // Keys without a value are written too. The id is null because the equipment risk's id 4 does
    // not become the id of the new interference; empty config and pictograms are written as empty
    // containers, not as null.
    const ValueMap json = equipment.toJson();
    EXPECT_EQ(json.size(), 22);
    EXPECT_EQ(json.value("config"), Value(ValueMap()));
    EXPECT_EQ(json.value("preventionPictograms"), Value(ValueList()));
    EXPECT_TRUE(json.value("id").isNull());
}

TEST(RiskInterference, CopyWithSharesNothing)
{
    const auto r = RiskInterference::fromJson(jsonObject(
            R"({"id":1,"riskSource":{"a":1},"preventionPictograms":[{"id":2,"config":{"k":1}}]})"));
    RiskInterference c
            = r.copyWith({.activitesConcernees = QString("a"), .remarque = QString("r")});
    EXPECT_EQ(c.remarque, "r");
    // Changing the copy's source map must leave the original at 1, which would fail if both held
    // the same map.
    c.riskSource->insert("a", 2);
    EXPECT_EQ(r.riskSource->value("a"), Value(1));
    EXPECT_EQ(c.preventionPictograms, r.preventionPictograms);
}
