/*
 * Checks the routine type editor's bloc together with the offline replay, over a real store and a
 * fake server. An edit goes through the bloc to the server at once; when the server cannot be
 * reached or fails, the routine type waits in the store and the replay sends it later. The replay
 * reports back to the bloc through notes, so that local ids and picture keys give way to the
 * server's. Tests wait on idle() after events and use sync() to run one replay. The fake server's
 * records of accepted writes, order and creation keys show that nothing went out twice or under a
 * local id.
 */
#include "blocs/gamme/gamme_fixture.h"

#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/gamme/gamme_type_queues.h"
#include "services/offline/offline_replay.h"

#include <QFile>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Holds the bloc, its boxes and the replay as separate pointers so that a test can drop and
// rebuild them in the middle, as a restart does.
class GammeTypeBlocTest : public GammeTest
{
protected:
    void SetUp() override
    {
        GammeTest::SetUp();
        // The bloc comes first because makeBloc() also makes the boxes, and makeReplay() hands
        // boxes->types to the queues.
        makeBloc();
        makeReplay();
    }
    void TearDown() override
    {
        // Lets pending events finish while the boxes, the replay and the server still exist. The
        // replay then goes before the bloc that its notes call.
        if (bloc)
            runSync(bloc->idle());
        replay.reset();
        bloc.reset();
        GammeTest::TearDown();
    }

    void makeBloc()
    {
        // Replaces the boxes, so a bloc or replay built on the old ones has to be gone first;
        // restart() sees to that.
        boxes = std::make_unique<RoutineBoxes>(*store);
        bloc = std::make_unique<GammeTypeBloc>(
                repository, GammeTypeBoxes{boxes->types, boxes->models, boxes->columns}, clock);
    }
    // The one replay with the routine type queues, telling the editor, for user 7.
    void makeReplay()
    {
        replay = std::make_unique<offline::OfflineReplay>();
        GammeTypeReplayNotes notes;
        // The notes capture the fixture and look up bloc at the time of the call, so they reach
        // the bloc in place at that moment and do nothing when there is none.
        notes.created = [this](qint64 local, qint64 server) {
            if (bloc)
                bloc->serverIdGiven(local, server);
        };
        notes.picture = [this](const QString &key, const std::optional<ValueMap> &uploaded) {
            if (bloc)
                bloc->pictureDone(key, uploaded);
        };
        notes.givenUp = [this](qint64 local) {
            if (bloc)
                bloc->givenUp(local);
        };
        addGammeTypeQueues(*replay, repository, boxes->types, std::move(notes));
        // No run of its own while a test runs.
        replay->setRetryDelays(600000, 600000);
        // Set after the queues are added; restart() comes through here too, so a rebuilt replay
        // has the same user as the one before it.
        replay->setSessionUser(7);
    }
    // The program stops and starts again from its files.
    void restart()
    {
        // Whatever uses the store goes before it is closed; the boxes, bloc and replay are then
        // made over the reopened one. The clock and the fake server's memory of creation keys
        // carry on, so a creation repeated after the restart is still recognised.
        replay.reset();
        bloc.reset();
        restartStore();
        makeBloc();
        makeReplay();
    }

