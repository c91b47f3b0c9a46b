#pragma once

#include <QChar>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// How a value is written when the caller does not want the card's blue; unset parts keep the
// card's own.
struct InfoTextStyle
{
    std::optional<QColor> colour{};
    std::optional<int> pixelSize{};
    std::optional<int> weight{}; // 100 to 900
};

struct InfoItem
{
    QString label{};
    QString value{};
    std::optional<InfoTextStyle> valueStyle{};
    int flex = 1; // the item's share of its row
    QString kind{}; // "icon" marks an icon item; empty for a text item
    QChar icon{}; // a glyph of the TarvikIcons font; null for none
};

struct InfoGroup
{
    QList<InfoItem> items{};
};

// One row of a card: its text items in order, the icon that ends it, and whether space follows.
struct InfoRow
{
    QList<InfoItem> texts{};
    std::optional<InfoItem> icon{};
    bool spaceBelow = false;
};

// The rows the groups make: a group without text items makes none; the row of the last group
// (by its place among the groups) has no space below.
QList<InfoRow> infoRows(const QList<InfoGroup> &groups);

// A card of labelled values, one row per group.
class InfoCard : public QFrame
{
    Q_OBJECT

public:
    explicit InfoCard(const QList<InfoGroup> &groups, QWidget *parent = nullptr);

    int rowCount() const { return m_rows; }

private:
    int m_rows = 0;
};

} // namespace tarvik
