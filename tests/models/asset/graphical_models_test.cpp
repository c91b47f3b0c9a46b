/*
 * Checks how a page and its elements are read from JSON whose settings (pageConfig, fondEcran and
 * an element's config) arrive as text holding JSON of its own. The earlier tests feed missing,
 * blank and malformed input to fromJson. The round trips then send parsed objects through the
 * store codec and compare what comes back.
 */
#include "asset_test_support.h"

#include "models/activity/graphical.h"

using namespace tarvik;
using namespace tarvik::test;

TEST(Graphical, EmptyPage)
{
    const auto g = Graphical::fromJson(jsonObject("{}"));
    EXPECT_TRUE(g.items.isEmpty());
    EXPECT_EQ(g.pageMode, 0);
    EXPECT_FALSE(g.fondEcran || g.image || g.enabled);
    EXPECT_EQ(Graphical::fromJson(jsonObject(R"({"pageConfig":"{\"other\":1}"})")).pageMode, 0);
    EXPECT_EQ(Graphical::fromJson(jsonObject(R"({"pageConfig":"{\"pageMode\":2}"})")).pageMode, 2);
}

TEST(Graphical, BackgroundPicture)
{
    const struct
    {
        const char *base64;
        // No bytes means image stays unset: empty or invalid Base64 is tolerated and raises
        // nothing.
        std::optional<QByteArray> bytes;
    } cases[] = {{"data:image/png;base64,aGVsbG8=", QByteArray("hello")},
                 {"aGk=", QByteArray("hi")},
                 {"", std::nullopt},
                 {"%%%", std::nullopt}};
    for (const auto &c : cases) {
        const ValueMap fond{{"base64str", c.base64}};
        const ValueMap json{{"fondEcran", QString::fromUtf8(toJson(fond))}};
        EXPECT_EQ(Graphical::fromJson(json).image, c.bytes) << c.base64;
    }
}

TEST(Graphical, WrongKindsAndBadText)
{
    // Covers wrong kinds in the outer object as well as text that is broken, holds a list or hides
    // a wrong kind, such as an id of "1" in quotes.
    for (const char *bad :
         {R"({"items":{}})", R"({"items":[1]})", R"({"pageConfig":3})", R"({"pageConfig":"[1]"})",
          R"({"pageConfig":"{"})", R"({"fondEcran":"[1]"})", R"({"enabled":"yes"})",
          R"({"items":[{"config":"{\"x\":\"1\"}"}]})",
          R"({"items":[{"config":"{\"id\":\"1\"}"}]})"})
        EXPECT_ANY_THROW(Graphical::fromJson(jsonObject(bad))) << bad;
}

TEST(GraphicalElement, ConfigurationObject)
{
    for (const char *json : {"{}", R"({"config":""})"}) {
        const auto e = GraphicalElement::fromJson(jsonObject(json));
        EXPECT_EQ(e.id, -1);
        EXPECT_EQ(e.texte, "");
        EXPECT_FALSE(e.x || e.y || e.largeurTexte || e.hauteurTexte);
        EXPECT_TRUE(e.config.isEmpty());
    }
    const auto e = GraphicalElement::fromJson(jsonObject(
            R"({"type":3,"objectPropriete":8,"config":"{\"id\":4,\"texte\":\"T\",\"x\":10,\"y\":2.5,\"color\":\"red\"}"})"));
    EXPECT_EQ(e.id, 4);
    ASSERT_TRUE(e.x);
    // The text holds the whole number 10, yet x must be a double. Comparing with 10.0 would not
    // prove that.
    EXPECT_TRUE(Value(*e.x).isDouble());
    EXPECT_EQ(*e.x, 10.0);
    EXPECT_EQ(e.config.value("color"), Value("red"));
    EXPECT_EQ(roundTrip(e), e);
    // An absent argument clears y; the old 2.5 is not kept.
    const auto moved = e.copyWith(1.0, std::nullopt);
    EXPECT_EQ(moved.x, 1.0);
    EXPECT_FALSE(moved.y);
}

TEST(Graphical, StoredPageLosesOnlyTheDecodedImage)
{
    const ValueMap fond{{"base64str", "aGk="}};
    const auto g = Graphical::fromJson(
            ValueMap{{"items", ValueList{jsonObject(R"({"config":"{\"id\":1}"})")}},
                     {"fondEcran", QString::fromUtf8(toJson(fond))},
                     {"enabled", true},
                     {"parent", 3}});
    auto back = roundTrip(g);
    EXPECT_FALSE(back.image);
    EXPECT_EQ(back.fondEcran, g.fondEcran);
    // The decoded picture is not stored, so it is put back before the whole page is compared.
    back.image = g.image;
    EXPECT_EQ(back, g);
    EXPECT_EQ(indexesOf(recordBytes(g)), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_THROW(decode(handRecord(35, {{0, ValueList()}, {3, true}})), StoreDecodeError);
}
