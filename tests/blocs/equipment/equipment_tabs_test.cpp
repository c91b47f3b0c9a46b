// The detail tabs' holders: the journal and its incidents, the documents, risks, stock and
// reservations, each online and offline.

#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"

#include "equipment_fixture.h"
#include "repositories/document_repository.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/process_repository.h"
#include "repositories/risk_repository.h"
#include "repositories/saisie_repository.h"
#include "repositories/stock_repositories.h"
#include "storages/asset_boxes.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Feeds load events to the blocs behind the tabs and checks where their data comes from. Each test
// builds its repositories and boxes on the fixture's client and store, adds an event, waits with
// settle(), then reads the state or the recorded requests. Journal and documents are answered from
// the device once something is stored for the equipment, while stock and reservations ask the
// server when online and read their box offline. Several tests change a route halfway, so that a
// second load shows by its result whether it used the new answer.
class EquipmentTabsTest : public EquipmentTest
{
protected:
    // add() only hands over an event, so the state may be read only once idle() has completed.
    template<class Bloc>
    void settle(Bloc &bloc)
    {
        runSync(bloc.idle());
    }
};

TEST_F(EquipmentTabsTest, TheJournalAsksTheServerOnlyWhenNothingIsStored)
{
    ProcessRepository processes{client};
    EquipmentLogRepository logs{client};
    LogBox journal{*store};
    EquipmentLogBloc bloc(logs, processes, journal, clock);
    server.route("POST", "/api/log/get",
                 FakeAnswer::json(
                         QByteArray(R"([{"id": 1, "nom": "OT-1"}, {"id": 2, "nom": "OT-2"}])")));
    bloc.add(EquipmentLogGetEvent{7});
    settle(bloc);
    EXPECT_EQ(bloc.state().data.size(), 2);
    EXPECT_TRUE(bloc.state().isLoaded);
    // The new answer has one entry where the first had two. A second load that still shows two
    // therefore did not take it.
    server.route(
            "POST", "/api/log/get",
            FakeAnswer::json(QByteArray(
                    R"([{"id": 3, "quantity": 2, "utilisateur": {"fullName": "Léa Martin"}}])")));
    bloc.add(EquipmentLogGetEvent{7});
    settle(bloc);
    EXPECT_EQ(bloc.state().data.size(), 2);
    EXPECT_EQ(server.requestsTo("/api/log/get").size(), 1);

    goOffline();
    // Equipment 8 has nothing stored, so the load would need the server. Offline it ends as an
    // empty success.
    bloc.add(EquipmentLogGetEvent{8});
    settle(bloc);
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_TRUE(bloc.state().data.isEmpty());
}

TEST_F(EquipmentTabsTest, AnIncidentCreatesItsProcessAndLogsIt)
{
    ProcessRepository processes{client};
    EquipmentLogRepository logs{client};
    LogBox journal{*store};
    EquipmentLogBloc bloc(logs, processes, journal, clock);
    // Stores an entry with id 5, the same id that the save below answers with.
    server.route("POST", "/api/log/get",
                 FakeAnswer::json(QByteArray(R"([{"id": 5, "nom": "old"}])")));
    bloc.add(EquipmentLogGetEvent{7});
    settle(bloc);
    server.route(
            "POST", "/api/process/create",
            FakeAnswer::json(QByteArray(
                    R"({"id": 900, "nomProcess": "12", "processModele": {"id": 3, "libelle": "Incident"}})")));
    server.route("POST", "/api/log/save",
                 FakeAnswer::json(QByteArray(R"({"id": 5, "nom": "new"})")));
    // The numbers 7, 3 and 11 come back in the requests below as equipmentId, processModeleId and
    // user_id.
    bloc.add(EquipmentLogCreateProcessEvent{"", 7, 3, 11, "pkg", "#0478B2", std::nullopt, false});
    settle(bloc);
    const QJsonObject created = server.requestsTo("/api/process/create")[0].json().toObject();
    EXPECT_EQ(created["defaultValue"].toObject()["equipmentId"].toInt(), 7);
    EXPECT_EQ(created["new_process"].toObject()["processModeleId"].toInt(), 3);
    // The log entry is the last request and carries process id 900, which comes from the answer to
    // the creation, so the two cannot be swapped.
    const QJsonObject saved = server.lastRequest().json().toObject();
    EXPECT_EQ(saved["process_id"].toInt(), 900);
    EXPECT_EQ(saved["user_id"].toInt(), 11);
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(bloc.state().process->id, 900);
    // The same id replaces the entry instead of adding one.
    ASSERT_EQ(bloc.state().data.size(), 1);
    EXPECT_EQ(bloc.state().data[0].nom, "new");
    // The server's answer has no equipment id. The bloc adds it, and without it the entry could
    // not be tied to equipment 7.
    EXPECT_EQ(bloc.state().data[0].equipmentId, 7);

    // A later load clears the process, so nobody opens it twice.
    bloc.add(EquipmentLogGetEvent{7});
    settle(bloc);
    EXPECT_FALSE(bloc.state().process);
}

