/*
 * Covers what surrounds the single element mappers: the keys written for the whole process, the
 * steps and elements that are skipped, and the survival of values that came with rawDataDetail.
 * Those values are the starting point of mappingDetails(), and derived values are laid over them.
 * The later tests call the helpers directly, among them the contexts that read one element's
 * value, the choice and detail properties, the text formats and the path functions of DataUtils.
 * Everything is built in memory, without a store.
 */
#include "services/process/data_utils.h"
#include "services/process/mapping/control_context.h"
#include "services/process/mapping/control_property.h"
#include "services/process/mapping/mapper_util.h"
#include "services/process/mapping/process_mapping_service.h"
#include "support/log_capture.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QStringList kFrameProcessKeys{"color",        "status",       "preparateur",   "nomProcess",
                                    "workflowName", "lastModifyBy", "lastValidateBy"};

TEST(FieldMappingFrame, ProcessWithoutStepsGetsOnlyProcessLevelKeys)
{
    // The name "P-9" and the workflow name "Permis" expected below come from the process() helper,
    // as nothing here sets them.
    Process p = process(9, {});
    p.rawDataDetail = jsonObject(R"({"77": "kept"})");
    p.userCreated = user(3, "Durand", "Marie");
    p.status = QStringLiteral("Préparation");

    const ValueMap r = ProcessMappingService::mappingDetails(p);

    EXPECT_EQ(r.value("77"), Value("kept"));
    EXPECT_EQ(r.value("color"), Value("#054E72"));
    EXPECT_EQ(r.value("status"), Value("Préparation"));
    EXPECT_EQ(r.value("preparateur"), Value("Durand Marie"));
    EXPECT_EQ(r.value("nomProcess"), Value("P-9"));
    EXPECT_EQ(r.value("workflowName"), Value("Permis"));
    // With no modifier or validator the keys are still written, with empty text, so a reader can
    // count on them.
    EXPECT_EQ(r.value("lastModifyBy"), Value(""));
    EXPECT_EQ(r.value("lastValidateBy"), Value(""));
    // One kept value plus the seven process keys makes 8. The count also shows that no date key
    // appears when the process has no dates.
    EXPECT_EQ(r.size(), 1 + kFrameProcessKeys.size());
}

TEST(FieldMappingFrame, MultiTabStepContributesNoKeyWhateverItsElementsHold)
{
    const ValueMap raw = jsonObject(R"({"10": "a", "11": "b"})");
    // The step properties come in two shapes, an object and a list of objects. Step 1 has
    // isPrestataire set to true and is skipped whole, although its element has a known type and a
    // value; step 2 has it set to false and is mapped.
    const Process p = process(
            1,
            {step(1, 1, {control(10, "short_text")}, jv(R"({"isPrestataire": true})")),
             step(2, 2, {control(11, "short_text")}, jv(R"([{"isPrestataire": false}])"))},
            raw);

    const ValueMap r = ProcessMappingService::mappingDetails(p);

    EXPECT_FALSE(r.contains("10"));
    EXPECT_EQ(r.value("11"), Value("b"));
}

TEST(FieldMappingFrame, UnknownOrMissingTypeCodeAddsNothingAndLaterElementWins)
{
    const ValueMap raw = jsonObject(R"({"10": "a", "11": "b", "12": 5})");
    Metric repeated = control(12, "number_field");
    // Element 12 occurs in both steps with different types, yet the result holds a single entry
    // for it.
    const Process p
            = process(1,
                      {step(1, 1, {control(10, "no_such_type"), control(11, nullptr), repeated}),
                       step(2, 2, {control(12, "coche")})},
                      raw);
    Process q = p;
    // Element 10 has an unknown type, so the delivered text stays instead of the raw "a". Element
    // 11 has no type and no delivered value, so its key is missing altogether.
    q.rawDataDetail = jsonObject(R"({"10": "server text"})");

    const ValueMap r = ProcessMappingService::mappingDetails(q);

    EXPECT_EQ(r.value("10"), Value("server text"));
    EXPECT_FALSE(r.contains("11"));
    EXPECT_EQ(r.value("12"), Value("5"));
}

TEST(FieldMappingFrame, ServerDatesAreRewrittenOnlyWhenPresent)
{
    Process p = process(1, {});
    // The dates of the process are still unset, so these lists must come back as they are.
    p.rawDataDetail = jsonObject(
            R"({"lastDateModifyAt": ["server"], "lastTimeModifyAt": ["server"],
                "lastValidateAt": ["server"]})");

    ValueMap r = ProcessMappingService::mappingDetails(p);
    EXPECT_EQ(r.value("lastDateModifyAt"), jv(R"(["server"])"));
    EXPECT_EQ(r.value("lastTimeModifyAt"), jv(R"(["server"])"));
    EXPECT_EQ(r.value("lastValidateAt"), jv(R"(["server"])"));

    // One timestamp feeds two keys: the date part with its time set to zero, 20240305000000, and
    // the time part alone, 140709. The validation date keeps both parts in one value, and may have
    // a space instead of the T and a trailing Z.
    p.updatedAt = QStringLiteral("2024-03-05T14:07:09");
    p.lastValidateAt = QStringLiteral("2024-03-06 08:01:02Z");
    r = ProcessMappingService::mappingDetails(p);
    EXPECT_EQ(r.value("lastDateModifyAt"), jv(R"(["20240305000000"])"));
    EXPECT_EQ(r.value("lastTimeModifyAt"), jv(R"(["140709"])"));
    EXPECT_EQ(r.value("lastValidateAt"), jv(R"(["20240306080102"])"));
}

