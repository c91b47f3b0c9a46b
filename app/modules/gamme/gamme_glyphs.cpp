/*
 * Draws pictograms as characters of the TarvikIcons font, either set as the text of a button or
 * label or painted into an image for an icon. A text glyph needs the font and the character set
 * together, which setGlyph does for both widget types. Nothing is kept between calls, and the two
 * button makers give their widget no parent, so the caller has to place or delete it.
 */
#include "modules/gamme/gamme_glyphs.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace tarvik::gamme {

namespace {

// Only the family changes; the size and weight of the widget's own font stay.
QFont iconFont(const QFont &base)
{
    QFont font = base;
    font.setFamily(TarvikIcons::fontFamily());
    return font;
}

} // namespace

void setGlyph(QAbstractButton *button, const QString &iconName)
{
    button->setFont(iconFont(button->font()));
    button->setText(QString(TarvikIcons::getIconData(iconName)));
}

void setGlyph(QLabel *label, const QString &iconName)
{
    label->setFont(iconFont(label->font()));
    label->setText(QString(TarvikIcons::getIconData(iconName)));
}

QIcon glyphIcon(const QString &iconName, const QColor &colour, int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is made transparent before the glyph is painted on
    // it.
    picture.fill(0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString(TarvikIcons::getIconData(iconName)));
    // The painter has to let go of the image before it is converted.
    painter.end();
    return QIcon(QPixmap::fromImage(picture));
}

QToolButton *rowMenuButton(const QString &accessibleName)
{
    auto *button = new QToolButton;
    button->setProperty("kind", QStringLiteral("gammeMenu"));
    setGlyph(button, QStringLiteral("icon-options"));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

BaseButton *actionButton(const QString &label, const QString &iconName,
                         std::function<void()> onPressed)
{
    const KitLook &kit = kitLook();
    auto *button = new BaseButton({.label = label,
                                   .icon = TarvikIcons::getIconData(iconName),
                                   .width = BaseButton::kFill,
                                   .onPressed = std::move(onPressed),
                                   .iconPosition = QStringLiteral("left"),
                                   .kind = QStringLiteral("neutral")});
    QFont font = button->font();
    font.setPixelSize(kit.buttonFontSize);
    font.setWeight(QFont::Medium);
    const int text = QFontMetrics(font).horizontalAdvance(label);
    // The parts side by side: a 60 px label with a 16 px icon, an 8 px gap and 12 px padding gives
    // 60 + 16 + 8 + 24 + 2 = 110 px. The size policy below lets the button grow past this but not
    // shrink under it.
    button->setMinimumWidth(text + kit.buttonIconSize + kit.buttonIconGap + 2 * kit.buttonPaddingH
                            + 2);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

} // namespace tarvik::gamme
