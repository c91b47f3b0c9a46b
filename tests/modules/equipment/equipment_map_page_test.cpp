// The map page and the equipment markers: the page's script, when a page is built again, the
// markers an equipment gets and the locations the location tab shows.

#include "modules/equipment/equipment_map_views.h"
#include "modules/equipment/map_page.h"

#include "core/absent_part.h"
#include "core/async.h"
#include "core/timers.h"
#include "platform/fakes/fake_web.h"
#include "platform/geolocation.h"
#include "platform/platform_error.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "theme/assets.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// The two places the page text needs: the key replaces {{API_KEY}}, and the script has to go in
// before the closing head tag.
const QString kMapAsset = QStringLiteral("<html><head>key={{API_KEY}}</head><body></body></html>");

// The point goes through mapPoint, so its range rules apply here too. Without an icon the marker
// is written to the script as "icon: null".
GoogleMapCustomMarker mapMarker(double lat, double lng, QString title,
                                std::optional<QString> icon = std::nullopt)
{
    GoogleMapCustomMarker m;
    m.position = mapPoint(lat, lng);
    m.title = std::move(title);
    m.iconDataUrl = std::move(icon);
    return m;
}

TEST(MapPage, TheScriptHoldsTheCentreTheZoomAndEachMarker)
{
    // The whole numbers 2 and 15 have to come out as 2.0 and 15.0, so the checks below also fix
    // how the script writes numbers.
    const QString page = mapPageHtml(
            kMapAsset, QStringLiteral("K1"),
            {mapMarker(45, 5.5, QStringLiteral("Pompe \"A\"\n</script>")),
             mapMarker(1, 2, QStringLiteral("B"), QStringLiteral("data:image/png;base64,AA=="))},
            MapPoint{48.5, 2}, 15);
    EXPECT_TRUE(page.contains(u"key=K1"));
    EXPECT_TRUE(page.contains(u"      targetLat = 48.5;\n"));
    EXPECT_TRUE(page.contains(u"      targetLng = 2.0;\n"));
    EXPECT_TRUE(page.contains(u"      zoomLevel = 15.0;\n"));
    // The quote, the line break and the closing tag of the title cannot end the script.
    EXPECT_TRUE(page.contains(
            u"{ lat: 45.0, lng: 5.5, title: \"Pompe \\\"A\\\"\\n\\u003c/script>\", icon: null }"));
    EXPECT_TRUE(page.contains(
            u"{ lat: 1.0, lng: 2.0, title: \"B\", icon: 'data:image/png;base64,AA==' }"));
    EXPECT_LT(page.indexOf(u"markersData"), page.indexOf(u"</head>"));
}

TEST(MapPage, PositionsAreClampedAndWrapped)
{
    // A latitude past the pole is cut to 90, while a longitude goes round: 190 - 360 = -170.
    EXPECT_EQ(mapPoint(95, 190), (MapPoint{90, -170}));
    EXPECT_EQ(mapPoint(-91, -180), (MapPoint{-90, -180}));
    // 180 and -180 are the same meridian, and -180 is the form kept, so a longitude runs from -180
    // up to but not including 180.
    EXPECT_EQ(mapPoint(10, 180), (MapPoint{10, -180}));
}

TEST(MapPage, OnlyAMovedMarkerOrAnotherImageBuildsThePageAgain)
{
    // The view takes no page text as an argument, so the assets have to be loaded before it is
    // built.
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    fakes::FakeInAppWebViewFactory webViews;
    GoogleMapView view(MapServices{webViews, QStringLiteral("k")},
                       {mapMarker(1, 2, QStringLiteral("A"))}, MapPoint{1, 2}, 14);
    ASSERT_FALSE(view.pageText().isEmpty());
    // Where the map service cannot be reached the page says so.
    EXPECT_TRUE(view.pageText().contains(u"onerror=\"showUnreachable()\""));
    ASSERT_EQ(webViews.made.size(), 1);
    auto &web = *webViews.made.first();
    ASSERT_EQ(web.html.size(), 1);
    // Loading starts with the constructor and ends when the web view reports its page, which the
    // fake does only on simulateLoad.
    EXPECT_TRUE(view.isLoading());
    web.simulateLoad();
    EXPECT_FALSE(view.isLoading());
    // Only the title differs here, so the page already loaded stays.
    view.setInputs({mapMarker(1, 2, QStringLiteral("renamed"))}, MapPoint{1, 2}, 14);
    EXPECT_EQ(web.html.size(), 1);
    // The title goes back to "A" in the same call, but the step above shows that a title alone
    // loads nothing. The second page is therefore due to the image.
    view.setInputs({mapMarker(1, 2, QStringLiteral("A"), QStringLiteral("data:x"))}, MapPoint{1, 2},
                   14);
    EXPECT_EQ(web.html.size(), 2);
    EXPECT_TRUE(view.isLoading());
}

