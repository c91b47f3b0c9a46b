/*
 * Turns the theme's tokens into the sizes, colours and style sheet of the run screens, and
 * supplies the small widgets their rows are made of. The style sheet finds those widgets by object
 * name or by the "kind" and "role" properties, so a name set here and its selector must change
 * together. The synchronisation mark is the exception: it reads the look itself each time it
 * paints. Rows hold only a callback and know nothing of what it opens.
 */
#include "modules/activity/activity_instance_look.h"

#include "core/translation_service.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

ActivityRunLook makeActivityRunLook(const ThemeData &t)
{
    ActivityRunLook l;
    l.instanceRowHeight = 60;
    l.planningRowHeight = 50;
    l.sideInset = t.spaceM;
    l.gap = t.spaceS;
    l.fontSize = t.fontM;
    l.smallFontSize = t.fontS;
    l.eyeSize = 24;
    l.markSize = 24;
    l.text = t.textStrong;
    l.muted = t.textFaint;
    l.divider = t.line;
    l.synced = t.positive;
    l.unsynced = t.iconMuted;
    l.eyeLive = t.iconMuted;
    l.eyeIdle = t.markDisabled;
    l.failure = t.negative;
    return l;
}

QString activityRunStyle(const ThemeData &t)
{
    const ActivityRunLook &l = activityRunLook(t);
    // Each arg call fills the lowest-numbered places left, so the calls must keep the order of the
    // numbers: the first fills %1 and %2, the font size all the %3, and the last %10 and %11. A
    // new value in the middle means renumbering those after it.
    return QStringLiteral(
                   "QWidget[kind=\"activityRunRow\"] { background: transparent; }"
                   "QWidget[kind=\"activityRunRow\"]:focus { background: %1; }"
                   "QLabel[role=\"runNumber\"] { font-weight: bold; color: %2; font-size: %3px; }"
                   "QLabel[role=\"runText\"] { color: %2; font-size: %3px; }"
                   "QLabel[role=\"runNote\"] { color: %4; font-size: %5px; }"
                   "QFrame#activityRunDivider { background: %6; border: none; }"
                   "QLabel#activityRunFailure { color: %7; font-size: %3px; padding: %8px; }"
                   "QLabel#activityReadingsTitle { color: %2; font-weight: bold;"
                   " font-size: %3px; }"
                   "QToolButton#activityReadingsEye { font-family: \"TarvikIcons\";"
                   " font-size: %9px; border: none; background: transparent; color: %10; }"
                   "QToolButton#activityReadingsEye[idle=\"true\"] { color: %11; }")
            .arg(cssColour(t.subtleFill), cssColour(l.text))
            .arg(l.fontSize)
            .arg(cssColour(l.muted))
            .arg(l.smallFontSize)
            .arg(cssColour(l.divider), cssColour(l.failure))
            .arg(l.sideInset)
            .arg(l.eyeSize)
            .arg(cssColour(l.eyeLive), cssColour(l.eyeIdle));
}

QWidget *activityRunDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("activityRunDivider"));
    line->setFixedHeight(1);
    return line;
}

QLabel *activityRunFailureText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("activityRunFailure"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QString isolatedDate(const QString &text)
{
    // An empty text stays empty instead of becoming two invisible marks. Otherwise "05/03/24
    // 14:07" is wrapped in a left-to-right isolate, so a right-to-left line cannot swap its date
    // and time.
    if (text.isEmpty())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

ActivityRunText::ActivityRunText(QString text, QWidget *parent)
    : QLabel(parent), m_full(std::move(text))
{
    // The layout ignores the width of the text, so a long one is cut rather than pushing its
    // neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    // The side is settled here from the application's direction; AlignAbsolute keeps Qt from
    // mirroring it again for the direction of the text.
    const Qt::Alignment side = QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
    setText(m_full);
}

void ActivityRunText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Always cut from the full text, not from what is shown, so that widening the row brings the
    // end back. The text is set only when it differs, which spares needless layout passes, and the
    // tooltip appears only while something is hidden.
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

ActivitySyncMark::ActivitySyncMark(bool synchronized, QWidget *parent)
    : QWidget(parent), m_synchronized(synchronized)
{
    setAccessibleName(synchronized ? uiText(u"Synchronisé") : uiText(u"Non synchronisé"));
    setToolTip(accessibleName());
}

QSize ActivitySyncMark::sizeHint() const
{
    const int side = activityRunLook().markSize;
    return {side, side};
}

void ActivitySyncMark::paintEvent(QPaintEvent *)
{
    const ActivityRunLook &l = activityRunLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is made on a 24 by 24 grid, then centred and scaled to the shorter side: in a
    // widget of 48 by 36 the side is 36, the offset 6 and 0, the scale 1.5.
    const qreal side = std::min(width(), height());
    p.translate((width() - side) / 2.0, (height() - side) / 2.0);
    p.scale(side / 24.0, side / 24.0);
    const QColor tone = m_synchronized ? l.synced : l.unsynced;
    QPainterPath cloud;
    cloud.addEllipse(QRectF(3, 9, 8, 8));
    cloud.addEllipse(QRectF(7, 5, 10, 10));
    cloud.addEllipse(QRectF(13, 9, 8, 8));
    cloud.addRect(QRectF(7, 12, 10, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    p.drawPath(cloud.simplified());
    QPen mark(palette().color(QPalette::Base), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (m_synchronized) {
        p.setPen(mark);
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11.3, 14.2), QPointF(15.5, 9.8)}));
    } else {
        // The stroke has the cloud's own tone and would vanish in it, so a line in the background
        // colour is drawn beside it first, one unit right and up, to leave a gap.
        QPen cross(tone, 1.8, Qt::SolidLine, Qt::RoundCap);
        p.setPen(mark);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        p.setPen(cross);
        p.drawLine(QPointF(3, 5), QPointF(19, 21));
    }
}

ActivityRunRow::ActivityRunRow(std::function<void()> onTap, int height, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setProperty("kind", QStringLiteral("activityRunRow"));
    // A plain QWidget subclass paints its style sheet background, here the focus fill, only with
    // this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
}

void ActivityRunRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && m_onTap)
        m_onTap();
}

void ActivityRunRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
         || event->key() == Qt::Key_Space)
        && m_onTap) {
        m_onTap();
        return;
    }
    // Keys the row does not use go on to its parent.
    QWidget::keyPressEvent(event);
}

} // namespace tarvik
