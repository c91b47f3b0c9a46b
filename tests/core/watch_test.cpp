#include "core/watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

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
        if (now == 1)
            holder.emitState({2, ""});
    });
    holder.emitState({1, ""});
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 1}, {1, 2}}));
}

TEST(OncePerTurn, RunsOnceFromTheEventLoopAndNotAfterItsContext)
{
    int runs = 0;
    QObject context;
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
    late();
    gone.reset();
    late();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}
