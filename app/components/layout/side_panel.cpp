/*
 * Shows a panel sliding over a window and hands its closing result to the opener. Two functions at
 * the end open it: a coroutine that waits for the result, or pushes a page instead, and one that
 * waits for nothing. A single animation drives both directions, and its progress sets the panel's
 * position and the strength of barrier and shadow. Closing stores the result and runs the
 * animation backwards; when that finishes, the panel hides, schedules its deletion and tells the
 * opener.
 */
#include "components/layout/side_panel.h"

#include "core/navigator.h"
#include "theme/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <coroutine>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

bool isWide(const WindowMetrics &m)
{
    return Responsive::isDesktop(m) || Responsive::isTabletLandscape(m);
}

// The panel with its two inner corners rounded.
QPainterPath panelShape(const QRectF &r, Qt::LayoutDirection direction)
{
    const double k = SidePanel::kRadius;
    QPainterPath path;
    if (direction == Qt::LeftToRight) {
        path.moveTo(r.right() + 1, r.top());
        path.lineTo(r.left() + k, r.top());
        // Qt counts arc angles anticlockwise from three o'clock, so 90 by 90 goes from the top of
        // the circle to its left. The outer corners stay square against the window's edge.
        path.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 90, 90);
        path.lineTo(r.left(), r.bottom() + 1 - k);
        path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * k, 2 * k, 2 * k), 180, 90);
        path.lineTo(r.right() + 1, r.bottom() + 1);
    } else {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() + 1 - k, r.top());
        path.arcTo(QRectF(r.right() + 1 - 2 * k, r.top(), 2 * k, 2 * k), 90, -90);
        path.lineTo(r.right() + 1, r.bottom() + 1 - k);
        path.arcTo(QRectF(r.right() + 1 - 2 * k, r.bottom() + 1 - 2 * k, 2 * k, 2 * k), 0, -90);
        path.lineTo(r.left(), r.bottom() + 1);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QRect sidePanelRect(QSize window, int width, double offset, Qt::LayoutDirection direction)
{
    const int shift = int(std::lround(offset));
    // In a window 1000 wide, a width of 400 and an offset of 100 give x = 700 left to right and
    // -100 right to left; both lie outwards.
    const int x = direction == Qt::LeftToRight ? window.width() - width + shift : -shift;
    return {x, 0, width, window.height()};
}

QRect sidePanelHandleRect(const QRect &panel, Qt::LayoutDirection direction)
{
    // QRect::right() is the last column inside, hence the 1. A panel whose left is 600 gets its
    // handle at 582, which leaves 12 pixels between them.
    const int x = direction == Qt::LeftToRight
            ? panel.left() - SidePanel::kHandleGap - SidePanel::kHandleWidth
            : panel.right() + 1 + SidePanel::kHandleGap;
    return {x, panel.top() + (panel.height() - SidePanel::kHandleHeight) / 2,
            SidePanel::kHandleWidth, SidePanel::kHandleHeight};
}

int readingPanelWidth(const WindowMetrics &metrics, double widthFactor)
{
    const double width = Responsive::getWidth(metrics);
    // 1600x900 with a factor of 0.4 gives 640; 800x1000 is not wide and gives the full 800.
    return int(std::lround(isWide(metrics) ? width * widthFactor : width));
}

SidePanel::SidePanel(QWidget &window, Style style, std::function<int(const WindowMetrics &)> width,
                     std::function<QWidget *(const WindowMetrics &, const PageCloser &)> content,
                     bool rebuildOnRotation, std::function<void(const Value &)> onClosed)
    : QWidget(&window), m_window(&window), m_style(std::move(style)), m_width(std::move(width)),
      m_build(std::move(content)), m_rebuildOnRotation(rebuildOnRotation),
      m_onClosed(std::move(onClosed)), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("sidePanel"));
    setAccessibleName(m_style.barrierLabel);
    // The window's theme: the style sheet gives no palette to a widget it has no rule for.
    setPalette(window.palette());
    setGeometry(window.rect());
    m_landscape = Responsive::isLandscape(Responsive::metricsOf(window));
    build();
    window.installEventFilter(this);

    m_slide->setDuration(m_style.durationMs);
    m_slide->setEasingCurve(m_style.curve);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        place();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // The slide in finishes here too and must leave the panel open.
        if (!m_closing)
            return;
        hide();
        deleteLater();
        // Emptied before the call, so the destructor can't tell the opener a second time.
        // deleteLater() puts the deletion off until this signal, sent by a child of the panel, has
        // been handled.
        if (auto onClosed = std::exchange(m_onClosed, {}))
            onClosed(m_result);
    });
    place();
    show();
    raise();
    m_slide->start();
}

SidePanel::~SidePanel()
{
    // Still set only when the panel is destroyed before its closing slide ended; the null result
    // lets a waiting opener go on.
    if (auto onClosed = std::exchange(m_onClosed, {}))
        onClosed(Value());
}

void SidePanel::build()
{
    delete m_content;
    m_content = nullptr;
    // The content may keep its closer longer than the panel lives; the guarded pointer makes such
    // a late call do nothing.
    const QPointer<SidePanel> self(this);
    m_content = m_build(Responsive::metricsOf(*m_window), [self](const Value &result) {
        if (self)
            self->close(result);
    });
    if (m_content) {
        m_content->setParent(this);
        m_content->show();
    }
}

void SidePanel::close(const Value &result)
{
    if (m_closing)
        return;
    m_closing = true;
    m_result = result;
    m_slide->stop();
    m_slide->setDirection(QAbstractAnimation::Backward);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setCurrentTime(int(std::lround(m_progress * m_style.durationMs)));
    m_slide->start();
}