    // The editor opened on routine types 5 and 6 of model 7, 5 shown.
    void open()
    {
        // Type 5 starts with three rows and not validated, type 6 with one row and validated;
        // later counts start from these numbers.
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
        // These ASSERTs leave open() alone and not the test that called it, so a failed load shows
        // up as further failures there.
        ASSERT_EQ(bloc->state().gammeTypes.size(), 2);
        ASSERT_EQ(bloc->state().gammeMetrics.size(), 3);
    }
    // Rows numbered from 1, with the order in column "5" equal to the id: the last of rows(3) is
    // {"id": 3, "1": "Étape 3", "5": 3}.
    static QJsonArray rows(int n)
    {
        QJsonArray out;
        for (int i = 1; i <= n; ++i)
            out.append(QJsonObject{{"id", i}, {"1", QStringLiteral("Étape %1").arg(i)}, {"5", i}});
        return out;
    }
    // The routine model and its columns as the device stores them, for work done offline.
    static void storeModel()
    {
        // An offline creation needs the stored model, and an offline column load needs the stored
        // columns.
        GammeModele model;
        model.id = kModel;
        model.name = QStringLiteral("Pompes");
        GammeModeleBox::instance().addAll({model});
        GammeMetricBox::instance().put(
                kModel,
                {column(1, "short_text"), column(5, "number_field"), column(6, "file_uploader")});
    }
    QString pictureFile(const char *name) const
    {
        // Written into the test's temporary folder; a second call with the same name overwrites
        // the file.
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png bytes");
        return path;
    }
    // Returns a copy, so callers may change it without touching the bloc's state. For an id that
    // is not listed it records a failure and returns an empty routine type, and the test goes on.
    GammeType shown(qint64 id) const
    {
        for (const GammeType &t : bloc->state().gammeTypes) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "routine type " << id << " not listed";
        return {};
    }
    offline::ReplaySummary sync()
    {
        // One replay run, then a wait on the bloc, so that the ids and pictures the notes reported
        // are in its state before a test reads it.
        const offline::ReplaySummary summary = runSync(replay->run());
        runSync(bloc->idle());
        return summary;
    }
    // Counts stored routine types, not changes: several offline changes to one type count as one.
    int queued() const { return int(GammeTypeBox::instance().getValues().size()); }
    int pictures() const
    {
        return int(store->box(QString::fromLatin1(GammeTypeService::kImageBox)).size());
    }
    QJsonObject serverRow(qint64 type, int row) const
    {
        // A type or row the server does not have gives an empty object, because Qt's JSON lookups
        // return an undefined value when out of range.
        return serverTypes.value(type).value("rawData").toArray().at(row).toObject();
    }

    std::unique_ptr<RoutineBoxes> boxes;
    std::unique_ptr<GammeTypeBloc> bloc;
    std::unique_ptr<offline::OfflineReplay> replay;
};

