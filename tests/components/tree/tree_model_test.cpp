// Nodes and controller, the tree builders, the equipment search filter, the picker's selection
// logic and the field logic, all without painting.

#include "components/tree/tree_fields.h"
#include "components/tree/tree_picker.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// A parent of nullopt makes a root record. The idx stays 0 unless given, so records that leave it
// out are tied on it.
Equipment eq(qint64 id, const QString &name, std::optional<qint64> parent, qint64 idx = 0,
             bool completed = false)
{
    Equipment e;
    e.id = id;
    e.name = name;
    e.parentId = parent;
    e.idx = idx;
    e.completed = completed;
    return e;
}

// Site A (1) > Bâtiment B (2) > Pompe P1 (4, completed); Site A > atelier (3); Site Z (5).
QList<Equipment> plant()
{
    // The order is scrambled on purpose: the pump comes before both of its ancestors, and site 5
    // before site 1. A builder therefore has to find parents that appear later in the list, and
    // the expected root order of 1 then 5 cannot come from the list order.
    return {eq(4, QStringLiteral("Pompe P1"), 2, 0, true),
            eq(5, QStringLiteral("Site Z"), std::nullopt, 1), eq(3, QStringLiteral("atelier"), 1),
            eq(1, QStringLiteral("Site A"), std::nullopt), eq(2, QStringLiteral("Bâtiment B"), 1)};
}

// The key doubles as the label, so a test can tell a replaced node from the old one by its label
// alone.
Node leaf(const QString &key)
{
    Node n;
    n.key = key;
    n.label = key;
    return n;
}

// Leaves the parent flag as it is, so such a node has children without being flagged as a parent.
Node branch(const QString &key, QList<Node> children)
{
    Node n = leaf(key);
    n.children = std::move(children);
    return n;
}

QStringList keys(const QList<Node> &nodes)
{
    QStringList out;
    for (const Node &n : nodes)
        out.append(n.key);
    return out;
}

// Goes down into closed nodes too, so an open node hidden under a closed one is still listed. Keys
// come out parent first, then children in order.
QStringList expandedKeys(const QList<Node> &nodes)
{
    QStringList out;
    for (const Node &n : nodes) {
        if (n.expanded)
            out.append(n.key);
        out += expandedKeys(n.children);
    }
    return out;
}

// The same walk as for the open nodes, so the result is in tree order and says nothing about the
// order in which the nodes were ticked.
QStringList selectedKeys(const QList<Node> &nodes)
{
    QStringList out;
    for (const Node &n : nodes) {
        if (n.selected)
            out.append(n.key);
        out += selectedKeys(n.children);
    }
    return out;
}

// Builds a list of text ids, the form in which the picker takes and reports a multiple choice.
Value texts(std::initializer_list<const char *> items)
{
    ValueList out;
    for (const char *s : items)
        out.append(Value(QString::fromUtf8(s)));
    return Value(out);
}

} // namespace

TEST(TreeController, GetNodeIsDepthFirstAndPreOrder)
{
    // The key "x" exists twice: inside "a", and after it at the top level. Going depth first finds
    // the inner one, labelled "deep"; a search level by level would return "late".
    const Node inner = leaf(QStringLiteral("x")).copyWith({.label = QStringLiteral("deep")});
    const TreeViewController c(
            {branch(QStringLiteral("a"), {inner}),
             leaf(QStringLiteral("x")).copyWith({.label = QStringLiteral("late")})});
    ASSERT_NE(c.getNode(QStringLiteral("x")), nullptr);
    EXPECT_EQ(c.getNode(QStringLiteral("x"))->label, u"deep");
    EXPECT_EQ(c.getNode(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(c.getNode(QString()), nullptr);
    EXPECT_EQ(TreeViewController().getNode(QStringLiteral("a")), nullptr);
    // A parent by flag alone is searched, and finds nothing below.
    Node flagged = leaf(QStringLiteral("p"));
    flagged.parent = true;
    EXPECT_TRUE(flagged.isParent());
    EXPECT_EQ(TreeViewController({flagged}).getNode(QStringLiteral("q")), nullptr);
}

// The key "k" occurs three times: at the top, inside that same node, and under "b". The top one is
// replaced whole and the replacement is not searched again, so two new nodes remain.
TEST(TreeController, UpdateNodeReplacesEveryMatchAndDropsTheOldSubtree)
{
    const Node outer = branch(QStringLiteral("k"), {leaf(QStringLiteral("k"))});
    const TreeViewController c({outer, branch(QStringLiteral("b"), {leaf(QStringLiteral("k"))})});
    const Node fresh = leaf(QStringLiteral("k")).copyWith({.label = QStringLiteral("new")});
    const QList<Node> out = c.updateNode(QStringLiteral("k"), fresh);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].label, u"new");
    EXPECT_TRUE(out[0].children.isEmpty()); // the inner match left with the old subtree
    ASSERT_EQ(out[1].children.size(), 1);
    EXPECT_EQ(out[1].children[0].label, u"new");
    // The controller itself is unchanged.
    EXPECT_EQ(c.children()[0].label, u"k");
    // updateNode() returns a new list and never touches the controller, so a caller has to put the
    // result into a controller itself. A key that matches nothing gives the same nodes back.
    EXPECT_EQ(keys(c.updateNode(QStringLiteral("none"), fresh)), keys(c.children()));
}

