/*
 * Calls the repositories for authorization schemas, permissions, settings, languages, images and
 * logs against a fake server, and checks both the request sent and the value made from the answer.
 * A case row holds a label, the method and path to answer, the canned answer, a lambda that makes
 * the call and checks its result, then the expected target with its query and, in some rows, the
 * expected JSON body. The lambdas use the client that the shared server fixture provides. Unusual
 * answers have their own rows: an empty body, a success other than 200, and an array where an
 * object is needed.
 */
#include "repositories/authorization_repository.h"
#include "repositories/image_repository.h"
#include "repositories/language_repository.h"
#include "repositories/log_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/setting_repository.h"

#include "server_request_cases.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

using AccessRepositoriesTest = ServerTest;

TEST_F(AccessRepositoriesTest, AuthorizationRepository)
{
    // The second schema has no conditions key, so the size check of 2 also shows that a schema
    // without conditions is kept in the list.
    const QByteArray schemas = R"([{"key":"a","conditions":[{"id":1,"type":"role","group":0}]},)"
                               R"({"key":"b"}])";
    runCases({
            {"all schemas have no query", "GET", "/api/v2/authorization-schemas",
             jsonAnswer(schemas),
             [this] {
                 // The temporary repository lives until the end of the full expression, so it is
                 // still there while runSync waits. Storing the pending call first and waiting on
                 // a later line would destroy the repository before the wait.
                 const auto got
                         = runSync(AuthorizationRepository(client).getAuthorizationSchemas());
                 // The size is asserted, not merely expected, because the next lines index the
                 // list. A fatal failure leaves the lambda at once.
                 ASSERT_EQ(got.size(), 2);
                 EXPECT_EQ(got[0].conditions.size(), 1);
                 EXPECT_EQ(got[1].key, "b");
             },
             "/api/v2/authorization-schemas"},
            {"schemas of one workflow", "GET", "/api/v2/authorization-schemas", jsonAnswer("[]"),
             [this] {
                 // Passing 42 is what adds workflowId=42 to the target; the row above passes
                 // nothing and expects a target without a query.
                 EXPECT_TRUE(runSync(AuthorizationRepository(client).getAuthorizationSchemas(42))
                                     .isEmpty());
             },
             "/api/v2/authorization-schemas?workflowId=42"},
    });
}

TEST_F(AccessRepositoriesTest, PermissionRepository)
{
    runCases({
            {"permissions of a software", "GET", "/api/v2/permission/get",
             jsonAnswer(R"([{"id":1,"EU":[2]},{"id":3}])"),
             [this] {
                 // The two arguments both end up in the query: false becomes isEE=false and 3
                 // becomes softwareId=3.
                 const auto got = runSync(PermissionRepository(client).getPermissions(false, 3));
                 ASSERT_EQ(got.size(), 2);
                 EXPECT_EQ(got[0].eu, ValueList{2});
             },
             "/api/v2/permission/get?isEE=false&softwareId=3"},
            {"a success other than 200 gives no permissions", "GET", "/api/v2/permission/get",
             FakeAnswer::empty(204),
             [this] {
                 // A 204 gives an empty list and no exception, so a caller cannot tell it from a
                 // software without permissions.
                 EXPECT_TRUE(
                         runSync(PermissionRepository(client).getPermissions(true, 3)).isEmpty());
             },
             "/api/v2/permission/get?isEE=true&softwareId=3"},
    });
}

TEST_F(AccessRepositoriesTest, SettingAndLanguageRepositories)
{
    runCases({
            {"settings of a software", "GET", "/api/entreprise_setting/get_all",
             jsonAnswer(R"({"entrepriseLogiciel":{"setting":{"display":{"mobile":)"
                        R"({"searchCode":"qr_code"}}}}})"),
             [this] {
                 // The flag comes from the text qr_code, found four objects deep under
                 // entrepriseLogiciel, setting, display and mobile.
                 EXPECT_TRUE(runSync(SettingRepository(client).getSettings(3)).isShowQrCode);
             },
             "/api/entreprise_setting/get_all?softwareId=3"},
            {"settings need an object", "GET", "/api/entreprise_setting/get_all", jsonAnswer("[]"),
             [this] {
                 // An array at the top level throws AnswerShapeError; it is not read as default
                 // settings.
                 EXPECT_THROW(runSync(SettingRepository(client).getSettings(3)), AnswerShapeError);
             },
             "/api/entreprise_setting/get_all?softwareId=3"},
            {"languages", "GET", "/api/entreprise_setting/language_code/get",
             jsonAnswer(R"({"languageCodes":["fr","ar"],"currentLanguage":"ar"})"),
             [this] {
                 const Language got = runSync(LanguageRepository(client).getLanguage());
                 EXPECT_EQ(got.currentLanguage, "ar");
                 // The parentheses are needed: the preprocessor does not treat braces as grouping,
                 // so the comma between the two codes would split the macro's arguments.
                 EXPECT_EQ(got.languageCodes, (QStringList{"fr", "ar"}));
             },
             "/api/entreprise_setting/language_code/get"},
    });
}

TEST_F(AccessRepositoriesTest, ImageAndLogRepositoriesHandBackTheAnswer)
{
    const ValueMap record{{"action", "open"},    {"actionDetail", "d"}, {"actionPath", "p"},
                          {"message", "m"},      {"objectId", 4},       {"targetObject", "t"},
                          {"platform", "mobile"}};
    runCases({
            {"svg conversion", "POST", "/api/convert_svg_to_png",
             jsonAnswer(R"({"pngPath":"/plans/1.png"})"),
             [this] {
                 EXPECT_EQ(runSync(ImageRepository(client).convertImageSVGToPNG("/plans/1.svg")),
                           Value(ValueMap{{"pngPath", "/plans/1.png"}}));
             },
             "/api/convert_svg_to_png", R"({"svgPath":"/plans/1.svg"})"},
            {"svg conversion without an answer", "POST", "/api/convert_svg_to_png",
             FakeAnswer::empty(200),
             [this] {
                 // A 200 without a body is accepted here and comes back as a null Value, where the
                 // row above gets the parsed object.
                 EXPECT_TRUE(
                         runSync(ImageRepository(client).convertImageSVGToPNG("x.svg")).isNull());
             },
             "/api/convert_svg_to_png"},
            {"log record", "POST", "/api/logging/create", FakeAnswer::empty(200),
             [&] {
                 // This lambda captures by reference because it needs the local record besides the
                 // fixture. The caller supplies the content key itself, and the expected body
                 // shows it sent as given.
                 EXPECT_TRUE(
                         runSync(LogRepository(client).createLog({{"content", record}})).isNull());
             },
             "/api/logging/create",
             R"({"content":{"action":"open","actionDetail":"d","actionPath":"p","message":"m",)"
             R"("objectId":4,"targetObject":"t","platform":"mobile"}})"},
            {"queued log entry", "POST", "/api/logging/bulk_create", jsonAnswer("[1]"),
             [this] {
                 // The map goes out as it is, with no content wrapper around it, and the answer's
                 // array comes back unchanged as a list.
                 EXPECT_EQ(runSync(LogRepository(client).createBulkLog({{"processId", 5}})),
                           Value(ValueList{1}));
             },
             "/api/logging/bulk_create", R"({"processId":5})"},
    });
}

} // namespace
