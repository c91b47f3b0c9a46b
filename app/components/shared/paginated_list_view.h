#pragma once

#include "components/shared/paginator.h"

#include <QWidget>

class QAbstractSlider;

namespace tarvik {

class BusyIndicator;

// A server list in pages: the loaded items, and below them a turning indicator while the next
// page loads. The caller owns the scrolling view around it and passes its vertical scroll bar;
// reaching the bar's very end asks `onPage` for the next page.
class PaginatedListView : public QWidget
{
    Q_OBJECT

public:
    PaginatedListView(QAbstractSlider &scroll, Paginator::PageLoader onPage, int page, int total,
                      QWidget *child, QWidget *parent = nullptr);

    // After the caller loaded a page (or reloaded from the first): its page count and total.
    void setPage(int page, int total);

    Paginator &paginator() { return m_paginator; }
    QWidget *child() const { return m_child; }
    bool indicatorShown() const;

private:
    Paginator m_paginator;
    QWidget *m_child;
    QWidget *m_indicatorBox;
    BusyIndicator *m_indicator;
};

} // namespace tarvik