// nullopt means "keep", while an empty key means "clear". Passing nullopt in the hope of dropping
// the selection leaves it as it was.
TEST(TreeController, CopyWithClearsTheSelectionOnlyWithTheEmptyKey)
{
    const TreeViewController c({leaf(QStringLiteral("a"))}, QStringLiteral("a"));
    EXPECT_EQ(c.copyWith(std::nullopt).selectedKey(), QStringLiteral("a"));
    EXPECT_EQ(c.copyWith(std::nullopt, QString()).selectedKey(), QString());
}

// With the same declared type, nodes with different children and different records are equal, but
// a different expanded flag separates them. Comparing nodes therefore cannot show that a record or
// a subtree has changed.
TEST(TreeNode, EqualityNeedsADeclaredDataTypeAndIgnoresChildrenAndData)
{
    Equipment one = eq(1, QStringLiteral("a"), std::nullopt);
    Equipment two = eq(2, QStringLiteral("b"), std::nullopt);
    Node a = branch(QStringLiteral("k"), {leaf(QStringLiteral("x"))});
    a.data = NodeData::of(one);
    a.dataType = std::type_index(typeid(Equipment));
    Node b = branch(QStringLiteral("k"), {leaf(QStringLiteral("y"))});
    b.data = NodeData::of(two);
    b.dataType = a.dataType;
    EXPECT_EQ(a, b);
    b.expanded = true;
    EXPECT_NE(a, b);

    // As every builder makes them: no declared type, so equal only to itself.
    const Node c = leaf(QStringLiteral("k"));
    const Node d = leaf(QStringLiteral("k"));
    EXPECT_NE(c, d);
    // EXPECT_EQ takes its arguments by reference, so this compares one object with itself, the
    // only case in which an undeclared type still gives equality.
    EXPECT_EQ(c, c);
}

TEST(TreeNode, AsMapListsItsFieldsInOrderWithDataLast)
{
    Node n = branch(QStringLiteral("1"), {leaf(QStringLiteral("2"))});
    const ValueMap plain = n.asMap();
    QStringList names;
    for (const MapKey &k : plain.keys())
        names.append(k.toText());
    // There is no "data" entry while the node holds no data; once it does, the entry is added at
    // the end and leaves the other positions alone.
    EXPECT_EQ(names,
              (QStringList{"key", "label", "icon", "iconColor", "selectedIconColor", "expanded",
                           "parent", "children"}));
    n.data = NodeData::of(eq(1, QStringLiteral("a"), std::nullopt));
    EXPECT_EQ(n.asMap().keys().last().toText(), u"data");
    EXPECT_EQ(n.asMap()[QStringLiteral("children")].toList().size(), 1);
    // The text form writes the record through its JSON form.
    EXPECT_TRUE(TreeViewController({n}).toString().contains(QStringLiteral("\"data\":{")));
}

