// The toolbar, info cards, placeholders, the busy layer and the avatar.

#include "components/core/busy_indicator.h"
#include "components/shared/avatar.h"
#include "components/shared/info_card.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/tiles.h"
#include "components/shared/toolbar.h"
#include "core/translation_service.h"
#include "support/test_paths.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvik;

TEST(Toolbar, EachEditOfTheSearchTextIsReported)
{
    QStringList edits;
    Toolbar bar({.leading = new QToolButton,
                 .trailing = new QToolButton,
                 .hint = QStringLiteral("Rechercher"),
                 .onSearch = [&](const QString &text) {
                     edits.append(text);
                 }});
    bar.resize(390, bar.sizeHint().height());
    bar.show();
    // Height of the bar with its search row alone; the next test adds the height of a bottom
    // widget to this 70.
    EXPECT_EQ(bar.sizeHint().height(), 70);
    EXPECT_EQ(bar.search()->height(), 48);
    EXPECT_EQ(bar.search()->field()->placeholderText(), QStringLiteral("Rechercher"));
    // The keys arrive one by one and the list is read straight afterwards, so each edit must be
    // reported at once with the whole text so far, not gathered up and sent after a delay.
    QTest::keyClicks(bar.search()->field(), QStringLiteral("pom"));
    EXPECT_EQ(edits,
              QStringList({QStringLiteral("p"), QStringLiteral("po"), QStringLiteral("pom")}));
}

TEST(Toolbar, WithoutOnSearchTypingWorksAndReportsNothing)
{
    auto *tabs = new QWidget;
    // A fixed height makes the expected sum exact: 70 + 46 = 116.
    tabs->setFixedHeight(46);
    Toolbar bar({.hint = QStringLiteral("Rechercher"), .bottom = tabs});
    bar.show();
    QTest::keyClicks(bar.search()->field(), QStringLiteral("abc"));
    EXPECT_EQ(bar.search()->field()->text(), QStringLiteral("abc"));
    // The tab bar sits under the search row.
    EXPECT_EQ(bar.sizeHint().height(), 70 + 46);
}

TEST(InfoCard, GroupsMakeRowsOfTheirTextItemsEndedByTheirFirstIcon)
{
    const QChar pin(0xE946);
    const QChar other(0xE90E);
    const InfoItem name{
            .label = QStringLiteral("Nom"), .value = QStringLiteral("Pompe"), .flex = 65};
    const InfoItem code{
            .label = QStringLiteral("Code"), .value = QStringLiteral("P-12"), .flex = 35};
    const InfoItem iconWithout{.kind = QStringLiteral("icon")};
    const InfoItem icon{.kind = QStringLiteral("icon"), .icon = pin};
    const InfoItem secondIcon{.kind = QStringLiteral("icon"), .icon = other};

    // The first group gives two texts; its icon item without an icon is passed over, so pin is the
    // first icon and secondIcon is dropped. The third group gives a row without an icon. The
    // second and fourth hold no text and give no row, which leaves two rows out of four groups.
    const QList<InfoRow> rows = infoRows({
            InfoGroup{{name, iconWithout, icon, secondIcon, code}},
            InfoGroup{{icon}}, // icons only: no row
            InfoGroup{{code}}, InfoGroup{{secondIcon}}, // the last group, without a row
    });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).texts.size(), 2);
    EXPECT_EQ(rows.at(0).texts.at(1).label, QStringLiteral("Code"));
    ASSERT_TRUE(rows.at(0).icon);
    EXPECT_EQ(rows.at(0).icon->icon, pin);
    EXPECT_FALSE(rows.at(1).icon);
    // Space follows every row but the last group's; here the last group has none.
    EXPECT_TRUE(rows.at(0).spaceBelow);
    // This row comes from the third of four groups. Being the last row is not enough to lose the
    // space below; it has to come from the last group.
    EXPECT_TRUE(rows.at(1).spaceBelow);

    // Here the last group does have a row, so that row has no space below it.
    EXPECT_FALSE(infoRows({InfoGroup{{name}}, InfoGroup{{code}}}).at(1).spaceBelow);
}

