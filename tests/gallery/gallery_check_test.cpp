// Every screen of the gallery, in both languages, both themes and every size, must keep its texts
// at 4.5:1 against what is painted behind them and its targets at 48 px; the check itself is shown
// on small windows first, so that a check that sees nothing cannot pass.

#include "gallery.h"
#include "kit_audit.h"
#include "support/test_paths.h"

#include "components/core/painted_text.h"
#include "components/layout/responsive.h"
#include "theme/theme.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvik::gallery {
namespace {

struct Window
{
    QWidget root;
    QVBoxLayout *column = new QVBoxLayout(&root);

    Window(const QString &style = {})
    {
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.setAutoFillBackground(true);
        QPalette p = root.palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        root.setPalette(p);
        root.setStyleSheet(style);
        root.resize(300, 400);
    }
    QStringList audit()
    {
        root.show();
        Shot::settle(20);
        return auditWindow(root);
    }
};

TEST(KitAudit, ContrastFollowsTheWcagFormula)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(KitAudit, FindsFaintTextOnItsPaintedBackground)
{
    // The style sheet paints the backgrounds: grey on white fails, white on the dark card passes,
    // and a text that would pass on the window's white fails on the card it sits on.
    Window w(QStringLiteral("QLabel#faint { color: #9e9e9e; }"
                            "QFrame#card { background: #1e1f22; }"
                            "QFrame#card QLabel { color: white; }"
                            "QFrame#card QLabel#dark { color: #202124; }"));
    auto *faint = new QLabel(QStringLiteral("Annuler"));
    faint->setObjectName(QStringLiteral("faint"));
    w.column->addWidget(faint);
    w.column->addWidget(new QLabel(QStringLiteral("Lisible")));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto *inner = new QVBoxLayout(card);
    inner->addWidget(new QLabel(QStringLiteral("Sur la carte")));
    auto *dark = new QLabel(QStringLiteral("Perdu"));
    dark->setObjectName(QStringLiteral("dark"));
    inner->addWidget(dark);
    w.column->addWidget(card);
    // An icon glyph is a picture, not text.
    w.column->addWidget(new QLabel(QString(QChar(0xE900))));

    const QStringList faults = w.audit();
    ASSERT_EQ(faults.size(), 2) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.at(0).contains(u"\"Annuler\": contrast 2.68:1"))
            << faults.at(0).toStdString();
    EXPECT_TRUE(faults.at(1).contains(u"\"Perdu\"")) << faults.at(1).toStdString();
}

TEST(KitAudit, FindsSmallTargetsButNotWhatAModalLayerCovers)
{
    Window w;
    auto *small = new QPushButton(QStringLiteral("OK"));
    small->setFixedSize(120, 35);
    w.column->addWidget(small);
    auto *fine = new QPushButton(QStringLiteral("Valider"));
    fine->setFixedSize(120, 48);
    w.column->addWidget(fine);
    auto *row = new QLabel(QStringLiteral("Une ligne"));
    row->setCursor(Qt::PointingHandCursor);
    row->setFixedHeight(40);
    w.column->addWidget(row);
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("Suggestion")});
    w.column->addWidget(list);
    // A layer hides what is under it, the way a dialog's barrier does.
    w.root.resize(300, 600);
    w.column->setContentsMargins(0, 0, 0, 200);
    auto *hidden = new QPushButton(QStringLiteral("Sous le voile"), &w.root);
    hidden->setGeometry(10, 450, 100, 20);
    auto *barrier = new QWidget(&w.root);
    barrier->setGeometry(0, 420, 300, 180);

    const QStringList faults = w.audit();
    const QString all = faults.join(u'\n');
    ASSERT_EQ(faults.size(), 3) << all.toStdString();
    EXPECT_TRUE(all.contains(u"\"OK\": target 120x35 px")) << all.toStdString();
    EXPECT_TRUE(all.contains(u"\"Une ligne\": target")) << all.toStdString();
    EXPECT_TRUE(all.contains(u"cell 0,0 \"Suggestion\"")) << all.toStdString();
}

TEST(KitAudit, HoldsGreyedTextAndMarksToTheirOwnFloors)
{
    // #888888 on white is 3.54:1: too faint for words, enough for a mark. A disabled button is
    // read in its disabled colours, not left out.
    Window w(QStringLiteral("QLabel { color: #888888; }"
                            "QPushButton { background: white; border: none; color: #202124; }"
                            "QPushButton:disabled { color: #aaaaaa; }"));
    w.column->addWidget(new QLabel(QStringLiteral("Pompe")));
    w.column->addWidget(new QLabel(QString(QChar(0xE900))));
    auto *off = new QPushButton(QStringLiteral("Valider"));
    off->setFixedSize(120, 48);
    off->setEnabled(false);
    w.column->addWidget(off);

    const QStringList faults = w.audit();
    const QString all = faults.join(u'\n');
    ASSERT_EQ(faults.size(), 2) << all.toStdString();
    EXPECT_TRUE(all.contains(u"\"Pompe\": contrast 3.54:1")) << all.toStdString();
    EXPECT_TRUE(all.contains(u"\"Valider\": contrast 2.32:1")) << all.toStdString();
}