TEST_F(GammeTypeBlocTest, AddedRowGetsTheNextOrderAndAUniqueIdAndEmptiesTheLine)
{
    open();
    // The cells are typed into the line of type 5; the 5 at the end of the add-row event is the
    // column that holds the order.
    bloc->add(GammeTypeCellAddEvent{"5", "1", "Purger"});
    bloc->add(GammeTypeAddRowEvent{5, 5});
    bloc->add(GammeTypeCellAddEvent{"5", "1", "Fermer"});
    bloc->add(GammeTypeAddRowEvent{5, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 5);
    // Type 5 opened with orders 1 to 3, so the new rows take 4 and 5.
    EXPECT_EQ(t.rawData.at(3).value("5").toInt(), 4);
    EXPECT_EQ(t.rawData.at(4).value("5").toInt(), 5);
    // Two rows within one millisecond keep ids of their own.
    EXPECT_EQ(t.rawData.at(3).value("id").toInt(), kNowMs);
    // The fixed clock gives both rows the same millisecond, so the second id has to move on by
    // one.
    EXPECT_EQ(t.rawData.at(4).value("id").toInt(), kNowMs + 1);
    EXPECT_TRUE(bloc->state().rowAdds.value("5").toMap().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(GammeTypeBlocTest, RemovedRowRenumbersTheRestAndAnUnknownRowSendsTheRowsUnchanged)
{
    open();
    // Takes out row 2 of three. Row 3 keeps its id, and its order drops from 3 to 2, leaving no
    // gap.
    bloc->add(GameTypeRemoveRowEvent{5, 2, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 2);
    EXPECT_EQ(t.rawData.at(0).value("5").toInt(), 1);
    EXPECT_EQ(t.rawData.at(1).value("id").toInt(), 3);
    EXPECT_EQ(t.rawData.at(1).value("5").toInt(), 2);
    // There is no row 42, yet the update still goes out with the two remaining rows, which is why
    // two accepted writes are expected.
    bloc->add(GameTypeRemoveRowEvent{5, 42, 5});
    runSync(bloc->idle());
    EXPECT_EQ(serverTypes.value(5).value("rawData").toArray().size(), 2);
    EXPECT_EQ(accepted.value(5), 2);
}

TEST_F(GammeTypeBlocTest, ValidationTogglesAndDuplicateCopiesEveryCell)
{
    open();
    // The event carries no value, so each one flips the validity the type has at that moment:
    // false to true, then true to false.
    bloc->add(GammeTypeValidEvent{5});
    runSync(bloc->idle());
    EXPECT_TRUE(serverTypes.value(5).value("isValid").toBool());
    bloc->add(GammeTypeValidEvent{5});
    runSync(bloc->idle());
    EXPECT_FALSE(serverTypes.value(5).value("isValid").toBool());

    ValueMap row = shown(5).rawData.at(0);
    // This picture cell exists in the event's row alone, so finding it in the copy shows that the
    // copy is made from the row passed in and not from the listed one.
    row.insert("6", qint64(7001));
    bloc->add(GammeTypeDuplicateEvent{5, row, 5});
    runSync(bloc->idle());
    const GammeType t = shown(5);
    ASSERT_EQ(t.rawData.size(), 4);
    EXPECT_EQ(t.rawData.at(3).value("1").toText(), QStringLiteral("Étape 1"));
    EXPECT_EQ(t.rawData.at(3).value("6").toInt(), 7001);
    // Order and id are the two cells that do not come from the source row: the order follows the
    // three existing rows and the id comes from the clock.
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
    // One case for each kind of write. They run in turn on the same bloc, so text left by one case
    // is still there in the later ones.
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
    // One snapshot serves all the cases, since a refused write must leave the type as it was.
    const GammeType before = shown(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One fault for one update: the case's write uses it up, so none is left for the next
        // case.
        script("/api/gamme/update_gamme", {GammeFault::status400});
        const int failures = bloc->state().failures;
        c.act(*bloc);
        runSync(bloc->idle());
        EXPECT_EQ(shown(5), before);
        EXPECT_EQ(bloc->state().status, StatusEnum::error);
        EXPECT_EQ(bloc->state().failures, failures + 1);
        // A refusal is final: the same content would be refused again, so nothing is queued,
        // unlike after a status 500.
        EXPECT_EQ(queued(), 0);
    }
    // What was typed stays: in the new-row line, and the row under edit.
    EXPECT_EQ(bloc->state().rowAdds.value("5")["1"].toText(), QStringLiteral("Purger"));
    EXPECT_EQ(bloc->state().rowEdits.value("2")["1"].toText(), QStringLiteral("Changé"));
}

// A server that fails (not one that refuses) loses nothing: the change, and a new routine type,
// wait on the device and the replay sends them; the creation under the key of the first attempt.
TEST_F(GammeTypeBlocTest, AFailingServerKeepsTheWorkOnTheDeviceForTheReplay)
{
    storeModel();
    open();
    script("/api/gamme/update_gamme", {GammeFault::status500});
    script("/api/gamme/create_gamme", {GammeFault::status500});
    bloc->add(GammeTypeValidEvent{5});
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    // Work kept on the device counts as done for the editor: the status is success and the new
    // validity shows, although the server took neither write.
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_TRUE(shown(5).isValid);
    EXPECT_EQ(queued(), 2);

    const offline::ReplaySummary summary = sync();
    EXPECT_EQ(summary.sent, 2);
    EXPECT_EQ(queued(), 0);
    EXPECT_TRUE(serverTypes.value(5).value("isValid").toBool());
    EXPECT_EQ(serverTypes.value(900).value("libelle").toString(), QStringLiteral("Nouvelle"));
    // The server notes the key before it applies a fault, so the failed attempt and the replay's
    // both appear, and they must carry the same one.
    ASSERT_EQ(creationKeys.size(), 2);
    EXPECT_FALSE(creationKeys.at(0).isEmpty());
    EXPECT_EQ(creationKeys.at(0), creationKeys.at(1));
    EXPECT_EQ(shown(900).libelle, QStringLiteral("Nouvelle"));
}

TEST_F(GammeTypeBlocTest, ColumnsOfflineWithNoneStoredPublishErrorNotLoading)
{
    // With neither server nor stored columns the load has to end in error, so that the editor does
    // not stay on loading.
    goOffline();
    bloc->add(GammeTypeGetMetricGammeEvent{kModel});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_TRUE(bloc->state().gammeMetrics.isEmpty());

    GammeMetricBox::instance().put(kModel, {column(1, "short_text"), column(6, "file_uploader")});
    bloc->add(GammeTypeGetMetricGammeEvent{kModel});
    runSync(bloc->idle());
    // Stored columns are enough for success here, even though the server is still out of reach.
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().gammeMetrics.size(), 2);
}

TEST_F(GammeTypeBlocTest, OfflineCreationIsListedWhenTheEditorIsReopenedOffline)
{
    GammeModele model;
    model.id = kModel;
    model.name = QStringLiteral("Pompes");
    // Type 5 sits inside the stored model and is what an offline reopening finds beside the new
    // creation.
    model.gammeMetrics = TypedList<GammeType>{type(5, {"Ouvrir"}, true)};
    GammeModeleBox::instance().addAll({model});
    goOffline();
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    // The list was not loaded in this bloc, so the creation is its one entry, under the clock's
    // time as its local id.
    ASSERT_EQ(bloc->state().gammeTypes.size(), 1);
    EXPECT_EQ(bloc->state().gammeTypes.at(0).id, kNowMs);
    EXPECT_FALSE(bloc->state().gammeTypes.at(0).isValid);

    // A second bloc on the same boxes starts with no state of its own, so what it lists comes from
    // the store: type 5 of the model first, then the creation.
    GammeTypeBloc reopened(repository, GammeTypeBoxes{boxes->types, boxes->models, boxes->columns},
                           clock);
    reopened.add(GammeTypeGetEvent{kModel});
    runSync(reopened.idle());
    ASSERT_EQ(reopened.state().gammeTypes.size(), 2);
    EXPECT_EQ(reopened.state().gammeTypes.at(1).libelle, QStringLiteral("Nouvelle"));
}

TEST_F(GammeTypeBlocTest, OfflineCreationWithoutStoredModelPublishesError)
{
    // No model is stored in this test, so the creation has nothing to attach to: it ends in error
    // and leaves no half-made entry in the queue.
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
    // Stored because the creation below is made offline and fails without its model.
    GammeModeleBox::instance().addAll({model});
    open();
    goOffline();
    bloc->add(GammeTypeValidEvent{5});
    bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
    runSync(bloc->idle());
    // The clock has not moved, so kNowMs is the id the creation was given.
    bloc->add(GammeTypeActiveEvent{kNowMs});
    bloc->add(GammeTypeCellAddEvent{QString::number(kNowMs), "1", "Isoler"});
    bloc->add(GammeTypeAddRowEvent{kNowMs, 5});
    runSync(bloc->idle());
    // Type 5 and the new type. The added row went into the stored creation and did not become a
    // third entry.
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
    // The new one: one creation with its row, and nothing more to send.
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(accepted.value(900), 1);
    EXPECT_EQ(serverTypes.value(900).value("libelle").toString(), QStringLiteral("Nouvelle"));
    EXPECT_EQ(serverTypes.value(900).value("rawData").toArray().size(), 1);
    // The active id was the local one until the creation was answered; it has to follow to 900 or
    // the editor would point at a type that is gone.
    EXPECT_EQ(bloc->state().gammeActiveId, 900);
    EXPECT_EQ(shown(900).rawData.size(), 1);

    // Later edits of it are updates of the server's id.
    bloc->add(GammeTypeValidEvent{900});
    runSync(bloc->idle());
    EXPECT_EQ(creations, 1);
    // The creation counts as one accepted write under 900 and this update as the second.
    EXPECT_EQ(accepted.value(900), 2);
}

// A routine type made offline with a picture and then validated: the picture, then the
// creation (the same creation key on every attempt), then the validity as a change of the
// server's id; a local id never reaches the server, whether an attempt fails or its answer is
// lost and the program restarts.
TEST_F(GammeTypeBlocTest, CreatedOfflineWithPictureAndValidityGoesOutOnceUnderItsServerId)
{
    struct Case
    {
        const char *name;
        GammeFault creation;
        bool restart;
    };
    const QList<Case> cases = {
            {"a failed creation", GammeFault::status500, false},
            {"a creation whose answer is lost, then a restart", GammeFault::lost, true},
    };
    storeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fake server, so its records are emptied and its numbering starts
        // again at 900 and 7001. Its table of creation keys is not emptied, so the second case
        // depends on its creation having a new key.
        taken.clear();
        creationKeys.clear();
        serverTypes.clear();
        accepted.clear();
        creations = 0;
        uploads = 0;
        clock.advance(1000);
        // Read after the clock has moved and before the creation, because the local id is the
        // clock's time when the type is made.
        const qint64 local = clock.nowMs();
        const QString file = pictureFile("vanne.png");
        goOffline();
        bloc->add(GammeTypeGetMetricGammeEvent{kModel});
        bloc->add(GammeTypeAddNewGammeEvent{"Nouvelle", kModel});
        runSync(bloc->idle());
        ASSERT_EQ(shown(local).id, local);
        bloc->add(GammeTypeActiveEvent{local});
        bloc->add(GammeTypeCellAddEvent{QString::number(local), "1", "Isoler"});
        // The picture column takes a file path; once the row is added, the picture is stored on
        // the device and waits in a queue of its own.
        bloc->add(GammeTypeCellAddEvent{QString::number(local), "6", file});
        bloc->add(GammeTypeAddRowEvent{local, 5});
        runSync(bloc->idle());
        bloc->add(GammeTypeValidEvent{local});
        runSync(bloc->idle());
        // Creation, row and validity share one stored routine type, so one entry is expected
        // beside the one picture.
        ASSERT_EQ(queued(), 1);
        ASSERT_EQ(pictures(), 1);

        goOnline();
        // The first creation meets the case's fault and the first update a 500, so the replay has
        // to resume after each step.
        script("/api/gamme/create_gamme", {c.creation});
        script("/api/gamme/update_gamme", {GammeFault::status500});
        // Six runs are more than the scripted faults need. The bound makes stuck work fail the
        // checks below instead of looping forever.
        for (int run = 0; run < 6 && (queued() > 0 || pictures() > 0); ++run) {
            sync();
            if (c.restart && run == 0)
                restart();
        }
        EXPECT_EQ(queued(), 0);
        EXPECT_EQ(pictures(), 0);
        // Lists what the server took, not what was tried: a 500 leaves no entry, and a creation
        // repeated under a known key adds none.
        EXPECT_EQ(taken, (QStringList{"upload 7001", "create 900", "update 900"}));
        // Two requests in both cases. After the 500 the second one creates the type; after the
        // lost answer it gets back the 900 already made.
        ASSERT_EQ(creationKeys.size(), 2);
        EXPECT_FALSE(creationKeys.at(0).isEmpty());
        EXPECT_EQ(creationKeys.at(1), creationKeys.at(0));
        EXPECT_FALSE(serverTypes.contains(local));
        EXPECT_TRUE(serverTypes.value(900).value("isValid").toBool());
        EXPECT_EQ(serverRow(900, 0).value("6").toInteger(), 7001);
        EXPECT_EQ(serverRow(900, 0).value("1").toString(), QStringLiteral("Isoler"));
        EXPECT_FALSE(GammeTypeService::isLocal(local));

        // The bloc made by the restart has not opened the editor, so it has no list or active type
        // to check.
        if (c.restart)
            continue;
        // The editor names it and its picture by the server's ids: its next change too.
        EXPECT_EQ(bloc->state().gammeActiveId, 900);
        EXPECT_EQ(shown(900).rawData.at(0).value("6").toInt(), 7001);
        bloc->add(GammeTypeValidEvent{900});
        runSync(bloc->idle());
        // Validity was true, so this flips it back to false, in an update that still names the
        // picture 7001.
        EXPECT_EQ(taken.last(), QStringLiteral("update 900"));
        EXPECT_FALSE(serverTypes.value(900).value("isValid").toBool());
        EXPECT_EQ(serverRow(900, 0).value("6").toInteger(), 7001);
    }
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
    // Drops and 500s come before the server takes a request, so they leave no write behind; a lost
    // answer comes after, so just the creation key keeps the repeat from making a second type.
    const QList<Case> cases = {
            {"drops", {GammeFault::drop}, {GammeFault::drop, GammeFault::drop}, false},
            {"500s",
             {GammeFault::status500, GammeFault::status500},
             {GammeFault::status500},
             false},
            {"mixed with a restart", {GammeFault::drop}, {GammeFault::status500}, true},
            {"creation answers lost", {}, {GammeFault::lost, GammeFault::lost}, true},
    };
    GammeModele model;
    model.id = kModel;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serverTypes.clear();
        accepted.clear();
        creations = 0;
        GammeModeleBox::instance().addAll({model});
        // Queues the work directly, without the editor. It is built on boxes that restart()
        // replaces, so each case makes its own and does not use it after the replay loop.
        GammeTypeService service(boxes->types, boxes->models, clock);
        service.updatedGammeType(5, type(5, {"Ouvrir", "Fermer"}));
        service.updatedGammeType(6, type(6, {"Purger"}, true));
        clock.advance(10);
        const std::optional<GammeType> created
                = service.addGammeTypeToLocal(QStringLiteral("Locale"), kModel);
        ASSERT_TRUE(created);
        script("/api/gamme/update_gamme", c.updates);
        script("/api/gamme/create_gamme", c.creates);
        for (int run = 0; run < 6 && queued() > 0; ++run) {
            // Restarts before the second run, so the work left over from the first one has to come
            // back from the files.
            if (c.restart && run == 1)
                restart();
            sync();
        }
        EXPECT_EQ(queued(), 0);
        EXPECT_EQ(accepted.value(5), 1);
        EXPECT_EQ(accepted.value(6), 1);
        // With two lost answers the server makes 900 at the first request and finds it by its key
        // at the next ones, so the count stays at 1.
        EXPECT_EQ(creations, 1);
        EXPECT_EQ(serverTypes.value(5).value("rawData").toArray().size(), 2);
        EXPECT_TRUE(serverTypes.value(6).value("isValid").toBool());
        EXPECT_EQ(serverTypes.value(900).value("libelle").toString(), QStringLiteral("Locale"));
        EXPECT_FALSE(GammeTypeService::isLocal(created->id));
        // Moves the time on so that the next case's creation gets a local id of its own.
        clock.advance(1000);
    }
}

// Without rows, or with no picture on the device, a routine type goes as it is.
TEST_F(GammeTypeBlocTest, RoutineTypesWithoutPicturesGoAtOnce)
{
    GammeTypeService &service = bloc->service();
    service.updatedGammeType(5, type(5, {"Ouvrir"}));
    // Type 8 has no rows at all and still has to be sent.
    service.updatedGammeType(8, type(8, {}));
    sync();
    EXPECT_EQ(accepted.value(5), 1);
    EXPECT_EQ(accepted.value(8), 1);
    EXPECT_EQ(queued(), 0);
}

TEST_F(GammeTypeBlocTest, QueuedPictureIsUploadedOnceAndItsCellTakesTheServerId)
{
    GammeTypeService &service = bloc->service();
    // The key joins the routine type's id and the clock's time, so a cell holding it can be told
    // from a server's numeric picture id.
    const ValueMap local = service.saveImageToLocal(pictureFile("vanne.png"), 5);
    EXPECT_EQ(local.value("id").toText(), QStringLiteral("5-%1").arg(kNowMs));
    GammeType t = type(5, {"Ouvrir", "Fermer"});
    t.rawData[0].insert("6", local.value("id"));
    t.rawData[1].insert("6", qint64(42)); // a picture already on the server
    t.arrImage = TypedList<Value>(
            QList<Value>{Value(ValueMap{{"id", local.value("id")}, {"path", "/tmp/v.png"}})});
    service.updatedGammeType(5, t);
    // The picture goes up, then the routine type fails: the next replay does not upload the
    // picture again.
    script("/api/gamme/update_gamme", {GammeFault::status500});
    // The picture goes up in this run and the routine type is the one piece kept.
    EXPECT_EQ(sync().kept, 1);
    EXPECT_EQ(uploads, 1);
    sync();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(accepted.value(5), 1);
    // The first upload is numbered 7000 + 1. The replay puts that id in place of the device's key
    // and leaves the 42 of the other row alone.
    EXPECT_EQ(serverRow(5, 0).value("6").toInteger(), 7001);
    EXPECT_EQ(serverRow(5, 1).value("6").toInteger(), 42);
    EXPECT_FALSE(GammeTypeService::hasStoredImage(local.value("id").toText()));
    EXPECT_EQ(pictures(), 0);
}

// An upload answered without the picture's id: the picture stays, and the routine type that
// names it waits rather than go with the device's key.
TEST_F(GammeTypeBlocTest, PictureAnsweredWithoutIdKeepsItsRoutineType)
{
    GammeTypeService &service = bloc->service();
    const QString key = service.saveImageToLocal(pictureFile("vanne.png"), 5).value("id").toText();
    GammeType t = type(5, {"Ouvrir"});
    t.rawData[0].insert("6", key);
    service.updatedGammeType(5, t);
    // Type 6 names no picture, so it shows that a held type does not hold up the others.
    service.updatedGammeType(6, type(6, {"Purger"}));
    script("/api/fichier/upload_gamme_image", {GammeFault::noId});

    const offline::ReplaySummary first = sync();
    // The picture is kept for another attempt and type 5 waits on it. The server did take the
    // upload, which is why "upload 7001" is listed.
    EXPECT_EQ(first.kept, 1);
    EXPECT_EQ(first.waiting, 1);
    EXPECT_EQ(taken, (QStringList{"upload 7001", "update 6"}));
    EXPECT_TRUE(GammeTypeService::hasStoredImage(key));
    EXPECT_EQ(queued(), 1);
    QStringList waiting;
    for (const offline::WaitingWork &w : replay->waiting())
        waiting.append(w.queue + QLatin1Char(' ') + w.work.key.toString());
    EXPECT_EQ(waiting,
              (QStringList{kGammeTypePictureQueue + QLatin1Char(' ') + key,
                           kGammeTypeUpdateQueue + QStringLiteral(" 5")}));

    sync();
    // The retry is a new upload with its own number, so the cell must end with 7002 and not 7001.
    EXPECT_EQ(taken, (QStringList{"upload 7001", "update 6", "upload 7002", "update 5"}));
    EXPECT_EQ(serverRow(5, 0).value("6").toInteger(), 7002);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(pictures(), 0);
}

// A creation the server refuses is listed with its reason and holds only what depends on it;
// given up, it leaves the device and the editor.
TEST_F(GammeTypeBlocTest, RefusedCreationIsListedAndHoldsOnlyItsOwnWork)
{
    storeModel();
    GammeTypeService &service = bloc->service();
    const std::optional<GammeType> created
            = service.addGammeTypeToLocal(QStringLiteral("Locale"), kModel);
    ASSERT_TRUE(created);
    // Marks the local type as valid, which adds a second piece of work that cannot go before the
    // creation has given a server id.
    service.updatedGammeType(created->id, created->copyWith(std::nullopt, std::nullopt, true));
    service.updatedGammeType(5, type(5, {"Ouvrir"}));
    script("/api/gamme/create_gamme", {GammeFault::status400});

    const offline::ReplaySummary first = sync();
    // The creation is refused and the validity waits behind it, while type 5, which does not
    // depend on them, goes out in the same run.
    EXPECT_EQ(first.refused, 1);
    EXPECT_EQ(first.waiting, 1);
    EXPECT_EQ(taken, QStringList{"update 5"});
    const QList<offline::WaitingWork> listed = replay->waiting();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).queue, kGammeTypeCreationQueue);
    EXPECT_TRUE(listed.at(0).refused);
    EXPECT_EQ(listed.at(0).reason, QStringLiteral("Libellé déjà utilisé"));
    EXPECT_EQ(listed.at(0).work.label, QStringLiteral("Création de la gamme « Locale »"));
    EXPECT_EQ(listed.at(1).queue, kGammeTypeUpdateQueue);
    EXPECT_FALSE(listed.at(1).refused);

    // Not sent again by itself.
    sync();
    // The key list still has one entry, so the second run sent no creation.
    EXPECT_EQ(creationKeys.size(), 1);

    // Its validity goes with it: both are the one stored routine type.
    EXPECT_EQ(runSync(replay->discard(kGammeTypeCreationQueue, listed.at(0).work.key)), 1);
    EXPECT_TRUE(replay->waiting().isEmpty());
    EXPECT_EQ(queued(), 0);
    EXPECT_FALSE(GammeTypeService::isLocal(created->id));
}

