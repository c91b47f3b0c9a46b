/*
 * Runs repositories against a scripted HTTP server and checks both directions: the request each
 * call sends and the value it makes of the answer. Plain calls sit in one table, whose rows pair a
 * canned answer with a lambda that runs the call and checks its result, followed by the exact
 * target and, for some rows, the JSON body. The other two tests set routes by hand, to look at a
 * value taken from the argument and at failures. They share the client and server reached through
 * the base fixture, so a route has to be set before the call that uses it.
 */
#include "repositories/asset_repository.h"
#include "repositories/data_repository.h"
#include "repositories/filter_repository.h"
#include "repositories/page_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/status_repository.h"
#include "repositories/survey_repository.h"
#include "repositories/tableau_repository.h"
#include "repositories/workflow_repository.h"

#include "server_request_cases.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class ReferenceRepositoriesTest : public ServerTest
{
protected:
    // Returns the path of a small file in the test's own temporary folder. The QFile closes, and
    // so flushes, when it goes out of scope, which lets an upload read the bytes afterwards. The
    // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    QString writeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
        return path;
    }
    // Removed with its contents when the fixture is destroyed, so paths from writeFile hold only
    // within one test.
    QTemporaryDir dir;
};

TEST_F(ReferenceRepositoriesTest, SendsExactRequestsAndMapsAnswers)
{
    // The names matter: the upload rows expect application/pdf and image/jpeg, which the content,
    // the plain text "bytes", could not suggest. Both paths are captured by reference in the table
    // and must outlive the runCases call.
    const QString report = writeFile(QStringLiteral("report.pdf"));
    const QString photo = writeFile(QStringLiteral("photo.jpg"));

    // The third column is the path without its query, while the target after the lambda includes
    // it: /api/v2/filtre/get against /api/v2/filtre/get?tableauId=2. An answer read with [0] must
    // yield at least one item, since indexing an empty QList is not allowed.
    runCases({
            {"workflows", "GET", "/api/v3/workflow/get", jsonAnswer(R"([{"id":1,"libelle":"W"}])"),
             [this] {
                 EXPECT_EQ(runSync(WorkflowRepository(client).getWorkflows())[0].libelle, "W");
             },
             "/api/v3/workflow/get"},
            {"pages of a software", "GET", "/api/v2/tableau/get_by_entreprise_logiciel",
             jsonAnswer(R"([{"id":1,"nom":"P"}])"),
             [this] { EXPECT_EQ(runSync(PageRepository(client).getPages(6))[0].nom, "P"); },
             "/api/v2/tableau/get_by_entreprise_logiciel?softwareId=6"},
            {"pages without a software have no query", "GET",
             "/api/v2/tableau/get_by_entreprise_logiciel", jsonAnswer("[]"),
             [this] { EXPECT_TRUE(runSync(PageRepository(client).getPages()).isEmpty()); },
             "/api/v2/tableau/get_by_entreprise_logiciel"},
            {"board", "GET", "/api/v2/tableau/get/2", jsonAnswer(R"({"id":2,"nom":"T"})"),
             [this] { EXPECT_EQ(runSync(TableauRepository(client).getTableauById(2)).nom, "T"); },
             "/api/v2/tableau/get/2"},
            {"filters of a board", "GET", "/api/v2/filtre/get",
             jsonAnswer(R"([{"id":"tout","libelle":"All"}])"),
             [this] { EXPECT_TRUE(runSync(FilterRepository(client).getFilters(2))[0].isAll); },
             "/api/v2/filtre/get?tableauId=2"},
            {"states", "GET", "/api/mc/etat_manoeuvre_modele/get/11",
             jsonAnswer(R"([{"id":1,"libelle":"Open"}])"),
             [this] {
                 EXPECT_EQ(runSync(StatusRepository(client).getStatus(11))[0].libelle, "Open");
             },
             "/api/mc/etat_manoeuvre_modele/get/11"},
            {"data boards", "GET", "/api/v2/data/get_by_entreprise",
             jsonAnswer(R"([{"id":1,"tableConfig":{}}])"),
             [this] { EXPECT_EQ(runSync(DataRepository(client).getData())[0].id, 1); },
             "/api/v2/data/get_by_entreprise"},
            {"first page of rows by default", "GET", "/api/v2/data/1/query_paging",
             jsonAnswer(R"({"id":1,"queryDatas":[{"a":1}],"totalPage":3})"),
             [this] {
                 // Without a second argument the request asks for offset 0 and 50 per page. The
                 // next row passes 100, which goes out unchanged as offset=100, so the argument is
                 // an offset and not a page number.
                 const DataQuery page = runSync(DataRepository(client).getDataQuery(1));
                 EXPECT_EQ(page.totalPage, 3);
                 // The rows come from the answer's queryDatas array, here one object.
                 EXPECT_EQ(page.items.size(), 1);
             },
             "/api/v2/data/1/query_paging?offset=0&perPage=50"},
            {"a later page", "GET", "/api/v2/data/1/query_paging", jsonAnswer(R"({"id":1})"),
             [this] { runSync(DataRepository(client).getDataQuery(1, 100)); },
             "/api/v2/data/1/query_paging?offset=100&perPage=50"},
            {"readings of an equipment", "GET", "/api/releves/get-all-values/8/Releves",
             jsonAnswer(R"([{"object_propriete_id":31,"name":"Pressure"}])"),
             [this] { EXPECT_EQ(runSync(SurveyRepository(client).getSurveys(8))[0].id, 31); },
             "/api/releves/get-all-values/8/Releves"},
            {"reading update", "PUT", "/api/v3/equipment_survey/update",
             jsonAnswer(R"({"ok":true})"),
             [this] {
                 // The answer object comes back whole. The extra parentheses around the expected
                 // map keep the macro from splitting it at the comma inside the braces.
                 EXPECT_EQ(
                         runSync(SurveyRepository(client).updateSurvey({{"id", 31}, {"value", 2}})),
                         (ValueMap{{"ok", true}}));
             },
             "/api/v3/equipment_survey/update", R"({"id":31,"value":2})"},
            {"queued readings", "POST", "/api/v3/equipment_survey/sync", jsonAnswer("{}"),
             [this] {
                 // The two maps go out as a bare JSON array in list order, with no object around
                 // them. The result is ignored, so the row passes when the call completes and the
                 // request matches.
                 runSync(SurveyRepository(client).syncSurveys(
                         {ValueMap{{"id", 31}}, ValueMap{{"id", 32}}}));
             },
             "/api/v3/equipment_survey/sync", R"([{"id":31},{"id":32}])"},
            {"file upload", "POST", "/api/v3/asset/upload",
             jsonAnswer(R"({"id":4,"nom":"report.pdf"})"),
             [&] {
                 EXPECT_EQ(runSync(AssetRepository(client).uploadAsset(report)).id, 4);
                 // Read after runSync, because the upload has to reach the server before it can be
                 // the last request.
                 const RecordedRequest &sent = server.lastRequest();
                 // Fatal, because the lines below index parts[0]; it leaves the lambda, not the
                 // whole test.
                 ASSERT_EQ(sent.parts.size(), 1);
                 EXPECT_EQ(sent.parts[0].name, "file");
                 EXPECT_EQ(sent.parts[0].fileName, "report.pdf");
                 EXPECT_EQ(sent.parts[0].contentType, "application/pdf");
             },
             "/api/v3/asset/upload"},
            {"picture upload", "POST", "/api/v3/asset/upload_image",
             jsonAnswer(R"({"id":5,"nom":"photo.jpg","pathname":"a/5.jpg"})"),
             [&] {
                 EXPECT_EQ(runSync(AssetRepository(client).uploadImage(photo)).path, "a/5.jpg");
                 // value(0) gives a default part when the list is empty, so a missing part fails
                 // the comparison instead of reading out of range.
                 EXPECT_EQ(server.lastRequest().parts.value(0).contentType, "image/jpeg");
             },
             "/api/v3/asset/upload_image"},
            {"removal gives back the id even without a body", "DELETE", "/api/v3/asset/delete/4",
             FakeAnswer::empty(200),
             [this] { EXPECT_EQ(runSync(AssetRepository(client).removeFile(4)), 4); },
             "/api/v3/asset/delete/4"},
    });
}

