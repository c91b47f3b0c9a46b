/*
 * Pins down how locations, map positions, plan image sizes and pins are read from JSON, and how a
 * converted location survives the store. Much of it separates fields that turn odd input into an
 * empty value from fields that throw JsonTypeError. A reader made stricter or looser therefore
 * fails here.
 */
#include "asset_test_support.h"

#include "models/location/location.h"

using namespace tarvik;
using namespace tarvik::test;

TEST(Location, ReadsGeoDataAndMap)
{
    const auto l = Location::fromJson(jsonObject(
            R"({"id":1,"nom":"Hall","geoData":[],"mapInfo":{"center":{"lat":48.5,"lng":2.25},"zoom":12},"idx":2})"));
    // An empty list counts as an empty map, while text in the same place throws, as the end of
    // this test shows.
    EXPECT_EQ(l.geoData, ValueMap());
    ASSERT_TRUE(l.map);
    EXPECT_EQ(l.map->lat, 48.5);
    EXPECT_EQ(l.map->zoom, 12.0);
    EXPECT_FALSE(l.convertPath || l.isSVG);
    EXPECT_TRUE(l.locationPathInfo.isNull());
    // A mapInfo that is not an object leaves map unset and does not spoil the rest of the
    // location.
    for (const char *mapInfo : {R"("text")", "[1]"}) {
        const QByteArray json = QByteArray(R"({"id":1,"nom":"H","mapInfo":)") + mapInfo + "}";
        EXPECT_FALSE(Location::fromJson(jsonObject(json.constData())).map);
    }
    EXPECT_THROW(Location::fromJson(jsonObject(R"({"id":1})")), JsonTypeError);
    EXPECT_THROW(Location::fromJson(jsonObject(R"({"id":1,"nom":"H","geoData":"x"})")),
                 JsonTypeError);
}

TEST(MapInfo, CentreMustHoldDecimals)
{
    EXPECT_FALSE(MapInfo::fromJson(jsonObject("{}")).lat);
    // A whole 48 is refused where 48.5 is accepted. Zoom is looser: 12 is read as 12.0 in the test
    // above, and only its text form throws.
    EXPECT_THROW(MapInfo::fromJson(jsonObject(R"({"center":{"lat":48}})")), JsonTypeError);
    EXPECT_THROW(MapInfo::fromJson(jsonObject(R"({"center":[]})")), JsonTypeError);
    EXPECT_THROW(MapInfo::fromJson(jsonObject(R"({"zoom":"3"})")), JsonTypeError);
}

TEST(LocationPathInfo, LooseDecimalsAndJson)
{
    // Sizes may come as text or numbers: "640.5" becomes 640.5, "wide" gives no value and 800
    // becomes 800.0, with no exception.
    const auto p = LocationPathInfo::fromJson(jsonObject(
            R"({"pngPath":"a.png","pngWidth":"640.5","pngHeight":"wide","svgWidth":800})"));
    EXPECT_EQ(p.pngWidth, 640.5);
    EXPECT_FALSE(p.pngHeight);
    EXPECT_EQ(p.svgWidth, 800.0);
    // Unset sizes keep their key and are written as null, so the key list does not depend on the
    // data.
    EXPECT_EQ(p.toJson().keys(),
              (QList<MapKey>{"pngPath", "pngWidth", "pngHeight", "svgWidth", "svgHeight",
                             "convertPath"}));
    EXPECT_TRUE(p.toJson().value("svgHeight").isNull());
    EXPECT_EQ(p.copyWith("c").convertPath, "c");
    EXPECT_EQ(p.copyWith(std::nullopt), p);
}

TEST(Location, ConvertedPlanSurvivesTheStore)
{
    const auto l = Location::fromJson(jsonObject(R"({"id":1,"nom":"Hall","geoData":{"a":1}})"));
    const auto info
            = LocationPathInfo::fromJson(jsonObject(R"({"pngPath":"a.png","pngWidth":10})"));
    // Passing a converted path also sets isSVG, which the JSON did not mention.
    const auto converted = l.copyWith("/conv/a.png", info);
    EXPECT_EQ(converted.isSVG, true);
    const auto back = roundTrip(converted);
    EXPECT_EQ(back, converted);
    // The field is a general value, so the typed pointer is checked before it is dereferenced
    // below.
    ASSERT_NE(back.locationPathInfo.record<LocationPathInfo>(), nullptr);
    EXPECT_EQ(*back.locationPathInfo.record<LocationPathInfo>(), info);
    EXPECT_EQ(indexesOf(recordBytes(converted)).size(), 13);
    EXPECT_THROW(decode(handRecord(27, {{0, 1}})), StoreDecodeError);
    EXPECT_THROW(decode(handRecord(26, {{0, 48}})), StoreDecodeError); // integer latitude
}

TEST(PlanPin, PositionIconAndColourRules)
{
    // Coordinates are text inside the pins text: "12.5" is parsed, "n/a" leaves y unset, and a
    // bare number throws, as the last loop shows. The blank color gives way to etatColor, hence
    // #f00.
    const auto pin = PlanPin::fromJson(jsonObject(
            R"({"equipement_id":5,"pins":"{\"x\":\"12.5\",\"y\":\"n/a\"}","icon":"{\"icon\":\"pump\",\"color\":\"\",\"etatColor\":\"#f00\"}","layer":"L1"})"));
    EXPECT_EQ(pin.equipmentId, 5);
    EXPECT_EQ(pin.x, 12.5);
    EXPECT_FALSE(pin.y);
    EXPECT_EQ(pin.scaleHeight, 1.0);
    EXPECT_EQ(pin.scaleWidth, 1.0);
    EXPECT_EQ(pin.icon, "pump");
    EXPECT_EQ(pin.color, "#f00");

    // Icon text that holds a list counts as no icon. The colour then comes from the outer
    // etat_color, but the pin's own etatColor stays empty.
    const auto own = PlanPin::fromJson(jsonObject(R"({"icon":"[1]","etat_color":"#0f0"})"));
    EXPECT_EQ(own.color, "#0f0");
    EXPECT_EQ(own.icon, "");
    EXPECT_EQ(own.etatColor, "");
    EXPECT_EQ(own.equipmentId, 0);
    EXPECT_FALSE(PlanPin::fromJson(jsonObject("{}")).color);

    const auto recoloured = pin.copyWith("#00f", "#00f");
    EXPECT_EQ(recoloured.color, "#00f");
    EXPECT_EQ(recoloured.x, pin.x);

    for (const char *bad : {R"({"pins":3})", R"({"pins":"{"})", R"({"pins":"[1]"})",
                            R"({"pins":"{\"x\":12}"})", R"({"icon":"{\"color\":3}"})"})
        EXPECT_ANY_THROW(PlanPin::fromJson(jsonObject(bad))) << bad;
}

TEST(LocationPin, PinsAndLayers)
{
    const auto l = LocationPin::fromJson(
            jsonObject(R"({"pins":[{"equipement_id":1}],"layers":[1,"b"]})"));
    EXPECT_EQ(l.pins.size(), 1);
    // Layer entries are turned into text, so the number 1 becomes "1".
    EXPECT_EQ(l.layers, (QStringList{"1", "b"}));
    EXPECT_TRUE(LocationPin::fromJson(jsonObject(R"({"pins":{}})")).pins.isEmpty());
}