// The shape itself (order, filters, cycles, paths) is tested with the record trees; here, what
// the nodes carry.
TEST(EquipmentTree, NodesCarryTheRecordAtItsLevelAndTheMarks)
{
    const QList<Node> roots = equipment::buildTree(plant(), theme());
    EXPECT_EQ(keys(roots), (QStringList{"1", "5"}));
    EXPECT_EQ(keys(roots[0].children), (QStringList{"3", "2"}));
    // Follows Site A, then its second child Bâtiment B, then the pump.
    const Node &pump = roots[0].children[1].children[0];
    EXPECT_EQ(pump.label, QStringLiteral("Pompe P1"));
    EXPECT_EQ(pump.data->level, 2);
    EXPECT_EQ(pump.data->parentKey(), u"2");
    // Levels count from 0 at the root, so the pump is at 2. The level is held both by the node's
    // data and by the record inside it, and the two have to agree.
    EXPECT_EQ(pump.data->record.record<Equipment>()->level, 2);
    // The pump is completed, which gives it the suffix icon and its own label colour. Site Z is
    // neither completed nor a parent, so further down it has no icon at either end.
    EXPECT_TRUE(pump.suffixIcon.has_value());
    EXPECT_EQ(pump.labelColor, theme().treeCompletedLabel);
    EXPECT_TRUE(roots[0].parent);
    EXPECT_TRUE(roots[0].icon.has_value());
    EXPECT_FALSE(roots[1].parent);
    EXPECT_FALSE(roots[1].icon.has_value());
    EXPECT_FALSE(roots[1].suffixIcon.has_value());

    ValueMap filter;
    // Site A is not in the filter, so Bâtiment B becomes a root and levels are counted again from
    // there: 0 for it and 1 for the pump, which stays below it although neither list names it.
    filter.insert(QStringLiteral("filterIds"), Value(ValueList{Value(2), Value(5)}));
    filter.insert(QStringLiteral("valueIds"), Value(ValueList{Value(2)}));
    const QList<Node> part = equipment::buildTree(plant(), theme(), &filter);
    EXPECT_EQ(keys(part), (QStringList{"2", "5"}));
    EXPECT_EQ(part[0].data->level, 0);
    EXPECT_EQ(part[0].children[0].data->level, 1);
}

// Searching "batiment" finds "Bâtiment B". Its ancestor Site A is kept and opened to make it
// reachable, while atelier, which does not match, is dropped. An empty search keeps the roots as
// they were.
TEST(EquipmentTreeFilter, KeepsMatchesWithTheirAncestorsAccentsAndCaseAside)
{
    const QList<Node> roots = equipment::buildTree(plant(), theme());
    const auto name = [](const Equipment &e) {
        return e.name;
    };
    const QList<Node> found = tree_field::searchNodes(roots, QStringLiteral("batiment"), name);
    ASSERT_EQ(keys(found), QStringList{"1"});
    EXPECT_EQ(keys(found[0].children), QStringList{"2"});
    EXPECT_TRUE(found[0].expanded);
    // A match keeps its subtree only as far as the subtree itself matches.
    EXPECT_TRUE(found[0].children[0].children.isEmpty());
    EXPECT_TRUE(tree_field::searchNodes(roots, QStringLiteral("zzz"), name).isEmpty());
    EXPECT_EQ(keys(tree_field::searchNodes(roots, QString(), name)), (QStringList{"1", "5"}));
}

TEST(EquipmentTreeFilter, OpensNodesOnlyWhileTheBudgetLasts)
{
    // The filter function takes a single node but buildTree() returns a list, so the roots are
    // hung under an extra node with key "0". That node uses up part of the budget as well.
    Node root = leaf(QStringLiteral("0"));
    root.children = equipment::buildTree(plant(), theme());
    EquipmentTreeFilter filter(
            QStringLiteral("p1"), [](const Equipment &e) { return e.name; }, false, 2);
    const std::optional<Node> kept = filterEquipmentNode(filter, root);
    ASSERT_TRUE(kept);
    // Entered: the root and Site A with budget left, Bâtiment B and Pompe P1 without.
    EXPECT_EQ(expandedKeys({*kept}), (QStringList{"0", "1"}));
}

