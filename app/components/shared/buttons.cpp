/*
 * Lays out and paints push buttons whose label and icon-font glyph are placed by the code itself,
 * leaving only the background to the Qt style. layoutButtonContent() does the geometry for both
 * families. BaseButton keeps its parameters, takes font, insets and shadow from them or from the
 * defaults, and paints from them; the named presets only fill in those parameters. OutlineButton
 * stands apart, with its own colour and size hints and no shadow. In both, a missing callback
 * disables the button.
 */
#include "components/shared/buttons.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "theme/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QtMath>

namespace tarvik {

namespace {

constexpr int kDefaultWeight = 500;

QFont glyphFont(int size)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(size);
    return font;
}

void drawContent(QPainter &painter, const ButtonContent &content, QChar icon,
                 const QFont &labelFont, const QColor &colour, int iconSize)
{
    painter.setPen(colour);
    // An empty rectangle is how the layout says that no glyph is shown.
    if (!content.icon.isEmpty()) {
        painter.setFont(glyphFont(iconSize));
        painter.drawText(content.icon, Qt::AlignCenter, QString(icon));
    }
    painter.setFont(labelFont);
    painter.drawText(content.label, Qt::AlignCenter | Qt::TextSingleLine, content.text);
}

BaseButton::Params neutral(BaseButton::Params p)
{
    p.kind = QStringLiteral("neutral");
    return p;
}

} // namespace

ButtonContent layoutButtonContent(const QRect &box, const QString &label, const QFont &font,
                                  bool hasIcon, const QString &iconPosition, int iconSize, int gap,
                                  Qt::LayoutDirection direction)
{
    const bool before = iconPosition == u"left";
    // With any other position the glyph takes no room either, so the label is centred alone.
    const bool shown = hasIcon && (before || iconPosition == u"right");
    const int iconRoom = shown ? iconSize + gap : 0;
    const int room = qMax(0, box.width() - iconRoom);
    const QFontMetrics metrics(font);
    ButtonContent out;
    // The label gives way first: glyph and gap keep their room and the text is cut to what is
    // left, down to 0 in a narrow box.
    out.text = metrics.elidedText(label, Qt::ElideRight, room);
    const int textWidth = qMin(metrics.horizontalAdvance(out.text), room);
    // Label, gap and glyph are centred as one block. In a box 200 wide from 0, with a label of 72,
    // a glyph of 20 and a gap of 8, x is (200 - 72 - 28) / 2 = 50: glyph last puts the label at 50
    // and the glyph at 130, glyph first puts the glyph at 50 and the label at 78.
    int x = box.left() + (box.width() - textWidth - iconRoom) / 2;
    const int iconTop = box.top() + (box.height() - iconSize) / 2;
    // On screen the icon comes first when it goes before the label in a left-to-right row, or
    // after it in a right-to-left one.
    const bool iconFirst = shown && (before == (direction == Qt::LeftToRight));
    if (iconFirst) {
        out.icon = QRect(x, iconTop, iconSize, iconSize);
        x += iconRoom;
    }
    out.label = QRect(x, box.top(), textWidth, box.height());
    if (shown && !iconFirst)
        out.icon = QRect(x + textWidth + gap, iconTop, iconSize, iconSize);
    return out;
}

BaseButton::BaseButton(Params params, QWidget *parent)
    : QPushButton(params.label, parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("baseButton"));
    setProperty("kind", m_params.kind);
    setCursor(Qt::PointingHandCursor);
    if (m_params.width == kFill) {
        setFixedHeight(m_params.height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(0);
    } else {
        setFixedSize(m_params.width, m_params.height);
    }
    // Colours the caller chose replace the kind's while the button is enabled; a disabled
    // button keeps the one disabled look.
    QString own;
    if (m_params.background)
        own += QStringLiteral("background: %1;").arg(m_params.background->name(QColor::HexArgb));
    if (m_params.foreground)
        own += QStringLiteral("color: %1;").arg(m_params.foreground->name(QColor::HexArgb));
    if (!own.isEmpty())
        setStyleSheet(QStringLiteral("QPushButton:enabled { %1 }").arg(own));
    // The connection below is made even when `disabled` is set, so a later setEnabled(true) makes
    // the button work.
    setEnabled(!m_params.disabled && m_params.onPressed);
    if (m_params.onPressed)
        connect(this, &QPushButton::clicked, this, [this] {
            // A copy: the callback may delete this button.
            if (const std::function<void()> run = m_params.onPressed)
                run();
        });
    // A button that starts enabled gets no EnabledChange event, so its first shadow is set here.
    updateShadow();
}

