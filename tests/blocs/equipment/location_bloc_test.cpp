// The location holder: SVG plans converted once per image path, the stored copy offline, the
// pins of each plan, and the plan images handed to the image cache.

#include "blocs/equipment/location_bloc.h"

#include "equipment_fixture.h"
#include "repositories/image_repository.h"
#include "repositories/location_repository.h"
#include "storages/asset_boxes.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kConvert = QStringLiteral("/api/convert_svg_to_png");

// Each test adds an event to the holder, settles, then reads the state. The boxes belong to the
// fixture and not to the holder, so a test can build a second holder on the same boxes and see
// what was stored. The fake server gives the answers, and its recorded requests show what was
// asked.
class LocationBlocTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the boxes are built on the store it prepares.
        EquipmentTest::SetUp();
        locations = std::make_unique<LocationBox>(*store);
        converted = std::make_unique<ImageBox>(*store);
        pins = std::make_unique<LocationPinBox>(*store);
        makeBloc();
    }
    // Kept apart from SetUp so that a test can replace the holder as a restart would: the state
    // begins anew while the three boxes keep their content. The last argument takes the place of
    // the image cache and just notes each address it is handed.
    void makeBloc()
    {
        bloc = std::make_unique<LocationBloc>(
                repository, images, *locations, *converted, *pins,
                QUrl(QStringLiteral("https://tarvik.example")),
                [this](const QUrl &url) { precached.append(url.toString()); });
    }
    // Work still pending runs out and the holder goes before the base class tears down the store
    // and client it was built on.
    void TearDown() override
    {
        runSync(bloc->idle());
        bloc.reset();
        EquipmentTest::TearDown();
    }
    void settle() { runSync(bloc->idle()); }

    LocationRepository repository{client};
    ImageRepository images{client};
    std::unique_ptr<LocationBox> locations;
    std::unique_ptr<ImageBox> converted;
    std::unique_ptr<LocationPinBox> pins;
    std::unique_ptr<LocationBloc> bloc;
    QStringList precached;
};

TEST(LocationPaths, SvgImagesAndTheirRenditionPath)
{
    // Surrounding spaces and an upper-case extension still count as SVG.
    EXPECT_TRUE(LocationBloc::isSvgImage(" plans/Etage 1.SVG "));
    EXPECT_FALSE(LocationBloc::isSvgImage("plans/a.png"));
    // The Windows path comes back relative to its public folder and with forward slashes. A path
    // without that folder, as in the last check, gives no value at all.
    EXPECT_EQ(LocationBloc::trimAfterPublic(R"(C:\srv\public\uploads\plan.png)"),
              "uploads/plan.png");
    EXPECT_FALSE(LocationBloc::trimAfterPublic("/srv/uploads/plan.png"));
}

