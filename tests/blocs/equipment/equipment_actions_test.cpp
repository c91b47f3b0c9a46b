// Equipment edit actions: the JSON the server receives, and the change each shows on a copy.

#include "blocs/equipment/equipment_actions.h"

#include "equipment_fixture.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

using namespace tarvik;
using tarvik::testing::EquipmentTest;

namespace {

// Has both a general record and a geometry, so each action finds the part it edits. The icon
// "/old.png" with id 0 is there to show when an icon edit changes nothing.
Equipment pump()
{
    Equipment e;
    e.id = 7;
    e.name = QStringLiteral("Pompe");
    General g;
    g.id = 70;
    g.number = QStringLiteral("P-1");
    e.general = g;
    Geometry geo;
    geo.position = Position{45.0, 5.0};
    geo.icon = QStringLiteral("/old.png");
    geo.iconId = 0;
    e.geometry = geo;
    return e;
}

// The statuses and routines of the store in use.
const EquipmentLookups actionLookups{StatusBox::instance(), AssociatedBox::instance()};

// Writes the action with the fixed time 1234, so the whole text can be compared.
QByteArray jsonOf(const EquipmentAction &action)
{
    return toJson(Value(action.toJson(1234, actionLookups)));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EquipmentActionsTest : public EquipmentTest
{ };

TEST_F(EquipmentActionsTest, EachActionWritesItsKeyTimeAndValue)
{
    struct Case
    {
        EquipmentActionPtr action;
        QByteArray json;
    };
    // The comparison is byte by byte, so the order of the keys and the form of numbers count too:
    // the longitude 4.0 must keep its decimal. Icon 9 is written as an object with an empty path,
    // while 7, which is not among the pins, is written as null.
    const QList<Case> cases{
            {std::make_shared<UpdateNameAction>("Pompe 2"),
             R"({"key":"nom","timestamp":1234,"value":"Pompe 2"})"},
            {std::make_shared<UpdateNumberAction>("N2"),
             R"({"key":"numero","timestamp":1234,"value":"N2"})"},
            {std::make_shared<UpdateUnitAction>("kg"),
             R"({"key":"unite","timestamp":1234,"value":"kg"})"},
            {std::make_shared<UpdateCommentAction>("ok"),
             R"({"key":"commentaires","timestamp":1234,"value":"ok"})"},
            {std::make_shared<UpdateCodeRfidAction>("AB12"),
             R"({"key":"code_rfid","timestamp":1234,"value":"AB12"})"},
            {std::make_shared<UpdateArticleAction>(3),
             R"({"key":"article","timestamp":1234,"value":3})"},
            {std::make_shared<UpdateArticleFamilyAction>(4),
             R"({"key":"articleFamily","timestamp":1234,"value":4})"},
            {std::make_shared<UpdateStatusAction>(5),
             R"({"key":"etat_en_cours","timestamp":1234,"value":5})"},
            {std::make_shared<UpdateInitStatusAction>(6),
             R"({"key":"etat_initial","timestamp":1234,"value":6})"},
            {std::make_shared<UpdateCoordinateAction>(Position{45.5, 4.0}),
             R"({"key":"coordonnees","timestamp":1234,"value":{"lat":45.5,"lng":4.0}})"},
            {std::make_shared<UpdateIconAction>(9),
             R"({"key":"icone","timestamp":1234,"value":{"id":9,"icon":""}})"},
            {std::make_shared<UpdateIconAction>(7),
             R"({"key":"icone","timestamp":1234,"value":null})"},
            {std::make_shared<UpdateCustomTextAction>(
                     "text2", EquipmentCustomText{"Lot", "text", Value(QStringLiteral("A"))}),
             R"({"key":"text2","timestamp":1234,"value":{"name":"Lot","type":"text","value":"A"}})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jsonOf(*c.action), c.json);
}

TEST_F(EquipmentActionsTest, ApplyChangesOneFieldOfACopy)
{
    const Equipment e = pump();
    EXPECT_EQ(UpdateNameAction("Pompe 2").apply(e, actionLookups).name, "Pompe 2");
    EXPECT_EQ(UpdateNumberAction("N2").apply(e, actionLookups).general->number, "N2");
    EXPECT_EQ(UpdateCodeRfidAction("AB").apply(e, actionLookups).general->codeRfid, "AB");
    EXPECT_EQ(UpdateArticleAction(3).apply(e, actionLookups).general->articleId, 3);
    EXPECT_EQ(UpdateCoordinateAction(Position{1.5, 2.5}).apply(e, actionLookups).geometry->position,
              (Position{1.5, 2.5}));
    // Pin 9 has an empty path, yet it is a known pin, so the old path is cleared and the id
    // becomes 9. An id outside the pins, such as 7, leaves both as they were.
    const Equipment pinned = UpdateIconAction(9).apply(e, actionLookups);
    EXPECT_EQ(pinned.geometry->icon, QString());
    EXPECT_EQ(pinned.geometry->iconId, 9);
    EXPECT_EQ(UpdateIconAction(5).apply(e, actionLookups).geometry->icon,
              "/icon/map/pins/pin-pylone.png");
    const EquipmentCustomText text{"Lot", "text", Value(QStringLiteral("A"))};
    // The key picks the slot: "text3" sets customText3, while "text9" matches no slot and leaves
    // the general record equal to the old one.
    EXPECT_EQ(UpdateCustomTextAction("text3", text).apply(e, actionLookups).general->customText3,
              text);
    EXPECT_EQ(UpdateCustomTextAction("text9", text).apply(e, actionLookups).general, e.general);
    EXPECT_EQ(e.name, "Pompe"); // the given one is left alone

    // Nothing to change: without general data or geometry, and an icon outside the pins.
    Equipment bare = e;
    // An edit does not create a missing part: with no general record or geometry to write into,
    // the equipment comes back equal to the one given.
    bare.general.reset();
    bare.geometry.reset();
    EXPECT_EQ(UpdateNumberAction("N2").apply(bare, actionLookups), bare);
    EXPECT_EQ(UpdateCoordinateAction(Position{1, 2}).apply(bare, actionLookups), bare);
    EXPECT_EQ(UpdateIconAction(7).apply(e, actionLookups).geometry->icon, "/old.png");
    EXPECT_EQ(UpdateIconAction(7).apply(e, actionLookups).geometry->iconId, 0);
}

TEST_F(EquipmentActionsTest, StatusesAndRoutinesResolveAgainstTheStore)
{
    Status running;
    running.id = 5;
    running.libelle = QStringLiteral("En service");
    // The action carries only the id 5, so the full status has to be in the box before apply looks
    // it up.
    StatusBox::instance().addAll({running});
    const Equipment e = pump();
    EXPECT_EQ(UpdateStatusAction(5).apply(e, actionLookups).general->currentStatus, running);
    EXPECT_EQ(UpdateInitStatusAction(5).apply(e, actionLookups).general->initStatus, running);
    // An unknown status leaves the old one.
    EXPECT_EQ(UpdateStatusAction(6).apply(e, actionLookups).general->currentStatus,
              e.general->currentStatus);

    Associated routine;
    routine.id = 8;
    routine.libelle = QStringLiteral("Graissage");
    routine.gammeType = QStringLiteral("preventive");
    AssociatedBox::instance().addAll({routine});
    // Of the two ids only 8 is stored, so 3 is dropped both from the JSON and from the applied
    // list. The stored libelle becomes the name in each.
    const UpdateAssociatedAction action({3, 8});
    EXPECT_EQ(
            jsonOf(action),
            R"({"key":"associee","timestamp":1234,"value":[{"id":8,"name":"Graissage","gammeType":"preventive"}]})");
    const QList<GeneralGamme> applied = action.apply(e, actionLookups).general->gamme.toList();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].name, "Graissage");
}

// The wrapper leaves the inner edit as it is and adds where it was made. Its own key is the
// element's id, "12", whereas the JSON keeps the inner key "unite" and gains control 12 and
// process 41 at the end.
TEST_F(EquipmentActionsTest, AnEditInAProcessFormNamesTheProcessAndTheElement)
{
    Process process;
    process.id = 41;
    Metric element;
    element.id = 12;
    const InProcessAction action(process, element, std::make_shared<UpdateUnitAction>("kg"));
    EXPECT_EQ(action.key(), "12");
    EXPECT_EQ(jsonOf(action),
              R"({"key":"unite","timestamp":1234,"value":"kg","control":12,"process":41})");
    // Applying goes through to the wrapped action, so the unit changes as it would outside a
    // process.
    EXPECT_EQ(action.apply(pump(), actionLookups).general->unit, "kg");
    // The time is the one of each call.
    EXPECT_NE(action.toJson(1, actionLookups)["timestamp"],
              action.toJson(2, actionLookups)["timestamp"]);
}

} // namespace