QFont BaseButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_params.fontSize.value_or(kitLook().buttonFontSize));
    f.setWeight(QFont::Weight(m_params.fontWeight.value_or(kDefaultWeight)));
    return f;
}

ButtonContent BaseButton::content() const
{
    // Given insets replace all four sides; nothing of the default side padding is kept.
    const QMargins insets = m_params.insets.value_or(
            QMargins(kitLook().buttonPaddingH, 0, kitLook().buttonPaddingH, 0));
    // The label comes from the parameters, not from text(), so a setText() after construction does
    // not alter what is painted.
    return layoutButtonContent(rect().marginsRemoved(insets), m_params.label, labelFont(),
                               !m_params.icon.isNull(), m_params.iconPosition,
                               kitLook().buttonIconSize, kitLook().buttonIconGap,
                               layoutDirection());
}

void BaseButton::updateShadow()
{
    const int elevation = m_params.elevation.value_or(kitLook().buttonElevation);
    if (!isEnabled() || elevation <= 0) {
        // Qt deletes the installed effect here, so enabling the button again finds none and makes
        // a new one.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    shadow->setColor(theme().buttonShadow);
    // Elevation 4 gives a blur of 8 and an offset of 2 downwards.
    shadow->setBlurRadius(2.0 * elevation);
    shadow->setOffset(0, elevation / 2.0);
}

void BaseButton::changeEvent(QEvent *event)
{
    // The event also comes when a parent is enabled or disabled, so the shadow follows that too.
    if (event->type() == QEvent::EnabledChange)
        updateShadow();
    QPushButton::changeEvent(event);
}

void BaseButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style draws the bevel alone; drawContent() then adds
    // them at the places content() works out.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    drawContent(painter, content(), m_params.icon, labelFont(),
                palette().color(QPalette::ButtonText), kitLook().buttonIconSize);
}

// Sets no kind and so keeps the primary look. The named fields must stay in the order of
// BaseButton::Params, as C++ requires, here and in the presets below.
ValidateButton::ValidateButton(Params p, QWidget *parent)
    : BaseButton({.label = p.label,
                  .icon = TarvikIcons::getIconData(QStringLiteral("icon-valider")),
                  .width = p.width,
                  .height = p.height,
                  .fontSize = kitLook().buttonFontSize,
                  .disabled = p.disabled,
                  .elevation = p.elevation,
                  .fontWeight = 400,
                  .insets = p.insets,
                  .onPressed = std::move(p.onPressed)},
                 parent)
{ }

// Takes no disabled parameter; a null callback is what makes it start disabled. A glyph from the
// caller wins over the default one.
CancelButton::CancelButton(Params p, QWidget *parent)
    : BaseButton(neutral({.label = p.label,
                          .icon = p.icon.isNull()
                                  ? TarvikIcons::getIconData(QStringLiteral("icon-annuler"))
                                  : p.icon,
                          .width = p.width,
                          .height = kitLook().controlButtonHeight,
                          .fontSize = kitLook().buttonFontSize,
                          .elevation = p.elevation,
                          .fontWeight = 400,
                          .onPressed = std::move(p.onPressed)}),
                 parent)
{ }

// Sets the kind itself instead of through neutral(). The caller's colours, if given, override the
// grey while enabled, and an unset weight falls to 500, where the other presets use 400. A hidden
// icon is a null glyph, which takes no room.
ReturnButton::ReturnButton(Params p, QWidget *parent)
    : BaseButton({.label = p.label,
                  .icon
                  = p.hideIcon ? QChar() : TarvikIcons::getIconData(QStringLiteral("icon-annuler")),
                  .width = p.width,
                  .height = p.height,
                  .fontSize = kitLook().buttonFontSize,
                  .disabled = p.disabled,
                  .background = p.background,
                  .foreground = p.textColour,
                  .fontWeight = p.fontWeight,
                  .insets = p.insets,
                  .onPressed = std::move(p.onPressed),
                  .kind = QStringLiteral("neutral")},
                 parent)
{ }

