/*
 * Stacks the list's content over a busy indicator and ties both to a Paginator. A scroll bar
 * movement goes to the paginator, which may call the page loader and signals loading, which shows
 * or hides the indicator. The caller then reports the pages it holds through setPage.
 */
#include "components/shared/paginated_list_view.h"

#include "components/core/busy_indicator.h"
#include "components/kit_look.h"
#include "theme/theme.h"

#include <QAbstractSlider>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvik {

PaginatedListView::PaginatedListView(QAbstractSlider &scroll, Paginator::PageLoader onPage,
                                     int page, int total, QWidget *child, QWidget *parent)
    : QWidget(parent), m_paginator(std::move(onPage)), m_child(child),
      m_indicatorBox(new QWidget(this)),
      m_indicator(new BusyIndicator(kitLook().busyIndicatorSize, m_indicatorBox))
{
    setObjectName(QStringLiteral("paginatedList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_child)
        column->addWidget(m_child);
    column->addSpacing(kitLook().listGap);
    auto *row = new QHBoxLayout(m_indicatorBox);
    const int m = kitLook().listIndicatorMargin;
    row->setContentsMargins(m, m, m, m);
    row->addWidget(m_indicator, 0, Qt::AlignCenter);
    column->addWidget(m_indicatorBox);
    m_indicatorBox->hide();

    // Set before the scroll bar is connected, so the first arrival at the end is judged by the
    // caller's real counts.
    m_paginator.update(page, total);
    connect(&m_paginator, &Paginator::loadingChanged, m_indicatorBox, &QWidget::setVisible);
    // Connected through this view, so a list that is gone no longer pages.
    QAbstractSlider *bar = &scroll;
    // The maximum is read at each movement, because it grows as pages add items.
    connect(bar, &QAbstractSlider::valueChanged, this,
            [this, bar](int value) { m_paginator.scrolled(value, bar->maximum()); });
}

void PaginatedListView::setPage(int page, int total)
{
    // With 2 pages of 120 items at 50 a page, the next arrival at the end asks for page 3, and
    // after that for none.
    m_paginator.update(page, total);
}

bool PaginatedListView::indicatorShown() const
{
    // Tests the box's own hidden flag, so the answer holds even while the surrounding window is
    // not shown.
    return !m_indicatorBox->isHidden();
}

} // namespace tarvik