TEST(InfoCard, WithoutRowsTheCardHasNoMargin)
{
    InfoCard empty({});
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.layout()->contentsMargins(), QMargins());
    InfoCard iconsOnly(
            {InfoGroup{{InfoItem{.kind = QStringLiteral("icon"), .icon = QChar(0xE946)}}}});
    EXPECT_EQ(iconsOnly.rowCount(), 0);
    // Icons alone make no row, so this card must look just like the one without groups: margins
    // around nothing would leave a visible gap.
    EXPECT_EQ(iconsOnly.layout()->contentsMargins(), QMargins());

    InfoCard card({InfoGroup{
            {InfoItem{.label = QStringLiteral("Nom"), .value = QStringLiteral("Pompe")}}}});
    EXPECT_EQ(card.rowCount(), 1);
    EXPECT_EQ(card.layout()->contentsMargins(), QMargins(10, 15, 10, 15));
}

TEST(InfoCard, ItemsShareTheRowByTheirFlex)
{
    // The second label is far longer than the first on purpose. If the widths followed the texts,
    // it would take the larger part; by flex it gets only 35 parts of 100.
    InfoCard card({InfoGroup{
            {InfoItem{.label = QStringLiteral("A"), .value = QStringLiteral("1"), .flex = 65},
             InfoItem{.label = QString(80, u'b'), .value = QStringLiteral("2"), .flex = 35}}}});
    card.resize(400, 200);
    card.show();
    // Lets the event loop run so that the layout is settled before the widths are read.
    QTest::qWait(10);
    const QList<QLabel *> labels = card.findChildren<QLabel *>(QStringLiteral("infoLabel"));
    ASSERT_EQ(labels.size(), 2);
    // One side is made a double, or the integer division would cut the ratio of about 1.86 down to
    // 1.
    const double ratio = double(labels.at(0)->width()) / labels.at(1)->width();
    EXPECT_NEAR(ratio, 65.0 / 35.0, 0.1);
}

TEST(InfoCard, TextsStartOnTheReadingSideWhateverTheirOwnDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget page;
        // Set before the card is made, so the card has the page's direction from its construction
        // on.
        page.setLayoutDirection(direction);
        // A number has no direction of its own; it still starts where the card's texts start.
        auto *card = new InfoCard({InfoGroup{{InfoItem{.label = QStringLiteral("Date"),
                                                       .value = QStringLiteral("12/03/2026")}}}},
                                  &page);
        for (QLabel *label : card->findChildren<QLabel *>(QStringLiteral("infoValue"))) {
            const Qt::Alignment expected
                    = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
            // The mask covers AlignAbsolute as well as the left and right flags, so a label
            // without AlignAbsolute fails here. Without that flag Qt would mirror the side once
            // more in a right-to-left page.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, expected | Qt::AlignAbsolute);
        }
    }
}

TEST(Avatar, ShowsTheTranslatedTextOrAPersonWithoutOne)
{
    Avatar initial(QColor::fromRgb(0x04, 0x61, 0x97), QStringLiteral("M"));
    EXPECT_EQ(initial.shownText(), QStringLiteral("M"));
    EXPECT_FALSE(initial.showsFallback());
    EXPECT_EQ(initial.size(), QSize(36, 36));

    TranslationService arabic(tarvik::testing::sourcePath(u"assets"), QStringLiteral("ar"));
    setCurrentTranslations(&arabic);
    Avatar translated(QColor::fromRgb(0x04, 0x61, 0x97), QStringLiteral("Rechercher"));
    // The current translations are a global pointer to a local object, so it is cleared before
    // that object goes away. The text is read only after this, so the avatar must have translated
    // it while it was being made.
    setCurrentTranslations(nullptr);
    EXPECT_EQ(translated.shownText(), arabic.tr(QStringLiteral("Rechercher")));
    // If the Arabic entry were missing and tr gave the source text back, the comparison above
    // would still hold; this one would not.
    EXPECT_NE(translated.shownText(), QStringLiteral("Rechercher"));

    // A null string and one of spaces only both count as having no text.
    for (const QString &blank : {QString(), QStringLiteral("  ")}) {
        Avatar empty(QColor::fromRgb(0x04, 0x61, 0x97), blank);
        EXPECT_TRUE(empty.showsFallback());
    }
}

