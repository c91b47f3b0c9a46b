#pragma once

// A panel laid over the window against its trailing edge (the right, the left in a right-to-
// left language), over a barrier that closes it when tapped, with a handle beside its inner edge.

#include "components/layout/next_screen.h"
#include "components/layout/responsive.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tarvik {

class Navigator;

// The panel's rectangle in a window of `window` size, `offset` pixels outwards from its resting
// place, for the layout direction.
QRect sidePanelRect(QSize window, int width, double offset, Qt::LayoutDirection direction);
// The handle beside the panel's inner edge.
QRect sidePanelHandleRect(const QRect &panel, Qt::LayoutDirection direction);
// A reading panel is a share of the window on wide windows, the whole width elsewhere.
int readingPanelWidth(const WindowMetrics &metrics, double widthFactor);

class SidePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 8;
    static constexpr int kHandleWidth = 6;
    static constexpr int kHandleHeight = 48;
    static constexpr int kHandleRadius = 12;
    static constexpr int kHandleGap = 12;

    struct Style
    {
        QString barrierLabel;
        QColor barrier;
        int durationMs = 0;
        QEasingCurve curve;
        double slideFraction = 1; // of the window's width, where the panel enters from
        bool shadow = false;
    };

    // Covers `window` and slides in. `width` gives the panel's width for the window's
    // metrics; `content` builds what it shows, again when `rebuildOnRotation` and the window
    // turns.
    SidePanel(QWidget &window, Style style, std::function<int(const WindowMetrics &)> width,
              std::function<QWidget *(const WindowMetrics &, const PageCloser &)> content,
              bool rebuildOnRotation, std::function<void(const Value &)> onClosed);
    // A panel that goes with its window tells its opener it closed with nothing.
    ~SidePanel() override;

    // Slides out and goes; the opener gets `result`. Only the first call counts.
    void close(const Value &result = Value());

    QRect panelRect() const;
    QWidget *content() const { return m_content; }
    bool isClosing() const { return m_closing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void place();

    QPointer<QWidget> m_window;
    Style m_style;
    std::function<int(const WindowMetrics &)> m_width;
    std::function<QWidget *(const WindowMetrics &, const PageCloser &)> m_build;
    bool m_rebuildOnRotation;
    std::function<void(const Value &)> m_onClosed;
    QWidget *m_content = nullptr;
    QVariantAnimation *m_slide;
    Value m_result;
    double m_progress = 0; // 0 outside, 1 in place
    bool m_landscape = false;
    bool m_closing = false;
};

// On wide windows (the caller's choice: desktop, or tablet held sideways) a panel of half the
// window's width; elsewhere a page pushed on the navigator. Completes with the result the panel
// or the page is closed with.
QCoro::Task<Value> openResponsiveDrawerOrScreen(Navigator &navigator, QWidget &window,
                                                PageBuilder panel, bool asPanel,
                                                PageBuilder screen);

// A reading panel, `widthFactor` of the window on wide windows (desktop, or tablet held
// sideways), the whole width elsewhere; built again when the window turns. Waits for nothing.
void handleShowReleveModal(QWidget &window,
                           std::function<QWidget *(bool wide, const PageCloser &close)> builder,
                           double widthFactor);

} // namespace tarvik