TEST(EquipmentTreeFilter, MatchesTheRfidCodeInNfcMode)
{
    Equipment tagged = eq(1, QStringLiteral("a"), std::nullopt);
    // The general part is optional and has to exist before its code can be set.
    tagged.general = General{};
    tagged.general->codeRfid = QStringLiteral("AB12");
    const QList<Node> roots = equipment::buildTree({tagged}, theme());
    EquipmentTreeFilter nfc(
            QStringLiteral("ab1"), [](const Equipment &e) { return e.name; }, true, 300);
    EXPECT_TRUE(filterEquipmentNode(nfc, roots[0]).has_value());
    // Same search with the NFC flag off: the name "a" does not contain "ab1", so the match above
    // came from the code "AB12" alone, found by part of it and without regard to case.
    EquipmentTreeFilter plain(
            QStringLiteral("ab1"), [](const Equipment &e) { return e.name; }, false, 300);
    EXPECT_FALSE(filterEquipmentNode(plain, roots[0]).has_value());
}

TEST(ArticleFamilyTree, NodesInListOrderAndTheFieldText)
{
    const auto family = [](qint64 id, const char *name, std::optional<qint64> parent) {
        ArticleFamily f;
        f.id = id;
        f.name = QString::fromUtf8(name);
        f.parentId = parent;
        return f;
    };
    // Vannes comes before Pompes here and stays first in the tree, so families are sorted neither
    // by name nor by id.
    const QList<ArticleFamily> items{family(2, "Vannes", std::nullopt),
                                     family(1, "Pompes", std::nullopt),
                                     family(3, "Vannes à bille", 2)};
    const QList<Node> roots = article_family::buildTree(items, theme());
    EXPECT_EQ(keys(roots), (QStringList{"2", "1"}));
    EXPECT_TRUE(roots[0].parent);
    EXPECT_EQ(roots[0].children[0].data->level, 1);
    // The paths follow the order of the ids, 3 and then 1, not that of the list. A slash joins the
    // names within a path, and a comma separates the chosen families.
    EXPECT_EQ(article_family_tree::fieldText(items, Value(ValueList{Value(3), Value(1)}), true),
              QStringLiteral("Vannes/Vannes à bille, Pompes"));
    EXPECT_EQ(article_family_tree::fieldText(items, Value(3), false),
              QStringLiteral("Vannes/Vannes à bille"));
    // Only a number is looked up in single choice.
    EXPECT_EQ(article_family_tree::fieldText(items, Value(QStringLiteral("3")), false), QString());
}

