/*
 * Checks the repositories for equipment, logs, locations, documents, stock and the other
 * registries against a fake HTTP server, from the request that goes out to the object that comes
 * back. Each row given to runCases pairs a method, a path and a canned answer with a lambda that
 * makes the call through runSync, then names the request target and, for some writes, the JSON
 * body. The first test covers answers that map to values, the second covers answers that give a
 * neutral result or an exception. The third sets its own routes, because it also reads what two
 * rejected writes put in the log.
 */
#include "core/json_reader.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/location_repository.h"
#include "repositories/organisation_repositories.h"
#include "repositories/stock_repositories.h"

#include "server_request_cases.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// These two must stay complete JSON objects, since some rows splice them into a larger answer by
// concatenation. Their ids differ so that a check on the order of people can tell them apart.
const QByteArray kUser = R"({"id":7,"nom":"Doe","prenom":"Ann"})";
const QByteArray kOtherUser = R"({"id":8,"nom":"Roe","prenom":"Bo"})";
// The record sits under "content", as the writes to general data expect. Its id is 5 while the
// requests send equipmentId 1, so a result with id 5 can only come from the answer.
const QByteArray kGeneral = R"({"content":{"id":5,"numero":"N1"}})";

// Each part as "name|file name|content type|data".
QStringList partsOf(const RecordedRequest &r)
{
    QStringList out;
    // Parts keep the order in which they were recorded, so comparing the list checks the order
    // too. Empty fields still leave their bars: a text part "path" without data becomes "path|||".
    for (const RecordedPart &p : r.parts)
        out.append(QStringList{p.name, p.fileName, QString::fromLatin1(p.contentType),
                               QString::fromUtf8(p.data)}
                           .join(u'|'));
    return out;
}

// Adds nothing to ServerTest; it gives these tests their own suite name. The lambdas capture this
// to reach client and server.
class EquipmentRepositoriesTest : public ServerTest
{ };