TEST_F(EquipmentTabsTest, AnIncidentThatCannotReachTheServerIsReportedAsNotRecorded)
{
    ProcessRepository processes{client};
    EquipmentLogRepository logs{client};
    LogBox journal{*store};
    EquipmentLogBloc bloc(logs, processes, journal, clock);
    goOffline();
    bloc.add(EquipmentLogCreateProcessEvent{"", 7, 3, 11, "", "#0478B2", std::nullopt, false});
    settle(bloc);
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_TRUE(bloc.state().offline);
    EXPECT_FALSE(bloc.state().id);
    // Unlike an offline save of readings, the incident leaves nothing on the device, so the
    // journal cannot show an entry the server never received.
    EXPECT_TRUE(journal.getAll().isEmpty());

    goOnline();
    // The server can be reached but refuses the entry, which has to be told apart from being
    // offline.
    server.route("POST", "/api/log/save", FakeAnswer::json(QByteArray("{}"), 500));
    // With 40 and true as the last two arguments, the bloc saves the log entry without creating a
    // process first, as the last check shows.
    bloc.add(EquipmentLogCreateProcessEvent{"", 7, 3, 11, "", "", 40, true});
    settle(bloc);
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_FALSE(bloc.state().offline);
    EXPECT_TRUE(server.requestsTo("/api/process/create").isEmpty());
}

TEST_F(EquipmentTabsTest, StoredDocumentsAndRisksAnswerWithoutTheServer)
{
    DocumentRepository documents{client};
    DocumentBox documentBox{*store};
    EquipmentDocumentBloc docs(documents, documentBox);
    server.route("GET", "/api/equipement/get-documents/7/Documents",
                 FakeAnswer::json(QByteArray(
                         R"([{"id": 1, "nom": "Notice", "type": "pdf", "equipmentId": 7}])")));
    docs.add(EquipmentDocumentGetEvent{7});
    settle(docs);
    ASSERT_EQ(docs.state().data.size(), 1);
    // The state also keeps the documents by equipment id, next to the list being shown.
    EXPECT_EQ(docs.state().cache.value(7).size(), 1);
    docs.add(EquipmentDocumentGetEvent{7});
    settle(docs);
    // This counts requests to every path, so the second load sent nothing at all.
    EXPECT_EQ(server.requests().size(), 1);
    goOffline();
    // Another equipment without stored documents: the list of equipment 7 must not stay on screen.
    docs.add(EquipmentDocumentGetEvent{8});
    settle(docs);
    EXPECT_EQ(docs.state().status, StatusEnum::success);
    EXPECT_TRUE(docs.state().data.isEmpty());

    goOnline();
    RiskRepository risks{client};
    RiskBox riskBox{*store};
    EquipmentRiskBloc riskBloc(risks, riskBox);
    server.route(
            "GET", "/api/equipment/setting/get-all-propriete/7/Risques",
            FakeAnswer::json(QByteArray(R"([{"id": 4, "name": "Chute", "equipment_id": 7}])")));
    riskBloc.add(EquipmentRiskGetEvent{7});
    settle(riskBloc);
    ASSERT_EQ(riskBloc.state().data.size(), 1);
    // The good answer is replaced by a failure, so a second load that depended on the server would
    // end in error.
    server.route("GET", "/api/equipment/setting/get-all-propriete/7/Risques",
                 FakeAnswer::json(QByteArray("{}"), 500));
    riskBloc.add(EquipmentRiskGetEvent{7});
    settle(riskBloc);
    EXPECT_EQ(riskBloc.state().status, StatusEnum::success); // from the store
}

TEST_F(EquipmentTabsTest, StockAndReservationsAskTheServerFirstAndTheStoreOffline)
{
    StockRepository stock{client};
    StockBox stockBox{*store};
    EquipmentStockBloc stockBloc(stock, stockBox);
    // The entries have no equipment id, yet offline both are found for 7 and none for 8, so the
    // link to the equipment is made on the device.
    server.route("POST", "/api/equipement_stock/get",
                 FakeAnswer::json(QByteArray(R"([{"id": 1}, {"id": 2}])")));
    stockBloc.add(EquipmentStockGetEvent{7});
    settle(stockBloc);
    EXPECT_EQ(stockBloc.state().data.size(), 2);
    // From here the two entries can only come from the box that the first load filled.
    goOffline();
    stockBloc.add(EquipmentStockGetEvent{7});
    settle(stockBloc);
    EXPECT_EQ(stockBloc.state().status, StatusEnum::success);
    EXPECT_EQ(stockBloc.state().data.size(), 2);
    stockBloc.add(EquipmentStockGetEvent{8});
    settle(stockBloc);
    EXPECT_TRUE(stockBloc.state().data.isEmpty());

    goOnline();
    SaisieRepository saisies{client};
    SaisieBox saisieBox{*store};
    EquipmentSaisieBloc saisieBloc(saisies, saisieBox);
    server.route(
            "GET", "/api/v2/saisie/get_saisies_reservations/7",
            FakeAnswer::json(QByteArray(
                    R"([{"id": 3, "quantity": 2, "utilisateur": {"fullName": "Léa Martin"}}])")));
    saisieBloc.add(EquipmentSaisieGetReservationEvent{7});
    settle(saisieBloc);
    ASSERT_EQ(saisieBloc.state().data.size(), 1);
    goOffline();
    saisieBloc.add(EquipmentSaisieGetReservationEvent{7});
    settle(saisieBloc);
    EXPECT_EQ(saisieBloc.state().data.size(), 1); // found again by its article id
    goOnline();
    // Online, a failing server gives an error even though the box still holds the reservation; the
    // stored data stands in only when there is no connection.
    server.route("GET", "/api/v2/saisie/get_saisies_reservations/7",
                 FakeAnswer::json(QByteArray("{}"), 500));
    saisieBloc.add(EquipmentSaisieGetReservationEvent{7});
    settle(saisieBloc);
    EXPECT_EQ(saisieBloc.state().status, StatusEnum::error);
}

} // namespace