// Takes its size from the kit, not from the caller.
SaveButton::SaveButton(Params p, QWidget *parent)
    : BaseButton(neutral({.label = p.label,
                          .icon = TarvikIcons::getIconData(QStringLiteral("icon-sauvegarder")),
                          .width = kitLook().saveButtonWidth,
                          .height = kitLook().controlButtonHeight,
                          .fontSize = kitLook().buttonFontSize,
                          .disabled = p.disabled,
                          .fontWeight = 400,
                          .onPressed = std::move(p.onPressed)}),
                 parent)
{ }

// The insets leave the sides at 0, so the label may use the full width before it is cut; being
// equal above and below, they keep it centred in height.
IncidentButton::IncidentButton(Params p, QWidget *parent)
    : BaseButton(neutral({.label = p.label,
                          .icon = TarvikIcons::getIconData(QStringLiteral("icon-incident")),
                          .width = p.width,
                          .height = kitLook().controlButtonHeight,
                          .fontSize = kitLook().buttonFontSize,
                          .fontWeight = 400,
                          .insets
                          = QMargins(0, kitLook().incidentPaddingV, 0, kitLook().incidentPaddingV),
                          .onPressed = std::move(p.onPressed)}),
                 parent)
{ }

OutlineButton::OutlineButton(const QString &label, QChar icon, const QColor &colour,
                             std::function<void()> onPressed, QWidget *parent)
    : QPushButton(label, parent), m_icon(icon), m_colour(colour)
{
    setObjectName(QStringLiteral("outlineButton"));
    setCursor(Qt::PointingHandCursor);
    setColour(colour);
    const int min = kitLook().outlineButtonMinSize;
    setMinimumSize(min, min);
    // Tested before the callback is moved into the lambda, after which its content is unspecified.
    setEnabled(bool(onPressed));
    if (onPressed)
        connect(this, &QPushButton::clicked, this, [run = std::move(onPressed)] {
            // A copy: the callback may delete this button.
            if (const std::function<void()> call = run)
                call();
        });
}

QFont OutlineButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(kitLook().buttonFontSize);
    f.setWeight(QFont::Weight(kDefaultWeight));
    return f;
}

void OutlineButton::setColour(const QColor &colour)
{
    m_colour = colour;
    // The label is drawn in this colour while enabled; the palette says so too.
    QPalette own = palette();
    // The disabled group is left alone, as paintEvent() reads it for a disabled button.
    own.setColor(QPalette::Active, QPalette::ButtonText, colour);
    own.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    setPalette(own);
    update();
}

QSize OutlineButton::sizeHint() const
{
    // Rounded up, and a pixel more, so that the label is never cut at its own size.
    int w = qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text())) + 1
            + 2 * kitLook().buttonPaddingH;
    // The same gap and glyph size as in content(), so that at this width the layout has room for
    // the whole label.
    if (!m_icon.isNull())
        w += kitLook().outlineButtonIconGap + kitLook().buttonIconSize;
    return QSize(w, kitLook().outlineButtonMinSize).expandedTo(minimumSizeHint());
}

QSize OutlineButton::minimumSizeHint() const
{
    // A layout may shrink the button to this square; the label is then cut with an ellipsis.
    const int min = kitLook().outlineButtonMinSize;
    return {min, min};
}

ButtonContent OutlineButton::content() const
{
    const QRect box = rect().adjusted(kitLook().buttonPaddingH, 0, -kitLook().buttonPaddingH, 0);
    // Uses the live text(), so a setText() is followed. "right" means after the label in reading
    // direction: in a right-to-left layout the glyph is on the left.
    return layoutButtonContent(box, text(), labelFont(), !m_icon.isNull(), QStringLiteral("right"),
                               kitLook().buttonIconSize, kitLook().outlineButtonIconGap,
                               layoutDirection());
}

void OutlineButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QColor colour = isEnabled() ? m_colour : palette().color(QPalette::ButtonText);
    drawContent(painter, content(), m_icon, labelFont(), colour, kitLook().buttonIconSize);
}

} // namespace tarvik
