/*
 * Checks how a pointer element takes on the type of its target while keeping its own identity, and
 * how a flat list of elements becomes a tree. The helpers build elements in memory, with no
 * server, store or engine involved.
 */
#include "blocs/process_form/process_formula_trees.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// Makes a config only when a target is given, so a test may write through `config` only on an
// element made with one.
Metric treeElement(qint64 id, const char *type, std::optional<qint64> target = std::nullopt)
{
    Metric m;
    m.id = id;
    m.name = QStringLiteral("E%1").arg(id);
    m.dataType = QString::fromLatin1(type);
    if (target) {
        MetricConfig c;
        c.targetId = target;
        m.config = c;
    }
    return m;
}

Metric child(qint64 id, qint64 parent, std::optional<qint64> idx)
{
    Metric m = treeElement(id, "short_text");
    m.parentId = parent;
    m.idx = idx;
    return m;
}

MetricsById byId(std::initializer_list<Metric> elements)
{
    MetricsById out;
    for (const Metric &m : elements)
        out.insert(m);
    return out;
}

QList<qint64> treeIdsOf(const QList<Metric> &metrics)
{
    QList<qint64> ids;
    for (const Metric &m : metrics)
        ids.append(m.id);
    return ids;
}

} // namespace

TEST(ProcessFormPointers, PointerToASignatureShowsAsSignatory)
{
    const Metric pointer = treeElement(9, "pointer_field", 4);
    const Metric shown = parsePointer(pointer, byId({treeElement(4, "signature_field")}));
    EXPECT_EQ(shown.id, 9);
    EXPECT_EQ(shown.dataType, QStringLiteral("signatory"));
    // The pointer's id, then the target's.
    EXPECT_EQ(shown.key, QStringLiteral("9-4"));
    EXPECT_EQ(shown.name, pointer.name);
}

TEST(ProcessFormPointers, PointerToAPointerResolvesToTheFinalTarget)
{
    Metric target = treeElement(1, "short_text");
    MetricConfig targetConfig;
    // Set on the target to show that its flags do not reach the pointer's view.
    targetConfig.isModify = true;
    targetConfig.required = true;
    target.config = targetConfig;
    target.idx = 7;
    Metric pointer = treeElement(9, "pointer_field", 5);
    pointer.idx = 2;
    pointer.config->modifiable = true;
    // The chain is 9 to 5 to 1. The key becomes "9-1", without the 5 in between, and the place is
    // the pointer's 2, not the target's 7.
    const MetricsById elements = byId({target, treeElement(5, "pointer_field", 1)});

    const Metric shown = parsePointer(pointer, elements);
    EXPECT_EQ(shown.dataType, QStringLiteral("short_text"));
    EXPECT_EQ(shown.id, 9);
    EXPECT_EQ(shown.idx, 2);
    EXPECT_EQ(shown.key, QStringLiteral("9-1"));
    ASSERT_TRUE(shown.origin);
    EXPECT_EQ(shown.origin->id, 9);
    ASSERT_TRUE(shown.config);
    // The flags are the pointer's, false where it has none.
    EXPECT_EQ(shown.config->modifiable, true);
    EXPECT_EQ(shown.config->isModify, false);
    EXPECT_EQ(shown.config->required, false);
    EXPECT_EQ(shown.config->originalMetricId, 9);
}

TEST(ProcessFormPointers, WithoutTargetOrInALoopTheElementShowsUnresolved)
{
    // No element 77 exists, so the pointer comes back unchanged.
    const Metric lost = treeElement(9, "pointer_field", 77);
    EXPECT_EQ(parsePointer(lost, byId({})), lost);

    tarvik::testing::LogCapture logs;
    // 9 leads to 5, 5 to 6 and 6 back to 5. Following the targets without a stop would never end.
    const Metric looping = treeElement(9, "pointer_field", 5);
    const MetricsById elements
            = byId({treeElement(5, "pointer_field", 6), treeElement(6, "pointer_field", 5)});
    EXPECT_EQ(parsePointer(looping, elements), looping);
}

TEST(ProcessFormTrees, ChildrenByIdxAndWithoutIdxLast)
{
    // Under section 1, idx 1 puts 4 first; 3 and 5 share idx 5 and keep their order in the input;
    // 2 has none and comes last. Element 7 names a parent that is not in the list, and it does not
    // show up as a root.
    const QList<Metric> tree = buildMetricTree(
            {treeElement(1, "section"), child(2, 1, std::nullopt), child(3, 1, 5), child(4, 1, 1),
             child(5, 1, 5), treeElement(6, "short_text"), child(7, 99, 0)});
    ASSERT_EQ(treeIdsOf(tree), (QList<qint64>{1, 6}));
    ASSERT_TRUE(tree[0].children);
    EXPECT_EQ(treeIdsOf(*tree[0].children), (QList<qint64>{4, 3, 5, 2}));
    // An element without children has no list at all, not an empty one.
    EXPECT_FALSE(tree[1].children);
}