// A date text that does not parse used to fail the whole derivation, and with it the loading
// of the list that held the process.
TEST(FieldMappingFrame, UnparsableServerDateCountsAsAbsentAndIsLoggedByKey)
{
    Process p = process(1, {step(1, 1, {control(10, "short_text")})}, jsonObject(R"({"10": "a"})"));
    // lastTimeModifyAt is missing on purpose: the other two keys fall back to these values, while
    // that one has nothing to fall back to and must stay absent.
    p.rawDataDetail = jsonObject(R"({"lastDateModifyAt": ["server"], "lastValidateAt": ["v"]})");
    p.updatedAt = QStringLiteral("le 5 mars");
    // Has the right shape but an impossible month, day and hour, unlike the free text above.
    p.lastValidateAt = QStringLiteral("2024-13-45T99:00:00");
    p.updatedBy = QStringLiteral("Durand");

    LogCapture log;
    ValueMap r;
    // The assignment is inside the macro so that the result is available to the checks below; if
    // it throws, the test ends here.
    ASSERT_NO_THROW(r = ProcessMappingService::mappingDetails(p));

    EXPECT_EQ(r.value("10"), Value("a"));
    EXPECT_EQ(r.value("lastDateModifyAt"), jv(R"(["server"])"));
    EXPECT_FALSE(r.contains("lastTimeModifyAt"));
    EXPECT_EQ(r.value("lastValidateAt"), jv(R"(["v"])"));
    EXPECT_EQ(r.value("lastModifyBy"), Value("Durand"));
    const QString lines = log.messages("tarvik.data").join('\n');
    EXPECT_TRUE(lines.contains("updatedAt")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("lastValidateAt")) << lines.toStdString();
    // The log may name the field but must not repeat the text that was stored in it.
    EXPECT_FALSE(lines.contains("le 5 mars")) << lines.toStdString();
}

TEST(FieldMappingFrame, ContextsReadPlainNestedAndStaticValues)
{
    const Metric c = control(42, "company_employee_simple_picker");
    const ProcessStep s = step(1, 1, {c});
    Process p = process(1, {s}, jsonObject(R"({"42": {"companyId": 7}, "43": [1]})"));
    // The nested context reads inside the element's value but keeps the element's key, 42, so a
    // mapper writes its result under the element. toStatic() replaces the value: a single value
    // becomes a list of one, a null an empty list, and a list stays as it is.
    const ControlContext plain(p, s, c);

    EXPECT_EQ(plain.getKey(), "42");
    EXPECT_EQ(plain.toNested("companyId").getValue(), Value(7));
    EXPECT_EQ(plain.toNested("companyId").getKey(), "42");
    EXPECT_EQ(plain.toStatic(5).getArrayValue(), ValueList{5});
    EXPECT_EQ(plain.toStatic({}).getArrayValue(), ValueList());
    EXPECT_EQ(plain.toStatic(jv("[1,2]")).getArrayValue(), jv("[1,2]").toList());

    // A nested read needs an object. A list holding the right object, or plain text, gives null
    // rather than the first match or an error.
    for (const char *raw : {R"({"42": [{"companyId": 7}]})", R"({"42": "text"})"}) {
        p.rawData = jsonObject(raw);
        EXPECT_TRUE(ControlContext(p, s, c).toNested("companyId").getValue().isNull()) << raw;
    }
}

TEST(FieldMappingFrame, LanguageChoicesFallBackToTheFirstLanguage)
{
    const ChoiceProperty choice;
    // "firstLanguage" names the list used for languages without their own, so all six get the
    // English one. It is not returned as a language itself, hence the 6 keys checked below.
    const ValueMap onlyEn = choice.getLanguageChoices(control(
            1, "select_field",
            config(R"({"optionsByLanguage": {"firstLanguage": "en", "en": ["Yes", "No"]}})")));
    for (const QString &code : choiceLanguages())
        EXPECT_EQ(onlyEn.value(MapKey(code)), jv(R"(["Yes", "No"])")) << code.toStdString();
    EXPECT_EQ(onlyEn.keys().size(), 6);

    // No first language is named here, so French fills the gaps while English keeps its own list.
    const ValueMap frEn = choice.getLanguageChoices(control(
            1, "select_field", config(R"({"optionsByLanguage": {"fr": ["Oui"], "en": ["Yes"]}})")));
    EXPECT_EQ(frEn.value("en"), jv(R"(["Yes"])"));
    for (const char *code : {"fr", "ar", "es", "de", "vi"})
        EXPECT_EQ(frEn.value(code), jv(R"(["Oui"])")) << code;

    // Without any options a language still gets an empty list, not null.
    const ValueMap none = choice.getLanguageChoices(control(1, "select_field"));
    EXPECT_EQ(none.value("vi"), Value(ValueList()));
}

