#include "components/shared/paginator.h"

#include "core/async.h"
#include "core/log.h"

#include <exception>

namespace tarvik {

Paginator::Paginator(PageLoader onPage, QObject *parent)
    : QObject(parent), m_onPage(std::move(onPage))
{ }

int Paginator::lastPage(int total, int pageSize)
{
    if (total <= 0 || pageSize <= 0)
        return 0;
    return (total + pageSize - 1) / pageSize;
}

void Paginator::update(int page, int total)
{
    m_page = page;
    m_total = total;
    resetToCaller();
}

void Paginator::resetToCaller()
{
    m_offset = m_page;
    m_requested.clear();
    for (int p = 1; p <= m_page; ++p)
        m_requested.append(p);
}

void Paginator::scrolled(int position, int maximum)
{
    if (position != maximum) {
        m_failedAtEnd = false;
        return;
    }
    // After a failure the end must be reached anew: the indicator going away moves the position
    // back onto the end by itself, which would otherwise retry at once, again and again.
    if (!m_loading && !m_failedAtEnd)
        paginate();
}

void Paginator::paginate()
{
    if (!m_onPage || m_offset >= lastPage(m_total) || m_requested.contains(m_offset + 1))
        return;
    ++m_offset;
    m_requested.append(m_offset);
    m_loading = true;
    Q_EMIT loadingChanged(true);
    startDetached(load(QPointer<Paginator>(this), m_onPage, m_offset), "page load");
}

QCoro::Task<void> Paginator::load(QPointer<Paginator> self, PageLoader onPage, int page)
{
    bool failed = false;
    try {
        co_await onPage(page);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "page" << page << "failed to load:" << e.what();
        failed = true;
    } catch (...) {
        qCWarning(lcUi) << "page" << page << "failed to load";
        failed = true;
    }
    // The list may have gone while the page loaded.
    if (self)
        self->finish(page, failed);
}

void Paginator::finish(int page, bool failed)
{
    m_loading = false;
    m_failedAtEnd = failed;
    // As after any change, the caller's count holds again: a page the caller did not take is
    // asked for again at the next arrival at the end.
    resetToCaller();
    Q_EMIT loadingChanged(false);
    if (failed)
        Q_EMIT pageFailed(page);
}

} // namespace tarvik
