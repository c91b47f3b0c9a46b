// Paging of server lists: the model alone, then the list in a real scrolling view.

#include "components/shared/paginated_list_view.h"
#include "components/shared/paginator.h"
#include "core/async.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <stdexcept>

using namespace tarvik;

namespace {

// A server list whose pages arrive when the test says so.
class FakePages
{
public:
    QList<int> asked;

    Paginator::PageLoader loader()
    {
        return [this](int page) {
            return load(page);
        };
    }
    // Lets the load of `page` complete, or fail.
    void answer(int page, bool fail = false)
    {
        m_fail[page] = fail;
        m_gates.at(page)->setObjectName(QStringLiteral("open"));
    }
    // Called before the load completes, as a caller that takes the page would.
    std::function<void(int page)> onLoaded;

private:
    QCoro::Task<void> load(int page)
    {
        asked.append(page);
        auto &gate = m_gates[page];
        gate = std::make_unique<QObject>();
        co_await nextSignal(gate.get(), &QObject::objectNameChanged);
        if (m_fail[page])
            throw std::runtime_error("server unreachable");
        if (onLoaded)
            onLoaded(page);
    }

    std::map<int, std::unique_ptr<QObject>> m_gates;
    std::map<int, bool> m_fail;
};

bool settled(const Paginator &paginator)
{
    return QTest::qWaitFor([&] { return !paginator.loading(); }, 2000);
}

} // namespace

TEST(Paginator, PagesFollowOneAnotherUpToTheLastAndNeverOverlap)
{
    FakePages pages;
    Paginator paginator(pages.loader());
    pages.onLoaded = [&](int page) {
        paginator.update(page, 120);
    };
    paginator.update(1, 120);

    paginator.scrolled(900, 900);
    EXPECT_EQ(pages.asked, QList<int>({2}));
    EXPECT_TRUE(paginator.loading());
    // At the end again while page 2 loads: nothing more.
    paginator.scrolled(900, 900);
    EXPECT_EQ(pages.asked, QList<int>({2}));

    pages.answer(2);
    ASSERT_TRUE(settled(paginator));
    EXPECT_EQ(paginator.offset(), 2);
    paginator.scrolled(1800, 1800);
    EXPECT_EQ(pages.asked, QList<int>({2, 3}));
    pages.answer(3);
    ASSERT_TRUE(settled(paginator));

    // 120 items fill three pages.
    paginator.scrolled(2400, 2400);
    EXPECT_EQ(pages.asked, QList<int>({2, 3}));
    EXPECT_FALSE(paginator.loading());
}

TEST(Paginator, TheTotalDecidesWhetherThereIsANextPage)
{
    struct Case
    {
        int total;
        QList<int> asked;
    };
    for (const Case &c : {Case{0, {}}, Case{1, {}}, Case{50, {}}, Case{51, {2}}, Case{-3, {}}}) {
        FakePages pages;
        Paginator paginator(pages.loader());
        paginator.update(1, c.total);
        paginator.scrolled(300, 300);
        EXPECT_EQ(pages.asked, c.asked) << "total " << c.total;
        if (!c.asked.isEmpty()) {
            pages.answer(c.asked.back());
            ASSERT_TRUE(settled(paginator));
        }
    }
    EXPECT_EQ(Paginator::lastPage(120), 3);
    EXPECT_EQ(Paginator::lastPage(100), 2);
}

TEST(Paginator, OnlyTheVeryEndAsks)
{
    FakePages pages;
    Paginator paginator(pages.loader());
    paginator.update(1, 500);
    paginator.scrolled(899, 900);
    paginator.scrolled(0, 900);
    EXPECT_TRUE(pages.asked.isEmpty());
    EXPECT_FALSE(paginator.loading());
}

TEST(Paginator, APageThatFailedIsAskedForAgainWhenTheEndIsReachedAnew)
{
    FakePages pages;
    Paginator paginator(pages.loader());
    paginator.update(1, 200);
    QList<int> failed;
    QObject::connect(&paginator, &Paginator::pageFailed, [&](int page) { failed.append(page); });

    paginator.scrolled(900, 900);
    pages.answer(2, /*fail=*/true);
    ASSERT_TRUE(settled(paginator));
    EXPECT_EQ(failed, QList<int>({2}));
    EXPECT_EQ(paginator.offset(), 1);

    // Still at the end (the indicator's room gone, the position put back on the end): no retry.
    paginator.scrolled(820, 820);
    EXPECT_EQ(pages.asked, QList<int>({2}));
    paginator.scrolled(700, 820);
    paginator.scrolled(820, 820);
    EXPECT_EQ(pages.asked, QList<int>({2, 2}));
    pages.answer(2);
    ASSERT_TRUE(settled(paginator));
    EXPECT_EQ(failed, QList<int>({2}));
}

