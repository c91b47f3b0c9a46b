/*
 * Runs a GammeBloc over a store in a temporary folder and a fake company server, and checks what
 * its events leave in its state and in the stored boxes. The tests add events, wait on idle()
 * until the bloc has worked through them, and read the state through the getters for one element,
 * model or process. Answers come from a route set during set-up or inside a test, and goOffline()
 * moves the client to an unreachable address, so that stored data has to serve.
 */
#include "blocs/gamme/gamme_fixture.h"

#include "blocs/gamme/gamme_bloc.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class GammeBlocTest : public GammeTest
{
protected:
    void SetUp() override
    {
        GammeTest::SetUp();
        // The boxes need the store, which the base SetUp opens, and the bloc is given both boxes,
        // so this order has to stay.
        columns = std::make_unique<GammeMetricBox>(*store);
        models = std::make_unique<GammeModeleBox>(*store);
        bloc = std::make_unique<GammeBloc>(repository, GammeBoxes{*columns, *models});
        // One column for model 7: this is where the size of 1 in the online column test comes
        // from.
        server.route("GET", "/api/v2/gamme-modele-metrique/get/7",
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "gammeModele": {"id": 7},
                         "metrique": {"id": 1, "dataType": "short_text"}}])")));
    }
    void TearDown() override
    {
        // Waits for work still under way before the bloc goes, then lets the base class take down
        // the store and server that work may use.
        runSync(bloc->idle());
        bloc.reset();
        GammeTest::TearDown();
    }
    // Declared before the bloc so that they are destroyed after it, since it is built on both.
    std::unique_ptr<GammeMetricBox> columns;
    std::unique_ptr<GammeModeleBox> models;
    std::unique_ptr<GammeBloc> bloc;
};

TEST_F(GammeBlocTest, TwoElementsOfOneModelGetTheColumnsEachAndTheyAreStored)
{
    // Both events are added before the wait, so the second element asks for the same model without
    // waiting for the first one's columns. Each element must still get its own entry, while the
    // store keeps one list under the model's id.
    bloc->add(GammeGetGammeMetricEvent{kModel, 10});
    bloc->add(GammeGetGammeMetricEvent{kModel, 20});
    runSync(bloc->idle());
    EXPECT_EQ(getGammeModeleByMetric(bloc->state(), 10).size(), 1);
    EXPECT_EQ(getGammeModeleByMetric(bloc->state(), 20).size(), 1);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(GammeMetricBox::instance().get(kModel).size(), 1);
}

// Offline the load ends, with what is stored or with nothing, so the element's recheck can ask
// again instead of waiting on a load that never ends.
TEST_F(GammeBlocTest, OfflineColumnLoadsEndInErrorWithOrWithoutStoredColumns)
{
    goOffline();
    bloc->add(GammeGetGammeMetricEvent{kModel, 10});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_TRUE(getGammeModeleByMetric(bloc->state(), 10).isEmpty());
    EXPECT_EQ(columnsLoadOf(bloc->state(), 10), (GammeColumnsLoad{StatusEnum::error, true, 0}));

    // The same load again, now with two columns in the store.
    GammeMetricBox::instance().put(kModel, {column(1, "short_text"), column(2, "number_field")});
    bloc->add(GammeGetGammeMetricEvent{kModel, 10});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(getGammeModeleByMetric(bloc->state(), 10).size(), 2);
    // The element's own load counts as a success because stored columns served it, while the
    // bloc's status stays error because the server was not reached.
    EXPECT_EQ(columnsLoadOf(bloc->state(), 10).status, StatusEnum::success);
    // Both offline loads count, the one served from the store included: 1 + 1 = 2.
    EXPECT_EQ(bloc->state().failures, 2);
}

TEST_F(GammeBlocTest, RoutineTypesOfflineComeFromTheStoredModelAndListsFilter)
{
    GammeModele model;
    model.id = kModel;
    // Type 5 is valid and type 6 takes the helper's default of false, so of the two stored types
    // just type 5 is expected in the list.
    GammeType valid = type(5, {"Ouvrir"}, true);
    EquipmentConcern concern;
    concern.id = 1;
    concern.equipmentPicker = 30;
    valid.equipmentConcern = TypedList<EquipmentConcern>{concern};
    model.gammeMetrics = TypedList<GammeType>{valid, type(6, {"Purger"})};
    GammeModeleBox::instance().addAll({model});
    // Two releases of one model, differing in process: "Ici" belongs to 600 and "Ailleurs" to 601.
    server.route("GET", "/api/gamme-modele/7/gamme-realisees", FakeAnswer::json(QByteArray(R"([
        {"id": "a", "gammeModeleId": 7, "libelle": "Ici", "metriqueId": 10, "processId": 600,
         "processModeleId": 3, "rawData": []},
        {"id": "b", "gammeModeleId": 7, "libelle": "Ailleurs", "metriqueId": 10, "processId": 601,
         "processModeleId": 3, "rawData": []}])")));
    // The releases are fetched while the server still answers; they are read from the bloc's state
    // after the client has gone offline.
    bloc->add(GammeGetGammeReleaseEvent{kModel});
    runSync(bloc->idle());
    goOffline();
    bloc->add(GammeGetGammeTypeEvent{kModel});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    const QList<GammeType> listed = getListGammeType(bloc->state(), kModel);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.at(0).id, 5);
    // Picker 30 is the one in type 5's equipment concern; 31 matches none, which gives an empty
    // list and not the whole one.
    EXPECT_EQ(getListGammeAssociee(listed, 30).size(), 1);
    EXPECT_TRUE(getListGammeAssociee(listed, 31).isEmpty());
    // The process passed is the one left out: asking with 600 drops "Ici" and returns "Ailleurs".
    const QList<GammeRelease> releases = getListRelease(bloc->state(), kModel, 600);
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(releases.at(0).libelle, QStringLiteral("Ailleurs"));
}

TEST_F(GammeBlocTest, RowCellsAndEditsFollowTheirEvents)
{
    bloc->add(GammeRowAddEvent{"1", "Ouvrir", 10});
    bloc->add(GammeRowAddEvent{"2", qint64(3), 10});
    runSync(bloc->idle());
    // Cells gather by column under the element's id: after two events, "10" holds {"1": "Ouvrir",
    // "2": 3}.
    EXPECT_EQ(bloc->state().gammeRowMetric.value("10").toMap().size(), 2);
    bloc->add(GammeClearRowEvent{10});
    // A value for a row not under edit changes nothing.
    bloc->add(GammeEditValue{4, "1", "x"});
    // Order matters: the row has to be put under edit before a value for it counts, so the edit
    // above is dropped and the one below replaces "Fermer".
    bloc->add(GammeAddRowToEdit{ValueMap{{"id", qint64(4)}, {"1", "Fermer"}}});
    bloc->add(GammeEditValue{4, "1", "Fermer la vanne"});
    runSync(bloc->idle());
    EXPECT_TRUE(bloc->state().gammeRowMetric.value("10").toMap().isEmpty());
    EXPECT_EQ(bloc->state().gammeRowEdit.value("4")["1"].toText(),
              QStringLiteral("Fermer la vanne"));
    bloc->add(GammeEditClearRowEvent{4});
    runSync(bloc->idle());
    // Clearing an edited row keeps its key with a null value, so code that tests for the key alone
    // still finds row 4.
    EXPECT_TRUE(bloc->state().gammeRowEdit.contains("4"));
    EXPECT_TRUE(bloc->state().gammeRowEdit.value("4").isNull());
}

} // namespace
