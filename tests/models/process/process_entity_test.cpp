/*
 * Tests how processes, workflows, pages and data boards are built from server JSON and kept as
 * binary records. Most tests follow one path: a JSON literal goes through a type's fromJson, then
 * the fields are checked, or the object goes through a codec and back and is compared with what
 * should survive. The malformed-input loops fix which wrong shapes throw JsonTypeError, while
 * other cases fix which ones fall back to a default. Equality leaves out some fields, so the
 * round-trip tests compare several of those separately. No state is shared: a test that needs a
 * codec builds its own.
 */
#include "models/process/data_board.h"
#include "models/process/process.h"
#include "models/process/process_model.h"
#include "models/process/process_model_adapters.h"
#include "models/process/record_test_util.h"
#include "models/process/workflow.h"

#include "core/json_reader.h"
#include "models/access/menu_item.h"
#include "models/document/document.h"
#include "models/people/profil.h"
#include "models/people/user.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Builds a fresh codec for the round trips. registerProcessModelAdapters covers the process types
// only, so the user, profile, asset and menu item adapters are added here, because processes and
// data boards nest such records. Calling registerProcessModelAdapters again on the same codec
// would throw std::logic_error.
TypeCodec processCodec()
{
    TypeCodec codec;
    registerProcessModelAdapters(codec);
    codec.registerAdapter<UserAdapter>();
    codec.registerAdapter<ProfilAdapter>();
    codec.registerAdapter<AssetAdapter>();
    codec.registerAdapter<MenuItemAdapter>();
    return codec;
}

// A process answer with the given extra keys.
ValueMap processJson(const char *extra = "")
{
    // The closing brace is held back so that extra keys can follow the two required ones. For
    // example, the extra text "niveau": "1" gives an object with id, processModele and niveau. An
    // extra that repeats processModele comes after the valid one, which MalformedAnswersFail uses.
    QByteArray text = R"({"id": 10, "processModele": {"id": 1, "libelle": "Permis"})";
    // With no extra text the comma must be left out too, since a trailing comma is not valid JSON.
    if (*extra)
        text += QByteArray(", ") + extra;
    text += "}";
    return parseJson(text).toMap();
}

// Returns fixed, recognisable values, so that the derived() test can tell which output field is
// filled from which service call.
class FakeDisplayServices : public ProcessDisplayServices
{
public:
    ProcessReturnStatus getStatus(const Process &) const override
    {
        ProcessReturnStatus s;
        s.label = QStringLiteral("Préparation");
        s.color = QStringLiteral("#112233");
        return s;
    }
    QString getColorWithStatus(const Process &, const ProcessReturnStatus &status) const override
    {
        // Dereferencing is fine only because getStatus above sets a color; a status without one
        // must not be passed in.
        return *status.color;
    }
    ValueMap mappingDetails(const Process &p) const override
    {
        // Echoes the process number, which shows that derived() passes the process itself to the
        // service.
        return ValueMap{{"nomProcess", p.number}};
    }
};

} // namespace

// ---- Workflows and pages ----

TEST(WorkflowTest, StepsComeFromAnObjectInItsOrder)
{
    // The keys are chosen so that sorting them as numbers would put 7 first. Getting 12 and then 7
    // shows that the steps are not reordered by numeric key or id.
    const Workflow w = Workflow::fromJson(jsonObject(
            R"({"id": 1, "libelle": "L", "etapes": {"12": {"id": 12, "nom": "A", "ordre": 1},
                                                    "7": {"id": 7, "nom": "B", "ordre": 2}}})"));
    ASSERT_EQ(w.etapes.size(), 2);
    EXPECT_EQ(w.etapes[0].id, 12);
    EXPECT_EQ(w.etapes[1].id, 7);
    // A list under etapes gives a workflow without steps instead of an error. Process is the
    // opposite: there etapes must be a list, and an object throws.
    EXPECT_TRUE(Workflow::fromJson(jsonObject(R"({"id": 1, "libelle": "L",
        "etapes": [{"id": 12, "nom": "A", "ordre": 1}]})"))
                        .etapes.isEmpty());
}

