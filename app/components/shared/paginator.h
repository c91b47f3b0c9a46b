#pragma once

#include <QCoroTask>

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tarvik {

// The paging of a server list shown in one scrolling view: the next page is asked for when the
// view reaches its very end, one request at a time, never beyond the last page. The caller's page
// count and total are the truth; the paginator's own count only bridges the time between a
// request and the caller's next update.
class Paginator : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    // Loads the given page; the paginator waits for it before it asks for another.
    using PageLoader = std::function<QCoro::Task<void>(int page)>;

    explicit Paginator(PageLoader onPage, QObject *parent = nullptr);

    // The number of pages `total` items fill.
    static int lastPage(int total, int pageSize = kPageSize);

    // The caller's state: `page` pages loaded of a list of `total` items.
    void update(int page, int total);
    // At each change of the scroll position: at the very end, asks for the next page.
    void scrolled(int position, int maximum);

    bool loading() const { return m_loading; }
    // The page reached: the caller's, or the one asked for since.
    int offset() const { return m_offset; }
    const QList<int> &requested() const { return m_requested; }

Q_SIGNALS:
    void loadingChanged(bool loading);
    // The load of `page` failed; the next arrival at the end, from elsewhere, asks for it again.
    void pageFailed(int page);

private:
    static QCoro::Task<void> load(QPointer<Paginator> self, PageLoader onPage, int page);
    void paginate();
    void finish(int page, bool failed);
    void resetToCaller();

    PageLoader m_onPage;
    int m_page = 1;
    int m_total = 0;
    int m_offset = 1;
    QList<int> m_requested{1};
    bool m_loading = false;
    bool m_failedAtEnd = false;
};

} // namespace tarvik
