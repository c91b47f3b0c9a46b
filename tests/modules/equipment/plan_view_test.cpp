// A plan of the map tab over the real holders: the fitting, pins of screen size, their hit test
// zoomed and panned, the saved pin filter, and the tap that opens the equipment.

#include "modules/equipment/plan_view.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_fixture.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/routes/screen_routes.h"
#include "core/async.h"
#include "core/registry.h"
#include "models/location/pin_filter.h"
#include "modules/app/root_providers.h"
#include "storages/asset_boxes.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Builds a pin from just an equipment id and a point; the other fields keep their defaults, so the
// geometry tests depend on nothing else.
PlanPin pin(qint64 equipment, double x, double y)
{
    PlanPin p;
    p.equipmentId = equipment;
    p.x = x;
    p.y = y;
    return p;
}

// Encodes a real PNG in memory, so the view under test has a picture it can decode and measure.
// The fill comes first because a fresh QImage holds uninitialised pixels.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(PlanGeometry, FitsAcrossAPortraitScreenAndDownALandscapeOne)
{
    // The portrait flag picks the side to fit. Across, 400 / 1000 gives 0.4, so the plan is 500 *
    // 0.4 = 200 high; half of the 600 left over puts its top at y 300.
    const QTransform portrait = planFitting(QSizeF(400, 800), QSizeF(1000, 500), true);
    EXPECT_DOUBLE_EQ(portrait.m11(), 0.4);
    EXPECT_EQ(portrait.map(QPointF(0, 0)), QPointF(0, 300));
    // Fitted by height, 400 / 500 gives 0.8 and a width of 800; half of the 400 left over puts the
    // left edge at x 200.
    const QTransform landscape = planFitting(QSizeF(1200, 400), QSizeF(1000, 500), false);
    EXPECT_DOUBLE_EQ(landscape.m11(), 0.8);
    EXPECT_EQ(landscape.map(QPointF(0, 0)), QPointF(200, 0));
}

TEST(PlanGeometry, PinsKeepTheirScreenSizeAndTheTopOneIsHit)
{
    // The factor is the inverse of the zoom: a box shrunk to a quarter and then drawn four times
    // larger keeps its size on screen.
    const double s = pinFactor(QTransform::fromScale(4, 4));
    EXPECT_DOUBLE_EQ(s, 0.25);
    // The point is scaled first, (100, 50) by 2 to (200, 100). At factor 1 the box is 40 by 40,
    // reaching 15 left, 25 right and 40 up from the point; at 0.25 that becomes 3.75, 6.25 and 10,
    // hence 196.25 to 206.25 across and 90 to 100 down.
    const std::optional<QRectF> box = pinBox(pin(1, 100, 50), s, 2, 2);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, QRectF(QPointF(196.25, 90), QPointF(206.25, 100)));
    EXPECT_FALSE(pinBox(PlanPin{}, 1, 1, 1)) << "a pin without a point";

    // The first two pins share a point so that drawing order alone decides between them. The hit
    // is an index into this list, not an equipment id: the answer 1 means the pin of equipment 2.
    // Their common box runs from 85 to 125 across and from 60 to 100 down.
    const QList<PlanPin> pins{pin(1, 100, 100), pin(2, 100, 100), pin(3, 300, 300)};
    EXPECT_EQ(pinAt(pins, QPointF(90, 70), 1, 1, 1), 1) << "the pin drawn last is on top";
    EXPECT_EQ(pinAt(pins, QPointF(85, 60), 1, 1, 1), 1) << "left and top edges are in";
    EXPECT_FALSE(pinAt(pins, QPointF(125, 70), 1, 1, 1)) << "the right edge is out";
    EXPECT_FALSE(pinAt(pins, QPointF(90, 100), 1, 1, 1)) << "the bottom edge is out";
    EXPECT_EQ(pinAt(pins, QPointF(290, 280), 1, 1, 1), 2);
}

TEST(PlanGeometry, DecodeWidthIsBounded)
{
    // A small view is raised to the floor of 1024. In the middle case 1000 * 2 becomes 7000, which
    // is 3.5 times as much; 4000 * 2 would pass the ceiling and is held at 8192.
    EXPECT_EQ(planDecodeWidth(100, 1), 1024);
    EXPECT_EQ(planDecodeWidth(1000, 2), 7000);
    EXPECT_EQ(planDecodeWidth(4000, 2), 8192);
}