QRect SidePanel::panelRect() const
{
    const QSize window = size();
    const int width = m_width(Responsive::metricsOf(*this));
    // With a fraction of 0.5, a window 1000 wide and progress at 0.25, the panel stands 0.75 * 0.5
    // * 1000 = 375 pixels outwards.
    const double offset = (1 - m_progress) * m_style.slideFraction * window.width();
    return sidePanelRect(window, width, offset, layoutDirection());
}

void SidePanel::place()
{
    if (m_content) {
        const QRect panel = panelRect();
        // The content keeps clear of the rounded inner corners by the radius; the surface painted
        // beneath shows in that strip.
        m_content->setGeometry(panel.adjusted(layoutDirection() == Qt::LeftToRight ? kRadius : 0, 0,
                                              layoutDirection() == Qt::LeftToRight ? 0 : -kRadius,
                                              0));
    }
    update();
}

bool SidePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data() && event->type() == QEvent::Resize) {
        // The panel must take the new size first, as panelRect(), called from place(), measures
        // from it.
        setGeometry(m_window->rect());
        const bool landscape = Responsive::isLandscape(Responsive::metricsOf(*m_window));
        // A resize that keeps the orientation keeps the content, and so does a turn when the
        // opener asked for no rebuild.
        if (m_rebuildOnRotation && landscape != m_landscape)
            build();
        m_landscape = landscape;
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SidePanel::mousePressEvent(QMouseEvent *event)
{
    // The handle lies outside this rectangle, so pressing it closes the panel too.
    if (!panelRect().contains(event->position().toPoint()))
        close();
    event->accept();
}

void SidePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor barrier = m_style.barrier;
    barrier.setAlphaF(barrier.alphaF() * m_progress);
    painter.fillRect(rect(), barrier);
    const QRect panel = panelRect();
    const QColor surface = palette().color(QPalette::Base);
    if (m_style.shadow) {
        // A soft edge in place of the elevation's shadow.
        const QColor shade = theme().noticeShadow;
        for (int i = 1; i <= 8; ++i) {
            QColor c = shade;
            // The lines fade with distance from the panel: the first has 8/9 of the shade's alpha,
            // the eighth 1/9, each times the progress.
            c.setAlphaF(shade.alphaF() * (9 - i) / 9.0 * m_progress);
            painter.setPen(c);
            const int x
                    = layoutDirection() == Qt::LeftToRight ? panel.left() - i : panel.right() + i;
            painter.drawLine(x, panel.top(), x, panel.bottom());
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawPath(panelShape(panel, layoutDirection()));
    painter.drawRoundedRect(sidePanelHandleRect(panel, layoutDirection()), kHandleRadius,
                            kHandleRadius);
}

namespace {

// Where the panel's callback and the suspended coroutine meet. Both hold it through a shared
// pointer, so it lasts until the later of them is gone.
struct Waiting
{
    std::optional<Value> result;
    std::coroutine_handle<> waiter;
};

// Made outside the coroutine, where the compiler gets a lambda's copied capture wrong.
std::function<void(const Value &)> finisher(std::shared_ptr<Waiting> waiting)
{
    return [waiting = std::move(waiting)](const Value &result) {
        // Stored before resuming, as await_resume() reads it at once. The handle is cleared before
        // the call because the coroutine may run to its end within resume().
        waiting->result = result;
        if (auto h = std::exchange(waiting->waiter, {}))
            h.resume();
    };
}

struct WaitingAwaiter
{
    Waiting *w; // held by the waiting coroutine
    // A panel that closed before the wait began has left its result here, and the coroutine goes
    // on without suspending.
    bool await_ready() const noexcept { return w->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { w->waiter = h; }
    Value await_resume() const { return *w->result; }
};

} // namespace

QCoro::Task<Value> openResponsiveDrawerOrScreen(Navigator &navigator, QWidget &window,
                                                PageBuilder panel, bool asPanel, PageBuilder screen)
{
    if (!asPanel) {
        // The page's closer keeps this pointer, so the navigator must outlive the page.
        Navigator *target = &navigator;
        QWidget *page = screen([target](const Value &result) { target->pop(result); });
        co_return co_await pushPage(navigator, page, QStringLiteral("AddEquipment"));
    }
    auto waiting = std::make_shared<Waiting>();
    SidePanel::Style style;
    style.barrierLabel = QStringLiteral("AddEquipment");
    style.barrier = theme().sidePanelBarrier;
    style.durationMs = 400;
    style.curve = QEasingCurve::Linear;
    style.slideFraction = 1;
    // The window owns the panel as its parent, and the panel deletes itself after closing, so the
    // pointer is not kept.
    new SidePanel(
            window, style,
            [](const WindowMetrics &m) { return int(std::lround(Responsive::getWidth(m) / 2)); },
            [panel](const WindowMetrics &, const PageCloser &close) { return panel(close); }, false,
            finisher(waiting));
    WaitingAwaiter awaiter{waiting.get()};
    co_return co_await awaiter;
}

void handleShowReleveModal(QWidget &window,
                           std::function<QWidget *(bool wide, const PageCloser &close)> builder,
                           double widthFactor)
{
    SidePanel::Style style;
    style.barrierLabel = QStringLiteral("Side Panel");
    style.barrier = theme().dialogBarrier;
    style.durationMs = 300;
    style.curve = QEasingCurve::InOutCubic;
    style.slideFraction = 0.5;
    style.shadow = true;
    new SidePanel(
            window, style,
            [widthFactor](const WindowMetrics &m) { return readingPanelWidth(m, widthFactor); },
            [builder = std::move(builder)](const WindowMetrics &m, const PageCloser &close) {
                // Asked again at each rebuild: a 1200x800 window turned to 800x1200 goes from wide
                // to not wide.
                return builder(isWide(m), close);
            },
            true, {});
}

} // namespace tarvik