TEST_F(ReferenceRepositoriesTest, ReservationsCarryTheRequestedArticle)
{
    // One entry names article 99 and the other names none. Both must come back with 42, the
    // argument of the call, so the answer's own articleID never wins.
    route("GET", "/api/v2/saisie/get_saisies_reservations/42",
          jsonAnswer(R"([{"id":1,"quantity":2,"utilisateur":{"fullName":"Ann"},"articleID":99},)"
                     R"({"id":2,"quantity":1,"utilisateur":{"fullName":"Bo"}}])"));
    const QList<Saisie> entries = runSync(SaisieRepository(client).getSaisiesReservations(42));
    EXPECT_EQ(server.lastRequest().rawTarget,
              "/api/v2/saisie/get_saisies_reservations/42?is_article_v2=true");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].articleID, 42);
    EXPECT_EQ(entries[1].articleID, 42);
    // The name is lifted out of the nested utilisateur object.
    EXPECT_EQ(entries[0].fullName, "Ann");
}

TEST_F(ReferenceRepositoriesTest, FailuresFollowEachOperationsRule)
{
    // Workflows: empty on any failure, a rejected answer or one of another shape.
    for (const FakeAnswer &answer : {jsonAnswer("[]", 500), jsonAnswer(R"({"id":1})")}) {
        // Setting the same route again must make the next call see the new answer; the page checks
        // below rely on this too.
        route("GET", "/api/v3/workflow/get", answer);
        EXPECT_TRUE(runSync(WorkflowRepository(client).getWorkflows()).isEmpty());
    }

    // Pages: a success other than 200 gives no pages, a failure passes on.
    route("GET", "/api/v2/tableau/get_by_entreprise_logiciel", FakeAnswer::empty(204));
    EXPECT_TRUE(runSync(PageRepository(client).getPages(6)).isEmpty());
    // The body is a valid empty list, so it is the status 500 that must raise the error, unlike
    // the 204 above, which gives an empty result.
    route("GET", "/api/v2/tableau/get_by_entreprise_logiciel", jsonAnswer("[]", 500));
    EXPECT_THROW(runSync(PageRepository(client).getPages(6)), ApiError);

    // Lists need a list, objects an object.
    route("GET", "/api/v2/filtre/get", FakeAnswer::empty(200));
    // An empty body is not taken for an empty list, even with status 200.
    EXPECT_THROW(runSync(FilterRepository(client).getFilters(2)), AnswerShapeError);
    route("PUT", "/api/v3/equipment_survey/update", jsonAnswer("[]"));
    // An empty map is enough as input, since the outcome depends on the answer being an array
    // where an object is needed.
    EXPECT_THROW(runSync(SurveyRepository(client).updateSurvey({})), AnswerShapeError);
}

} // namespace