TEST(Paginator, ACallerThatReloadsFromTheFirstPageStartsPagingAgain)
{
    FakePages pages;
    Paginator paginator(pages.loader());
    pages.onLoaded = [&](int page) {
        paginator.update(page, 300);
    };
    paginator.update(1, 300);
    paginator.scrolled(900, 900);
    pages.answer(2);
    ASSERT_TRUE(settled(paginator));

    // A refresh: the first page again, with a new total.
    paginator.update(1, 60);
    paginator.scrolled(900, 900);
    EXPECT_EQ(pages.asked, QList<int>({2, 2}));
    pages.answer(2);
    ASSERT_TRUE(settled(paginator));
}

TEST(Paginator, AListRemovedWhileItsPageLoadsIsLeftAlone)
{
    FakePages pages;
    auto paginator = std::make_unique<Paginator>(pages.loader());
    paginator->update(1, 200);
    paginator->scrolled(10, 10);
    paginator.reset();
    pages.answer(2);
    QTest::qWait(20);
    EXPECT_EQ(pages.asked, QList<int>({2}));
}

namespace {

// A list of fixed-height rows in a caller's scroll area, as a list screen builds it.
struct ListScreen
{
    explicit ListScreen(FakePages &pages, int total)
    {
        area.resize(300, 400);
        rows = new QWidget;
        rows->setFixedHeight(2000);
        list = new PaginatedListView(*area.verticalScrollBar(), pages.loader(), 1, total, rows);
        area.setWidget(list);
        area.setWidgetResizable(true);
        area.show();
        QTest::qWait(10);
    }
    QScrollBar &bar() { return *area.verticalScrollBar(); }

    // A caller that takes a page adds its rows, then updates the list.
    void loaded(int page, int total)
    {
        rows->setFixedHeight(rows->height() + 2000);
        list->setPage(page, total);
    }

    QScrollArea area;
    QWidget *rows = nullptr;
    PaginatedListView *list = nullptr;
};

} // namespace

TEST(PaginatedListView, ScrollingToTheEndLoadsTheNextPageWithTheIndicatorShown)
{
    FakePages pages;
    ListScreen screen(pages, 120);
    pages.onLoaded = [&](int page) {
        screen.loaded(page, 120);
    };
    ASSERT_GT(screen.bar().maximum(), 0);
    EXPECT_FALSE(screen.list->indicatorShown());

    screen.bar().setValue(screen.bar().maximum() - 1);
    EXPECT_TRUE(pages.asked.isEmpty());
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_EQ(pages.asked, QList<int>({2}));
    EXPECT_TRUE(screen.list->indicatorShown());

    // The indicator makes the content taller; reaching the new end while loading asks nothing.
    QTest::qWait(10);
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_EQ(pages.asked, QList<int>({2}));

    pages.answer(2);
    ASSERT_TRUE(settled(screen.list->paginator()));
    EXPECT_FALSE(screen.list->indicatorShown());
    QTest::qWait(10);
    EXPECT_EQ(pages.asked, QList<int>({2}));
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_EQ(pages.asked, QList<int>({2, 3}));
    pages.answer(3);
    ASSERT_TRUE(settled(screen.list->paginator()));
}

TEST(PaginatedListView, AFailingPageIsNotRetriedWhileTheUserStaysAtTheEnd)
{
    FakePages pages;
    ListScreen screen(pages, 500);
    screen.bar().setValue(screen.bar().maximum());
    ASSERT_EQ(pages.asked, QList<int>({2}));
    // The user goes on to the end of the indicator.
    QTest::qWait(10);
    const int withIndicator = screen.bar().maximum();
    screen.bar().setValue(withIndicator);
    pages.answer(2, /*fail=*/true);
    ASSERT_TRUE(settled(screen.list->paginator()));
    // The indicator's room goes and the bar is put back on its new end.
    QTest::qWait(20);
    EXPECT_LT(screen.bar().maximum(), withIndicator);
    EXPECT_EQ(screen.bar().value(), screen.bar().maximum());
    EXPECT_EQ(pages.asked, QList<int>({2}));
    screen.bar().setValue(0);
    screen.bar().setValue(screen.bar().maximum());
    EXPECT_EQ(pages.asked, QList<int>({2, 2}));
    pages.answer(2);
    ASSERT_TRUE(settled(screen.list->paginator()));
}

TEST(PaginatedListView, TheCallersScrollBarNoLongerPagesOnceTheListIsGone)
{
    FakePages pages;
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    auto *list = new PaginatedListView(bar, pages.loader(), 1, 500, new QWidget);
    delete list;
    bar.setValue(100);
    EXPECT_TRUE(pages.asked.isEmpty());
}