TEST_F(EquipmentRepositoriesTest, SendsExactRequestsAndMapsAnswers)
{
    // The directory is deleted when this object goes out of scope, so it has to outlive runCases,
    // where the upload row reads the picture.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("pump.png"));
    {
        // QFile buffers its writes. The inner scope destroys the file object, which flushes and
        // closes it, so the three bytes are on disk before the upload opens the path.
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNG");
    }
    // Captured by reference in the "queued actions" row, so it must stay alive until runCases
    // returns. Its id 1 is the one in /api/v2/equipements/1/actions.
    Equipment equipment;
    equipment.id = 1;

    // The third column is the path without a query, and the later target includes it. For the type
    // "A&B =C#" the target ends in ?type=A%26B%20%3DC%23: the ampersand, space, equals sign and
    // hash are all encoded, so none of them can split the value or cut the query short.
    runCases({
            // Equipment and articles.
            {"equipment as sent", "GET", "/api/v2/equipement/get",
             jsonAnswer(R"([{"id":1,"nom":"Pump","type":"Machine"}])"),
             [this] {
                 EXPECT_EQ(runSync(EquipmentRepository(client).getEquipments())[0].type, "Machine");
             },
             "/api/v2/equipement/get"},
            {"articles are all of the asked type", "GET", "/api/v2/equipement/get",
             jsonAnswer(R"([{"id":1,"nom":"Bolt","type":"Machine"},{"id":2,"nom":"Nut"}])"),
             [this] {
                 const QList<Equipment> items
                         = runSync(EquipmentRepository(client).getEquipments("Article"));
                 // A failed ASSERT returns from this lambda only, which is enough to keep the
                 // indexing below off a short list. It also requires the lambda to return void.
                 ASSERT_EQ(items.size(), 2);
                 // The answer gives "Machine" for the first item and no type for the second. Both
                 // must read "Article", so the asked type replaces a present value as well as
                 // filling a missing one.
                 EXPECT_EQ(items[0].type, "Article");
                 EXPECT_EQ(items[1].type, "Article");
             },
             "/api/v2/equipement/get?type=Article"},
            {"a type is one query value", "GET", "/api/v2/equipement/get", jsonAnswer("[]"),
             [this] { runSync(EquipmentRepository(client).getEquipments("A&B =C#")); },
             "/api/v2/equipement/get?type=A%26B%20%3DC%23"},
            {"with its general data", "GET", "/api/v2/equipement/get/1",
             jsonAnswer(
                     R"({"id":1,"nom":"Pump","general":{"id":5,"numero":"N1","imageContent":"img/p.png"}})"),
             [this] {
                 const Equipment e = runSync(EquipmentRepository(client).getEquipmentById(1));
                 // Stops here when general is empty, because the next checks dereference it.
                 ASSERT_TRUE(e.general);
                 EXPECT_EQ(e.general->number, "N1");
                 // The picture is on the server that gave the answer.
                 EXPECT_EQ(e.general->imageUrl, server.baseUrl().toString() + "/img/p.png");
             },
             "/api/v2/equipement/get/1"},
            {"no general data stays absent", "GET", "/api/v2/equipement/get/1",
             jsonAnswer(R"({"id":1,"nom":"Pump","general":null})"),
             [this] {
                 // A JSON null must give an empty value, not a record with default fields. A
                 // general object that is present but has no id is an error instead, as the
                 // failure test shows.
                 EXPECT_FALSE(runSync(EquipmentRepository(client).getEquipmentById(1)).general);
             },
             "/api/v2/equipement/get/1"},
            {"image without picture: three text fields", "POST",
             "/api/v2/equipement/update_general_image", jsonAnswer(kGeneral),
             [&] {
                 EXPECT_EQ(runSync(EquipmentRepository(client).updateEquipmentImage(
                                           {{"equipmentId", 1}}))
                                   .id,
                           5);
                 // The caller passes just equipmentId, yet "file" and "path" are still sent as
                 // empty text parts, in this order.
                 EXPECT_EQ(partsOf(server.lastRequest()),
                           QStringList({"file|||", "equipmentId|||1", "path|||"}));
             },
             "/api/v2/equipement/update_general_image"},
            {"image with a picture", "POST", "/api/v2/equipement/update_general_image",
             jsonAnswer(kGeneral),
             [&] {
                 runSync(EquipmentRepository(client).updateEquipmentImage(
                         {{"file", picture}, {"equipmentId", 1}, {"path", "e/1.png"}}));
                 // The file part comes last although the caller lists it first. Its name is cut
                 // from the full path down to pump.png, and the type is image/png even though the
                 // content is just the letters PNG.
                 EXPECT_EQ(partsOf(server.lastRequest()),
                           QStringList({"equipmentId|||1", "path|||e/1.png",
                                        "file|pump.png|image/png|PNG"}));
             },
             "/api/v2/equipement/update_general_image"},
            {"status", "PUT", "/api/v2/equipement/update_general_status", jsonAnswer(kGeneral),
             [this] {
                 EXPECT_EQ(runSync(EquipmentRepository(client).updateEquipmentStatus(
                                           {{"equipmentId", 1}, {"statusId", 2}}))
                                   .number,
                           "N1");
             },
             "/api/v2/equipement/update_general_status", R"({"equipmentId":1,"statusId":2})"},
            {"statuses after a pointing", "PUT", "/api/v2/equipement/status_update",
             jsonAnswer(R"({"content":{"equipmentGenerals":[{"id":5},{"id":6}]}})"),
             [this] {
                 // Here the records are one level deeper, in equipmentGenerals inside content. The
                 // empty list passed as equipments must still reach the body as [] and not be
                 // dropped.
                 EXPECT_EQ(runSync(EquipmentRepository(client).updateEquipmentStatusByGamme(
                                           {{"equipments", ValueList()},
                                            {"pointed_time", "2026-12-15 10:00:00"}}))
                                   .size(),
                           2);
             },
             "/api/v2/equipement/status_update",
             R"({"equipments":[],"pointed_time":"2026-12-15 10:00:00"})"},
            {"stock quantity", "PUT", "/api/v2/equipement/stock_quantity", jsonAnswer(kGeneral),
             [this] {
                 runSync(EquipmentRepository(client).updateEquipmentStock(
                         {{"articleId", 1}, {"quantityInStock", 4}}));
             },
             "/api/v2/equipement/stock_quantity", R"({"articleId":1,"quantityInStock":4})"},
            {"queued actions", "PUT", "/api/v2/equipements/1/actions",
             jsonAnswer(R"({"content":{"id":1,"nom":"Pump 2"}})"),
             [&] {
                 // The id goes into the path and the list is wrapped under "actions" in the body.
                 // The name "Pump 2" comes from the answer, as the local equipment has no name
                 // set.
                 EXPECT_EQ(runSync(EquipmentRepository(client).updateWithActions(
                                           equipment, {ValueMap{{"type", "update"}}}))
                                   .name,
                           "Pump 2");
             },
             "/api/v2/equipements/1/actions", R"({"actions":[{"type":"update"}]})"},
            {"article quantities after a pointing", "PUT", "/api/v2/article_quantity/update",
             jsonAnswer(R"({"content":[{"id":5},{"id":6}]})"),
             [this] {
                 const auto generals = runSync(
                         EquipmentRepository(client).updateArticleQuantity({{"isPoint", true}}));
                 // The result is tested before use because this call can also return nothing,
                 // which differs from an empty list.
                 ASSERT_TRUE(generals);
                 EXPECT_EQ(generals->size(), 2);
             },
             "/api/v2/article_quantity/update", R"({"isPoint":true})"},

            // Logs, locations and documents.
            {"log entry", "POST", "/api/log/save", jsonAnswer(R"({"id":3})"),
             [this] {
                 EXPECT_EQ(runSync(EquipmentLogRepository(client).saveLog(
                                           {{"id", 3}, {"equipement_id", 1}, {"process_id", 2}}))
                                   .id,
                           3);
             },
             "/api/log/save", R"({"id":3,"equipement_id":1,"process_id":2})"},
            {"log entries carry the asked equipment", "POST", "/api/log/get",
             jsonAnswer(R"([{"id":3,"equipmentId":9}])"),
             [this] {
                 // The answer claims equipment 9 but the call asked for 1, and the asked id wins.
                 // The document and stock rows check the same rule.
                 EXPECT_EQ(runSync(EquipmentLogRepository(client).getLogs(1))[0].equipmentId, 1);
             },
             "/api/log/get", R"({"equipement_id":1})"},
            {"locations", "GET", "/api/v3/location/get", jsonAnswer(R"([{"id":1,"nom":"Plant"}])"),
             [this] {
                 EXPECT_EQ(runSync(LocationRepository(client).getLocations())[0].nom, "Plant");
             },
             "/api/v3/location/get"},
            {"locations of an equipment", "GET", "/api/v3/location/get/1", jsonAnswer("[]"),
             [this] {
                 EXPECT_TRUE(
                         runSync(LocationRepository(client).getLocationsByEquipment(1)).isEmpty());
             },
             "/api/v3/location/get/1"},
            {"pins of a plan", "GET", "/api/equipment/location/plan/pins/4",
             jsonAnswer(R"({"pins":[{"equipmentId":1}],"layers":["A"]})"),
             [this] {
                 // Only the plan id is passed; the call itself adds showLayer=false to the query.
                 const LocationPin pins = runSync(LocationRepository(client).getLocationPins(4));
                 EXPECT_EQ(pins.pins.size(), 1);
                 EXPECT_EQ(pins.layers, QStringList{"A"});
             },
             "/api/equipment/location/plan/pins/4?showLayer=false"},
            {"documents", "GET", "/api/v3/document/get", jsonAnswer(R"([{"id":2,"nom":"Manual"}])"),
             [this] {
                 EXPECT_EQ(runSync(DocumentRepository(client).getDocuments())[0].nom, "Manual");
             },
             "/api/v3/document/get"},
            {"documents of a category", "GET", "/api/document/get_documents/2", jsonAnswer("[]"),
             [this] { runSync(DocumentRepository(client).getDocumentsByCategoryId(2)); },
             "/api/document/get_documents/2"},
            {"documents carry the asked equipment", "GET",
             "/api/equipement/get-documents/1/Documents",
             jsonAnswer(R"([{"id":2,"equipmentId":9}])"),
             [this] {
                 EXPECT_EQ(runSync(DocumentRepository(client).getDocumentsByEquipment(1))[0]
                                   .equipmentId,
                           1);
             },
             "/api/equipement/get-documents/1/Documents"},
            {"categories", "GET", "/api/document/get_categories",
             jsonAnswer(R"([{"id":1,"libelle":"Manuals","type":2,"code":null},)"
                        R"({"id":2,"libelle":"Plans","type":1,"code":"PL"}])"),
             [this] {
                 // The fields of Category are id, label, code, type, so the JSON type 2 comes last
                 // in the braces. A null code becomes nullopt, and comparing whole lists checks
                 // the order as well.
                 EXPECT_EQ(
                         runSync(DocumentRepository(client).getCategories()),
                         (QList<Category>{{1, "Manuals", std::nullopt, 2}, {2, "Plans", "PL", 1}}));
             },
             "/api/document/get_categories"},

            // Registries.
            {"stock lines carry the asked equipment", "POST", "/api/equipement_stock/get",
             jsonAnswer(R"([{"id":4,"equipmentId":9}])"),
             [this] {
                 EXPECT_EQ(runSync(StockRepository(client).getEquipementStock(1))[0].equipmentId,
                           1);
             },
             "/api/equipement_stock/get", R"({"equipement_id":1})"},
            {"article families", "GET", "/api/article-families", jsonAnswer(R"([{"id":1}])"),
             [this] {
                 EXPECT_EQ(runSync(ArticleFamilyRepository(client).getArticleFamilies())[0].id, 1);
             },
             "/api/article-families"},
            {"associated routines", "GET", "/api/gamme/all_gamme",
             jsonAnswer(R"([{"id":1,"libelle":"Check","gammeType":"T"}])"),
             [this] {
                 EXPECT_EQ(runSync(AssociatedRepository(client).loadAll())[0].libelle, "Check");
             },
             "/api/gamme/all_gamme"},
            {"suppliers", "GET", "/api/fournisseurs",
             jsonAnswer(R"([{"id":1,"libelle":"Parts Co","mail":null}])"),
             [this] {
                 const QList<Supplier> suppliers
                         = runSync(SupplierRepository(client).getSuppliers());
                 ASSERT_EQ(suppliers.size(), 1);
                 EXPECT_EQ(suppliers[0].libelle, "Parts Co");
                 // A null mail stays an empty optional rather than turning into an empty string.
                 EXPECT_FALSE(suppliers[0].mail);
             },
             "/api/fournisseurs"},
            {"suppliers of an article", "GET", "/api/fournisseurs",
             jsonAnswer(R"([{"id":1,"libelle":"Parts Co","mail":"p@x.fr"}])"),
             [this] {
                 // The article id 12 becomes the articleId query value; the call without an
                 // argument sends no query. Comparing the optional directly is fine, since an
                 // empty one is simply unequal.
                 EXPECT_EQ(runSync(SupplierRepository(client).getSuppliers(12))[0].mail, "p@x.fr");
             },
             "/api/fournisseurs?articleId=12"},
            {"people of a supplier, in the answer's order", "GET",
             "/api/utilisateur/get_utilisateurs_prestataire/3",
             jsonAnswer(R"({"b":)" + kOtherUser + R"(,"a":)" + kUser + "}"),
             [this] {
                 const QList<User> users = runSync(SupplierRepository(client).getUsersById(3));
                 ASSERT_EQ(users.size(), 2);
                 // The answer lists key "b" (id 8) before key "a" (id 7), and the result must keep
                 // that order. Reading it through QJsonObject, which sorts its keys, would give 7
                 // first.
                 EXPECT_EQ(users[0].id, 8);
                 EXPECT_EQ(users[1].id, 7);
             },
             "/api/utilisateur/get_utilisateurs_prestataire/3"},
            {"contractors", "GET", "/api/prestataire/get_prestataires",
             jsonAnswer(R"([{"id":3,"libelle":"Acme"}])"),
             [this] {
                 EXPECT_EQ(runSync(ProviderRepository(client).getProviders())[0].libelle, "Acme");
             },
             "/api/prestataire/get_prestataires"},
            {"people of a contractor", "GET", "/api/utilisateur/get_utilisateurs_prestataire/3",
             jsonAnswer(R"({"7":)" + kUser + "}"),
             [this] { EXPECT_EQ(runSync(ProviderRepository(client).getUsersById(3))[0].id, 7); },
             "/api/utilisateur/get_utilisateurs_prestataire/3"},
            {"departments", "GET", "/api/v2/service_modele/client/get",
             jsonAnswer(R"([{"id":1,"libelle":"Ops"}])"),
             [this] {
                 EXPECT_EQ(runSync(ServiceRepository(client).getServices())[0].libelle, "Ops");
             },
             "/api/v2/service_modele/client/get"},
    });
}