TEST(WorkflowTest, LabelConfigurationAndShortForm)
{
    // aliasLibelle wins over libelle when it holds text; a null alias falls back to libelle, so
    // the results are "A" and then "L".
    EXPECT_EQ(Workflow::fromJson(jsonObject(R"({"id": 1, "aliasLibelle": "A", "libelle": "L"})"))
                      .libelle,
              "A");
    EXPECT_EQ(Workflow::fromJson(jsonObject(R"({"id": 1, "aliasLibelle": null, "libelle": "L"})"))
                      .libelle,
              "L");
    // An empty object, an empty list and a missing key all mean no configuration. A list with
    // content, such as [1] in the failing cases below, is an error.
    for (const char *noConfig :
         {R"({"id": 1, "libelle": "L", "config": {}})",
          R"({"id": 1, "libelle": "L", "config": []})", R"({"id": 1, "libelle": "L"})"})
        EXPECT_FALSE(Workflow::fromJson(jsonObject(noConfig)).config.has_value()) << noConfig;
    // The number under config.color does not throw and leaves isUserColor false. The short form
    // written by toJson keeps id and package and drops the label and color.
    const Workflow w = Workflow::fromJson(jsonObject(R"({"id": 1, "libelle": "L", "package": "f1",
        "color": "#fff", "config": {"color": 1}})"));
    EXPECT_EQ(w.isUserColor, false);
    EXPECT_EQ(w.toJson(), (ValueMap{{"id", 1}, {"package", "f1"}}));
    // Comparing the key lists fixes the order of the keys as well as their presence.
    EXPECT_EQ(w.toJson().keys(), (QList<MapKey>{"id", "package"}));
    for (const char *bad : {R"({"libelle": "L"})", R"({"id": 1})", R"({"id": 1, "libelle": 2})",
                            R"({"id": 1, "libelle": "L", "config": [1]})"})
        EXPECT_THROW(Workflow::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(PageTest, ColumnsNameTheirElementPerWorkflow)
{
    // Entries without an id are dropped from both lists, leaving workflows 4 and 9 and element 30.
    // The workflowMetric of that element is then built from the kept workflows, one key
    // "workflow_<id>" for each: workflow_4 takes the value found in the answer, workflow_9 is
    // null, and the text sent under workflowMetric is discarded.
    const Page p = Page::fromJson(jsonObject(
            R"({"id": 2, "nom": "Permis", "workflows": [{"id": 4, "libelle": "A"},
                {"libelle": "no id"}, {"id": 9, "libelle": "B"}],
                "metriques": [{"id": 30, "nom": "N", "workflow_4": {"id": 301},
                               "workflowMetric": "replaced"}, {"nom": "no id"}],
                "config": {"order": "x", "mobileScreenSelected": 1}})"));
    ASSERT_EQ(p.workflows.size(), 2);
    ASSERT_EQ(p.metriques->size(), 1);
    const ValueMap perWorkflow = *p.metriques->first().workflowMetric;
    EXPECT_EQ(perWorkflow.keys(), (QList<MapKey>{"workflow_4", "workflow_9"}));
    EXPECT_EQ(perWorkflow.value("workflow_4"), Value(ValueMap{{"id", 301}}));
    EXPECT_TRUE(perWorkflow.value("workflow_9").isNull());
    ASSERT_TRUE(p.config.has_value());
    // An order that is not an object is read as no order, without failing the rest of the
    // configuration.
    EXPECT_FALSE(p.config->order.has_value());
    // As with workflows, an empty list under config means that there is none.
    EXPECT_FALSE(Page::fromJson(jsonObject(R"({"id": 2, "nom": "P", "config": []})")).config);
    // Dropping entries is limited to objects without an id: an element that is not an object at
    // all, such as 3, fails the whole page.
    for (const char *bad : {R"({"nom": "P"})", R"({"id": 2})", R"({"id": 2, "nom": "P",
        "workflows": {}})",
                            R"({"id": 2, "nom": "P", "metriques": [3]})"})
        EXPECT_THROW(Page::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(PageTest, RecordRoundTripWithItsSortOrder)
{
    const TypeCodec codec = processCodec();
    const Page p = Page::fromJson(jsonObject(
            R"({"id": 2, "nom": "Permis", "icon": "i", "order": "o", "gamme_modele_id": 5,
                "workflows": [{"id": 4, "libelle": "A", "etapes": {"1": {"id": 1, "nom": "S",
                                                                           "ordre": 1}}}],
                "metriques": [{"id": 30, "nom": "N"}],
                "config": {"language": {"en": "Permits"}, "tabletScreenSelected": 2,
                           "order": {"id": "lastModifyAt", "type": "order_desc"}}})"));
    // The sort order has a record of its own, so such a page is kept offline too.
    EXPECT_EQ(roundTrip(codec, p), p);
    // The page is also stored without its configuration, so that an absent optional record is
    // covered as well as a filled one.
    Page noConfig = p;
    noConfig.config.reset();
    EXPECT_EQ(roundTrip(codec, noConfig), noConfig);
    // A workflow record must carry its id and label.
    EXPECT_THROW(decode(codec, RecordBytes(9, 0).bytes()), StoreDecodeError);
}

// ---- Processes ----

TEST(ProcessTest, MinimalAnswer)
{
    // Only id and processModele are given, so the checks below fix the defaults. trackId and key
    // are both derived from the id: 10 and "10".
    const Process p = Process::fromJson(processJson());
    EXPECT_EQ(p.id, 10);
    EXPECT_EQ(p.workflow.libelle, "Permis");
    EXPECT_EQ(p.number, ""); // no number is shown as none, not as "null"
    EXPECT_EQ(p.trackId, 10);
    EXPECT_EQ(p.key, "10");
    EXPECT_EQ(p.level, 0);
    EXPECT_EQ(p.isGammeDeReleves, false);
    EXPECT_EQ(p.lastValidateBy, "");
    EXPECT_EQ(p.totalPage, 0);
    EXPECT_EQ(p.lastStatus, ValueMap());
    EXPECT_EQ(p.signatures, SignatureGroups());
    EXPECT_EQ(p.references, QList<Metric>());
    EXPECT_EQ(p.etatEtapes, ValueList());
    EXPECT_FALSE(p.status.has_value());
    EXPECT_FALSE(p.equipment.has_value());
    EXPECT_TRUE(p.processModel.isNull());
}

TEST(ProcessTest, KeyRules)
{
    // Each row holds the extra keys and a check on the process they produce. The keys are printed
    // on failure, since they are what identifies the row.
    struct Case
    {
        const char *extra;
        std::function<bool(const Process &)> check;
    };
    const Case cases[] = {
            {R"("rawData": [], "refData": [], "rawDataDetail": [])",
             [](auto &p) {
                 // An empty list is accepted where a map is expected and becomes an empty map.
                 return p.rawData.isEmpty() && p.refData.isEmpty();
             }},
            {R"("rawData": {"5": "x"})",
             [](auto &p) {
                 return p.rawData == ValueMap{{"5", "x"}};
             }},
            {R"("status": "open")",
             [](auto &p) {
                 // A status given as plain text is ignored: neither the label nor lastStatus is
                 // filled.
                 return !p.status && p.lastStatus == ValueMap();
             }},
            {R"("status": {"desc": "Ouvert", "id": 1})",
             [](auto &p) {
                 // The label comes from desc, while the whole object is kept in lastStatus.
                 return p.status == "Ouvert"
                         && p.lastStatus == ValueMap{{"desc", "Ouvert"}, {"id", 1}};
             }},
            {R"("processDetails": [{"id": 1}, {"isValid": true}])",
             [](auto &p) {
                 // The entry without an id has to be skipped before parsing, because
                 // ProcessDetail::fromJson throws when the id is missing.
                 return p.processDetails.size() == 1 && p.processDetails[0].id == 1;
             }},
            {R"("tableauId": 12)",
             [](auto &p) {
                 // tableauId is a fallback for pageId; the next row shows that pageId wins when
                 // both are present.
                 return p.pageId == 12;
             }},
            {R"("pageId": 3, "tableauId": 12)",
             [](auto &p) {
                 return p.pageId == 3;
             }},
            {R"("lastModifyAt": "2024-03-05T14:07:00")",
             [](auto &p) {
                 // The timestamp is kept as sent and also split for display, as
                 // day/month/two-digit year and hour:minute.
                 return p.updatedAt == "2024-03-05T14:07:00" && p.updatedAtDate == "05/03/24"
                         && p.updatedAtTime == "14:07";
             }},
            {R"("lastUpdatedAt": "soon")",
             [](auto &p) {
                 // Text that is not a date is still kept in updatedAt, but the two display parts
                 // stay unset.
                 return p.updatedAt == "soon" && !p.updatedAtDate && !p.updatedAtTime;
             }},
            {R"("dateDebut": 20240305)",
             [](auto &p) {
                 // A start date of the wrong type is dropped silently, unlike a numeric color,
                 // which throws.
                 return !p.startDate;
             }},
            {R"("nomProcess": 1042)",
             [](auto &p) {
                 // A numeric process number is converted to text instead of being rejected.
                 return p.number == "1042";
             }},
            {R"("trackId": 4, "key": "k")",
             [](auto &p) {
                 return p.trackId == 4 && p.key == "k";
             }},
            {R"("etapes": [{"id": 1, "nom": "S", "ordre": 1, "config": {"isGammeDeReleves": true}}])",
             [](auto &p) {
                 // The flag is taken from the configuration of the steps. Only a real boolean
                 // counts: the text "true" in the next row leaves it false.
                 return p.isGammeDeReleves == true && p.processSteps.size() == 1;
             }},
            {R"("etapes": [{"id": 1, "nom": "S", "ordre": 1, "config": {"isGammeDeReleves": "true"}}])",
             [](auto &p) {
                 return p.isGammeDeReleves == false;
             }},
            {R"("signatures": [])",
             [](auto &p) {
                 // An empty list means no signature groups, whereas a list with content throws, as
                 // MalformedAnswersFail checks.
                 return p.signatures->isEmpty();
             }},
            {R"("references": "x")",
             [](auto &p) {
                 // A value that is not a list gives empty references rather than an error.
                 return p.references->isEmpty();
             }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.check(Process::fromJson(processJson(c.extra)))) << c.extra;
}

TEST(ProcessTest, SignaturesGroupedByKey)
{
    // The groups are inserted by hand because JSON text can only have string keys, and this test
    // needs integer ones. Key 3 is then found as "3", and the null group under 4 is left out, so
    // one group remains.
    ValueMap json = processJson();
    const ValueMap user{{"id", 3}, {"nom", "Durand"}, {"prenom", "Anne"}};
    const ValueMap sig{{"id", 1}, {"processId", 10}, {"utilisateur", user}};
    ValueMap groups;
    groups.insert(MapKey(qint64(3)), ValueList{sig, sig});
    groups.insert(MapKey(qint64(4)), Value());
    json.insert("signatures", groups);
    const Process p = Process::fromJson(json);
    ASSERT_EQ(p.signatures->size(), 1);
    EXPECT_EQ(p.signatures->value("3").size(), 2);
}

TEST(ProcessTest, MalformedAnswersFail)
{
    // Both required keys are covered in turn: first processModele is missing, then id.
    EXPECT_THROW(Process::fromJson(jsonObject(R"({"id": 10})")), JsonTypeError);
    EXPECT_THROW(Process::fromJson(jsonObject(R"({"processModele": {"id": 1, "libelle": "L"}})")),
                 JsonTypeError);
    // These shapes must throw, unlike the tolerated ones in KeyRules. The processModele row relies
    // on the later of two equal keys replacing the valid object written by processJson.
    for (const char *extra : {R"("etapes": {})", R"("processFiles": 1)", R"("authorities": "x")",
                              R"("processDetails": {})", R"("processValidators": [1])",
                              R"("signatures": [1])", R"("niveau": "1")", R"("color": 1)",
                              R"("processStatus": {"id": 1})", R"("processModele": [])"})
        EXPECT_THROW(Process::fromJson(processJson(extra)), JsonTypeError) << extra;
}

TEST(ProcessTest, CopyRules)
{
    // copyWith does not carry everything over: after a rename totalPage falls from 7 to 0, while
    // parentId 3 and version 2 are kept. A caller that needs the page count must set it again.
    const Process p = Process::fromJson(processJson(R"("totalPage": 7, "parentId": 3,
                                                       "version": 2)"));
    Process::Changes rename;
    rename.name = QStringLiteral("N");
    const Process renamed = p.copyWith(rename);
    EXPECT_EQ(renamed.name, "N");
    EXPECT_EQ(renamed.totalPage, 0);
    EXPECT_EQ(renamed.parentId, 3);
    EXPECT_EQ(renamed.version, 2);

    // With isForceUpdate, a parentId left out of the changes is cleared instead of carried over,
    // so a forced copy must name the value it wants to keep.
    Process::Changes force;
    force.isForceUpdate = true;
    EXPECT_FALSE(p.copyWith(force).parentId.has_value());
}

TEST(ProcessTest, EqualityLeavesOutDetailsPayloadAndEquipment)
{
    const Process p = Process::fromJson(processJson());
    Process other = p;
    // Details, model payload, version and the display date may all differ between equal processes.
    // Equality therefore cannot be used to detect a change in them.
    other.processDetails = {ProcessDetail::fromJson(jsonObject(R"({"id": 1})"))};
    other.processModel = Value::fromRecord(ProcessPdp{});
    other.version = 9;
    other.updatedAtDate = QStringLiteral("01/01/24");
    EXPECT_EQ(other, p);
    // One compared field is changed last, to show that the equality above is not simply true for
    // everything.
    other.level = 1;
    EXPECT_NE(other, p);
}

TEST(ProcessTest, DerivedUsesTheDisplayServices)
{
    // totalPage starts at 3 so that its return to 0 in the derived process is visible; the number
    // passes through unchanged.
    const Process p = Process::fromJson(processJson(R"("nomProcess": "P-1", "totalPage": 3)"));
    const Process d = p.derived(FakeDisplayServices());
    EXPECT_EQ(d.status, "Préparation");
    EXPECT_EQ(d.color, "#112233");
    EXPECT_EQ(d.rawDataDetail, (ValueMap{{"nomProcess", "P-1"}}));
    EXPECT_EQ(d.totalPage, 0);
    EXPECT_EQ(d.number, "P-1");
}

TEST(ProcessTest, RecordRoundTripKeepsStoredFields)
{
    const TypeCodec codec = processCodec();
    Process p = Process::fromJson(processJson(
            R"("nomProcess": "P-1", "nomCourt": "n", "dateDebut": "d", "color": "#fff",
               "status": {"desc": "Ouvert"}, "processStatus": {"id": 1, "libelle": "L"},
               "processDetails": [{"id": 1, "etape": {"id": 2, "nom": "S", "ordre": 1}}],
               "processFiles": [{"id": 3, "stepId": 2, "file": {"id": 4}}],
               "rawData": {"5": [1, 2], "6": {"a": null}}, "refData": {"r": 1},
               "etapes": [{"id": 2, "nom": "S", "ordre": 1, "metriques": [{"id": 5}]}],
               "authorities": [{"id": 7, "user_id": 3}], "lastUpdatedAt": "2024-03-05T14:07:00",
               "references": [{"id": 8}], "pdf": [{"id": 1}], "parentIds": [1, 2],
               "userCreated": {"id": 3, "nom": "Durand", "prenom": "Anne"},
               "processValidators": [{"id": 3, "nom": "Durand", "prenom": "Anne"}],
               "gammeImages": [1], "usersPointedGamme": [2],
               "signatures": {"3": [{"id": 1, "processId": 10,
                                     "utilisateur": {"id": 3, "nom": "D", "prenom": "A"}}]})"));
    // The payload is attached by hand from its own answer. The package code f1 makes it a
    // ProcessPdp.
    p.processModel = ProcessModel::fromJson(jsonObject(R"({"id": 44, "numeroOt": "OT"})"),
                                            QStringLiteral("f1"));
    const Process back = roundTrip(codec, p);

    // refData, signatures and usersPointedGamme are not stored. They come back empty rather than
    // unset, so the expected value has to be adjusted before the comparison.
    Process expected = p;
    expected.refData = {};
    expected.signatures = SignatureGroups();
    expected.usersPointedGamme = ValueList();
    EXPECT_EQ(back, expected);
    // Fields outside equality are stored as well, the model payload included.
    EXPECT_EQ(back.processDetails, p.processDetails);
    EXPECT_EQ(back.processValidators, p.processValidators);
    EXPECT_EQ(back.updatedAtDate, "05/03/24");
    // Asking for a record type that the value does not hold gives null, so the test has to stop
    // here before the next line dereferences the result.
    ASSERT_NE(back.processModel.record<ProcessPdp>(), nullptr);
    EXPECT_EQ(back.processModel.record<ProcessPdp>()->numeroOt, "OT");
}

TEST(ProcessTest, RecordLayout)
{
    const TypeCodec codec = processCodec();
    const QByteArray bytes = encode(codec, Value::fromRecord(Process::fromJson(processJson())));
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    // The type byte is the registered type number plus 32, so type 2 is written as 34. The next
    // byte is the number of fields.
    EXPECT_EQ(in.u8(), 32 + 2);
    ASSERT_EQ(in.u8(), 42);
    for (int i = 0; i < 42; ++i) {
        // Each field is an index byte followed by its value. The value must be read even though it
        // is not checked, or the next index would be taken from the middle of it.
        ASSERT_EQ(in.u8(), i);
        codec.readValue(in);
    }
    // Nothing may follow the last field, which shows that the count of 42 matches what was
    // written.
    EXPECT_TRUE(in.atEnd());

    // Routine images add one field after the others; a record without it reads as no images.
    Process withImages = Process::fromJson(processJson(R"("gammeImages": [{"id": "1-2-3"}])"));
    const QByteArray longer = encode(codec, Value::fromRecord(withImages));
    BinaryReader images(longer.constData(), longer.constData() + longer.size());
    images.u8();
    // The same walk with images present: the count grows to 43 and the added field takes index 42,
    // so the earlier indexes keep their meaning.
    ASSERT_EQ(images.u8(), 43);
    for (int i = 0; i < 42; ++i) {
        ASSERT_EQ(images.u8(), i);
        codec.readValue(images);
    }
    EXPECT_EQ(images.u8(), 42);
    // Both lengths must decode: the longer record gives its images back, the shorter one an empty
    // list.
    EXPECT_EQ(decode(codec, longer).record<Process>()->gammeImages, withImages.gammeImages);
    EXPECT_EQ(decode(codec, bytes).record<Process>()->gammeImages, ValueList());
    // Cut short, the record fails rather than giving a partial process.
    EXPECT_THROW(decode(codec, bytes.left(bytes.size() - 3)), StoreDecodeError);
    // A well-formed record that holds only the id is refused too, since the other required fields
    // are absent.
    EXPECT_THROW(decode(codec, RecordBytes(2, 1).index(0).integer(1).bytes()), StoreDecodeError);
}

// ---- Data boards ----

TEST(DataBoardTest, ServerAnswers)
{
    // tableConfig itself is required, but its properties may be missing or null; both give an
    // empty list. A menuItem that is not an object is ignored.
    EXPECT_TRUE(Data::fromJson(jsonObject(R"({"id": 1, "tableConfig": {}})")).properties.isEmpty());
    EXPECT_TRUE(Data::fromJson(jsonObject(R"({"id": 1, "tableConfig": {"properties": null}})"))
                        .properties.isEmpty());
    EXPECT_FALSE(Data::fromJson(jsonObject(R"({"id": 1, "tableConfig": {}, "menuItem": 3})"))
                         .menuItem.has_value());
    const Data d = Data::fromJson(jsonObject(
            R"({"id": 1, "boardName": "B", "tableConfig": {"properties": [{"id": 2},
                {"id": 3, "taille": 3}]}, "menuItem": {"id": 9, "slug": "s"}})"));
    // idx is not read as a position: the board and its second property both have 0. A property
    // without taille gets 1.
    EXPECT_EQ(d.idx, 0);
    EXPECT_EQ(d.properties[0].taille, 1);
    EXPECT_EQ(d.properties[1].taille, 3);
    EXPECT_EQ(d.properties[1].idx, 0);
    EXPECT_EQ(d.menuItem->id, 9);
    for (const char *bad :
         {R"({"id": 1})", R"({"id": 1, "tableConfig": []})", R"({"tableConfig": {}})",
          R"({"id": 1, "tableConfig": {"properties": [{"id": "2"}]}})"})
        EXPECT_THROW(Data::fromJson(jsonObject(bad)), JsonTypeError) << bad;

    // Only the id is needed; the rows default to empty and the page count to 0.
    const DataQuery q = DataQuery::fromJson(jsonObject(R"({"id": 1})"));
    EXPECT_TRUE(q.items.isEmpty());
    EXPECT_EQ(q.totalPage, 0);
    EXPECT_THROW(DataQuery::fromJson(jsonObject(R"({"id": 1, "queryDatas": [1]})")), JsonTypeError);
}

TEST(DataBoardTest, RecordRoundTrips)
{
    const TypeCodec codec = processCodec();
    const Data d = Data::fromJson(jsonObject(
            R"({"id": 1, "boardName": "B", "tableConfig": {"properties": [{"id": 2, "nom": "C"}]},
                "menuItem": {"id": 9}})"));
    const Data back = roundTrip(codec, d);
    // idx is not part of the stored record. copyWith(0) puts back the value that fromJson gave,
    // after which the boards compare equal.
    EXPECT_FALSE(back.idx.has_value());
    EXPECT_EQ(back.copyWith(0), d);
    EXPECT_EQ(back.properties, d.properties);
    EXPECT_EQ(back.menuItem, d.menuItem);

    const DataQuery q = DataQuery::fromJson(
            jsonObject(R"({"id": 1, "queryDatas": [{"a": 1}, {"b": "x"}], "totalPage": 4})"));
    EXPECT_EQ(roundTrip(codec, q), q);
    // Unlike Process::copyWith, a copy without changes keeps the page count.
    EXPECT_EQ(q.copyWith({}).totalPage, 4);
}

TEST(ProcessAdaptersTest, RegistersEachTypeNumberOnce)
{
    // A bare codec is used instead of processCodec(), so the numbers found below can only come
    // from registerProcessModelAdapters.
    TypeCodec codec;
    registerProcessModelAdapters(codec);
    for (int id : {2,  8,  9,  10, 11, 12, 13, 23, 28, 29, 33, 34, 42,
                   43, 44, 60, 82, 83, 84, 89, 90, 81, 85, 87, 91})
        EXPECT_TRUE(codec.isRegistered(id)) << id;
    EXPECT_THROW(registerProcessModelAdapters(codec), std::logic_error);
}
