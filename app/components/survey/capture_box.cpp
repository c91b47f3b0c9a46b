#include "components/survey/capture_box.h"

#include "components/survey/survey_look.h"
#include "models/activity/survey_utils.h"
#include "theme/survey_colours.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarvik {

CapTureBox::CapTureBox(QWidget *child, QColor color, QWidget *parent)
    : QWidget(parent), m_child(child), m_color(std::move(color))
{
    const SurveyLook &look = surveyLook();
    // Room on the far sides for the shadow, which is painted here: an effect on a box of
    // inputs would render its children off screen at every change.
    const int shadow = look.shadowOffset + look.shadowBlur / 2 + look.shadowSpread;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.boxPadding, look.boxPadding, look.boxPadding + shadow,
                               look.boxPadding + look.boxGap);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CapTureBox::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = std::move(color);
    update();
}

void CapTureBox::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = currentTheme();
    const SurveyLook &look = surveyLook(theme);
    const int reach = look.shadowOffset + look.shadowBlur / 2 + look.shadowSpread;
    const QRectF box = QRectF(rect()).adjusted(0, 0, -reach, -look.boxGap);
    if (box.width() <= 0 || box.height() <= 0)
        return;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // The shadow as rings of falling strength, from the blur's outer edge inwards: close to a
    // gaussian of the blur radius, at a few fills per redraw.
    const QRectF shadowBox = box.translated(look.shadowOffset, look.shadowOffset)
                                     .adjusted(-look.shadowSpread, -look.shadowSpread,
                                               look.shadowSpread, look.shadowSpread);
    const int rings = std::max(1, look.shadowBlur);
    for (int i = 0; i < rings; ++i) {
        const qreal grow = qreal(look.shadowBlur) / 2 - qreal(i) * look.shadowBlur / rings;
        QColor ring = look.shadow;
        ring.setAlphaF(ring.alphaF() / rings * (i + 1) / 2.0 + ring.alphaF() / (2.0 * rings));
        p.setBrush(ring);
        p.drawRoundedRect(shadowBox.adjusted(-grow, -grow, grow, grow), look.boxRadius + grow,
                          look.boxRadius + grow);
    }

    p.setBrush(surveyFillFor(m_color.isValid() ? m_color : surveyPlainTone(), theme));
    p.drawRoundedRect(box, look.boxRadius, look.boxRadius);
}

QString surveyTitle(const QString &name, bool required)
{
    return required ? name + QStringLiteral(" *") : name;
}

QColor valueBoxColor(const Value &value, const Value &previousValue, std::optional<double> min,
                     std::optional<double> max)
{
    switch (valueTone(value, previousValue, min, max)) {
    case ValueTone::OutOfBounds:
        return surveyNonConformTone();
    case ValueTone::PreviousOutOfBounds:
        return surveyPreviousNonConformTone();
    case ValueTone::Plain:
        break;
    }
    return surveyPlainTone();
}

} // namespace tarvik