class PlanViewTest : public ShellTestSetup
{
protected:
    // Prepares two pieces of equipment with different statuses, 4 for the pump and 5 for the
    // valve, so that a filter on one status can tell their pins apart.
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the registry is used.
        ASSERT_FALSE(HasFatalFailure());
        provideRootServices(registry, client);
        Equipment pump = node(2, QStringLiteral("Pompe"));
        General running;
        running.currentStatus = Status{4, QStringLiteral("En service"), {}, {}, {}, {}};
        pump.general = running;
        Equipment valve = node(3, QStringLiteral("Vanne"));
        General stopped;
        stopped.currentStatus = Status{5, QStringLiteral("Arrêt"), {}, {}, {}, {}};
        valve.general = stopped;
        registry.get<EquipmentBox>().put(MapKey(qint64(2)), pump);
        registry.get<EquipmentBox>().put(MapKey(qint64(3)), valve);
        // The boxes are filled before this event, and waiting for idle means the bloc has finished
        // with it before a view is built.
        registry.get<EquipmentBloc>().add(EquipmentGetEvent{});
        runSync(registry.get<EquipmentBloc>().idle());
        // Other GET requests get an empty list, so a test needs routes just for the answers it
        // cares about.
        server.routePrefix("GET", "/", [](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("[]"));
        });
        // The "pins" value is JSON inside a JSON string, with its numbers as text. The second pin
        // has no icon and the third has no point, yet the third still counts among the shown pins.
        server.route("GET", "/api/equipment/location/plan/pins/7",
                     FakeAnswer::json(QByteArray(R"({"pins": [
                        {"equipement_id": 2, "pins": "{\"x\":\"50\",\"y\":\"50\"}",
                         "icon": "{\"icon\":\"icon-pompe\",\"color\":\"#000000\"}"},
                        {"equipement_id": 3, "pins": "{\"x\":\"150\",\"y\":\"50\"}"},
                        {"equipement_id": 2}]})")));
    }
    // The view goes first because it works on blocs taken from the registry. The blocs are then
    // run until idle, so no work is left over when the base class takes the registry down.
    void TearDown() override
    {
        view.reset();
        QCoreApplication::processEvents();
        runSync(registry.get<LocationBloc>().idle());
        runSync(registry.get<UserSettingBloc>().idle());
        ShellTestSetup::TearDown();
    }
    // Opens the 200 by 100 picture in an 800 by 400 view, which makes the fitting scale exactly 4.
    // Menu id 10 is what a tap should later hand to the navigator.
    PlanViewItem &open()
    {
        Location plan;
        plan.id = 7;
        plan.nom = QStringLiteral("Hall");
        plan.path = QStringLiteral("/public/hall.png");
        PlanViewServices services{registry.get<LocationBloc>(),
                                  registry.get<EquipmentBloc>(),
                                  registry.get<UserSettingBloc>(),
                                  registry.get<StatusCubit>(),
                                  registry.get<EquipmentGeneralTabBloc>(),
                                  navigator,
                                  notify,
                                  registry.get<SettingBloc>(),
                                  [this](QString url) -> QCoro::Task<QByteArray> {
                                      // Recording the address before answering lets a test check
                                      // both what was asked and how often.
                                      fetched.append(url);
                                      co_return pngOf(200, 100);
                                  },
                                  QStringLiteral("https://h")};
        view = std::make_unique<PlanViewItem>(services, plan, qint64(10));
        view->resize(800, 400);
        view->show();
        runSync(registry.get<LocationBloc>().idle());
        // Waits at most 20 times 10 ms and returns either way, so a test that needs the picture
        // must assert firstFrameShown itself.
        for (int i = 0; i < 20 && !view->firstFrameShown(); ++i)
            QTest::qWait(10);
        return *view;
    }
    // Where a pin's glyph box has its middle on screen.
    QPointF onScreen(const PlanPin &p) const
    {
        // The pin must have a point, since the box is read without a check. The box is in the
        // plan's own coordinates; mapping its middle through the current transformation gives the
        // place a finger would touch.
        const std::optional<QRectF> box
                = pinBox(p, pinFactor(view->transformation()), view->scaleX(), view->scaleY());
        return view->transformation().map(box->center());
    }

    RecordingNavigator navigator;
    RecordingNotify notify;
    QStringList fetched;
    std::unique_ptr<PlanViewItem> view;
};

TEST_F(PlanViewTest, ShowsThePlanWithItsPinsAndOpensTheTappedEquipment)
{
    PlanViewItem &plan = open();
    EXPECT_EQ(fetched, QStringList{QStringLiteral("https://h/public/hall.png")});
    ASSERT_TRUE(plan.imageSize());
    EXPECT_EQ(*plan.imageSize(), QSizeF(200, 100));
    ASSERT_TRUE(plan.firstFrameShown());
    EXPECT_FALSE(plan.showsProgress());
    EXPECT_DOUBLE_EQ(plan.transformation().m11(), 4) << "a landscape view fits the height";
    ASSERT_EQ(plan.shownPins().size(), 3);

    // Zoomed in and panned, the pin under the finger is still the one hit.
    plan.zoomBy(2, QPointF(300, 100));
    // Multiplying on the right applies the shift after the zoom, so it moves the plan 40 pixels
    // left and 25 down on screen whatever the scale.
    plan.setTransformation(plan.transformation() * QTransform::fromTranslate(-40, 25));
    // Index 1 is the valve, equipment 3, which the detail route must receive.
    plan.tapAt(onScreen(plan.shownPins()[1]));
    ASSERT_EQ(navigator.calls().size(), 1);
    const RecordingNavigator::Call &call = navigator.calls().first();
    EXPECT_EQ(call.route, QString::fromLatin1(kEquipmentDetailRoute));
    EXPECT_EQ(call.value["equipmentId"], Value(qint64(3)));
    EXPECT_EQ(call.value["menuId"], Value(qint64(10)));

    plan.tapAt(QPointF(1, 1));
    EXPECT_EQ(navigator.calls().size(), 1) << "no pin there";
}

