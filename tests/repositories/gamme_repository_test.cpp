/*
 * Checks the requests GammeRepository sends and the values it makes from the answers. Most
 * operations are rows of a table handed to runCases: a label, the method and route, the prepared
 * answer, a lambda that makes the call and checks its result, then the expected request path and,
 * where given, the exact body. Two further tests replace routes by hand to cover successful
 * answers without a body and failed or misshapen answers. Those rules differ between operations,
 * so they are checked one by one.
 */
#include "repositories/gamme_repository.h"

#include "server_request_cases.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A routine type as the server words it. The model is a nested object here, while GammeType holds
// its id as the flat gammeModeleId, so reading this has to yield 9.
const QByteArray kGammeType = R"({"id":3,"libelle":"Lockout","gammeModele":{"id":9},"rawData":[]})";

// Adds nothing of its own; the server, the client and route() come from ServerTest.
class GammeRepositoryTest : public ServerTest
{ };

// Bodies are compared as exact text, so the order of the keys matters and not just their values.
TEST_F(GammeRepositoryTest, SendsExactRequestsAndMapsAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("cell.png"));
    {
        // The inner block closes the file before any row runs, so the upload finds its content
        // flushed to disk.
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNG");
    }

    // Input of the update row. The model id is held flat here but has to leave as "gammeModele":9
    // at the end of the body.
    GammeType type;
    type.id = 3;
    type.libelle = QStringLiteral("Lockout");
    type.gammeModeleId = 9;
    type.isValid = true;
    type.rawData = {ValueMap{{"a", 1}}};
    // Whatever the type holds here, the update clears them.
    type.commentCons = QStringLiteral("kept locally");
    // The list holds an entry so that the empty list in the expected body can only come from the
    // update itself, not from a field that was empty already.
    type.equipmentConcern = TypedList<EquipmentConcern>({EquipmentConcern{4, 1, 2}});

    // Rows that use type or picture capture by reference. Those locals outlive the table because
    // runCases is called within their scope.
    runCases({
            {"routine types", "GET", "/api/gamme/get_gamme/9", jsonAnswer("[" + kGammeType + "]"),
             [this] {
                 // The repository is a temporary that lives until the end of the full expression,
                 // so it is still there while runSync waits for the task. Storing the task and
                 // running it in a later statement would outlive it.
                 const auto types = runSync(GammeRepository(client).getGammeType(9));
                 ASSERT_EQ(types.size(), 1);
                 EXPECT_EQ(types[0].libelle, "Lockout");
                 EXPECT_EQ(types[0].gammeModeleId, 9);
             },
             "/api/gamme/get_gamme/9"},
            {"update clears comment, config and concerned equipment", "PUT",
             "/api/gamme/update_gamme", jsonAnswer(kGammeType),
             [&] { EXPECT_EQ(runSync(GammeRepository(client).updateGammeType(type)).id, 3); },
             "/api/gamme/update_gamme",
             R"({"comment":null,"config":[],"equipmentConcern":[],"id":3,"isValid":true,)"
             R"("libelle":"Lockout","rawData":[{"a":1}],"gammeModele":9})"},
            {"columns", "GET", "/api/gamme/get_metrique/9", jsonAnswer(R"([{"id":1}])"),
             [this] { EXPECT_EQ(runSync(GammeRepository(client).getGammeMetric(9)).size(), 1); },
             "/api/gamme/get_metrique/9"},
            {"column links", "GET", "/api/v2/gamme-modele-metrique/get/9",
             jsonAnswer(R"([{"id":2,"gammeModele":{"id":9}}])"),
             [this] {
                 EXPECT_EQ(
                         runSync(GammeRepository(client).getGammeMetriqueByGammeModeleId(9))[0].id,
                         2);
             },
             "/api/v2/gamme-modele-metrique/get/9"},
            {"completed routines", "GET", "/api/gamme-modele/9/gamme-realisees",
             jsonAnswer(R"([{"id":"r1","gammeModeleId":9,"libelle":"x","metriqueId":1,)"
                        R"("processId":2,"processModeleId":3,"rawData":[]}])"),
             [this] { EXPECT_EQ(runSync(GammeRepository(client).getGammeRelease(9))[0].id, "r1"); },
             "/api/gamme-modele/9/gamme-realisees"},
            {"picture upload keeps id and path only", "POST", "/api/fichier/upload_gamme_image",
             jsonAnswer(R"({"id":5,"path":"g/5.png","size":3})"),
             [&] {
                 // The answer also carries a size of 3, which must not show up in the returned
                 // map.
                 const ValueMap stored = runSync(GammeRepository(client).uploadImage(picture));
                 EXPECT_EQ(stored, (ValueMap{{"id", 5}, {"path", "g/5.png"}}));
                 // A multipart body has no fixed text to compare, so the row gives no expected
                 // body and the recorded parts are checked here one by one.
                 const RecordedRequest &sent = server.lastRequest();
                 ASSERT_EQ(sent.parts.size(), 2);
                 EXPECT_EQ(sent.parts[0].name, "upload_type");
                 EXPECT_EQ(sent.parts[0].data, "3");
                 EXPECT_EQ(sent.parts[1].name, "file");
                 EXPECT_EQ(sent.parts[1].fileName, "cell.png");
                 EXPECT_EQ(sent.parts[1].contentType, "image/png");
                 EXPECT_EQ(sent.parts[1].data, "PNG");
             },
             "/api/fichier/upload_gamme_image"},
            {"new routine type", "POST", "/api/gamme/create_gamme", jsonAnswer(kGammeType),
             [this] {
                 // The map is sent as it stands, with the flat gammeModeleId key, unlike the
                 // update, which writes gammeModele.
                 ValueMap fields{{"gammeModeleId", 9}, {"libelle", "Lockout"}};
                 EXPECT_EQ(runSync(GammeRepository(client).addNewGammeType(fields)).id, 3);
             },
             "/api/gamme/create_gamme", R"({"gammeModeleId":9,"libelle":"Lockout"})"},
            {"cloned pictures", "PUT", "/api/gamme/clone_image", jsonAnswer(R"([{"a":2}])"),
             [this] {
                 // The answered row differs from the one sent, 2 against 1, which proves that the
                 // result comes from the server and is not an echo of the argument.
                 const Value rows = runSync(
                         GammeRepository(client).cloneImageByRawData(4, {ValueMap{{"a", 1}}}));
                 EXPECT_EQ(rows, Value(ValueList{ValueMap{{"a", 2}}}));
             },
             "/api/gamme/clone_image", R"({"gammeModeleId":4,"rawData":[{"a":1}]})"},
            {"file path", "GET", "/api/fichier/get/5",
             jsonAnswer(R"({"path":"g/5.png","id":5,"nom":"cell.png"})"),
             [this] {
                 // The answer lists path before id and adds nom; the result holds id and path
                 // alone.
                 EXPECT_EQ(runSync(GammeRepository(client).getImagePath(5)),
                           (ValueMap{{"id", 5}, {"path", "g/5.png"}}));
             },
             "/api/fichier/get/5"},
            {"steps holding routines", "GET", "/api/gamme/etape_gamme_process_modele/8",
             jsonAnswer(R"([{"etape":1}])"),
             [this] {
                 EXPECT_EQ(runSync(GammeRepository(client).getEtapeGammeByProcessModeleId(8)),
                           Value(ValueList{ValueMap{{"etape", 1}}}));
             },
             "/api/gamme/etape_gamme_process_modele/8"},
            {"all column links", "GET", "/api/v2/gamme-modele-metriques",
             jsonAnswer(R"([{"id":2,"gammeModele":{"id":9}}])"),
             [this] {
                 EXPECT_EQ(runSync(GammeRepository(client).getAllGammeModeleMetrics()).size(), 1);
             },
             "/api/v2/gamme-modele-metriques"},
            {"article reservation", "POST", "/api/v2/article_saisie/create", jsonAnswer("{}"),
             [this] {
                 // The answer to a reservation is an empty object, so the row checks just the
                 // request and makes no claim about a result.
                 ValueMap fields{{"articleId", 1}, {"quantity", 2}};
                 runSync(GammeRepository(client).createArticleReservationPoint(fields));
             },
             "/api/v2/article_saisie/create", R"({"articleId":1,"quantity":2})"},
            {"entries of a routine-article link", "PUT",
             "/api/v2/saisie/delete_by_link_gamme_article", jsonAnswer("{}"),
             [this] { runSync(GammeRepository(client).deleteSaisieByReferId(12)); },
             "/api/v2/saisie/delete_by_link_gamme_article", R"({"linkGammeArticleId":12})"},
    });
}

