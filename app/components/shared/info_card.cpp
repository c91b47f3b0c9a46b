/*
 * Turns groups of labelled values into a card. infoRows first reduces the groups to the rows worth
 * showing, without touching a widget; the constructor then builds one horizontal line per row,
 * with text columns that share the width and an optional icon at the end. Sizes and gaps come from
 * kitLook(), and object names are set on the parts so that style sheets can address them.
 */
#include "components/shared/info_card.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QLabel *wrapped(const QString &text, const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    // A wrapped label aligns by its text's own direction; the card's decides, as elsewhere.
    label->setAlignment(QStyle::visualAlignment(parent->layoutDirection(), Qt::AlignLeft)
                        | Qt::AlignAbsolute | Qt::AlignTop);
    // Each item's width is its share of the row, whatever its text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget *textItem(const InfoItem &item, QWidget *parent)
{
    auto *box = new QWidget(parent);
    // The column's own width hint is ignored as well, so the stretch factors alone divide the row.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kitLook().infoLabelGap);
    column->addWidget(wrapped(item.label, "infoLabel", box));
    QLabel *value = wrapped(item.value, "infoValue", box);
    if (item.valueStyle) {
        const InfoTextStyle &style = *item.valueStyle;
        // Just the parts that are set become rules, and the rest keeps the card's style. Opaque
        // red with 18 pixels gives "color: #ffff0000; font-size: 18px;". A sheet set on the label
        // itself wins over one from its ancestors.
        QStringList rules;
        if (style.colour)
            rules.append(QStringLiteral("color: %1;").arg(style.colour->name(QColor::HexArgb)));
        if (style.pixelSize)
            rules.append(QStringLiteral("font-size: %1px;").arg(*style.pixelSize));
        if (style.weight)
            rules.append(QStringLiteral("font-weight: %1;").arg(*style.weight));
        value->setStyleSheet(rules.join(u' '));
    }
    column->addWidget(value);
    // Takes up spare height, so label and value stay at the top when a neighbour in the row is
    // taller.
    column->addStretch(1);
    return box;
}

} // namespace

// Runs by index because the space below depends on a group's place. With three groups of which the
// last has no texts, two rows result and the second still has space below.
QList<InfoRow> infoRows(const QList<InfoGroup> &groups)
{
    QList<InfoRow> rows;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        InfoRow row;
        for (const InfoItem &item : groups.at(g).items) {
            if (item.kind == u"icon") {
                // The first icon item with a glyph wins; later ones are dropped and do not become
                // texts.
                if (!row.icon && !item.icon.isNull())
                    row.icon = item;
            } else {
                row.texts.append(item);
            }
        }
        if (row.texts.isEmpty())
            continue;
        row.spaceBelow = g != groups.size() - 1;
        rows.append(row);
    }
    return rows;
}

InfoCard::InfoCard(const QList<InfoGroup> &groups, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("infoCard"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    const QList<InfoRow> rows = infoRows(groups);
    m_rows = int(rows.size());
    // A card without rows gets no padding, so it adds no empty frame.
    if (rows.isEmpty())
        column->setContentsMargins(0, 0, 0, 0);
    else
        column->setContentsMargins(kitLook().infoCardPaddingH, kitLook().infoCardPaddingV,
                                   kitLook().infoCardPaddingH, kitLook().infoCardPaddingV);
    for (const InfoRow &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        for (const InfoItem &item : row.texts) {
            // A flex below 1 counts as 1. Items with flex 2 and 1 share 300 free pixels as 200 and
            // 100.
            line->addWidget(textItem(item, this), qMax(1, item.flex));
            // The gap follows the last text too, which keeps it clear of the icon or the card's
            // edge.
            line->addSpacing(kitLook().infoItemGap);
        }
        if (row.icon) {
            auto *icon = new QLabel(QString(row.icon->icon), this);
            icon->setObjectName(QStringLiteral("infoIcon"));
            // The icon is a character of this font; in another font it would show as a different
            // sign or an empty box.
            QFont font(TarvikIcons::fontFamily());
            font.setPixelSize(kitLook().infoIconSize);
            icon->setFont(font);
            icon->setFixedSize(kitLook().infoIconSize, kitLook().infoIconSize);
            icon->setAlignment(Qt::AlignCenter);
            // Stretch 0 and the fixed size keep the icon's width out of the sharing among the
            // texts.
            line->addWidget(icon, 0, Qt::AlignVCenter);
            line->addSpacing(kitLook().infoItemGap);
        }
        column->addLayout(line);
        if (row.spaceBelow)
            column->addSpacing(kitLook().infoRowGap);
    }
}

} // namespace tarvik