TEST_F(PlanViewTest, FollowsThePinFilterSavedForTheLocation)
{
    PlanViewItem &plan = open();
    ASSERT_EQ(plan.shownPins().size(), 3);
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}")));
    UserSettingBloc &settings = registry.get<UserSettingBloc>();
    // Status 5 belongs to the valve, so both pins of the pump, including the one without a point,
    // drop out.
    settings.add(UpdateUserSettingMapFilterEvent{
            7, ValueMap{{"selectedStates", Value(ValueList{Value(qint64(5))})}}});
    runSync(settings.idle());
    ASSERT_EQ(plan.shownPins().size(), 1);
    EXPECT_EQ(plan.shownPins().first().equipmentId, 3);
    // The whole "equipment" setting goes to the server, the filter under the location.
    const RecordedRequest sent
            = server.requestsTo(QStringLiteral("/api/utilisateur/save_setting")).last();
    EXPECT_EQ(sent.path, QStringLiteral("/api/utilisateur/save_setting"));
    EXPECT_TRUE(sent.body.contains(R"("filterMap":{"7":{"selectedStates":[5]}})"))
            << sent.body.toStdString();

    // Refused, the filter held before stays and the failure is counted for the screen.
    server.route("POST", "/api/utilisateur/save_setting", FakeAnswer::json(QByteArray("{}"), 500));
    // An empty filter would bring the three pins back, so the single pin below shows that the
    // refused change was not kept.
    settings.add(UpdateUserSettingMapFilterEvent{7, emptyMapFilter()});
    runSync(settings.idle());
    EXPECT_EQ(settings.state().status, StatusEnum::error);
    EXPECT_EQ(settings.state().unsavedMapFilters, 1);
    EXPECT_EQ(plan.shownPins().size(), 1);
}

TEST_F(PlanViewTest, APictureThatCannotBeHadSaysSoAndIsAskedAgain)
{
    int asked = 0;
    Location plan;
    plan.id = 7;
    plan.path = QStringLiteral("public/annexe.png");
    PlanViewServices services{registry.get<LocationBloc>(),
                              registry.get<EquipmentBloc>(),
                              registry.get<UserSettingBloc>(),
                              registry.get<StatusCubit>(),
                              registry.get<EquipmentGeneralTabBloc>(),
                              navigator,
                              notify,
                              registry.get<SettingBloc>(),
                              [&asked](QString) -> QCoro::Task<QByteArray> {
                                  // The first request fails and later ones succeed, so the count
                                  // tells a retry from the first attempt.
                                  if (++asked == 1)
                                      throw std::runtime_error("offline");
                                  co_return pngOf(200, 100);
                              },
                              QStringLiteral("https://h")};
    view = std::make_unique<PlanViewItem>(services, plan, std::nullopt);
    view->resize(400, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->showsFailure(); }, 2000));
    EXPECT_FALSE(view->showsProgress()) << "the spinner ends";
    // findChild returns the first button it meets, so the retry button must be the one found once
    // the failure shows.
    auto *retry = view->findChild<QAbstractButton *>();
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->firstFrameShown(); }, 2000));
    EXPECT_FALSE(view->showsFailure());
    // One request for the first showing and one for the click.
    EXPECT_EQ(asked, 2);
}

TEST_F(PlanViewTest, APlanWithoutAPictureKeepsItsSpinner)
{
    Location none;
    // No path is set on this plan. The fetch would answer with bytes that are no picture, so an
    // image size could not come from there either.
    none.id = 8;
    PlanViewServices services{registry.get<LocationBloc>(),
                              registry.get<EquipmentBloc>(),
                              registry.get<UserSettingBloc>(),
                              registry.get<StatusCubit>(),
                              registry.get<EquipmentGeneralTabBloc>(),
                              navigator,
                              notify,
                              registry.get<SettingBloc>(),
                              [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("x"); },
                              QStringLiteral("https://h")};
    view = std::make_unique<PlanViewItem>(services, none, std::nullopt);
    view->resize(400, 400);
    view->show();
    // Gives the event loop time to run before the spinner is checked; without it the test would
    // see just the initial state.
    QTest::qWait(20);
    EXPECT_TRUE(view->showsProgress());
    EXPECT_FALSE(view->imageSize());
}
