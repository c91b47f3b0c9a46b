/*
 * Checks the shared buttons: when a press reaches the callback, where glyph and label are placed,
 * and what each preset fills in for its caller. layoutButtonContent computes the icon and label
 * rectangles from plain values, so placement is tested without a widget, while content() gives the
 * same kind of result for a real button. The presets take a parameter struct, and params() shows
 * the values in force after their own defaults.
 */
#include "components/core/tarvik_icons.h"
#include "components/shared/buttons.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTest>

using namespace tarvik;

namespace {

// Looks the glyph up by name, so the tests compare against the icon table and not against fixed
// character codes.
QChar glyph(const char *name)
{
    return TarvikIcons::getIconData(QLatin1String(name));
}

} // namespace

TEST(BaseButton, APressReachesTheCallbackOnlyWhenThereIsOneAndTheButtonIsEnabled)
{
    int presses = 0;
    BaseButton enabled({.label = QStringLiteral("Valider"), .width = 120, .onPressed = [&] {
                            ++presses;
                        }});
    enabled.show();
    QTest::mouseClick(&enabled, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // Two ways to end up disabled: the flag set although there is a callback, and no callback
    // although the flag is not set.
    BaseButton disabled(
            {.label = QStringLiteral("Valider"), .width = 120, .disabled = true, .onPressed = [&] {
                 ++presses;
             }});
    BaseButton withoutCallback({.label = QStringLiteral("Valider"), .width = 120});
    for (BaseButton *button : {&disabled, &withoutCallback}) {
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(presses, 1);
}

TEST(BaseButton, TheGlyphGoesBeforeOrAfterTheLabelOrNowhere)
{
    QFont font;
    // A size in pixels keeps the font size independent of the screen's resolution.
    font.setPixelSize(13);
    const QRect box(0, 0, 200, 40);
    struct Case
    {
        QString position;
        Qt::LayoutDirection direction;
        int iconSide; // -1 left of the label, 1 right of it, 0 no icon
    };
    const QList<Case> cases = {
            {QStringLiteral("left"), Qt::LeftToRight, -1},
            {QStringLiteral("right"), Qt::LeftToRight, 1},
            {QStringLiteral("top"), Qt::LeftToRight, 0},
            {QString(), Qt::LeftToRight, 0},
            // Right to left, "before" is on the right.
            {QStringLiteral("left"), Qt::RightToLeft, 1},
            {QStringLiteral("right"), Qt::RightToLeft, -1},
    };
    for (const Case &c : cases) {
        // The 18 is the icon size and the 4 is the gap between icon and label that the checks
        // below expect.
        const ButtonContent out = layoutButtonContent(box, QStringLiteral("Valider"), font, true,
                                                      c.position, 18, 4, c.direction);
        SCOPED_TRACE(c.position.toStdString() + (c.direction == Qt::RightToLeft ? " rtl" : ""));
        if (c.iconSide == 0) {
            EXPECT_TRUE(out.icon.isEmpty());
        } else if (c.iconSide < 0) {
            // QRect::right() is left + width - 1, the last pixel inside. Adding 1 gives the first
            // pixel after the icon, and adding 4 more gives the start of the label.
            EXPECT_EQ(out.icon.right() + 1 + 4, out.label.left());
        } else {
            EXPECT_EQ(out.label.right() + 1 + 4, out.icon.left());
        }
        // The row is centred.
        const QRect row = out.icon.isEmpty() ? out.label : out.label.united(out.icon);
        // Compares the free space left and right of the row. One pixel of difference is allowed
        // because an odd remainder cannot be halved: a row 101 wide in 200 leaves 99, split into
        // 49 and 50.
        EXPECT_LE(qAbs(row.left() - (box.width() - 1 - row.right())), 1);
    }
    // Without a glyph the position does not matter.
    EXPECT_TRUE(layoutButtonContent(box, QStringLiteral("A"), font, false, QStringLiteral("left"),
                                    18, 4, Qt::LeftToRight)
                        .icon.isEmpty());
}

TEST(BaseButton, ALongLabelIsCutWithAnEllipsisAndTheButtonKeepsItsSize)
{
    const QString label = QStringLiteral("Valider l'intervention et notifier le responsable");
    BaseButton button({.label = label,
                       .icon = glyph("icon-valider"),
                       .width = 120,
                       .height = 36,
                       .onPressed = [] {
                       }});
    button.show();
    EXPECT_EQ(button.size(), QSize(120, 36));
    const ButtonContent content = button.content();
    // U+2026 is the single ellipsis character, so the cut text ends in one character and not in
    // three dots.
    EXPECT_TRUE(content.text.endsWith(QChar(0x2026)));
    EXPECT_LT(content.text.size(), label.size());
    // The content keeps 16 pixels free at the sides: in a button 120 wide, the icon ends at 104 or
    // before and the label starts at 16 or after.
    EXPECT_LE(content.icon.right(), button.width() - 16);
    EXPECT_GE(content.label.left(), 16);
}

TEST(BaseButton, PresetsFixGlyphSizeColourAndWhetherTheyCanBeDisabled)
{
    ValidateButton validate(
            {.label = QStringLiteral("Valider"), .width = 140, .height = 45, .onPressed = [] {
             }});
    // The caller gave no icon, so this one comes from the preset.
    EXPECT_EQ(validate.params().icon, glyph("icon-valider"));
    EXPECT_EQ(validate.size(), QSize(140, 45));
    EXPECT_EQ(validate.property("kind").toString(), QString());

    CancelButton cancel({.label = QStringLiteral("Annuler"), .width = 140, .onPressed = [] {
                         }});
    EXPECT_EQ(cancel.params().icon, glyph("icon-annuler"));
    // An icon given by the caller wins over the cancel preset's own.
    CancelButton ownIcon({.label = QStringLiteral("Annuler"),
                          .width = 140,
                          .icon = glyph("icon-incident"),
                          .onPressed = [] {
                          }});
    EXPECT_EQ(ownIcon.params().icon, glyph("icon-incident"));

    IncidentButton incident({.label = QStringLiteral("Incident"), .width = 160, .onPressed = [] {
                             }});
    EXPECT_EQ(incident.params().icon, glyph("icon-incident"));
    // QMargins takes left, top, right, bottom, so these are 10 pixels above and below. The height
    // checked in the loop is still 48.
    EXPECT_EQ(incident.params().insets, QMargins(0, 10, 0, 10));
    for (BaseButton *b : std::initializer_list<BaseButton *>{&cancel, &incident}) {
        EXPECT_EQ(b->height(), 48);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->property("kind").toString(), QStringLiteral("neutral"));
    }

    // Neither width nor height is given, so the preset's 150x48 applies. A callback is present,
    // which shows that the flag is what disables the button.
    SaveButton save({.label = QStringLiteral("Enregistrer"), .disabled = true, .onPressed = [] {
                     }});
    EXPECT_EQ(save.size(), QSize(150, 48));
    EXPECT_FALSE(save.isEnabled());
    EXPECT_EQ(save.params().icon, glyph("icon-sauvegarder"));
}

TEST(BaseButton, AReturnButtonIsGreyUnlessColouredAndMayHideItsGlyph)
{
    ReturnButton plain({.label = QStringLiteral("Retour"), .width = 100, .onPressed = [] {
                        }});
    EXPECT_EQ(plain.params().icon, glyph("icon-annuler"));
    EXPECT_EQ(plain.property("kind").toString(), QStringLiteral("neutral"));
    // Without a background the button carries no style sheet of its own and is told apart by its
    // "kind" property.
    EXPECT_TRUE(plain.styleSheet().isEmpty());

    const QColor fill = QColor::fromRgb(10, 20, 30);
    ReturnButton coloured({.label = QStringLiteral("Retour"),
                           .width = 100,
                           .onPressed = [] {},
                           .background = fill,
                           .hideIcon = true});
    // hideIcon leaves a null glyph in the parameters, and the layout then reserves no room for an
    // icon.
    EXPECT_TRUE(coloured.params().icon.isNull());
    EXPECT_TRUE(coloured.content().icon.isEmpty());
    // Qt polishes a widget when it is first shown, so styling has been applied before the palette
    // is read.
    coloured.show();
    EXPECT_EQ(coloured.palette().color(QPalette::Button), fill);
}

TEST(OutlineButton, APressCallsBackAndTheGlyphFollowsTheLabel)
{
    int presses = 0;
    OutlineButton button(QStringLiteral("VALIDER"), glyph("icon-valider"),
                         QColor::fromRgb(0, 128, 0), [&] { ++presses; });
    // No layout manages this button, so the test gives it the size it asks for before measuring.
    button.resize(button.sizeHint());
    button.show();
    EXPECT_GE(button.width(), 40);
    EXPECT_EQ(button.height(), 48);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    const ButtonContent content = button.content();
    // The label comes first here, with a gap of 5 pixels before the glyph; the 1 makes up for
    // right() being the last pixel inside.
    EXPECT_EQ(content.label.right() + 1 + 5, content.icon.left());
    EXPECT_EQ(content.text, QStringLiteral("VALIDER"));
}
