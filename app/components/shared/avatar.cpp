/*
 * Paints a fixed-size disc with a short text or, when the text is blank, a drawn person. The text
 * is translated once, on construction, so a later change of language does not reach it; the size
 * comes from the kit's avatar radius.
 */
#include "components/shared/avatar.h"

#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik {

Avatar::Avatar(const QColor &colour, const QString &text, QWidget *parent)
    : QWidget(parent), m_colour(colour), m_textColour(theme().onAvatar)
{
    setObjectName(QStringLiteral("avatar"));
    const TranslationService *translations = currentTranslations();
    // Without a translation service the text is shown as given.
    m_shown = translations ? translations->tr(text) : text;
    const int side = 2 * kitLook().avatarRadius;
    setFixedSize(side, side);
    setToolTip(m_shown);
}

void Avatar::setTextColour(const QColor &c)
{
    m_textColour = c;
    update();
}

QSize Avatar::sizeHint() const
{
    const int side = 2 * kitLook().avatarRadius;
    return {side, side};
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(disc);
    if (!showsFallback()) {
        QFont f = font();
        f.setPixelSize(kitLook().avatarFontSize);
        f.setWeight(QFont::Bold);
        painter.setFont(f);
        painter.setPen(m_textColour);
        painter.drawText(disc, Qt::AlignCenter | Qt::TextSingleLine, m_shown);
        return;
    }
    // A head and shoulders, cut by the disc.
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip);
    painter.setBrush(m_textColour);
    // All parts scale with the disc. At 40 pixels the head is centred 15.2 down with radius 7.2,
    // and the shoulders 39.2 down, reaching 52.8, which is why the clip is needed.
    const qreal s = disc.width();
    painter.drawEllipse(QPointF(disc.center().x(), disc.top() + s * 0.38), s * 0.18, s * 0.18);
    painter.drawEllipse(QPointF(disc.center().x(), disc.top() + s * 0.98), s * 0.36, s * 0.34);
}

} // namespace tarvik