TEST_F(LocationBlocTest, AnSvgPlanIsConvertedOnceAndPrecached)
{
    server.route("GET", "/api/v3/location/get", FakeAnswer::json(QByteArray(R"([
        {"id": 1, "nom": "Etage 1", "path": "plans/Etage 1.SVG"},
        {"id": 2, "nom": "Cour", "path": "/plans/cour.png"}])")));
    server.route(
            "POST", kConvert,
            FakeAnswer::json(QByteArray(
                    R"({"pngPath": "C:\\srv\\public\\uploads\\etage.png", "pngWidth": "800", "convertPath": "x"})")));
    bloc->add(LocationGetEvent{});
    settle();
    ASSERT_EQ(bloc->state().data.size(), 2);
    const Location &plan = bloc->state().data[0];
    EXPECT_TRUE(plan.isSVG.value_or(false));
    // The part of pngPath after public wins over the convertPath "x".
    EXPECT_EQ(plan.convertPath, "uploads/etage.png");
    EXPECT_FALSE(bloc->state().data[1].isSVG.value_or(false));
    ASSERT_EQ(server.requestsTo(kConvert).size(), 1);
    // The plan's path is sent as the location gave it, with its space and capitals.
    EXPECT_EQ(server.requestsTo(kConvert)[0].body, R"({"svgPath":"plans/Etage 1.SVG"})");
    // One path has no leading slash and the other has one, yet both addresses have a single slash
    // after the host. The SVG plan is handed over as its PNG rendition, the PNG plan as it is.
    EXPECT_EQ(precached,
              (QStringList{"https://tarvik.example/uploads/etage.png",
                           "https://tarvik.example/plans/cour.png"}));

    bloc->add(LocationGetEvent{});
    settle();
    EXPECT_EQ(server.requestsTo(kConvert).size(), 1); // from the cache box
    EXPECT_EQ(bloc->state().data[0].convertPath, "uploads/etage.png");

    // Offline: the stored company locations.
    goOffline();
    bloc->add(LocationGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data.size(), 2);
}

TEST_F(LocationBlocTest, EquipmentLocationsAndPinsKeepWhatEarlierLoadsGave)
{
    // This location gives a full address with a double slash instead of a path. The conversion
    // request below must carry plans/a.svg, without host or leading slashes.
    server.route("GET", "/api/v3/location/get/7", FakeAnswer::json(QByteArray(R"([
        {"id": 3, "nom": "Hall", "imageUrl": "https://tarvik.example//plans/a.svg", "equipmentId": 7}])")));
    // Here pngPath has no public folder to cut at, so the rendition path falls back to
    // convertPath.
    server.route("POST", kConvert,
                 FakeAnswer::json(
                         QByteArray(R"({"pngPath": "nowhere.png", "convertPath": "conv/a.png"})")));
    bloc->add(LocationGetByEquipmentEvent{7});
    settle();
    ASSERT_EQ(bloc->state().equipmentLocations.size(), 1);
    EXPECT_EQ(server.requestsTo(kConvert)[0].body, R"({"svgPath":"plans/a.svg"})");
    EXPECT_EQ(bloc->state().equipmentLocations[0].convertPath, "conv/a.png");

    // The pins and icon fields are strings that hold JSON themselves, and the coordinates inside
    // are strings again.
    server.route("GET", "/api/equipment/location/plan/pins/3", FakeAnswer::json(QByteArray(R"({
        "pins": [{"equipement_id": 12, "layer": "L1",
                  "pins": "{\"x\": \"0.25\", \"y\": \"0.5\", \"scaleHeight\": \"2\"}",
                  "icon": "{\"icon\": \"icon-pompe\", \"color\": \"#FF0000\"}"}],
        "layers": ["L1"]})")));
    bloc->add(LocationGetPinsEvent{3});
    settle();
    // A copy, because the holder it comes from is replaced below and the stored pins are then
    // compared with it.
    const LocationPin online = bloc->state().pinsByLocation.value(3);
    ASSERT_EQ(online.pins.size(), 1);
    EXPECT_EQ(online.layers, QStringList{"L1"});

    // Offline, also after a restart, the plan shows the pins it had.
    goOffline();
    // The old holder finishes its work before makeBloc replaces it, so the pins are in the box
    // when the new one looks for them.
    runSync(bloc->idle());
    makeBloc();
    bloc->add(LocationGetPinsEvent{3});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().pinsByLocation.value(3), online);
    // A plan never opened online has nothing to show: that is an error, not an empty plan.
    bloc->add(LocationGetPinsEvent{4});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_FALSE(bloc->state().pinsByLocation.contains(4));
    // The new holder has not loaded equipment 7 itself and the server is away, so the one location
    // comes from what the first holder stored.
    bloc->add(LocationGetByEquipmentEvent{7});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().equipmentLocations.size(), 1);
}

TEST_F(LocationBlocTest, ARefusedPinLoadIsAnErrorNotTheKeptCopy)
{
    // This first load succeeds and leaves a kept copy. The 403 that follows is an answer from the
    // server, unlike being offline, so that copy must not hide it.
    server.route("GET", "/api/equipment/location/plan/pins/3",
                 FakeAnswer::json(QByteArray(R"({"pins": [], "layers": ["L1"]})")));
    bloc->add(LocationGetPinsEvent{3});
    settle();
    server.route("GET", "/api/equipment/location/plan/pins/3", FakeAnswer::empty(403));
    bloc->add(LocationGetPinsEvent{3});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(LocationBlocTest, ARefusedEquipmentLoadIsAnErrorOfItsOwnAndOfflineIsNot)
{
    // The demo's server has no such route: a 404 must not read as an equipment placed nowhere.
    server.route("GET", "/api/v3/location/get/7", FakeAnswer::empty(404));
    bloc->add(LocationGetByEquipmentEvent{7});
    settle();
    EXPECT_EQ(bloc->state().equipmentStatus, StatusEnum::error);
    // The company's locations load apart and leave it as it is.
    server.route("GET", "/api/v3/location/get", FakeAnswer::json(QByteArray("[]")));
    bloc->add(LocationGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().equipmentStatus, StatusEnum::error);

    // Nothing was stored for equipment 7, since its load was refused. Offline that reads as
    // success with an empty list, whereas a plan without kept pins is an error.
    goOffline();
    bloc->add(LocationGetByEquipmentEvent{7});
    settle();
    EXPECT_EQ(bloc->state().equipmentStatus, StatusEnum::success);
    EXPECT_TRUE(bloc->state().equipmentLocations.isEmpty());
}

} // namespace