// A widget that paints itself whose owner declares what it paints.
class PaintedMark final : public QWidget
{
public:
    explicit PaintedMark(const QColor &colour)
    {
        setFixedSize(40, 40);
        declarePaintedText(*this, QString(QChar(0xE900)), colour);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(12, 12, 16, 16), property(kPaintedColourProperty).value<QColor>());
    }
};

TEST(KitAudit, ReadsCellsTabsAndWhatWidgetsPaintThemselves)
{
    Window w;
    auto *list = new QListWidget;
    list->setStyleSheet(QStringLiteral("QListWidget { background: white; border: none; }"));
    auto *faint = new QListWidgetItem(QStringLiteral("Vanne V-12"));
    faint->setForeground(QColor(0xaa, 0xaa, 0xaa));
    faint->setSizeHint(QSize(200, 48));
    list->addItem(faint);
    list->setFixedHeight(60);
    w.column->addWidget(list);
    auto *tabs = new QTabBar;
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 30px; color: #202124; "
                                       "background: white; border: none; }"));
    tabs->addTab(QStringLiteral("Général"));
    w.column->addWidget(tabs);
    auto *mark = new PaintedMark(QColor(0xaa, 0xaa, 0xaa));
    mark->setObjectName(QStringLiteral("faintMark"));
    w.column->addWidget(mark);
    w.column->addWidget(new PaintedMark(QColor(0x76, 0x76, 0x76)));

    const QStringList faults = w.audit();
    const QString all = faults.join(u'\n');
    ASSERT_EQ(faults.size(), 3) << all.toStdString();
    EXPECT_TRUE(all.contains(u"cell 0,0 \"Vanne V-12\": contrast 2.32:1")) << all.toStdString();
    EXPECT_TRUE(all.contains(
            QRegularExpression(QStringLiteral("tab 0 \"Général\": target \\d+x30 px"))))
            << all.toStdString();
    EXPECT_TRUE(all.contains(u"QWidget#faintMark \"\uE900\": contrast 2.32:1"))
            << all.toStdString();
}

TEST(KitAudit, ChecksAnOpenMenuAsAWindowOfItsOwn)
{
    Window w(QStringLiteral("QMenu { background: white; color: #202124; }"
                            "QMenu::item { padding: 4px 16px; }"));
    auto *button = new QPushButton(QStringLiteral("Actions"));
    button->setFixedSize(120, 48);
    w.column->addWidget(button);
    auto *menu = new QMenu(button);
    menu->addAction(QStringLiteral("Dupliquer"));
    w.audit();
    menu->popup(button->mapToGlobal(QPoint(0, 48)));
    Shot::settle(20);

    EXPECT_TRUE(auditWindow(w.root).isEmpty());
    const QStringList faults = auditWindow(*menu);
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.at(0).contains(u"item \"Dupliquer\": target")) << faults.at(0).toStdString();
    menu->hide();
}

TEST(GallerySizes, EachSizeIsOneClassTheScreensLayOutFor)
{
    // Two sizes of one class would show the same layout twice and another never.
    const QList<Size> &sizes = sizeMatrix();
    ASSERT_EQ(sizes.size(), 3);
    const Responsive::Child expected[]
            = {Responsive::Child::Mobile, Responsive::Child::Tablet, Responsive::Child::Desktop};
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const WindowMetrics metrics{QSizeF(sizes.at(i).width, sizes.at(i).height), {}};
        EXPECT_EQ(Responsive::childFor(metrics), expected[i]) << sizes.at(i).name.toStdString();
    }
}

// One look (language and theme) a case, so that CTest runs the four side by side
// (tests/gallery/tests.cmake).
struct GalleryLook
{
    const char *language;
    const char *theme;
};

class GalleryCheck : public ::testing::TestWithParam<GalleryLook>
{ };

TEST_P(GalleryCheck, EveryScreenIsReadableAndTouchable)
{
    RunOptions options;
    options.outDir = tarvik::testing::buildPath(u"gallery");
    options.check = true;
    options.language = QString::fromLatin1(GetParam().language);
    options.theme = QString::fromLatin1(GetParam().theme);
    const RunResult result = runGallery(options);
    EXPECT_TRUE(result.ok);
    EXPECT_GT(result.shots, 0);
    EXPECT_TRUE(result.faults.isEmpty()) << result.faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Looks, GalleryCheck,
                         ::testing::Values(GalleryLook{"fr", "light"}, GalleryLook{"fr", "dark"},
                                           GalleryLook{"ar", "light"}, GalleryLook{"ar", "dark"}),
                         [](const ::testing::TestParamInfo<GalleryLook> &info) {
                             return std::string(info.param.language) + '_' + info.param.theme;
                         });

} // namespace
} // namespace tarvik::gallery