TEST(MapPage, APageThatOutrunsItsDeadlineOrFailsSaysTheMapIsUnreachableAndTriesAgain)
{
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    fakes::FakeInAppWebViewFactory webViews;
    ManualTimers timers;
    // The manual timers let the deadline pass without waiting for it in real time.
    GoogleMapView view(MapServices{webViews, QStringLiteral("k"), &timers}, {}, MapPoint{1, 2}, 14);
    auto &web = *webViews.made.first();
    // Offline, the page never finishes: the spinner gives way to the words and "Réessayer".
    timers.advance(kMapLoadDeadlineMs - 1);
    EXPECT_TRUE(view.isLoading());
    // This brings the clock to exactly the deadline (deadline - 1, then 1), so a page that takes
    // the full time already counts as too late.
    timers.advance(1);
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(view.showsUnreachable());
    EXPECT_FALSE(view.message().isEmpty());

    // The new attempt reuses the same web view, whose count of pages goes from 1 to 2.
    view.retry();
    EXPECT_EQ(web.html.size(), 2);
    EXPECT_FALSE(view.showsUnreachable());
    EXPECT_TRUE(view.isLoading());
    web.simulateLoad();
    // A full deadline passes after the load, so the load has to end the wait that retry() began.
    // Otherwise a shown map would be replaced by the failure words.
    timers.advance(kMapLoadDeadlineMs);
    EXPECT_FALSE(view.showsUnreachable()) << "a page that loaded in time stays";

    view.retry();
    // A load reported as failed shows the words at once; the clock does not move here.
    web.simulateLoad(false);
    EXPECT_TRUE(view.showsUnreachable());
}

TEST(MapPage, WithoutWebViewsTheMapSaysItCannotShow)
{
    // These services hold no web view factory, so no page will ever report a load. The view has to
    // show its message instead of a spinner.
    GoogleMapView view(MapServices{}, {}, MapPoint{}, 14);
    EXPECT_FALSE(view.message().isEmpty());
    EXPECT_FALSE(view.isLoading());
}

TEST(MapPage, AbsentWebViewsAndPositionShowNothingAndSaySoOnce)
{
    // What was already reported is remembered beyond a single test, and the test above also builds
    // a view without web views. Without this reset the count below would depend on the order of
    // the tests.
    forgetReportedAbsentParts();
    tarvik::testing::LogCapture log;
    GoogleMapView first(MapServices{}, {}, MapPoint{}, 14);
    GoogleMapView second(MapServices{}, {}, MapPoint{}, 14);
    EXPECT_FALSE(second.message().isEmpty());
    Geolocation &position = noMapGeolocation();
    // The absent geolocation is asked several times, as the map was built twice, so that a
    // repeated message would show in the count.
    EXPECT_FALSE(runSync(position.isServiceEnabled()));
    EXPECT_FALSE(runSync(position.isServiceEnabled()));
    EXPECT_EQ(runSync(position.requestPermission()), LocationPermission::deniedForever);
    // There is no position to give, so the call throws instead of returning a made-up point.
    EXPECT_THROW(runSync(position.currentPosition()), PlatformError);
    const QStringList told = log.messages("tarvik.core");
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.at(0).contains(QStringLiteral("map web views")));
    EXPECT_TRUE(told.at(1).contains(QStringLiteral("geolocation")));
}

TEST(MapPage, TheSearchNarrowsMarkersByTitleAndAnEmptyOneKeepsAll)
{
    const QList<GoogleMapCustomMarker> all{mapMarker(0, 0, QStringLiteral("Pylône Nord")),
                                           mapMarker(0, 0, QStringLiteral("Vanne"))};
    // "pylone" finds "Pylône Nord": neither case nor accents count.
    EXPECT_EQ(markersMatching(all, QStringLiteral("pylone")).size(), 1);
    EXPECT_EQ(markersMatching(all, QString()).size(), 2);
    EXPECT_TRUE(markersMatching(all, QStringLiteral("zzz")).isEmpty());
}

