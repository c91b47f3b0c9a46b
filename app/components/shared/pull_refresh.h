#pragma once

// Pull to refresh over a scrolling list: dragging down from the list's top moves the content
// down with the pull, and letting go once the pull passes a sixth of the list's height asks for
// a refresh. A turning indicator shows above the content while pulling.

#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace tarvik {

class BusyIndicator;

class PullToRefresh final : public QObject
{
    Q_OBJECT

public:
    // How far the content moves at a full pull.
    static constexpr int kShift = 25;

    // Follows `area`'s viewport; `onRefresh` runs when an armed pull is let go.
    PullToRefresh(QAbstractScrollArea &area, std::function<void()> onRefresh);

    // From 0 (no pull) to 1 (armed).
    qreal progress() const { return m_progress; }
    bool isArmed() const { return m_progress >= 1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPull(qreal distance);

    // The filter is the area's child: it goes with it. The viewport is compared by address only,
    // as events still come while the area is being destroyed.
    QAbstractScrollArea *m_area;
    QWidget *m_viewport;
    std::function<void()> m_onRefresh;
    BusyIndicator *m_indicator;
    bool m_tracking = false;
    qreal m_startY = 0;
    qreal m_progress = 0;
};

} // namespace tarvik
