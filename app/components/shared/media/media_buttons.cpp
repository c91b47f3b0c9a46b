/*
 * Paints round buttons with a symbol in the middle. Some symbols are drawn as shapes scaled to the
 * glyph size, and the others are characters of the icon font. Setters change the stored parameters
 * and ask for a repaint, and paintEvent derives everything else from those parameters and the
 * enabled state. It paints in layers, first the circle, then the symbol, then a stroke for the
 * muted microphone.
 */
#include "components/shared/media/media_buttons.h"

#include "components/core/tarvik_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik {

namespace {

// Both microphone states share one character; paintEvent adds the stroke that tells them apart.
// Glyphs drawn as shapes end in the default branch with a null character, but paintEvent returns
// before asking for them.
QChar fontGlyph(MediaGlyph glyph)
{
    switch (glyph) {
    case MediaGlyph::microphone:
    case MediaGlyph::microphoneOff:
        return TarvikIcons::getIconData(QStringLiteral("icon-micro"));
    case MediaGlyph::camera:
        return TarvikIcons::getIconData(QStringLiteral("icon-photo"));
    case MediaGlyph::switchCamera:
        return TarvikIcons::getIconData(QStringLiteral("icon-switch"));
    case MediaGlyph::image:
        return TarvikIcons::getIconData(QStringLiteral("icon-image"));
    case MediaGlyph::close:
        return TarvikIcons::getIconData(QStringLiteral("icon-fermer"));
    case MediaGlyph::trash:
        return TarvikIcons::getIconData(QStringLiteral("icon-poubelle"));
    case MediaGlyph::folder:
        return TarvikIcons::getIconData(QStringLiteral("icon-ajouter-dossier"));
    default:
        return {};
    }
}

// All points are fractions of the box width, so the drawing scales with a square box. The body
// comes first, then a cross when off or a sound wave when on.
void drawSpeaker(QPainter &p, const QRectF &box, const QColor &ink, bool off)
{
    const double s = box.width();
    QPainterPath body;
    body.moveTo(box.left() + s * 0.1, box.top() + s * 0.35);
    body.lineTo(box.left() + s * 0.3, box.top() + s * 0.35);
    body.lineTo(box.left() + s * 0.55, box.top() + s * 0.12);
    body.lineTo(box.left() + s * 0.55, box.top() + s * 0.88);
    body.lineTo(box.left() + s * 0.3, box.top() + s * 0.65);
    body.lineTo(box.left() + s * 0.1, box.top() + s * 0.65);
    body.closeSubpath();
    p.fillPath(body, ink);
    // The line is 8 % of the size but at least 1.5 pixels, so it stays visible on small buttons:
    // 24 gives 1.92, and 16 would give 1.28 and is raised to 1.5.
    QPen pen(ink, qMax(1.5, s * 0.08), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (off) {
        p.drawLine(QPointF(box.left() + s * 0.68, box.top() + s * 0.35),
                   QPointF(box.left() + s * 0.92, box.top() + s * 0.65));
        p.drawLine(QPointF(box.left() + s * 0.92, box.top() + s * 0.35),
                   QPointF(box.left() + s * 0.68, box.top() + s * 0.65));
    } else {
        p.setBrush(Qt::NoBrush);
        const QRectF wave(box.left() + s * 0.4, box.top() + s * 0.25, s * 0.45, s * 0.5);
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so this runs from -50
        // to +50 degrees and opens towards the speaker.
        p.drawArc(wave, -50 * 16, 100 * 16);
    }
}

} // namespace

RoundButton::RoundButton(Params params, QWidget *parent)
    : QAbstractButton(parent), m_params(std::move(params))
{
    setCursor(Qt::PointingHandCursor);
    // The keyboard can reach the button, but a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    // Uses the diameter, so m_params must already be set, as it is in the initialiser list.
    setFixedSize(sizeHint());
}

void RoundButton::setGlyph(MediaGlyph glyph)
{
    if (glyph == m_params.glyph)
        return;
    m_params.glyph = glyph;
    update();
}

void RoundButton::setFill(const QColor &fill)
{
    m_params.fill = fill;
    update();
}

QSize RoundButton::sizeHint() const
{
    return {m_params.diameter, m_params.diameter};
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel inside the edge, so the smoothed rim is not cut off.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A disabled button uses its disabled fill when it has one; otherwise it keeps the normal fill
    // and the ink is faded further down. An invalid or fully transparent fill draws no circle.
    const QColor fill = isEnabled() || !m_params.disabledFill.isValid() ? m_params.fill
                                                                        : m_params.disabledFill;
    if (fill.isValid() && fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
    }
    QColor ink = m_params.ink;
    if (!isEnabled() && !m_params.disabledFill.isValid())
        ink.setAlphaF(0.4f);
    const double g = m_params.glyphSize;
    // Centres the glyph: with a diameter of 48 and a glyph size of 24, the box runs from 12 to 36
    // on both axes.
    const QRectF box(circle.center().x() - g / 2, circle.center().y() - g / 2, g, g);
    switch (m_params.glyph) {
    case MediaGlyph::pause: {
        // With a glyph size of 24 the bars are 6 wide, from 4.32 to 10.32 and from 13.68 to 19.68
        // within the box.
        const double bar = g * 0.25;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(box.left() + g * 0.18, box.top() + g * 0.12, bar, g * 0.76));
        p.drawRect(QRectF(box.right() - g * 0.18 - bar, box.top() + g * 0.12, bar, g * 0.76));
        return;
    }
    case MediaGlyph::stop:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Leaves a square of 70 % of the glyph size.
        p.drawRect(box.adjusted(g * 0.15, g * 0.15, -g * 0.15, -g * 0.15));
        return;
    case MediaGlyph::play: {
        QPainterPath triangle;
        triangle.moveTo(box.left() + g * 0.22, box.top() + g * 0.1);
        triangle.lineTo(box.right() - g * 0.1, box.center().y());
        triangle.lineTo(box.left() + g * 0.22, box.bottom() - g * 0.1);
        triangle.closeSubpath();
        p.fillPath(triangle, ink);
        return;
    }
    case MediaGlyph::speaker:
    case MediaGlyph::speakerOff:
        drawSpeaker(p, box, ink, m_params.glyph == MediaGlyph::speakerOff);
        return;
    default:
        break;
    }
    // Glyphs that were not drawn as shapes above come from the icon font.
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(m_params.glyphSize);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, QString(fontGlyph(m_params.glyph)));
    // Drawn after the character so that the stroke lies across it, from corner to corner with a
    // margin of a tenth.
    if (m_params.glyph == MediaGlyph::microphoneOff) {
        p.setPen(QPen(ink, qMax(1.5, g * 0.09), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft() + QPointF(g * 0.1, g * 0.1),
                   box.bottomRight() - QPointF(g * 0.1, g * 0.1));
    }
}

} // namespace tarvik
