/*
 * Exercises the filter that narrows the pins of a plan by equipment state and custom text, then
 * gives the kept pins their colour. Small helpers build equipment and pins that are joined by
 * equipment id. The first test looks at how single filter entries are read; the other two run
 * whole pin lists through filterPinsWithEquipments.
 */
#include "asset_test_support.h"

#include "models/location/pin_filter.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The general part is present even without a status, so a test can have equipment whose
// currentStatus alone is unset.
Equipment pinned(qint64 id, std::optional<qint64> status,
                 std::optional<EquipmentCustomText> text1 = std::nullopt)
{
    Equipment e;
    e.id = id;
    e.name = QStringLiteral("E%1").arg(id);
    General g;
    if (status)
        g.currentStatus = Status{*status, QStringLiteral("S"), {}, {}, {}, {}};
    g.customText1 = text1;
    e.general = g;
    return e;
}

// The fixed colour #123456 appears nowhere else in the filter's input, so a pin that still shows
// it was not recoloured.
PlanPin pinOf(qint64 equipmentId)
{
    PlanPin p;
    p.equipmentId = equipmentId;
    p.x = 1;
    p.y = 1;
    p.color = QStringLiteral("#123456");
    return p;
}

// Order and repeats are kept, so comparing the result also checks that filtering does not reorder
// pins.
QList<qint64> idsOf(const QList<PlanPin> &pins)
{
    QList<qint64> out;
    for (const PlanPin &p : pins)
        out.append(p.equipmentId);
    return out;
}

ValueMap filterWith(const char *json)
{
    return jsonObject(json);
}

} // namespace

TEST(PinFilter, ValuesOfTheFilterEntries)
{
    const ValueMap map = jsonObject(
            R"({"customText1":{"name":"Svc","type":"service","value":{"companyId":[],"serviceId":[{"id":4},{"id":9}]}},
                "customText2":{"name":"T","type":"text","value":"  "},
                "customText3":{"name":"S","type":"supplier","value":7},
                "customText4":{"name":"L","type":"select","value":[]}})");
    // A service entry is reduced to the ids under serviceId, here 4 and 9. The empty companyId
    // adds nothing.
    EXPECT_EQ(getMapFilterValue(map, u"customText1"), Value(ValueList{Value(4), Value(9)}));
    EXPECT_TRUE(hasMapFilterValue(map, u"customText1"));
    EXPECT_FALSE(hasMapFilterValue(map, u"customText2")) << "a blank text does not filter";
    // A single number is a value in its own right, unlike blank text or an empty list.
    EXPECT_TRUE(hasMapFilterValue(map, u"customText3"));
    EXPECT_FALSE(hasMapFilterValue(map, u"customText4"));
    EXPECT_TRUE(getMapFilterValue(map, u"missing").isNull());
    EXPECT_FALSE(isFiltering(emptyMapFilter()));
    EXPECT_TRUE(isFiltering(filterWith(R"({"selectedStates":[3]})")));
    EXPECT_TRUE(isFiltering(map));
}

TEST(PinFilter, KeepsThePinsOfTheChosenStatesAndCustomTexts)
{
    const auto text = [](const char *type, Value value) {
        return EquipmentCustomText{QStringLiteral("C"), QString::fromLatin1(type), value};
    };
    // Equipment 1 to 3 differ in state alone: 3, 5 and none. Equipment 4 to 7 share state 3 and
    // differ in their custom text; number 5 has an empty selection, which must match no choice.
    const QList<Equipment> list{
            pinned(1, 3),
            pinned(2, 5),
            pinned(3, std::nullopt),
            pinned(4, 3, text("select", Value(ValueList{Value("B"), Value("C")}))),
            pinned(5, 3, text("select", Value(ValueList{}))),
            pinned(6, 3, text("supplier", Value(7))),
            pinned(7, 3,
                   text("service",
                        Value(ValueMap{{"companyId", Value(ValueList{})},
                                       {"serviceId",
                                        Value(ValueList{Value(ValueMap{{"id", Value(9)}})})}}))),
    };
    // Pin 99 has no equipment in the list. It stays while nothing filters and goes as soon as
    // something does.
    const QList<PlanPin> pins{pinOf(1), pinOf(2), pinOf(3), pinOf(4),
                              pinOf(5), pinOf(6), pinOf(7), pinOf(99)};
    struct Case
    {
        const char *filter;
        QList<qint64> kept;
    };
    // State 3 drops pin 2 (state 5), pin 3 (no state) and pin 99. For a selection one shared entry
    // is enough: B and C against A and B keeps pin 4. Supplier ids match across kinds, so the text
    // "7" finds the number 7.
    const Case cases[] = {
            {R"({"selectedStates":[]})", {1, 2, 3, 4, 5, 6, 7, 99}},
            {R"({"selectedStates":[3]})", {1, 4, 5, 6, 7}},
            {R"({"customText1":{"name":"C","type":"select","value":["A","B"]}})", {4}},
            {R"({"customText1":{"name":"C","type":"supplier","value":[7,8]}})", {6}},
            {R"({"customText1":{"name":"C","type":"supplier","value":["7"]}})", {6}},
            {R"({"customText1":{"name":"C","type":"service","value":{"companyId":[],"serviceId":[{"id":4},{"id":9}]}}})",
             {7}},
            // A value of another kind than a list does not filter.
            {R"({"customText1":{"name":"C","type":"text","value":"x"}})",
             {1, 2, 3, 4, 5, 6, 7, 99}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(filterPinsWithEquipments(pins, filterWith(c.filter), list, std::nullopt)),
                  c.kept)
                << c.filter;
}

TEST(PinFilter, GivesPinsTheColourOfTheirEquipment)
{
    // Colours are tried in order: the equipment's iconColor, its etatColor, the status colour
    // passed in, then the pin's own. Each pin below stops at a different step.
    Equipment coloured = pinned(1, 3);
    coloured.general->iconColor = QStringLiteral("#ff0000");
    Equipment stateColoured = pinned(2, 3);
    // Spaces count as blank, so this iconColor must give way to etatColor.
    stateColoured.general->iconColor = QStringLiteral("  ");
    stateColoured.general->etatColor = QStringLiteral("#00ff00");
    const QList<Equipment> list{coloured, stateColoured, pinned(3, 3)};
    const QList<PlanPin> pins{pinOf(1), pinOf(2), pinOf(3), pinOf(99)};
    const QList<PlanPin> withStatus
            = filterPinsWithEquipments(pins, emptyMapFilter(), list, QStringLiteral("#0000ff"));
    // The empty filter keeps all four pins in order, which the indexes below rely on.
    ASSERT_EQ(withStatus.size(), 4);
    EXPECT_EQ(withStatus[0].color, QStringLiteral("#ff0000"));
    EXPECT_EQ(withStatus[1].color, QStringLiteral("#00ff00"));
    // The state colour is also copied into the pin's etatColor, not just into the colour shown.
    EXPECT_EQ(withStatus[1].etatColor, QStringLiteral("#00ff00"));
    EXPECT_EQ(withStatus[2].color, QStringLiteral("#0000ff"));
    EXPECT_EQ(withStatus[3].color, QStringLiteral("#0000ff")) << "a pin of no listed equipment";
    const QList<PlanPin> noStatusColour
            = filterPinsWithEquipments(pins, emptyMapFilter(), list, std::nullopt);
    EXPECT_EQ(noStatusColour[2].color, QStringLiteral("#123456")) << "its own colour";
}
