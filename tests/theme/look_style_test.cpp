// A feature's style fragment sits on its own root widget and follows the theme the window is given:
// restyled when the window changes theme, taken from the current theme when the widget is made
// later, and kept beside the window's own rules when the root is the window itself.

#include "theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

QString probeStyle(const ThemeData &t)
{
    return QStringLiteral("QLabel#probe { color: %1; }\n").arg(cssColour(t.accentText));
}

QString otherStyle(const ThemeData &t)
{
    return QStringLiteral("QLabel#probe { color: %1; }\n").arg(cssColour(t.negative));
}

QColor shownColour(QLabel &label)
{
    label.ensurePolished();
    return label.palette().color(QPalette::WindowText);
}

struct LookStyleTest : ::testing::Test
{
    QWidget window;
    // The current theme is the program's: every test leaves it as it found it.
    void TearDown() override
    {
        QWidget reset;
        applyTheme(reset, theme());
    }
};

TEST_F(LookStyleTest, AFragmentFollowsTheThemeOfItsWindow)
{
    window.setObjectName(QStringLiteral("page"));
    applyTheme(window, theme());
    auto *screen = new QWidget(&window);
    setLookStyle(*screen, &probeStyle);
    auto *label = new QLabel(QStringLiteral("Titre"), screen);
    label->setObjectName(QStringLiteral("probe"));
    EXPECT_EQ(screen->styleSheet(), probeStyle(theme()));
    EXPECT_EQ(shownColour(*label), theme().accentText);

    applyTheme(window, darkTheme());
    EXPECT_EQ(&currentTheme(), &darkTheme());
    EXPECT_EQ(screen->styleSheet(), probeStyle(darkTheme()));
    EXPECT_EQ(shownColour(*label), darkTheme().accentText);
    // The window's own rules stay on the window.
    EXPECT_EQ(window.styleSheet(), styleSheetOf(darkTheme()));
}

// A widget that reads the current theme when its palette changes, as widgets that paint with the
// theme's colours do.
struct PaletteWatcher : QWidget
{
    using QWidget::QWidget;
    const ThemeData *seen = nullptr;

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            seen = &currentTheme();
    }
};

TEST_F(LookStyleTest, APaletteChangeAlreadyReadsTheNewTheme)
{
    applyTheme(window, theme());
    auto *watcher = new PaletteWatcher(&window);
    applyTheme(window, darkTheme());
    EXPECT_EQ(watcher->seen, &darkTheme());
}

TEST_F(LookStyleTest, AWidgetMadeAfterAChangeTakesTheCurrentTheme)
{
    applyTheme(window, darkTheme());
    QWidget later;
    setLookStyle(later, &probeStyle);
    EXPECT_EQ(later.styleSheet(), probeStyle(darkTheme()));
}

TEST_F(LookStyleTest, ASecondFragmentReplacesTheFirst)
{
    applyTheme(window, theme());
    auto *screen = new QWidget(&window);
    setLookStyle(*screen, &probeStyle);
    setLookStyle(*screen, &otherStyle);
    EXPECT_EQ(screen->styleSheet(), otherStyle(theme()));
    applyTheme(window, darkTheme());
    EXPECT_EQ(screen->styleSheet(), otherStyle(darkTheme()));
}

TEST_F(LookStyleTest, AWindowWithALookOfItsOwnKeepsBoth)
{
    setLookStyle(window, &probeStyle);
    applyTheme(window, darkTheme());
    EXPECT_EQ(window.styleSheet(), styleSheetOf(darkTheme()) + probeStyle(darkTheme()));
}

} // namespace
} // namespace tarvik
