/*
 * Draws what fills an empty place on a screen: a painted magnifying glass, and centred labels with
 * fixed messages. The glass takes its size from the window: pictureSide() gives a share of the
 * window's width, sizeHint() passes it to the layout, and paintEvent() cuts it down to the room
 * really given. showEvent() sets an event filter on the window so that eventFilter() can renew the
 * size and the picture when the window is resized. The labels get their text through
 * followLanguage().
 */
#include "components/shared/placeholders.h"

#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

namespace {

// The label shows `french` in the current language, now and after each change of language:
// a placeholder outlives the rebuilds that translate the rest of its screen.
void followLanguage(QLabel *label, QStringView french)
{
    label->setText(uiText(french));
    if (const TranslationService *translations = currentTranslations()) {
        // With the label as context, the connection ends when the label is deleted. The lambda
        // keeps the view and not its characters, so `french` must outlive the label, as a string
        // literal does.
        QObject::connect(translations, &TranslationService::languageChanged, label,
                         [label, french] { label->setText(uiText(french)); });
    }
}

} // namespace

NoneItem::NoneItem(QWidget *parent) : QWidget(parent), m_tint(theme().placeholderTint)
{
    setObjectName(QStringLiteral("noneItem"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void NoneItem::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

int NoneItem::pictureSide() const
{
    // At 30 percent, a window 1005 wide gives 301: the integer division drops the rest.
    const QWidget *top = window();
    return top->width() * kitLook().placeholderWidthPercent / 100;
}

QSize NoneItem::sizeHint() const
{
    const int side = pictureSide();
    return {side, side};
}

void NoneItem::showEvent(QShowEvent *)
{
    // The picture follows the window's width.
    QWidget *top = window();
    // Checked at each show, since the widget may have moved to another window; the filter then
    // leaves the old one. An item that is its own window watches nothing.
    if (top != this && top != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = top;
        top->installEventFilter(this);
    }
    updateGeometry();
}

bool NoneItem::eventFilter(QObject *watched, QEvent *event)
{
    // The hint depends on the window's width, which can change while this widget's own size does
    // not.
    if (watched == m_watched && event->type() == QEvent::Resize) {
        updateGeometry();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void NoneItem::paintEvent(QPaintEvent *)
{
    const int side = qMin(pictureSide(), qMin(width(), height()));
    if (side <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    // A lens in the upper part, its handle towards the lower corner on the reading side's end.
    const qreal stroke = side * 0.09;
    const qreal lens = side * 0.62;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF ring(rtl ? box.right() - lens : box.left(), box.top(), lens, lens);
    QPen pen(m_tint, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half a stroke of inset keeps the ring's outer edge inside
    // the lens square.
    painter.drawEllipse(ring.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    // The handle starts on the ring, at 45 degrees, and ends near the box's corner.
    const qreal r = lens / 2 - stroke / 2;
    // 0.7071 is the cosine of 45 degrees, so the handle starts on the middle of the ring's stroke.
    // For a side of 100, r is 31 - 4.5 = 26.5 and d about 18.7.
    const qreal d = r * 0.7071;
    const QPointF centre = ring.center();
    const qreal sx = rtl ? -1 : 1;
    const QPointF from(centre.x() + sx * d, centre.y() + d);
    const QPointF to(rtl ? box.left() + stroke : box.right() - stroke, box.bottom() - stroke);
    pen.setWidthF(stroke * 1.6);
    painter.setPen(pen);
    painter.drawLine(from, to);
    // A glint inside the lens.
    pen.setWidthF(stroke * 0.6);
    painter.setPen(pen);
    const QRectF glint = ring.adjusted(lens * 0.22, lens * 0.22, -lens * 0.22, -lens * 0.22);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. The arc from
    // 100 to 150 degrees becomes its mirror image, 30 to 80, in a right-to-left layout.
    painter.drawArc(glint, rtl ? 30 * 16 : 100 * 16, 50 * 16);
}

NoneItemText::NoneItemText(QWidget *parent) : QLabel(parent)
{
    followLanguage(this, uiKey(u"Aucune donnée disponible"));
    setObjectName(QStringLiteral("noneItemText"));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, kitLook().placeholderGap, 0, 0);
    setWordWrap(true);
}

DataNotAvailable::DataNotAvailable(QWidget *parent) : QLabel(parent)
{
    followLanguage(this, uiKey(u"Données non disponibles"));
    setObjectName(QStringLiteral("dataNotAvailable"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

ScreenComingLater::ScreenComingLater(QWidget *parent) : QLabel(parent)
{
    followLanguage(this, uiKey(u"Cet écran arrivera dans une prochaine version de l'application."));
    setObjectName(QStringLiteral("screenComingLater"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

} // namespace tarvik
