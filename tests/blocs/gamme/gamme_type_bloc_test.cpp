#include "blocs/gamme/gamme_fixture.h"

#include "blocs/gamme/gamme_type_bloc.h"
#include "services/offline/offline_queue.h"

#include <QFile>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class GammeTypeBlocTest : public GammeTest
{
protected:
    void SetUp() override
    {
        GammeTest::SetUp();
        bloc = std::make_unique<GammeTypeBloc>(repository, clock);
    }
    void TearDown() override
    {
        if (bloc)
            runSync(bloc->idle());
        bloc.reset();
        GammeTest::TearDown();
    }

    // The editor opened on routine types 5 and 6 of model 7, 5 shown.
    void open()
    {
        server.route("GET", "/api/gamme/get_gamme/7",
                     FakeAnswer::json("[" + typeJson(5, "Consignation pompe", false, rows(3)) + ","
                                      + typeJson(6, "Vanne", true, rows(1)) + "]"));
        server.route("GET", "/api/gamme/get_metrique/7",
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "dataType": "short_text"},
                         {"id": 5, "dataType": "number_field"},
                         {"id": 6, "dataType": "file_uploader"}])")));
        bloc->add(GammeTypeGetEvent{kModel});
        bloc->add(GammeTypeGetMetricGammeEvent{kModel});
        bloc->add(GammeTypeActiveEvent{5});
        runSync(bloc->idle());
        ASSERT_EQ(bloc->state().gammeTypes.size(), 2);
        ASSERT_EQ(bloc->state().gammeMetrics.size(), 3);
    }
    static QJsonArray rows(int n)
    {
        QJsonArray out;
        for (int i = 1; i <= n; ++i)
            out.append(QJsonObject{{"id", i}, {"1", QStringLiteral("Étape %1").arg(i)}, {"5", i}});
        return out;
    }
    GammeType shown(qint64 id) const
    {
        for (const GammeType &t : bloc->state().gammeTypes) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "routine type " << id << " not listed";
        return {};
    }
    void sync()
    {
        bloc->add(GammeTypeSyncDataEvent{});
        runSync(bloc->idle());
    }
    int queued() const { return int(GammeTypeBox::instance().getValues().size()); }

    std::unique_ptr<GammeTypeBloc> bloc;
};

