// The shape of the record trees: which record sits under which, their order, filters and
// cycles, and the paths of a chosen record. No widgets: plain branches over the lists.

#include "models/tree/record_tree.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

Equipment eq(qint64 id, const QString &name, std::optional<qint64> parent, qint64 idx = 0)
{
    Equipment e;
    e.id = id;
    e.name = name;
    e.parentId = parent;
    e.idx = idx;
    return e;
}

// Site A (1) > Bâtiment B (2) > Pompe P1 (4); Site A > atelier (3); Site Z (5).
QList<Equipment> plant()
{
    return {eq(4, QStringLiteral("Pompe P1"), 2), eq(5, QStringLiteral("Site Z"), std::nullopt, 1),
            eq(3, QStringLiteral("atelier"), 1), eq(1, QStringLiteral("Site A"), std::nullopt),
            eq(2, QStringLiteral("Bâtiment B"), 1)};
}

// The ids of the branches, a child list in brackets after its parent.
QString shape(const QList<Equipment> &items, const QList<TreeBranch> &branches)
{
    QStringList parts;
    for (const TreeBranch &b : branches) {
        QString part = QString::number(items.at(b.index).id);
        if (!b.children.isEmpty())
            part += u'[' + shape(items, b.children) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

ArticleFamily family(qint64 id, const char *name, std::optional<qint64> parent)
{
    ArticleFamily f;
    f.id = id;
    f.name = QString::fromUtf8(name);
    f.parentId = parent;
    return f;
}

} // namespace

TEST(EquipmentTreeShape, ChildrenUnderParentsSortedByIndexThenNameWithLevels)
{
    QList<Equipment> items = plant();
    items.append(eq(9, QStringLiteral("orphan"), 77)); // its parent is not listed
    const QList<TreeBranch> roots = equipment::treeBranches(items);
    // "atelier" < "bâtiment b"; Site Z comes after Site A by its index.
    EXPECT_EQ(shape(items, roots), QStringLiteral("1[3 2[4]] 5"));
    const TreeBranch &pump = roots[0].children[1].children[0];
    EXPECT_EQ(pump.level, 2);
    EXPECT_FALSE(pump.hasChildren);
    EXPECT_TRUE(roots[0].hasChildren);
    EXPECT_FALSE(roots[1].hasChildren);
}

TEST(EquipmentTreeShape, FilterMakesTheListedRecordsRoots)
{
    const QList<Equipment> items = plant();
    const struct
    {
        ValueList filterIds, valueIds;
        const char *shape;
    } cases[] = {
            {{2, 5}, {2}, "2[4] 5"},
            // Listed but not among the values: it gives way to its children.
            {{2, 5}, {}, "4 5"},
            // Ids as the text of a number count as well.
            {{QStringLiteral("2")}, {QStringLiteral("2")}, "2[4]"},
            {{}, {}, ""},
    };
    for (const auto &c : cases) {
        ValueMap filter;
        filter.insert(QStringLiteral("filterIds"), Value(c.filterIds));
        filter.insert(QStringLiteral("valueIds"), Value(c.valueIds));
        const QList<TreeBranch> roots = equipment::treeBranches(items, &filter);
        EXPECT_EQ(shape(items, roots), QString::fromLatin1(c.shape)) << c.shape;
        for (const TreeBranch &root : roots)
            EXPECT_EQ(root.level, 0) << c.shape;
    }
}

TEST(EquipmentTreeShape, ARecordListedBelowItselfEndsTheBranch)
{
    // 1 is a root with child 2, whose child is a second record with id 1.
    const QList<Equipment> items{eq(1, QStringLiteral("a"), std::nullopt),
                                 eq(2, QStringLiteral("b"), 1), eq(1, QStringLiteral("c"), 2)};
    const QList<TreeBranch> roots = equipment::treeBranches(items);
    EXPECT_EQ(shape(items, roots), QStringLiteral("1[2]"));
    // The child still says it has children in the list.
    EXPECT_TRUE(roots[0].children[0].hasChildren);
    EXPECT_TRUE(roots[0].children[0].children.isEmpty());
}

TEST(EquipmentTreeShape, PathLeavesOutAndKeepsNamesAsTheSettingsSay)
{
    const QList<Equipment> items = plant();
    struct Case
    {
        Value from, to;
        QString separate;
        QString path;
    };
    const Case cases[] = {
            {{}, {}, QStringLiteral("/"), QStringLiteral("Site A/Bâtiment B/Pompe P1")},
            {{}, {}, QStringLiteral(" > "), QStringLiteral("Site A > Bâtiment B > Pompe P1")},
            {Value(1), {}, QStringLiteral(" > "), QStringLiteral("Bâtiment B/Pompe P1")},
            {Value(3), {}, QStringLiteral("/"), QStringLiteral("Pompe P1")},
            {Value(0), Value(2), QStringLiteral("/"), QStringLiteral("Bâtiment B/Pompe P1")},
            {{},
             Value(QStringLiteral("Tout")),
             QStringLiteral("/"),
             QStringLiteral("Site A/Bâtiment B/Pompe P1")},
            {Value(1), Value(1), QStringLiteral("/"), QStringLiteral("Pompe P1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(equipment::getTreePath(items, 4, c.from, c.to, c.separate), c.path)
                << c.path.toStdString();
    EXPECT_EQ(equipment::getTreePath(items, std::nullopt), QString());
    EXPECT_EQ(equipment::getTreePath(items, 99), QString());
}

TEST(EquipmentTreeShape, PathOfRecordsThatAreEachOthersParentsEnds)
{
    const QList<Equipment> loop{eq(1, QStringLiteral("a"), 2), eq(2, QStringLiteral("b"), 1)};
    EXPECT_EQ(equipment::getTreePath(loop, 1), QStringLiteral("b/a"));
    // Neither is a root, so neither is shown.
    EXPECT_TRUE(equipment::treeBranches(loop).isEmpty());
}

TEST(ArticleFamilyTreeShape, BuildsInListOrderEndsCyclesAndJoinsPaths)
{
    const QList<ArticleFamily> items{family(2, "Vannes", std::nullopt),
                                     family(1, "Pompes", std::nullopt),
                                     family(3, "Vannes à bille", 2), family(2, "again", 3)};
    const QList<TreeBranch> roots = article_family::treeBranches(items);
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(items.at(roots[0].index).id, 2);
    EXPECT_EQ(items.at(roots[1].index).id, 1);
    ASSERT_EQ(roots[0].children.size(), 1);
    EXPECT_EQ(roots[0].children[0].level, 1);
    // Family 3 lists a second family 2 under it, which would repeat the branch.
    EXPECT_TRUE(roots[0].children[0].children.isEmpty());
    const QList<ArticleFamily> plain = items.mid(0, 3);
    EXPECT_EQ(article_family::getTreePath(plain, 3), QStringLiteral("Vannes/Vannes à bille"));
    EXPECT_EQ(article_family::getTreePath(plain, 9), QString());
    EXPECT_EQ(article_family::getTreePath(plain, std::nullopt), QString());
}

TEST(TreeIds, NumbersAndIntegerTextsGiveIds)
{
    EXPECT_EQ(toTreeId(Value(7)), 7);
    EXPECT_EQ(toTreeId(Value(7.0)), 7);
    EXPECT_EQ(toTreeId(Value(QStringLiteral("12"))), 12);
    EXPECT_FALSE(toTreeId(Value(7.5)));
    // Out of an id's range: no id, and no undefined cast on the way.
    EXPECT_FALSE(toTreeId(Value(1e30)));
    EXPECT_FALSE(toTreeId(Value(QStringLiteral("x"))));
    EXPECT_FALSE(toTreeId(Value()));
    EXPECT_EQ(toTreeIds({Value(1), Value(QStringLiteral("a")), Value(QStringLiteral("3"))}),
              (QList<qint64>{1, 3}));
}
