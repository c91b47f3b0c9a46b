// The equipment tree: sibling order, missing parents, parents that cycle, deep trees, the
// filter map, the search that keeps branches, paths and the list change test.

#include "blocs/equipment/equipment_tree.h"

#include "equipment_fixture.h"
#include "support/log_capture.h"

using namespace tarvik;
using tarvik::testing::node;

namespace {

QStringList labels(const QList<EquipmentNode> &nodes)
{
    QStringList out;
    for (const EquipmentNode &n : nodes)
        out.append(n.label());
    return out;
}

QList<qint64> ids(const QList<Equipment> &list)
{
    QList<qint64> out;
    for (const Equipment &e : list)
        out.append(e.id);
    return out;
}

// What the searches match when the company names no record: the equipment's name.
class EquipmentNameRecord final : public IRecordGetter
{
public:
    QString getStringOf(const Equipment &equipment) const override { return equipment.name; }
};

const Equipment *byId(const QList<Equipment> &list, qint64 id)
{
    for (const Equipment &e : list) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// Site(1) > Hall(2) > Pump(3) > Motor(4); Office(5) under Site; Stray(6) under a missing 99.
QList<Equipment> site()
{
    return {node(1, "Site"),     node(2, "Hall", 1, 1),   node(3, "Pompé 1", 2),
            node(4, "Motor", 3), node(5, "Office", 1, 2), node(6, "Stray", 99)};
}

TEST(EquipmentTree, SiblingsComeByIdxThenByLowerCaseName)
{
    const QList<Equipment> list{node(1, "Second", {}, 2), node(2, "First"), node(3, "beta", 2),
                                node(4, "Alpha", 2)};
    const QList<EquipmentNode> roots = buildTree(list);
    EXPECT_EQ(labels(roots), (QStringList{"First", "Second"}));
    EXPECT_EQ(labels(roots[0].children), (QStringList{"Alpha", "beta"}));
    EXPECT_TRUE(roots[0].parent);
    EXPECT_EQ(roots[0].children[0].level, 1);
    EXPECT_EQ(roots[0].children[0].item, &list[3]); // the node refers to its item
    EXPECT_FALSE(roots[1].parent);
}

TEST(EquipmentTree, EquipmentUnderAMissingParentIsLeftOut)
{
    const QList<Equipment> list = site();
    const QList<EquipmentNode> roots = buildTree(list);
    ASSERT_EQ(labels(roots), QStringList{"Site"});
    EXPECT_EQ(labels(roots[0].children), (QStringList{"Hall", "Office"}));

    // A duplicate id whose copy is its own descendant is shown once, not expanded forever.
    const QList<Equipment> dupList{node(1, "Root"), node(2, "A", 1), node(2, "A'", 2)};
    const QList<EquipmentNode> dup = buildTree(dupList);
    ASSERT_EQ(dup.size(), 1);
    ASSERT_EQ(dup[0].children.size(), 1);
    ASSERT_EQ(dup[0].children[0].children.size(), 1);
    EXPECT_TRUE(dup[0].children[0].children[0].children.isEmpty());
}

TEST(EquipmentTree, EquipmentWhoseParentsCycleShowFromTheRoot)
{
    // 7 and 8 name each other, 9 hangs below them, 10 is its own parent with a child 11: each
    // cycle is cut at its first member in the list, which comes among the roots in sibling order.
    QList<Equipment> list = site();
    list.append(node(8, "Loop B", 7));
    list.append(node(7, "Loop A", 8));
    list.append(node(9, "Below loop", 7));
    list.append(node(10, "Self", 10, -1));
    list.append(node(11, "Under self", 10));
    const QList<EquipmentNode> roots = buildTree(list);
    ASSERT_EQ(labels(roots), (QStringList{"Self", "Loop B", "Site"}));
    EXPECT_EQ(labels(roots[0].children), QStringList{"Under self"});
    EXPECT_EQ(labels(roots[1].children), QStringList{"Loop A"});
    EXPECT_EQ(labels(roots[1].children[0].children), QStringList{"Below loop"});
    EXPECT_EQ(roots[1].children[0].children[0].level, 2);
    EXPECT_EQ(labels(roots[2].children), (QStringList{"Hall", "Office"}));
}

TEST(EquipmentTree, ACycleIsSaidOnceAcrossRebuildsAndAgainWhenItChanges)
{
    // The registry rebuilds at every search keystroke.
    tarvik::testing::LogCapture log;
    QList<Equipment> list = site();
    list.append(node(41, "Loop A", 42));
    list.append(node(42, "Loop B", 41));
    const auto cycleLines = [&log] {
        return log.messages("tarvik.logic.equipment").filter(QStringLiteral("cycle")).size();
    };
    for (int i = 0; i < 3; ++i)
        (void)buildTree(list);
    EXPECT_EQ(cycleLines(), 1);
    list.append(node(43, "Self", 43, -1));
    (void)buildTree(list);
    EXPECT_EQ(cycleLines(), 2);
}

TEST(EquipmentTree, DeepTreesBuildAndWalkToTheRoot)
{
    constexpr qint64 kDepth = 10000;
    QList<Equipment> chain{node(0, "n0")};
    for (qint64 i = 1; i < kDepth; ++i)
        chain.append(node(i, QStringLiteral("n%1").arg(i), i - 1));
    const QList<EquipmentNode> roots = buildTree(chain);
    const EquipmentNode *deepest = &roots[0];
    while (!deepest->children.isEmpty())
        deepest = &deepest->children[0];
    EXPECT_EQ(deepest->level, kDepth - 1);
    EXPECT_EQ(deepest->label(), QStringLiteral("n%1").arg(kDepth - 1));
    EXPECT_EQ(getTree(chain, kDepth - 1).size(), kDepth);
    EXPECT_EQ(searchTree(chain, QStringLiteral("n%1").arg(kDepth - 1)).size(), kDepth);
}

TEST(EquipmentTree, TheFilterShowsTheSubtreesUnderItsRoots)
{
    const QList<Equipment> list = site();
    const QList<EquipmentNode> all = buildTree(list);
    ValueMap filter{{"filterIds", ValueList{Value(qint64(2))}}, {"valueIds", ValueList()}};
    QList<EquipmentNode> shown = filterNodes(all, filter);
    ASSERT_EQ(labels(shown), QStringList{"Pompé 1"});
    EXPECT_EQ(shown[0].level, 0);
    EXPECT_EQ(shown[0].children[0].level, 1);

    filter.insert(MapKey("valueIds"), ValueList{Value(qint64(2))});
    shown = filterNodes(all, filter);
    ASSERT_EQ(labels(shown), QStringList{"Hall"});
    EXPECT_EQ(shown[0].children[0].level, 1);

    // A leaf root stays; a key that is not a list counts as empty.
    EXPECT_EQ(labels(buildTree(list,
                               ValueMap{{"filterIds", ValueList{Value(qint64(5))}},
                                        {"valueIds", Value(QStringLiteral("x"))}})),
              QStringList{"Office"});
}

TEST(EquipmentTree, TheSearchKeepsTheBranchesToItsHits)
{
    const QList<Equipment> found = searchTree(site(), "pompe");
    EXPECT_EQ(ids(found), (QList<qint64>{3, 2, 1, 4}));
    EXPECT_TRUE(byId(found, 3)->expanded.value_or(false)); // a hit with children opens
    EXPECT_TRUE(byId(found, 2)->expanded.value_or(false)); // ancestors open
    EXPECT_FALSE(byId(found, 4)->expanded.value_or(true)); // a leaf below stays closed
    EXPECT_EQ(labels(buildTree(found)), QStringList{"Site"});

    // By serial number too, and the selected equipment always counts.
    QList<Equipment> list = site();
    list[4].general = General{};
    list[4].general->serial = QStringLiteral("SN-778");
    EXPECT_EQ(ids(searchTree(list, "sn-77")), (QList<qint64>{5, 1}));
    EXPECT_EQ(ids(searchTree(list, "sn-77", 6)), (QList<qint64>{5, 6, 1}));

    // With the RFID flag only the RFID code counts, whatever its case.
    list[3].general = General{};
    list[3].general->codeRfid = QStringLiteral("A1B2");
    EXPECT_EQ(ids(searchTree(list, "a1b", std::nullopt, true)).first(), 4);
    EXPECT_TRUE(searchTree(list, "motor", std::nullopt, true).isEmpty());

    EXPECT_EQ(searchTree(list, "").size(), list.size());
}

TEST(EquipmentTree, WalksOverParentsThatCycleStop)
{
    // 2 -> 3 -> 4 -> 2: every walk up ends where it has been.
    const QList<Equipment> list{node(2, "A", 4), node(3, "B", 2), node(4, "C", 3)};
    EXPECT_EQ(ids(getTree(list, 3)), (QList<qint64>{4, 2, 3}));
    EXPECT_EQ(getTreePath(list, 3), "C/A/B");
    const QList<Equipment> found = searchTree(list, "b");
    EXPECT_EQ(ids(found), (QList<qint64>{3, 2, 4}));
}

TEST(EquipmentTree, PathsCutByFromAndTo)
{
    const QStringList names{"Site", "Hall", "Pump"};
    struct Case
    {
        Value from;
        Value to;
        QString path;
    };
    const QList<Case> cases{
            {Value(qint64(1)), Value(QStringLiteral("Tout")), "Hall/Pump"},
            {Value(qint64(5)), Value(QStringLiteral("Tout")), "Pump"},
            {Value(qint64(0)), Value(qint64(1)), "Pump"},
            {Value(qint64(0)), Value(qint64(5)), "Site/Hall/Pump"},
            {Value(QStringLiteral("1")), Value(QStringLiteral("1")), "Pump"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getEquipmentName(names, c.from, c.to), c.path) << c.from.textForm().toStdString();
    EXPECT_EQ(getEquipmentName({}, Value(), Value()), "");

    const QList<Equipment> list = site();
    EXPECT_EQ(getTreePath(list, 3, Value(), " > "), "Site > Hall > Pompé 1");
    EXPECT_EQ(getTreePath(list, 3, Value(qint64(0)), " > "), "Site/Hall/Pompé 1");
    EXPECT_EQ(getTreePath(list, std::nullopt), "");
    // A missing parent starts the path at the highest ancestor present.
    EXPECT_EQ(getTreePath(list, 6), "Stray");
}

TEST(EquipmentTree, ListsDifferByLengthOrByValue)
{
    const QList<Equipment> list = site();
    EXPECT_FALSE(isEquipmentListChanged(std::nullopt, QList<Equipment>()));
    EXPECT_TRUE(isEquipmentListChanged(list, list.mid(1)));
    QList<Equipment> opened = list;
    opened[0].expanded = true; // left out of the comparison
    EXPECT_FALSE(isEquipmentListChanged(list, opened));
    QList<Equipment> renamed = list;
    renamed[0].name = QStringLiteral("Other");
    EXPECT_TRUE(isEquipmentListChanged(list, renamed));
}

TEST(EquipmentTree, TheTreeFilterOpensOnlyItsFirstKeptNodes)
{
    QList<Equipment> list{node(1, "Root")};
    for (qint64 i = 2; i <= 401; ++i)
        list.append(node(i, QStringLiteral("valve %1").arg(i), 1, i));
    list.append(node(500, "Other", 1, 999));
    const EquipmentNode root = buildTree(list)[0];
    const auto byName = std::make_shared<EquipmentNameRecord>();
    EquipmentTreeFilter filter("valve", byName);
    const std::optional<EquipmentNode> kept = filter.filter(root);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->children.size(), 400);
    EXPECT_TRUE(kept->expanded);
    EXPECT_TRUE(kept->children[0].expanded);
    EXPECT_FALSE(kept->children.last().expanded);
    EXPECT_FALSE(EquipmentTreeFilter("zzz", byName).filter(root));
}

} // namespace