TEST(Progress, CoversItsParentFollowsItsSizeAndStopsItsTaps)
{
    QWidget screen;
    screen.resize(390, 600);
    int taps = 0;
    auto *button = new QPushButton(QStringLiteral("Valider"), &screen);
    button->setGeometry(10, 10, 100, 40);
    QObject::connect(button, &QPushButton::clicked, [&] { ++taps; });
    // Made after the button, so Qt stacks it above that sibling.
    auto *busy = new Progress(&screen);
    screen.show();
    EXPECT_EQ(busy->geometry(), screen.rect());
    EXPECT_DOUBLE_EQ(busy->opacity(), 0.1);
    EXPECT_TRUE(busy->indicator()->isVisible());

    // The point lies inside the button, which spans 10 to 110 across and 10 to 50 down. The clicks
    // go to the screen and to the layer themselves, and neither may hand them on to the button.
    QTest::mouseClick(&screen, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseClick(busy, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(taps, 0);

    screen.resize(1024, 640);
    // The window is visible, so its resize event is delivered during resize() and the layer must
    // have followed already, without a turn of the event loop.
    EXPECT_EQ(busy->geometry(), screen.rect());
    delete busy;
    QTest::mouseClick(button, Qt::LeftButton);
    // Shows that the connection worked all along, so the zero above was not due to a button that
    // never counts.
    EXPECT_EQ(taps, 1);
}

TEST(ListsTheme, TheStyleSheetColoursThePaintedWidgets)
{
    // Run with both themes, so that a colour fixed in a widget cannot pass unless the two themes
    // happen to share it.
    for (const ThemeData *data : {&theme(), &darkTheme()}) {
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        applyTheme(page, *data);
        auto *avatar = new Avatar(data->primary, QStringLiteral("A"), &page);
        auto *none = new NoneItem(&page);
        auto *tile = new RadioTile<int>({.value = 1, .label = QStringLiteral("Un")}, &page);
        auto *busy = new Progress(&page);
        page.show();
        // Style sheet values reach a widget when it is polished. Forcing that here keeps the
        // colours read below from depending on when each widget gets its turn.
        for (QWidget *w : std::initializer_list<QWidget *>{avatar, none, tile, busy})
            w->ensurePolished();
        EXPECT_EQ(avatar->textColour(), data->onAvatar);
        EXPECT_EQ(none->tint(), data->placeholderTint);
        EXPECT_EQ(tile->inkColour(), data->tileInk);
        EXPECT_EQ(tile->radio()->markColour(), data->tileMark);
        EXPECT_EQ(busy->veil(), data->busyVeil);
    }
}

TEST(Placeholders, ThePictureIsThirtyPercentOfTheWindowsWidth)
{
    QWidget window;
    window.resize(1000, 600);
    auto *none = new NoneItem(&window);
    window.show();
    // 30% of 1000 is 300 and 30% of 390 is 117. The second check, after a resize, shows that the
    // side follows the window's present width instead of the one it was first shown with.
    EXPECT_EQ(none->pictureSide(), 300);
    window.resize(390, 600);
    EXPECT_EQ(none->pictureSide(), 117);
}

TEST(Placeholders, TheirTextsFollowTheLanguageChosenAfterThem)
{
    TranslationService translations(tarvik::testing::sourcePath(u"assets"), QStringLiteral("fr"));
    setCurrentTranslations(&translations);
    // Clears the global pointer on every way out of the test. Declared after the translations, it
    // is destroyed before them, so the pointer never outlives the service it points to.
    struct Restore
    {
        ~Restore() { setCurrentTranslations(nullptr); }
    } restore;
    DataNotAvailable missing;
    NoneItemText none;
    EXPECT_EQ(missing.text(), QStringLiteral("Données non disponibles"));
    // Both widgets already exist at this point, so they have to take up the new language by
    // themselves; an avatar, by contrast, is only checked for the language it was made in.
    translations.setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(missing.text(), translations.tr(QStringLiteral("Données non disponibles")));
    EXPECT_NE(missing.text(), QStringLiteral("Données non disponibles"));
    EXPECT_EQ(none.text(), translations.tr(QStringLiteral("Aucune donnée disponible")));
    translations.setLanguage(QStringLiteral("fr"));
    // Going back to French works only if the widget keeps its source text and translates from
    // that, not from the Arabic it was showing.
    EXPECT_EQ(missing.text(), QStringLiteral("Données non disponibles"));
}
