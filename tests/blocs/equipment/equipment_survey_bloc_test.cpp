// The readings holder of the equipment detail: the save body by reading type, the offline
// queues and their replay.

#include "blocs/equipment/equipment_survey_bloc.h"

#include "equipment_fixture.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "storages/activity_boxes.h"
#include "support/multipart_parts.h"

#include <QFile>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kUpdate = QStringLiteral("/api/v3/equipment_survey/update");
const QString kSync = QStringLiteral("/api/v3/equipment_survey/sync");

Survey reading(qint64 id, qint64 type, Value value)
{
    Survey s;
    s.id = id;
    s.name = QStringLiteral("r%1").arg(id);
    s.type = type;
    s.value = std::move(value);
    s.equipmentId = 7;
    return s;
}

class EquipmentSurveyBlocTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        EquipmentTest::SetUp();
        bloc = std::make_unique<EquipmentSurveyBloc>(surveys, assets, fichiers,
                                                     SurveyBox::instance());
        server.route("GET", "/api/releves/get-all-values/7/Releves",
                     FakeAnswer::json(QByteArray(R"([
            {"object_propriete_id": 2, "name": "Pression", "type": 1, "equipement_id": 7, "idx": 2},
            {"object_propriete_id": 1, "name": "Photo", "type": 14, "equipement_id": 7, "idx": 1}])")));
        server.route("PUT", kUpdate, FakeAnswer::json(QByteArray("{}")));
        server.route("POST", kSync, FakeAnswer::json(QByteArray("{}")));
    }
    void TearDown() override
    {
        runSync(bloc->idle());
        bloc.reset();
        EquipmentTest::TearDown();
    }
    void settle() { runSync(bloc->idle()); }
    void load()
    {
        bloc->add(SurveyGetByEquipmentEvent{node(7, "Pompe")});
        settle();
    }
    QList<Value> queued(const char *name)
    {
        QList<Value> out;
        box(name).forEach([&](const MapKey &, const Value &v) { out.append(v); });
        return out;
    }

    SurveyRepository surveys{client};
    AssetRepository assets{client};
    FichierRepository fichiers{client};
    std::unique_ptr<EquipmentSurveyBloc> bloc;
};

TEST(EquipmentSurveySaveBody, EachReadingTypeIsSentInItsForm)
{
    Survey single = reading(3, 3, Value(QStringLiteral("Bon")));
    Option good;
    good.choi = QStringLiteral("Bon");
    single.choices = TypedList<Option>({good});
    Survey unmatched = single;
    unmatched.id = 4;
    unmatched.value = Value(QStringLiteral("Mauvais"));
    Survey nfc = reading(9, 9, Value(QStringLiteral("TAG-1")));
    nfc.tagNFC = QStringLiteral("TAG-1");
    Survey wrongNfc = nfc;
    wrongNfc.id = 10;
    wrongNfc.value = Value(QStringLiteral("TAG-2"));
    const QList<Survey> readings{
            reading(1, 1, Value(qint64(12))),
            reading(2, 2, Value(QStringLiteral("a\"b"))),
            single,
            unmatched,
            reading(5, 5, Value(QDateTime(QDate(2024, 1, 31), QTime(10, 20)))),
            reading(6, 6, Value(QStringLiteral("09:05"))),
            reading(7, 4, Value(ValueList{Value(QStringLiteral("x")), Value(QStringLiteral("y"))})),
            nfc,
            wrongNfc,
            reading(11, 11, Value(ValueMap{{"sig", qint64(1)}})),
            reading(12, 1, Value()), // not filled: left out
            reading(14, 14, Value(EquipmentSurveyBloc::kLocalPhotoValue)),
    };
    EXPECT_EQ(toJson(Value(EquipmentSurveyBloc::saveBody(readings, 7))),
              QByteArray(R"({"surveys":[)"
                         R"({"id":1,"value":"12","type":1},)"
                         R"({"id":2,"value":"\"a\\\"b\"","type":2},)"
                         R"({"id":3,"value":"Bon","type":3},)"
                         R"({"id":4,"value":"","type":3},)"
                         R"({"id":5,"value":"\"2024-01-31\"","type":5},)"
                         R"({"id":6,"value":"\"9:5\"","type":6},)"
                         R"({"id":7,"value":"[\"x\",\"y\"]","type":4},)"
                         R"({"id":9,"value":"\"TAG-1\"","type":9},)"
                         R"({"id":10,"value":"","type":9},)"
                         R"({"id":11,"value":{"sig":1},"type":11},)"
                         R"({"id":14,"value":"-9999","type":14}],"equipmentId":7})"));
    EXPECT_EQ(toJson(Value(EquipmentSurveyBloc::saveBody({}, 7))),
              R"({"surveys":[],"equipmentId":7})");
}