TEST_F(GammeTypeBlocTest, AddedRowGetsTheNextOrderAndAUniqueIdAndEmptiesTheLine)
{
    open();
    bloc->add(GammeTypeCellAddEvent{"5", "1", "Purger"});
    bloc->add(GammeTypeAddRowEvent{5, 5});
    bloc->add(GammeTypeCellAddEvent{"5", "1", "Fermer"});
    bloc->add(GammeTypeAddRowEvent{5, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 5);
    EXPECT_EQ(t.rawData.at(3).value("5").toInt(), 4);
    EXPECT_EQ(t.rawData.at(4).value("5").toInt(), 5);
    // Two rows within one millisecond keep ids of their own.
    EXPECT_EQ(t.rawData.at(3).value("id").toInt(), kNowMs);
    EXPECT_EQ(t.rawData.at(4).value("id").toInt(), kNowMs + 1);
    EXPECT_TRUE(bloc->state().rowAdds.value("5").toMap().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(GammeTypeBlocTest, RemovedRowRenumbersTheRestAndAnUnknownRowSendsTheRowsUnchanged)
{
    open();
    bloc->add(GameTypeRemoveRowEvent{5, 2, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 2);
    EXPECT_EQ(t.rawData.at(0).value("5").toInt(), 1);
    EXPECT_EQ(t.rawData.at(1).value("id").toInt(), 3);
    EXPECT_EQ(t.rawData.at(1).value("5").toInt(), 2);
    bloc->add(GameTypeRemoveRowEvent{5, 42, 5});
    runSync(bloc->idle());
    EXPECT_EQ(serverTypes.value(5).value("rawData").toArray().size(), 2);
    EXPECT_EQ(accepted.value(5), 2);
}

TEST_F(GammeTypeBlocTest, ValidationTogglesAndDuplicateCopiesEveryCell)
{
    open();
    bloc->add(GammeTypeValidEvent{5});
    runSync(bloc->idle());
    EXPECT_TRUE(serverTypes.value(5).value("isValid").toBool());
    bloc->add(GammeTypeValidEvent{5});
    runSync(bloc->idle());
    EXPECT_FALSE(serverTypes.value(5).value("isValid").toBool());

    ValueMap row = shown(5).rawData.at(0);
    row.insert("6", qint64(7001));
    bloc->add(GammeTypeDuplicateEvent{5, row, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 4);
    EXPECT_EQ(t.rawData.at(3).value("1").toText(), QStringLiteral("Étape 1"));
    EXPECT_EQ(t.rawData.at(3).value("6").toInt(), 7001);
    EXPECT_EQ(t.rawData.at(3).value("5").toInt(), 4);
    EXPECT_EQ(t.rawData.at(3).value("id").toInt(), kNowMs);
}

// A write the server refuses leaves the routine type as it was and says so.
TEST_F(GammeTypeBlocTest, RefusedWritesKeepThePreviousRoutineTypeAndPublishError)
{
    struct Case
    {
        const char *name;
        std::function<void(GammeTypeBloc &)> act;
    };
    const QList<Case> cases = {
            {"add",
             [](GammeTypeBloc &b) {
                 b.add(GammeTypeCellAddEvent{"5", "1", "Purger"});
                 b.add(GammeTypeAddRowEvent{5, 5});
             }},
            {"duplicate",
             [this](GammeTypeBloc &b) {
                 b.add(GammeTypeDuplicateEvent{5, shown(5).rawData.at(0), 5});
             }},
            {"remove",
             [](GammeTypeBloc &b) {
                 b.add(GameTypeRemoveRowEvent{5, 2, 5});
             }},
            {"edit",
             [this](GammeTypeBloc &b) {
                 b.add(GameTypeRowEditEvent{shown(5).rawData.at(1)});
                 b.add(GammeTypeRowEditDataEvent{2, "1", "Changé"});
                 b.add(GammeTypeRowEditActionEvent{5, 2});
             }},
            {"validate",
             [](GammeTypeBloc &b) {
                 b.add(GammeTypeValidEvent{5});
             }},
    };
    open();
    const GammeType before = shown(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script("/api/gamme/update_gamme", {GammeFault::status500});
        const int failures = bloc->state().failures;
        c.act(*bloc);
        runSync(bloc->idle());
        EXPECT_EQ(shown(5), before);
        EXPECT_EQ(bloc->state().status, StatusEnum::error);
        EXPECT_EQ(bloc->state().failures, failures + 1);
        EXPECT_EQ(queued(), 0);
    }
    // What was typed stays: in the new-row line, and the row under edit.
    EXPECT_EQ(bloc->state().rowAdds.value("5")["1"].toText(), QStringLiteral("Purger"));
    EXPECT_EQ(bloc->state().rowEdits.value("2")["1"].toText(), QStringLiteral("Changé"));
}

TEST_F(GammeTypeBlocTest, ColumnsOfflineWithNoneStoredPublishErrorNotLoading)
{
    goOffline();
    bloc->add(GammeTypeGetMetricGammeEvent{kModel});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_TRUE(bloc->state().gammeMetrics.isEmpty());

    GammeMetricBox::instance().put(kModel, {column(1, "short_text"), column(6, "file_uploader")});
    bloc->add(GammeTypeGetMetricGammeEvent{kModel});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().gammeMetrics.size(), 2);
}

TEST_F(GammeTypeBlocTest, OfflineCreationIsListedWhenTheEditorIsReopenedOffline)
{
    GammeModele model;
    model.id = kModel;
    model.name = QStringLiteral("Pompes");
    model.gammeMetrics = TypedList<GammeType>{type(5, {"Ouvrir"}, true)};
    GammeModeleBox::instance().addAll({model});
    goOffline();
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    ASSERT_EQ(bloc->state().gammeTypes.size(), 1);
    EXPECT_EQ(bloc->state().gammeTypes.at(0).id, kNowMs);
    EXPECT_FALSE(bloc->state().gammeTypes.at(0).isValid);

    GammeTypeBloc reopened(repository, clock);
    reopened.add(GammeTypeGetEvent{kModel});
    runSync(reopened.idle());
    ASSERT_EQ(reopened.state().gammeTypes.size(), 2);
    EXPECT_EQ(reopened.state().gammeTypes.at(1).libelle, QStringLiteral("Nouvelle"));
}

TEST_F(GammeTypeBlocTest, OfflineCreationWithoutStoredModelPublishesError)
{
    goOffline();
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(queued(), 0);
}

// The replay: an existing routine type goes back as an update of its id, one made offline as a
// creation, and the editor then names it by the server's id.
TEST_F(GammeTypeBlocTest, ReplaySendsUpdatesAndCreationsWholeAndRemapsTheLocalId)
{
    GammeModele model;
    model.id = kModel;
    GammeModeleBox::instance().addAll({model});
    open();
    goOffline();
    bloc->add(GammeTypeValidEvent{5});
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    bloc->add(GammeTypeActiveEvent{kNowMs});
    bloc->add(GammeTypeCellAddEvent{QString::number(kNowMs), "1", "Isoler"});
    bloc->add(GammeTypeAddRowEvent{kNowMs, 5});
    runSync(bloc->idle());
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(shown(kNowMs).rawData.size(), 1);

    goOnline();
    sync();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(queued(), 0);
    // Type 5: one update, every row, the validity changed offline.
    EXPECT_EQ(accepted.value(5), 1);
    EXPECT_TRUE(serverTypes.value(5).value("isValid").toBool());
    EXPECT_EQ(serverTypes.value(5).value("rawData").toArray().size(), 3);
    // The new one: one creation with its row.
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(serverTypes.value(900).value("libelle").toString(), QStringLiteral("Nouvelle"));
    EXPECT_EQ(serverTypes.value(900).value("rawData").toArray().size(), 1);
    EXPECT_EQ(bloc->state().gammeActiveId, 900);
    EXPECT_EQ(shown(900).rawData.size(), 1);

    // Later edits of it are updates of the server's id.
    bloc->add(GammeTypeValidEvent{900});
    runSync(bloc->idle());
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(accepted.value(900), 2);
}

// Drops, server errors and a restart between replays: every routine type reaches the server
// once, as what it is.
TEST_F(GammeTypeBlocTest, ReplayUnderFaultsSendsEveryRoutineTypeOnce)
{
    struct Case
    {
        const char *name;
        QList<GammeFault> updates;
        QList<GammeFault> creates;
        bool restart;
    };
    const QList<Case> cases = {
            {"drops", {GammeFault::drop}, {GammeFault::drop, GammeFault::drop}, false},
            {"500s",
             {GammeFault::status500, GammeFault::status500},
             {GammeFault::status500},
             false},
            {"mixed with a restart", {GammeFault::drop}, {GammeFault::status500}, true},
    };
    GammeModele model;
    model.id = kModel;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serverTypes.clear();
        accepted.clear();
        creations = 0;
        GammeModeleBox::instance().addAll({model});
        GammeTypeService service(repository, clock);
        service.updatedGammeType(5, type(5, {"Ouvrir", "Fermer"}));
        service.updatedGammeType(6, type(6, {"Purger"}, true));
        clock.advance(10);
        const std::optional<GammeType> created
                = service.addGammeTypeToLocal(QStringLiteral("Locale"), kModel);
        ASSERT_TRUE(created);
        script("/api/gamme/update_gamme", c.updates);
        script("/api/gamme/create_gamme", c.creates);
        for (int run = 0; run < 6 && !GammeTypeBox::instance().getValues().isEmpty(); ++run) {
            if (c.restart && run == 1) {
                bloc.reset();
                restartStore();
                bloc = std::make_unique<GammeTypeBloc>(repository, clock);
            }
            sync();
        }
        EXPECT_EQ(queued(), 0);
        EXPECT_EQ(accepted.value(5), 1);
        EXPECT_EQ(accepted.value(6), 1);
        EXPECT_EQ(creations, 1);
        EXPECT_EQ(serverTypes.value(5).value("rawData").toArray().size(), 2);
        EXPECT_TRUE(serverTypes.value(6).value("isValid").toBool());
        EXPECT_EQ(serverTypes.value(900).value("libelle").toString(), QStringLiteral("Locale"));
        EXPECT_FALSE(GammeTypeService::isLocal(created->id));
        clock.advance(1000);
    }
}

TEST_F(GammeTypeBlocTest, TwoReplaysAtOnceSendEachEntryOnce)
{
    GammeTypeService &service = bloc->service();
    service.updatedGammeType(5, type(5, {"Ouvrir"}));
    service.updatedGammeType(6, type(6, {"Purger"}));
    bloc->add(GammeTypeSyncDataEvent{});
    bloc->add(GammeTypeSyncDataEvent{});
    runSync(bloc->idle());
    EXPECT_EQ(accepted.value(5), 1);
    EXPECT_EQ(accepted.value(6), 1);
    EXPECT_EQ(queued(), 0);
}

// The picture columns decide only which cells are uploaded: without them, or without rows, the
// routine type is still sent.
TEST_F(GammeTypeBlocTest, PictureChecksGateOnlyThePictureUpload)
{
    GammeTypeService &service = bloc->service();
    GammeType empty = type(8, {});
    service.updatedGammeType(5, type(5, {"Ouvrir"}));
    service.updatedGammeType(8, empty);
    sync();
    EXPECT_EQ(accepted.value(5), 1);
    EXPECT_EQ(accepted.value(8), 1);
    EXPECT_EQ(queued(), 0);
}

TEST_F(GammeTypeBlocTest, QueuedPictureIsUploadedOnceAndItsCellTakesTheServerId)
{
    GammeMetricBox::instance().put(kModel, {column(1, "short_text"), column(6, "file_uploader")});
    const QString file = dir.filePath("vanne.png");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png bytes");
    }
    GammeTypeService &service = bloc->service();
    const ValueMap local = service.saveImageToLocal(file, 5);
    EXPECT_EQ(local.value("id").toText(), QStringLiteral("5-%1").arg(kNowMs));
    GammeType t = type(5, {"Ouvrir", "Fermer"});
    t.rawData[0].insert("6", local.value("id"));
    t.rawData[1].insert("6", qint64(42)); // a picture already on the server
    service.updatedGammeType(5, t);
    // The picture goes up, then the routine type is refused: the next replay does not upload
    // the picture again.
    script("/api/gamme/update_gamme", {GammeFault::status500});
    sync();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(uploads, 1);
    sync();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(accepted.value(5), 1);
    const QJsonArray rows = serverTypes.value(5).value("rawData").toArray();
    EXPECT_EQ(rows.at(0).toObject().value("6").toInteger(), 7001);
    EXPECT_EQ(rows.at(1).toObject().value("6").toInteger(), 42);
    EXPECT_FALSE(GammeTypeService::hasStoredImage(local.value("id").toText()));
}

TEST_F(GammeTypeBlocTest, OfflineReplayKeepsTheQueueAndEndsNotInLoading)
{
    bloc->service().updatedGammeType(5, type(5, {"Ouvrir"}));
    goOffline();
    sync();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_TRUE(bloc->state().queued);
    EXPECT_EQ(queued(), 1);
}

} // namespace
