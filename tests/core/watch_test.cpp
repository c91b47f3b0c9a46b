/*
 * Checks how watches on a state holder report and end, and how queued work collapses into one run
 * of the event loop. A test publishes whole states, the watch picks one part with a selector, and
 * the callback records the value before and now. The view and child classes set up a child that
 * publishes while its parent is being destroyed, which tells a scope held as a member apart from a
 * plain watch.
 */
#include "core/watch.h"

#include "components/inputs/value_debounce.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

using namespace tarvik;

namespace {

struct Pair
{
    int count = 0;
    QString name;
    friend bool operator==(const Pair &, const Pair &) = default;
};

class PairHolder : public StateHolder<Pair>
{
public:
    using StateHolder::emitState;
};

int countOf(const PairHolder &holder)
{
    return holder.state().count;
}

struct Seen
{
    int before;
    int now;
    friend bool operator==(const Seen &, const Seen &) = default;
};

// A child input that delivers the value it holds back from its destructor, as the form's inputs
// do, and so publishes while its parent is being destroyed.
class FlushingChildInput : public QWidget
{
public:
    // With so long a delay the 5 is still held back when the widget goes. The callback keeps a
    // reference to the holder, which must therefore outlive this widget.
    FlushingChildInput(PairHolder &holder, QWidget *parent)
        : QWidget(parent), m_typed(60'000, [&holder](const int &count) {
              holder.emitState({count, ""});
          })
    {
        m_typed.onChanged(5);
    }

private:
    ValueDebounce<int> m_typed;
};

enum class WatchedBy { Scope, PlainWatch };

// Destruction order is the point: the member m_watches goes first, and the children are deleted
// later, in the base class destructor. A watch held by the scope has ended when the child
// publishes, while a plain watch on this is still connected.
class ParentOfFlushingChild : public QWidget
{
public:
    ParentOfFlushingChild(PairHolder &holder, WatchedBy by, int &reached) : m_watches(this)
    {
        new FlushingChildInput(holder, this);
        // Counts only: once the destructor has started, nothing of the view may be touched.
        auto count = [&reached](int, int) {
            ++reached;
        };
        if (by == WatchedBy::Scope)
            m_watches.watch(holder, &countOf, count);
        else
            watch(holder, this, &countOf, count);
    }

private:
    WatchScope m_watches;
};

} // namespace

TEST(Watch, ReportsOnlyChangesOfTheSelectedValueWithItsValueBefore)
{
    struct Case
    {
        const char *name;
        std::vector<Pair> published;
        std::vector<Seen> counts;
        int names;
    };
    // Watches start from the holder's initial state, so publishing {0, "a"} moves the name alone:
    // names rises and the count callback stays silent.
    const Case cases[] = {
            {"a change", {{1, ""}}, {{0, 1}}, 0},
            {"another part changes: nothing for the count", {{0, "a"}, {0, "b"}}, {}, 2},
            {"back and forth", {{1, ""}, {0, ""}, {0, "a"}}, {{0, 1}, {1, 0}}, 1},
            {"both parts at once: each watch once", {{2, "x"}}, {{0, 2}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PairHolder holder;
        QObject context;
        std::vector<Seen> counts;
        int names = 0;
        watch(holder, &context, &countOf, [&](int before, int now) {
            counts.push_back({before, now});
        });
        watch(
                holder, &context, [](const Pair &s) { return s.name; },
                [&](const QString &, const QString &) { ++names; });
        for (const Pair &p : c.published)
            holder.emitState(p);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(names, c.names);
    }
}

TEST(Watch, EndsWithItsContext)
{
    PairHolder holder;
    auto context = std::make_unique<QObject>();
    int calls = 0;
    watch(holder, context.get(), &countOf, [&](int, int) { ++calls; });
    holder.emitState({1, ""});
    context.reset();
    holder.emitState({2, ""});
    EXPECT_EQ(calls, 1);
}

TEST(Watch, AChangePublishedFromInsideTheCallIsReportedAfterIt)
{
    PairHolder holder;
    QObject context;
    std::vector<Seen> seen;
    watch(holder, &context, &countOf, [&](int before, int now) {
        seen.push_back({before, now});
        // Publishing from inside the callback must give a second call with before equal to 1, not
        // 0. The condition stops the chain, since the nested call sees 2.
        if (now == 1)
            holder.emitState({2, ""});
    });
    holder.emitState({1, ""});
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 1}, {1, 2}}));
}

TEST(WatchScope, AChildPublishingFromItsDestructorNoLongerReachesItsParent)
{
    struct Case
    {
        const char *name;
        WatchedBy by;
        int reached;
    };
    const Case cases[] = {
            {"the scope ends before the children go", WatchedBy::Scope, 0},
            // What the scope mends: a plain watch ends in ~QObject, after the children.
            {"a plain watch hears the child", WatchedBy::PlainWatch, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PairHolder holder;
        int reached = 0;
        auto view = std::make_unique<ParentOfFlushingChild>(holder, c.by, reached);
        // Moves the count from 0 to 1, so that the child's later 5 is a change too.
        holder.emitState({1, "shown"});
        EXPECT_EQ(reached, 1) << "the watch works while the view lives";
        reached = 0;
        view.reset();
        EXPECT_EQ(holder.state().count, 5) << "the child delivered its value";
        EXPECT_EQ(reached, c.reached);
    }
}

TEST(WatchScope, EndsItsConnectionsOnReleaseAndKeepsNoDeadOnes)
{
    PairHolder holder;
    QObject owner;
    WatchScope scope(&owner);
    int watched = 0;
    int changes = 0;
    scope.watch(holder, &countOf, [&](int, int) { ++watched; });
    scope.connect(&holder, &StateHolderBase::changed, [&] { ++changes; });
    {
        // This holder is destroyed at the end of the block while the scope lives on, so the size
        // must fall from 3 to 2 without a release.
        PairHolder gone;
        scope.watch(gone, &countOf, [](int, int) {});
        EXPECT_EQ(scope.size(), 3);
    }
    EXPECT_EQ(scope.size(), 2) << "the watch of a holder that went is dropped";
    holder.emitState({1, ""});
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(changes, 1);

    scope.release();
    EXPECT_EQ(scope.size(), 0);
    holder.emitState({2, ""});
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(changes, 1);
}

TEST(OncePerTurn, RunsOnceFromTheEventLoopAndNotAfterItsContext)
{
    int runs = 0;
    QObject context;
    // Two calls before the loop turns collapse into one run, and a call made after that run queues
    // a new one: runs goes 0, 1, 2.
    const auto queue = oncePerTurn(&context, [&] { ++runs; });
    queue();
    queue();
    EXPECT_EQ(runs, 0) << "not inside the caller";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    queue();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);

    auto gone = std::make_unique<QObject>();
    const auto late = oncePerTurn(gone.get(), [&] { ++runs; });
    // One call is pending when the context goes and one comes after it is gone. Neither may run
    // the lambda, so runs stays 2.
    late();
    gone.reset();
    late();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}
