/*
 * Checks how a flat list of processes becomes an indented tree in which a process stands under
 * each of its listed parents. The tests make small processes, pass them through buildProcessTree,
 * orderProcesses or mergeProcesses, and compare the resulting order, mostly as one line of keys
 * and levels. A process with two listed parents appears twice, so its copies share an id and are
 * told apart by their key. Merging takes trees already built and has to place the incoming
 * processes again from their parent links.
 */
#include "blocs/process_list/process_tree.h"

#include "core/async.h"
#include "storages/process_boxes.h"
#include "support/log_capture.h"
#include "support/test_store.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

// `id`, its parent (0: none) or its parents, its sibling order and its last change.
Process make(qint64 id, std::optional<qint64> parent = std::nullopt,
             std::optional<ValueList> parents = std::nullopt, qint64 idx = 0,
             std::optional<QString> updatedAt = std::nullopt)
{
    Process p;
    p.id = id;
    // The number is derived from the id, so a test can tell from the id alone whether an entry
    // still holds its own data.
    p.number = QStringLiteral("P-%1").arg(id);
    p.parentId = parent;
    p.parentIds = std::move(parents);
    p.idx = idx;
    p.updatedAt = std::move(updatedAt);
    return p;
}

// "key@level" of each entry, in order.
QString shape(const QList<Process> &tree)
{
    // A process that has not been through the tree builder has no key and is written with a
    // question mark, as in "?@0".
    QStringList out;
    for (const Process &p : tree)
        out.append(p.key.value_or(QStringLiteral("?")) + QLatin1Char('@')
                   + QString::number(p.level));
    return out.join(QLatin1Char(' '));
}

struct TreeCase
{
    const char *name;
    QList<Process> input;
    const char *expected;
};

} // namespace

TEST(ProcessTree, BuildsTheTreeOfEachShapeOfParentLinks)
{
    // A key is the path of ids from the root down, joined by dashes, and the level counts the
    // steps below the root: 4 under 2 under 1 gives 1-2-4@2. In the idx case 3 has idx 1 and 2 has
    // idx 5, so 3 comes first although it is listed later.
    const TreeCase cases[] = {
            {"roots keep their order", {make(3), make(1), make(2)}, "3@0 1@0 2@0"},
            {"a child listed before its parent goes under it", {make(2, 1), make(1)}, "1@0 1-2@1"},
            {"children are sorted by idx, grandchildren nest",
             {make(1), make(2, 1, {}, 5), make(3, 1, {}, 1), make(4, 2)},
             "1@0 1-3@1 1-2@1 1-2-4@2"},
            {"a parent not listed makes a root", {make(5, 99)}, "5@0"},
            {"two listed parents show the child under each, with its children",
             {make(1), make(2), make(3, std::nullopt, ValueList{1, 2}), make(4, 3)},
             "1@0 1-3@1 1-3-4@2 2@0 2-3@1 2-3-4@2"},
            {"one listed and one unlisted parent: under the parent and as a root",
             {make(1), make(3, std::nullopt, ValueList{1, 77})},
             "1@0 1-3@1 3@0"},
            {"a parent entry as a text names the process whose id it spells, and only that one",
             {make(1), make(2, std::nullopt, ValueList{QStringLiteral("1")}),
              make(3, std::nullopt, ValueList{QStringLiteral("01")})},
             "1@0 1-2@1 3@0"},
            {"a cycle no root reaches is left out", {make(1), make(2, 3), make(3, 2)}, "1@0"},
            {"a cycle a root reaches is cut where it would enter itself again",
             {make(1), make(2, std::nullopt, ValueList{1, 3}), make(3, 2)},
             "1@0 1-2@1 1-2-3@2"},
    };
    for (const TreeCase &c : cases) {
        const QList<Process> tree = buildProcessTree(c.input);
        EXPECT_EQ(shape(tree).toStdString(), c.expected) << c.name;
        // From a list of its own the tree takes the processes instead of copying them: every
        // copy of a process shown twice still holds all of it.
        QList<Process> own;
        // Appending one by one gives a list with its own storage; a plain copy of a QList would
        // share it with the input.
        for (const Process &p : c.input)
            own.append(p);
        EXPECT_EQ(buildProcessTree(std::move(own)), tree) << c.name;
        for (const Process &p : tree)
            EXPECT_EQ(p.number, QStringLiteral("P-%1").arg(p.id)) << c.name;
    }
}