// A 200 with no body is not an error for these three operations, but each falls back to a
// different value.
TEST_F(GammeRepositoryTest, AnswersWithoutBodyFallBack)
{
    route("PUT", "/api/gamme/clone_image", FakeAnswer::empty(200));
    // Cloning returns the rows it was given when the server sends none back, so a caller still has
    // rows to work with.
    const ValueList rows{ValueMap{{"a", 1}}};
    EXPECT_EQ(runSync(GammeRepository(client).cloneImageByRawData(4, rows)), Value(rows));

    // For a list operation, a missing body counts as an empty list.
    route("GET", "/api/v2/gamme-modele-metriques", FakeAnswer::empty(200));
    EXPECT_TRUE(runSync(GammeRepository(client).getAllGammeModeleMetrics()).isEmpty());

    // The lookup still returns a map, with both keys present and null. That is distinct from the
    // nullopt it gives for a 404, so callers have to handle both.
    const ValueMap nothing{{"id", Value()}, {"path", Value()}};
    route("GET", "/api/fichier/get/5", FakeAnswer::empty(200));
    EXPECT_EQ(runSync(GammeRepository(client).getImagePath(5)), nothing);
}

// Shows which failures reach the caller as exceptions and which are absorbed by the repository.
TEST_F(GammeRepositoryTest, FailuresFollowEachOperationsRule)
{
    // A list operation answered with an object fails.
    route("GET", "/api/v2/gamme-modele-metriques", jsonAnswer(R"({"id":2})"));
    // The status is a success, so the error comes from the shape of the body: one link outside a
    // list is not taken as a list of one.
    EXPECT_THROW(runSync(GammeRepository(client).getAllGammeModeleMetrics()), AnswerShapeError);

    // The picture lookup gives none instead of failing.
    route("GET", "/api/fichier/get/5", jsonAnswer(R"({"error":"gone"})", 404));
    // No exception leaves the call on a 404; the empty optional is the caller's only sign that the
    // lookup failed.
    EXPECT_EQ(runSync(GammeRepository(client).getImagePath(5)), std::nullopt);

    // A rejected reservation is only logged.
    route("POST", "/api/v2/article_saisie/create", jsonAnswer("{}", 500));
    // The caller gets no sign of the 500 here, so code that needs the reservation can't rely on a
    // normal return.
    EXPECT_NO_THROW(runSync(GammeRepository(client).createArticleReservationPoint({})));

    // Everything else passes the client's error on.
    route("PUT", "/api/v2/saisie/delete_by_link_gamme_article", jsonAnswer("{}", 500));
    // The same status 500 that the reservation absorbs does surface here, as an ApiError.
    EXPECT_THROW(runSync(GammeRepository(client).deleteSaisieByReferId(12)), ApiError);
}

} // namespace