TEST(FieldMappingFrame, DetailRecordsAndSurveys)
{
    const DetailProperty detail;
    // Takes the record list as JSON text and puts it into the element's configuration.
    auto withRecords = [](const char *records) {
        return control(1, "details_installations",
                       config((QByteArray("{\"parametresCible\": ") + records + "}").constData()));
    };
    // "releves" alone makes a survey, and so does "numero" next to "nom"; "nom" alone, an empty
    // list and a missing list do not.
    EXPECT_TRUE(detail.isSurvey(withRecords(R"(["releves"])")));
    EXPECT_TRUE(detail.isSurvey(withRecords(R"(["nom", "numero"])")));
    EXPECT_FALSE(detail.isSurvey(withRecords(R"(["nom"])")));
    EXPECT_FALSE(detail.isSurvey(withRecords("[]")));
    EXPECT_FALSE(detail.isSurvey(control(1, "details_installations")));
    // Four entries give three ids: of the two that are not whole numbers, one is left out and the
    // other counts as 0.
    EXPECT_EQ(detail.getSurveys(withRecords(R"(["12", "nom", "3.5", "7"])")),
              (QList<qint64>{12, 0, 7}));
    EXPECT_EQ(detail.getFirstRecord(withRecords(R"(["text1", "nom"])")), "text1");
    EXPECT_EQ(detail.getFirstRecord(control(1, "details_installations")), std::nullopt);
}

TEST(FieldMappingFrame, MapperUtilWritesFieldsAsStored)
{
    // A fixed UTC time keeps the expected texts independent of the machine's time zone. Single
    // digits show the zero padding: 3:04:05 gives 030405.
    const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_EQ(MapperUtil::toDateFormat(utc), "20240102000000");
    EXPECT_EQ(MapperUtil::toTimeFormat(utc), "030405");
    EXPECT_EQ(MapperUtil::toDateTimeFormat(utc), "20240102030405");
    EXPECT_EQ(MapperUtil::withCompanyPrefix("8"), "company_8");
    EXPECT_EQ(MapperUtil::withLangueSuffix("8"), "8-language");
}

TEST(DataUtils, PathReads)
{
    const ValueMap m = jsonObject(R"({"a": {"b": 1, "7": "seven"}, "l": [1], "x": 2})");
    // An empty path returns the whole map. Lists are not indexed, so "l", "0" gives null although
    // the list has an entry.
    EXPECT_EQ(DataUtils::get(m, {}), Value(m));
    EXPECT_EQ(DataUtils::get(m, {"a", "b"}), Value(1));
    EXPECT_TRUE(DataUtils::get(m, {"l", "0"}).isNull());
    EXPECT_TRUE(DataUtils::get(m, {"missing", "b"}).isNull());
    EXPECT_EQ(DataUtils::getWithDefault(m, {"a", "c"}, 3), Value(3));
    // pathKey() turns the number 7 into the text key "7". Under "a" that key exists and gives
    // "seven"; "x" holds a plain 2 that cannot be entered, so the 2 itself is returned.
    EXPECT_EQ(DataUtils::getFallback(m, {"x", pathKey(7)}), Value(2));
    EXPECT_EQ(DataUtils::getFallback(m, {"a", pathKey(7)}), Value("seven"));
    EXPECT_TRUE(DataUtils::getDynamic(Value("text"), {"a"}).isNull());
    EXPECT_EQ(DataUtils::getDynamic(Value(m), {"x"}), Value(2));
}

TEST(DataUtils, SetCreatesAndReplacesIntermediateMaps)
{
    ValueMap m;
    // None of the maps on the way exist yet, so they are created.
    DataUtils::set(m, {"modified", "3", "12"}, 99);
    EXPECT_EQ(Value(m), jv(R"({"modified": {"3": {"12": 99}}})"));

    ValueMap withList = jsonObject(R"({"modified": [1], "k": 1})");
    // The list under "modified" cannot hold a text key, so a map takes its place and the list's
    // content is lost. The neighbouring "k" is kept.
    DataUtils::set(withList, {"modified", "12"}, 5);
    EXPECT_EQ(Value(withList), jv(R"({"modified": {"12": 5}, "k": 1})"));
}

} // namespace