TEST(ProcessTree, ACycleThatARootReachesIsLogged)
{
    LogCapture log;
    // 2 hangs under both 1 and 3, and 3 hangs under 2, so the walk goes 1, 2, 3 and then meets 2
    // again.
    buildProcessTree({make(1), make(2, std::nullopt, ValueList{1, 3}), make(3, 2)});
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("its own ancestor")));
}

TEST(ProcessTree, RebuildingATreeGivesTheSameTreeUnlessAParentEntryIsUnlisted)
{
    const QList<Process> plain = {make(1), make(2, 1), make(3, std::nullopt, ValueList{1, 2})};
    // Here 3 stands under 1 and under 2, so the second build receives it twice and must still not
    // multiply it.
    const QList<Process> tree = buildProcessTree(plain);
    EXPECT_EQ(shape(buildProcessTree(tree)), shape(tree));

    // Each copy of 3 is expanded again and each unlisted entry yields one more root.
    const QList<Process> partial
            = buildProcessTree({make(1), make(3, std::nullopt, ValueList{1, 77})});
    EXPECT_EQ(shape(buildProcessTree(partial)).toStdString(), "1@0 1-3@1 3@0 3@0");
}

TEST(ProcessTree, WithoutAnOrderSettingTheLatestModifiedComesFirst)
{
    QList<Process> list = {make(1, {}, {}, 0, "2024-01-01T10:00:00Z"),
                           make(2, {}, {}, 0, "2024-03-01T10:00:00Z"),
                           make(4, {}, {}, 0, "2024-02-01T10:00:00Z")};
    // No page is given, so there is no order setting to look up and updatedAt decides: March,
    // February, January.
    orderProcesses(PageBox::instance(), list, std::nullopt);
    QStringList ids;
    for (const Process &p : list)
        ids.append(QString::number(p.id));
    EXPECT_EQ(ids.join(',').toStdString(), "2,4,1");
}

TEST(ProcessTree, APageOrderedByAnotherColumnKeepsTheServersOrder)
{
    QTemporaryDir dir;
    auto store = openTestStore(dir.path());
    ScopedBoxStore scoped(*store);
    Page page;
    page.id = 4;
    page.nom = QStringLiteral("Permis");
    PageConfig config;
    config.order = TableauOrderConfig{QStringLiteral("processNumber"), QStringLiteral("order_asc")};
    page.config = config;
    PageBox pages(*store);
    pages.addAll({page});

    // The list comes in the opposite of the last-change order, so keeping it leaves 1 first and
    // sorting it puts 2 first.
    QList<Process> list = {make(1, {}, {}, 0, "2024-01-01T10:00:00Z"),
                           make(2, {}, {}, 0, "2024-03-01T10:00:00Z")};
    orderProcesses(pages, list, 4);
    EXPECT_EQ(list.first().id, 1);
    orderProcesses(pages, list, 5); // a page that is not stored orders by the last change
    EXPECT_EQ(list.first().id, 2);
}

TEST(ProcessTree, MergingShowsTheUpdatedCopyUnderEveryParent)
{
    // The question mark shows that no tree was built, since a built entry would have a key.
    EXPECT_EQ(shape(mergeProcesses(PageBox::instance(), {}, {make(2, 1)}, std::nullopt))
                      .toStdString(),
              "?@0")
            << "into an empty list the incoming one is returned as it came";

    const QList<Process> current
            = buildProcessTree({make(1), make(2), make(3, std::nullopt, ValueList{1, 2})});
    // The update is one flat entry without a key, yet it has to replace both copies of 3 in the
    // tree.
    Process updated = make(3, std::nullopt, ValueList{1, 2});
    updated.number = QStringLiteral("P-3 v2");
    const QList<Process> merged
            = mergeProcesses(PageBox::instance(), current, {updated}, std::nullopt);
    EXPECT_EQ(shape(merged).toStdString(), "1@0 1-3@1 2@0 2-3@1");
    for (const Process &p : merged) {
        if (p.id == 3) {
            EXPECT_EQ(p.number, QStringLiteral("P-3 v2"));
        }
    }
}

TEST(ProcessTree, AChildMergedWithItsParentsPageGoesUnderIt)
{
    // The second page's child came as a root of its own page.
    const QList<Process> first = buildProcessTree({make(1)});
    // Since 1 is not in this page, 2 becomes a root here. Joining the two lists would leave it
    // one, so the merge has to go back to the parent links.
    const QList<Process> second = buildProcessTree({make(2, 1)});
    ASSERT_EQ(countRoots(second), 1);
    EXPECT_EQ(shape(mergeProcesses(PageBox::instance(), first, second, std::nullopt)).toStdString(),
              "1@0 1-2@1");
}

} // namespace tarvik::testing