Equipment mappedEquipment(qint64 id, std::optional<QString> type)
{
    Equipment e;
    e.id = id;
    e.name = QStringLiteral("E%1").arg(id);
    // Without a type the equipment keeps no geometry at all; with one, whatever the type, it gets
    // the same position.
    if (type) {
        Geometry g;
        g.type = *type;
        g.position = Position{1.5, 2.5};
        e.geometry = g;
    }
    return e;
}

TEST(EquipmentMarkers, ALineOrNoGeometryGetsNoMarker)
{
    // The line has a position like the point, so it is left out for its type and not for want of
    // coordinates.
    const QList<Equipment> kept = equipmentWithMarkers({mappedEquipment(1, QStringLiteral("point")),
                                                        mappedEquipment(2, QStringLiteral("line")),
                                                        mappedEquipment(3, std::nullopt)});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().id, 1);
}

TEST(EquipmentMarkers, TheGlyphColourFallsBackInOrder)
{
    struct Case
    {
        std::optional<QString> own, state, fallback;
        const char *expected;
    };
    // The order is the equipment's own colour, its state's colour, the fallback, then black. A
    // colour of blanks counts as none, so the second row takes the state's red although a fallback
    // is given.
    const Case cases[] = {
            {QStringLiteral("#00FF00"), QStringLiteral("#FF0000"), std::nullopt, "#00FF00"},
            {QStringLiteral("  "), QStringLiteral("#FF0000"), QStringLiteral("#0000FF"), "#FF0000"},
            {std::nullopt, std::nullopt, QStringLiteral("#0000FF"), "#0000FF"},
            {std::nullopt, std::nullopt, std::nullopt, "#000000"},
    };
    for (const Case &c : cases) {
        Equipment e = mappedEquipment(1, QStringLiteral("point"));
        General g;
        g.iconColor = c.own;
        g.etatColor = c.state;
        e.general = g;
        EXPECT_EQ(markerColour(e, c.fallback), QString::fromLatin1(c.expected));
    }
}

TEST(EquipmentMarkers, AMarkerTakesTheNameThePointAndTheId)
{
    const std::optional<QList<GoogleMapCustomMarker>> built = runSync(buildEquipmentMarkers(
            {mappedEquipment(7, QStringLiteral("point"))}, std::nullopt, QString(), {}));
    ASSERT_TRUE(built);
    ASSERT_EQ(built->size(), 1);
    EXPECT_EQ(built->first().title, "E7");
    EXPECT_EQ(built->first().position, (MapPoint{1.5, 2.5}));
    EXPECT_EQ(built->first().equipmentId, 7);
    EXPECT_FALSE(built->first().iconDataUrl);
}

TEST(EquipmentLocations, ALayerOrAGeographicPointIsShown)
{
    Location layered;
    layered.id = 1;
    layered.layer = QStringLiteral("layer.png");
    Location geographic;
    geographic.id = 2;
    geographic.geoData = ValueMap{{"geo_data", Value(ValueMap{{"lat", 1.0}, {"lng", 2.0}})}};
    // A latitude without a longitude is not a point, so this location is left out like the bare
    // one.
    Location halfPoint;
    halfPoint.id = 3;
    halfPoint.geoData = ValueMap{{"geo_data", Value(ValueMap{{"lat", 1.0}})}};
    Location bare;
    bare.id = 4;
    QList<qint64> ids;
    for (const Location &l : shownEquipmentLocations({layered, geographic, halfPoint, bare}))
        ids.append(l.id);
    EXPECT_EQ(ids, (QList<qint64>{1, 2}));
}

TEST(EquipmentLocations, PlanPicturesFromDataTextsAndSvg)
{
    // The sides differ (3 by 2), so a width and height exchanged in decoding would be seen.
    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QImage decoded = imageFromDataText(QStringLiteral("data:image/png;base64,")
                                             + QString::fromLatin1(png.toBase64()));
    EXPECT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_TRUE(imageFromDataText(QStringLiteral("data:x,%%%")).isNull());
    // The drawing gives a width of 0, which cannot be drawn as it stands; the picture then comes
    // out 800 wide.
    const QImage drawn = rasterizeSvg(
            QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='0' height='50'>"
                       "<rect width='10' height='10'/></svg>"));
    // Qt reads SVG through an image plug-in that an installation may lack, so a null picture skips
    // the check instead of failing it.
    if (drawn.isNull())
        GTEST_SKIP() << "no SVG image plug-in";
    EXPECT_EQ(drawn.width(), 800);
}

} // namespace