// Changed offline, then changed again online once the server answers: the online change holds
// the offline one and is the newer, so the queued version is not sent over it.
TEST_F(GammeTypeBlocTest, AnOnlineEditIsNotUndoneByAnOlderQueuedVersion)
{
    open();
    goOffline();
    bloc->add(GammeTypeCellAddEvent{"5", "1", "Purger"});
    bloc->add(GammeTypeAddRowEvent{5, 5});
    runSync(bloc->idle());
    ASSERT_EQ(queued(), 1);

    goOnline();
    // Sent from the bloc's current rows, which already include the one added offline: 3 + 1 - 1 =
    // 3, with "Purger" last.
    bloc->add(GameTypeRemoveRowEvent{5, 1, 5});
    runSync(bloc->idle());
    // The accepted update also clears the stored version; left there, the next replay would send
    // it and bring the removed row back.
    EXPECT_EQ(queued(), 0);
    sync();
    EXPECT_EQ(taken, QStringList{"update 5"});
    const QJsonArray onServer = serverTypes.value(5).value("rawData").toArray();
    ASSERT_EQ(onServer.size(), 3);
    EXPECT_EQ(onServer.at(2).toObject().value("1").toString(), QStringLiteral("Purger"));
}

TEST_F(GammeTypeBlocTest, AnUnreachableServerKeepsEveryPieceForTheNextRun)
{
    GammeTypeService &service = bloc->service();
    const QString key = service.saveImageToLocal(pictureFile("vanne.png"), 5).value("id").toText();
    GammeType t = type(5, {"Ouvrir"});
    t.rawData[0].insert("6", key);
    service.updatedGammeType(5, t);
    goOffline();
    const offline::ReplaySummary summary = sync();
    EXPECT_TRUE(summary.unreachable);
    // The picture and the routine type that names it both count as left, and both must still be in
    // the store.
    EXPECT_EQ(summary.left(), 2);
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(pictures(), 1);

    goOnline();
    sync();
    // Once online, one run sends both, the picture first because the routine type needs its id.
    EXPECT_EQ(taken, (QStringList{"upload 7001", "update 5"}));
}

} // namespace