// Separates three outcomes of an unusual answer: an empty result, an AnswerShapeError or
// JsonTypeError for a wrong shape, and an ApiError for a failed status.
TEST_F(EquipmentRepositoriesTest, FailureRulesAndNeutralResults)
{
    const char *people = "/api/utilisateur/get_utilisateurs_prestataire/3";
    const char *quantities = "/api/v2/article_quantity/update";
    // Shared by three rows: a list, a missing body and an empty object all mean no people here,
    // without an exception.
    const auto noSupplierPeople = [this] {
        EXPECT_TRUE(runSync(SupplierRepository(client).getUsersById(3)).isEmpty());
    };
    // Expects no value at all, not an empty list. That holds even for status 201 with a filled
    // content, so a success code other than 200 is not enough for this call.
    const auto noQuantities = [this] {
        EXPECT_FALSE(runSync(EquipmentRepository(client).updateArticleQuantity({})));
    };

    runCases({
            {"supplier people: a list", "GET", people, jsonAnswer("[]"), noSupplierPeople, people},
            {"supplier people: no body", "GET", people, FakeAnswer::empty(200), noSupplierPeople,
             people},
            {"supplier people: an empty object", "GET", people, jsonAnswer("{}"), noSupplierPeople,
             people},
            {"contractor people: a list fails", "GET", people, jsonAnswer("[]"),
             [this] {
                 // Contractors use the same path as suppliers but follow a stricter rule: a list
                 // or a missing body throws, and only an empty object counts as no people.
                 EXPECT_THROW(runSync(ProviderRepository(client).getUsersById(3)),
                              AnswerShapeError);
             },
             people},
            {"contractor people: no body fails", "GET", people, FakeAnswer::empty(200),
             [this] {
                 EXPECT_THROW(runSync(ProviderRepository(client).getUsersById(3)),
                              AnswerShapeError);
             },
             people},
            {"contractor people: an empty object", "GET", people, jsonAnswer("{}"),
             [this] { EXPECT_TRUE(runSync(ProviderRepository(client).getUsersById(3)).isEmpty()); },
             people},
            {"article quantities at 201", "PUT", quantities,
             jsonAnswer(R"({"content":[{"id":5}]})", 201), noQuantities, quantities},
            {"article quantities without content", "PUT", quantities,
             jsonAnswer(R"({"content":null})"), noQuantities, quantities},
            {"article quantities without body", "PUT", quantities, FakeAnswer::empty(200),
             noQuantities, quantities},
            {"general data needs its id", "GET", "/api/v2/equipement/get/1",
             jsonAnswer(R"({"id":1,"nom":"Pump","general":{"numero":"N1"}})"),
             [this] {
                 // The general object is there but lacks its id, so the whole equipment fails to
                 // load instead of coming back without general data.
                 EXPECT_THROW(runSync(EquipmentRepository(client).getEquipmentById(1)),
                              JsonTypeError);
             },
             "/api/v2/equipement/get/1"},
            {"the others pass the client's error on", "PUT",
             "/api/v2/equipement/update_general_status", jsonAnswer("{}", 500),
             [this] {
                 EXPECT_THROW(runSync(EquipmentRepository(client).updateEquipmentStatus({})),
                              ApiError);
             },
             "/api/v2/equipement/update_general_status"},
    });
}

TEST_F(EquipmentRepositoriesTest, RejectedWritesLogTheAnswerAndFail)
{
    Equipment equipment;
    equipment.id = 1;
    const QByteArray why = R"({"error":"padlocked"})";
    route("PUT", "/api/v2/equipements/1/actions", jsonAnswer(why, 500));
    route("PUT", "/api/v2/equipement/status_update", jsonAnswer(why, 422));

    // Has to exist before the first call, because both rejected writes are expected to log while
    // it is alive.
    LogCapture log;
    // A try block is used instead of EXPECT_THROW so that the status can be read from the
    // exception. ADD_FAILURE covers the case where nothing is thrown.
    try {
        runSync(EquipmentRepository(client).updateWithActions(equipment, {}));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status(), 500);
    }
    EXPECT_THROW(runSync(EquipmentRepository(client).updateEquipmentStatusByGamme({})), ApiError);
    const QStringList lines = log.messages("tarvik.data");
    // One message for each rejected write, in call order: the 500 first, then the 422. ASSERT
    // protects the indexing that follows.
    ASSERT_EQ(lines.size(), 2);
    // Looks for the server's answer inside the message, so the wording around it can change
    // freely.
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(why)));
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(why)));
}

} // namespace