TEST_F(EquipmentSurveyBlocTest, ALoadOrdersStoresAndResetsTheReadings)
{
    load();
    ASSERT_EQ(bloc->state().data.size(), 2);
    EXPECT_EQ(bloc->state().data[0].name, "Photo");
    EXPECT_EQ(bloc->state().status, StatusEnum::success);

    // Offline: the stored readings of that equipment; none for one never loaded.
    goOffline();
    load();
    EXPECT_EQ(bloc->state().data.size(), 2);
    bloc->add(SurveyGetByEquipmentEvent{node(8, "Vanne")});
    settle();
    EXPECT_TRUE(bloc->state().data.isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(EquipmentSurveyBlocTest, ASaveIsSentOrQueuedAndLeavesOnlyPhotoValues)
{
    load();
    bloc->add(SurveyChangeEvent{2, Value(qint64(5))});
    bloc->add(SurveyChangeEvent{1, Value(qint64(40))});
    settle();
    bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
    settle();
    EXPECT_EQ(
            server.lastRequest().body,
            R"({"surveys":[{"id":1,"value":"40","type":14},{"id":2,"value":"5","type":1}],"equipmentId":7})");
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    EXPECT_EQ(bloc->state().data[0].value, Value(qint64(40)));
    EXPECT_TRUE(bloc->state().data[1].value.isNull());

    goOffline();
    bloc->add(SurveyChangeEvent{2, Value(qint64(6))});
    bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    ASSERT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 1);
}

TEST_F(EquipmentSurveyBlocTest, TheReplayRemovesOnlyTheSavesItSent)
{
    load();
    goOffline();
    for (qint64 v : {1, 2}) {
        bloc->add(SurveyChangeEvent{2, Value(v)});
        bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
        settle();
    }
    ASSERT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 2);
    goOnline();
    FakeAnswer slow = FakeAnswer::json(QByteArray("{}"));
    slow.delayMs = 200;
    server.route("POST", kSync, slow);
    server.clearRequests();
    bloc->add(SurveySyncEvent{});
    ASSERT_TRUE(server.waitForRequests(1));
    // A save queued while the replay's request runs.
    runSync(box(EquipmentSurveyBloc::kSaveQueueBox).add(Value(ValueMap{{"late", true}})));
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    ASSERT_EQ(server.requestsTo(kSync).size(), 1);
    EXPECT_EQ(server.requestsTo(kSync)[0].json().toArray().size(), 2);
    const QList<Value> left = queued(EquipmentSurveyBloc::kSaveQueueBox);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0], Value(ValueMap{{"late", true}}));

    // A failed replay keeps the queue; an empty one sends nothing.
    server.route("POST", kSync, FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(SurveySyncEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 1);
}

TEST_F(EquipmentSurveyBlocTest, AnOfflinePhotoShowsLocallyAndIsQueued)
{
    load();
    goOffline();
    const Survey photo = bloc->state().data[0];
    ValueMap payload{{"tracks", ValueList{Value(qint64(1))}}, {"titre", QStringLiteral("t")}};
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QFile file(shot);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    bloc->add(SurveyUploadDrawingPhotoEvent{shot, payload, photo});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data[0].value, Value(EquipmentSurveyBloc::kLocalPhotoValue));
    EXPECT_EQ(bloc->state().data[0].imageConfig["nom"], Value(QStringLiteral("shot.png")));
    EXPECT_TRUE(
            box(EquipmentSurveyBloc::kAssetQueueBox).containsKey(MapKey(QStringLiteral("7-1"))));

    // Removed again offline: the queued upload goes with it.
    bloc->add(SurveyDeleteDrawingPhotoEvent{photo});
    settle();
    EXPECT_TRUE(bloc->state().data[0].value.isNull());
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
}

TEST_F(EquipmentSurveyBlocTest, AQueuedPhotoIsUploadedOnceByTheReplayAndLeavesTheQueue)
{
    load();
    goOffline();
    const Survey photo = bloc->state().data[0];
    const ValueMap payload = jsonObject(
            R"({"titre":"Schema","mergedFile":"data:image/png;base64,UE5H","tracks":[{"x":1}]})");
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QFile file(shot);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    bloc->add(SurveyUploadDrawingPhotoEvent{shot, payload, photo});
    settle();
    ASSERT_EQ(queued(EquipmentSurveyBloc::kAssetQueueBox).size(), 1);
    ASSERT_EQ(queued(EquipmentSurveyBloc::kAssetQueueBox)[0]["type"], Value(qint64(14)));

    goOnline();
    server.route("POST", "/api/fichier/uploadAll",
                 FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/shot.png"}])")));
    server.route("POST", "/api/fichier/upload_asset", FakeAnswer::json(QByteArray(R"({"id":55})")));
    server.route("POST", "/api/equipment/releves/set-captured-value",
                 FakeAnswer::json(QByteArray(R"({"value":"55","savedValue":{"histories":[]}})")));
    server.clearRequests();
    // A second sync finds the queue empty and sends the photo no more.
    for (int i = 0; i < 2; ++i) {
        bloc->add(SurveySyncEvent{});
        settle();
        EXPECT_EQ(bloc->state().status, StatusEnum::success);
    }
    const QList<RecordedRequest> uploads = server.requestsTo("/api/fichier/upload_asset");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(describe(uploads[0]),
              QStringList({"upload_type=3", "titre=Schema", "merged_png=data:image/png;base64,UE5H",
                           R"(image_drawing_track=[{"x":1,"path":"/up/shot.png"}])"}));
    const QList<RecordedRequest> captured
            = server.requestsTo("/api/equipment/releves/set-captured-value");
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0].json().toObject().value("value").toString(), "55");
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
}

} // namespace
