/*
 * Clicks the check box and radio tiles and checks what their callbacks report, then checks how the
 * labels cut and align their text. The click tests click twice, once on the tile at its label and
 * once on the box or disc, since the two ways in may answer differently. Tiles are resized and
 * shown first, so that the layout has placed the children a click is aimed at.
 */
#include "components/shared/tiles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tarvik;

namespace {

// The point is in the coordinates of the label's parent, so it is a position on the tile only
// while the label is the tile's direct child.
QPoint labelPoint(QWidget *label)
{
    return label->mapToParent(label->rect().center());
}

} // namespace

TEST(CheckboxTile, BothTapsReportTheNegationAndTheTileKeepsItsValue)
{
    for (const bool value : {true, false}) {
        QList<bool> reported;
        CheckboxTile tile(
                {.label = QStringLiteral("Conforme"), .value = value, .onChanged = [&](bool v) {
                     reported.append(v);
                 }});
        tile.resize(300, 40);
        tile.show();
        QTest::mouseClick(&tile, Qt::LeftButton, {}, labelPoint(tile.label()));
        QTest::mouseClick(tile.box(), Qt::LeftButton);
        // A tile that flipped itself on the first tap would report the old value on the second.
        // With value true, both taps must report false.
        EXPECT_EQ(reported, QList<bool>({!value, !value}));
        EXPECT_EQ(tile.box()->on(), value);
    }
}

TEST(CheckboxTile, ADisabledTileReportsNothing)
{
    int calls = 0;
    CheckboxTile tile({.label = QStringLiteral("Conforme"),
                       .value = true,
                       .disabled = true,
                       .onChanged = [&](bool) {
                           ++calls;
                       }});
    tile.resize(300, 40);
    tile.show();
    QTest::mouseClick(&tile, Qt::LeftButton, {}, labelPoint(tile.label()));
    QTest::mouseClick(tile.box(), Qt::LeftButton);
    EXPECT_EQ(calls, 0);
}

TEST(CheckboxTile, ALongLabelStaysOnOneLine)
{
    CheckboxTile tile({.label = QString(200, u'x'), .onChanged = [](bool) {
                       }});
    tile.resize(200, 40);
    tile.show();
    EXPECT_LE(tile.label()->width(), 200);
    // A minimum width of 0 lets the layout squeeze the label; 200 characters of text would
    // otherwise push the tile wider than its 200 pixels.
    EXPECT_EQ(tile.label()->minimumSizeHint().width(), 0);
}

TEST(ElidedLabel, InARightToLeftFormTheTextKeepsItsOwnDirection)
{
    // A French required label in an Arabic form: at the start edge, the asterisk after the
    // text, as the labels above the fields draw it.
    QWidget form;
    form.setLayoutDirection(Qt::RightToLeft);
    for (const QString &text : {QStringLiteral("Consignes *"), QStringLiteral("تعليمات *")}) {
        // The check box tile's label.
        ElidedLabel label(text, &form);
        QLabel peer(text, &form);
        // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute stops
        // that, so the peer really draws at the right, the start edge of the form.
        peer.setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        label.setGeometry(0, 0, 240, 30);
        peer.setGeometry(0, 0, 240, 30);
        EXPECT_EQ(label.grab().toImage(), peer.grab().toImage()) << text.toStdString();
    }
}

TEST(RadioTile, TheRowAlwaysReportsTheDiscOnlyWhenNotYetSelected)
{
    struct Case
    {
        std::optional<int> group;
        QList<int> afterRowAndDisc;
    };
    // The tile's value is 7. With 7 already selected only the row reports, giving {7}; with 3 or
    // nothing selected the row and the disc both report, giving {7, 7}.
    for (const Case &c : {Case{7, {7}}, Case{3, {7, 7}}, Case{std::nullopt, {7, 7}}}) {
        QList<int> reported;
        RadioTile<int> tile({.value = 7,
                             .label = QStringLiteral("Sept"),
                             .groupValue = c.group,
                             .onChanged = [&](const int &v) {
                                 reported.append(v);
                             }});
        tile.resize(300, 40);
        tile.show();
        QTest::mouseClick(&tile, Qt::LeftButton, {}, labelPoint(tile.label()));
        QTest::mouseClick(tile.radio(), Qt::LeftButton);
        EXPECT_EQ(reported, c.afterRowAndDisc) << (c.group ? *c.group : -1);
    }
}

TEST(RadioTile, DisabledOrWithoutCallbackNothingHappens)
{
    int calls = 0;
    RadioTile<QString> disabled({.value = QStringLiteral("a"),
                                 .label = QStringLiteral("A"),
                                 .disabled = true,
                                 .onChanged = [&](const QString &) {
                                     ++calls;
                                 }});
    // Built without onChanged: the clicks below only have to pass without calling an empty
    // function, since the counter belongs to the other tile.
    RadioTile<QString> silent({.value = QStringLiteral("b"), .label = QStringLiteral("B")});
    for (RadioTileBase *tile : std::initializer_list<RadioTileBase *>{&disabled, &silent}) {
        tile->resize(300, 40);
        tile->show();
        QTest::mouseClick(tile, Qt::LeftButton, {}, labelPoint(tile->label()));
        QTest::mouseClick(tile->radio(), Qt::LeftButton);
    }
    EXPECT_EQ(calls, 0);
}

TEST(RadioTile, ALongLabelShowsThreeLinesTheLastCutWithAnEllipsis)
{
    const QString words = QStringLiteral("astreinte de week-end sur les trois sites ").repeated(8);
    RadioTile<int> tile({.value = 1, .label = words, .onChanged = [](const int &) {
                         }});
    tile.resize(240, 80);
    tile.show();
    const QStringList lines = tile.label()->linesAt(200);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_EQ(tile.label()->heightForWidth(200), 3 * tile.label()->fontMetrics().lineSpacing());
    // Three lines is a limit and not a fixed count: given enough width, the same text takes a
    // single line.
    EXPECT_EQ(tile.label()->linesAt(100000).size(), 1);
}