// Ids leave as text: 4 becomes "4", wrapped in a list for a multiple choice. What is not a number
// is handled by where it stands: alone in single choice it gives an empty Value, alone in multiple
// choice a list holding one empty Value, and inside a list it is dropped, so 4, "x", "2" gives
// "4", "2".
TEST(TreeFieldLogic, PickerValueFromTheChoice)
{
    struct Case
    {
        Value current;
        bool multiple;
        Value expected;
    };
    const Case cases[] = {
            {Value(), false, Value()},
            {Value(4), false, Value(QStringLiteral("4"))},
            {Value(QStringLiteral("4")), false, Value(QStringLiteral("4"))},
            {Value(QStringLiteral("abc")), false, Value()},
            {Value(4), true, texts({"4"})},
            {Value(QStringLiteral("abc")), true, Value(ValueList{Value()})},
            {Value(ValueList{Value(4), Value(QStringLiteral("x")), Value(QStringLiteral("2"))}),
             true, texts({"4", "2"})},
            {Value(true), false, Value()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree_field::pickerValue(c.current, c.multiple), c.expected);
}

// Id 99 has no record. chosenNodes() skips it and labels the others with their full path, whereas
// fieldText() looks only at the first id and so gives an empty text for the same list.
TEST(TreeFieldLogic, ChosenNodesAndTextFollowTheIds)
{
    const QList<Equipment> items = plant();
    const Value ids(ValueList{Value(QStringLiteral("99")), Value(4), Value(5)});
    const QList<Node> chosen = tree_field::chosenNodes(items, ids, {}, {}, theme());
    EXPECT_EQ(keys(chosen), (QStringList{"4", "5"}));
    EXPECT_EQ(chosen[0].label, QStringLiteral("Site A/Bâtiment B/Pompe P1"));
    // The text is the first id's path, even when that id has no record.
    EXPECT_EQ(tree_field::fieldText(items, ids, {}, {}), QString());
    // Naming record 2 as the starting point cuts the path after it, so Site A and Bâtiment B both
    // disappear from the text.
    EXPECT_EQ(tree_field::fieldText(items, Value(QStringLiteral("4")), Value(2), {}),
              QStringLiteral("Pompe P1"));
    EXPECT_EQ(tree_field::fieldText(items, Value(QStringLiteral("x")), {}, {}), QString());
}

// No choice is an empty text in single mode but an empty Value in multiple mode, where an empty
// list counts as no choice too. A multiple choice is stored as one text, "[3, 1]", in the order
// given.
TEST(TreeFieldLogic, FormValueOfAChoice)
{
    EXPECT_EQ(didChangeFormField(Value(), false), Value(QString()));
    EXPECT_EQ(didChangeFormField(Value(QStringLiteral("3")), false), Value(QStringLiteral("3")));
    EXPECT_EQ(didChangeFormField(Value(), true), Value());
    EXPECT_EQ(didChangeFormField(Value(ValueList{}), true), Value());
    EXPECT_EQ(didChangeFormField(texts({"3", "1"}), true), Value(QStringLiteral("[3, 1]")));
}

// Each call to nodes() builds a fresh tree with nothing opened or selected, so models in the same
// test do not affect each other.
class TreePickerModelTest : public ::testing::Test
{
protected:
    static QList<Node> nodes() { return equipment::buildTree(plant(), theme()); }
    QList<Value> reported;
    std::function<void(const Value &)> record = [this](const Value &v) {
        reported.append(v);
    };
};

// Moving from 3 to 5 gives one report, the new key, with no empty one in between. Choosing 5 again
// clears the selection: the model then holds an empty key but reports an empty Value.
TEST_F(TreePickerModelTest, SingleSelectionTogglesAndMoves)
{
    TreePickerModel m(nodes(), Value(), {});
    m.select(QStringLiteral("3"), record);
    EXPECT_EQ(m.controller().selectedKey(), QStringLiteral("3"));
    m.select(QStringLiteral("5"), record);
    m.select(QStringLiteral("5"), record);
    EXPECT_EQ(m.controller().selectedKey(), QString());
    EXPECT_EQ(reported,
              (QList<Value>{Value(QStringLiteral("3")), Value(QStringLiteral("5")), Value()}));
}

// The report follows the ticks, 4 and then 1, while the marks are read in tree order. Bâtiment B
// lies between the two and stays unmarked, so a tick spreads neither to ancestors nor to
// descendants.
TEST_F(TreePickerModelTest, MultipleSelectionKeepsTickOrderAndMarksOnlyOwnKeys)
{
    TreePickerModel m(nodes(), Value(), {.isMultiple = true});
    m.select(QStringLiteral("4"), record);
    m.select(QStringLiteral("1"), record);
    EXPECT_EQ(reported.last(), texts({"4", "1"}));
    EXPECT_EQ(selectedKeys(m.controller().children()), (QStringList{"1", "4"}));
    m.select(QStringLiteral("4"), record);
    EXPECT_EQ(reported.last(), texts({"1"}));
    EXPECT_EQ(selectedKeys(m.controller().children()), QStringList{"1"});
}

// From 4, 5, 4 one untick leaves 5, 4, so the key is still chosen afterwards and needs a second
// untick to go.
TEST_F(TreePickerModelTest, UntickingADuplicatedKeyDropsItsFirstOccurrence)
{
    TreePickerModel m(nodes(), texts({"4", "5", "4"}), {.isMultiple = true});
    m.select(QStringLiteral("4"), record);
    EXPECT_EQ(reported.last(), texts({"5", "4"}));
}

TEST_F(TreePickerModelTest, ReadOnlyReportsNothingButStillOpens)
{
    TreePickerModel m(nodes(), Value(), {.isMultiple = true, .isReadOnly = true});
    m.select(QStringLiteral("4"), record);
    EXPECT_TRUE(reported.isEmpty());
    m.expandNode(QStringLiteral("1"), true);
    EXPECT_EQ(expandedKeys(m.controller().children()), QStringList{"1"});
}

// Only the nodes above a selection open, not the selected node itself: for 4 these are 1 and 2. Of
// 3 and 5, the first opens Site A, and the second is a root with nothing above it.
TEST_F(TreePickerModelTest, StartOpensTheAncestorsOfTheSelection)
{
    TreePickerModel single(nodes(), Value(QStringLiteral("4")), {});
    EXPECT_EQ(expandedKeys(single.controller().children()), (QStringList{"1", "2"}));
    TreePickerModel multiple(nodes(), texts({"3", "5"}), {.isMultiple = true});
    EXPECT_EQ(expandedKeys(multiple.controller().children()), QStringList{"1"});
    EXPECT_EQ(selectedKeys(multiple.controller().children()), (QStringList{"3", "5"}));
    // Keys are texts: numbers tick and open nothing; an unknown key opens nothing.
    TreePickerModel numbers(nodes(), Value(ValueList{Value(4)}), {.isMultiple = true});
    EXPECT_TRUE(selectedKeys(numbers.controller().children()).isEmpty());
    EXPECT_TRUE(expandedKeys(numbers.controller().children()).isEmpty());
    TreePickerModel unknown(nodes(), Value(QStringLiteral("99")), {});
    EXPECT_TRUE(expandedKeys(unknown.controller().children()).isEmpty());
}

TEST_F(TreePickerModelTest, KeysWithAPrefixFindNoParent)
{
    QList<Node> prefixed = nodes();
    // A lambda cannot name itself, so it receives itself as its first argument in order to
    // recurse.
    const auto rename = [](auto &&self, QList<Node> &list) -> void {
        for (Node &n : list) {
            n.key = QStringLiteral("s-") + n.key;
            self(self, n.children);
        }
    };
    rename(rename, prefixed);
    TreePickerModel m(prefixed, Value(QStringLiteral("s-4")), {});
    // Only the keys were renamed. The parent key held in the data is still "2" while the node is
    // now "s-2", so the way up is not found and nothing opens.
    EXPECT_TRUE(expandedKeys(m.controller().children()).isEmpty());
}

// At the start only the ancestors open, so 2 itself stays closed in spite of expandSelected. A
// later update to 4 opens 4 as well and keeps what was open.
TEST_F(TreePickerModelTest, ExpandSelectedOpensTheNodeOnANewValueNotAtStart)
{
    TreePickerModel m(nodes(), Value(QStringLiteral("2")), {.expandSelected = true});
    EXPECT_EQ(expandedKeys(m.controller().children()), QStringList{"1"});
    m.update(std::nullopt, Value(QStringLiteral("4")));
    EXPECT_EQ(m.controller().selectedKey(), QStringLiteral("4"));
    EXPECT_EQ(expandedKeys(m.controller().children()), (QStringList{"1", "2", "4"}));
    // Node 4 is closed again because the new nodes drop the earlier open state. Node 2 is open
    // this time, unlike at the start, because the value arrived through update().
    m.update(nodes(), Value(QStringLiteral("2")));
    // New nodes: a fresh controller, then the selected node and its ancestors open.
    EXPECT_EQ(expandedKeys(m.controller().children()), (QStringList{"1", "2"}));
}

// The start opened 1 and 2, then 1 was closed by hand. Passing the same value again must not
// reopen it, or a caller that merely refreshes would undo what the user closed; 2 stays open
// underneath.
TEST_F(TreePickerModelTest, AnEqualTextValueChangesNothing)
{
    TreePickerModel m(nodes(), Value(QStringLiteral("4")), {});
    m.expandNode(QStringLiteral("1"), false);
    m.update(std::nullopt, Value(QStringLiteral("4")));
    EXPECT_EQ(expandedKeys(m.controller().children()), QStringList{"2"});
}

TEST_F(TreePickerModelTest, RecordsThatNameEachOtherAsParentsEndTheWalk)
{
    QList<Node> loop{leaf(QStringLiteral("1")), leaf(QStringLiteral("2")),
                     leaf(QStringLiteral("3"))};
    // Records 1 and 2 are each other's parent, and 3 hangs below 1. The way up from 3 goes to 1,
    // then 2, then 1 again, so the model has to stop at a node it has already met or it would
    // never finish.
    loop[0].data = NodeData::of(eq(1, QStringLiteral("a"), 2));
    loop[1].data = NodeData::of(eq(2, QStringLiteral("b"), 1));
    loop[2].data = NodeData::of(eq(3, QStringLiteral("c"), 1));
    TreePickerModel m(loop, Value(QStringLiteral("3")), {});
    EXPECT_EQ(expandedKeys(m.controller().children()), (QStringList{"1", "2"}));
}
