#pragma once

// How screens adapt to the window: phone, tablet or desktop by the window's size, and its
// orientation. The tests read the window each time they are asked and keep nothing, so a
// resize or a rotation changes the answer at the next layout.

#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QStackedLayout;

namespace tarvik {

// What the size tests read: the window's size in device-independent pixels and the insets
// that system bars or a notch take from it.
struct WindowMetrics
{
    QSizeF size;
    QMarginsF safeArea;
};

// Shows one of three children for the window it is in: desktop when isDesktop, else tablet
// when isTablet, else mobile. A window both wide and low is mobile and desktop at once; it
// shows the desktop child.
class Responsive : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kMobileShortestSide = 600;
    static constexpr double kDesktopWidth = 1440;
    static constexpr double kSafeSideDefault = 20;

    // The metrics of the top-level window `view` is in. Desktop platforms report no insets.
    static WindowMetrics metricsOf(const QWidget &view);

    static bool isMobile(const WindowMetrics &m);
    static bool isDesktop(const WindowMetrics &m);
    static bool isTablet(const WindowMetrics &m);
    static bool isLandscape(const WindowMetrics &m);
    static bool isPortrait(const WindowMetrics &m);
    static bool isMobileLandscape(const WindowMetrics &m);
    static bool isMobilePortrait(const WindowMetrics &m);
    static bool isTabletLandscape(const WindowMetrics &m);
    static double getWidth(const WindowMetrics &m);
    // The left inset on a phone held sideways, else `orValue`.
    static double getSafeLeft(const WindowMetrics &m, double orValue = kSafeSideDefault);
    // The right inset on a phone held sideways, else 20.
    static double getSafeRight(const WindowMetrics &m);

    enum class Child { Mobile, Tablet, Desktop };
    static Child childFor(const WindowMetrics &m);

    // Takes the three children, all required.
    Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent = nullptr);

    QWidget *currentChild() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void choose();

    QWidget *m_children[3];
    QStackedLayout *m_stack;
    QPointer<QWidget> m_watched;
};

} // namespace tarvik
