// The start screens (splash, maintenance, access denied, a screen not available yet) and every
// glyph of the icon font.

#include "gallery.h"

#include "components/core/tarvik_icons.h"
#include "components/layout/side_panel.h"
#include "components/shared/placeholders.h"
#include "core/translation_service.h"
#include "modules/access_denied/access_denied.h"
#include "modules/app/stacked_navigator.h"
#include "theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvik::gallery {

namespace shots_start {
namespace {

// Captures the start screens, a reading panel over the splash and a sheet of the icon font.
// Screens that have a route are reached through routedPage and a jump that clears the navigator's
// stack; the placeholder and the icon sheet are plain pages built here. Each function takes one
// shot and returns its result.
bool splash(Shot &shot)
{
    StackedNavigator *navigator = routedPage(shot, shot.services());
    navigator->pushAndRemoveAll(QStringLiteral("/"));
    return shot.capture(QStringLiteral("splash"));
}

bool notAvailable(Shot &shot)
{
    // The body a menu entry shows until its own screen takes its place (the syncing route this
    // shot used to open is a screen of its own now).
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *column = new QVBoxLayout(page);
    column->addWidget(new DataNotAvailable(page), 1);
    shot.setPage(page);
    return shot.capture(QStringLiteral("screen-not-available"));
}

bool maintenance(Shot &shot)
{
    StackedNavigator *navigator = routedPage(shot, shot.services());
    navigator->pushAndRemoveAll(QStringLiteral("maintenance"));
    return shot.capture(QStringLiteral("maintenance-loading"));
}

bool accessDenied(Shot &shot)
{
    StackedNavigator *navigator = routedPage(shot, shot.services());
    navigator->pushAndRemoveAll(QStringLiteral("/accessDenied"));
    return shot.capture(QStringLiteral("access-denied"));
}

// Every glyph of the table, in code-point order, with its names, and the unnamed telephone.
bool iconSheet(Shot &shot)
{
    const ThemeData &t = *shot.look().theme;
    std::vector<std::pair<QChar, QString>> glyphs;
    const auto &table = TarvikIcons::mapIcon();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // The table goes from name to glyph, and several names may share a glyph. Such names are
        // merged into one cell: "b" followed by "a" gives "a" above "b". Without this the glyph
        // would appear once per name.
        auto same = std::find_if(glyphs.begin(), glyphs.end(),
                                 [&](const auto &g) { return g.first == it.value(); });
        if (same == glyphs.end())
            glyphs.emplace_back(it.value(), it.key());
        else
            same->second
                    = std::min(same->second, it.key()) + u'\n' + std::max(same->second, it.key());
    }
    glyphs.emplace_back(QChar(TarvikIcons::kPhone), QStringLiteral("(U+E90E)"));
    // Pairs compare by character first, which gives the code-point order. The telephone is added
    // before sorting so that it lands in its place.
    std::sort(glyphs.begin(), glyphs.end());

    const int columns = shot.wide() ? 6 : 2;
    // The 16 is the grid's left and right margins of 8. A narrow look 400 wide gives (400 - 16) /
    // 2 = 192 per cell; the division drops any remainder, so a row never exceeds the width.
    const int cellWidth = (shot.look().width - 16) / columns;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    // The glyphs need the icon font, while their names are written in the theme's text font.
    QFont iconFont(TarvikIcons::fontFamily());
    iconFont.setPixelSize(28);
    QFont nameFont(t.fontFamily);
    nameFont.setPixelSize(10);
    for (int i = 0; i < int(glyphs.size()); ++i) {
        auto *cell = new QWidget(page);
        cell->setFixedWidth(cellWidth);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 6, 2, 6);
        column->setSpacing(2);
        auto *glyph = new QLabel(QString(glyphs[i].first), cell);
        glyph->setFont(iconFont);
        glyph->setAlignment(Qt::AlignCenter);
        auto *name = new QLabel(glyphs[i].second, cell);
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(glyph);
        column->addWidget(name);
        // Fills row by row: with six columns, glyph 7 goes to row 1, column 1, both counted from
        // zero.
        grid->addWidget(cell, i / columns, i % columns);
    }
    // Rounds up so that a partly filled last row is counted: 50 glyphs in 6 columns give 55 / 6 =
    // 9 rows, and a page height of 16 + 9 * 66 = 610.
    const int rows = (int(glyphs.size()) + columns - 1) / columns;
    shot.setPage(page, 16 + rows * 66);
    return shot.capture(QStringLiteral("icons"));
}

// A reading panel over the splash: a share of wide windows, the whole width on phones.
bool readingPanel(Shot &shot)
{
    StackedNavigator *navigator = routedPage(shot, shot.services());
    navigator->pushAndRemoveAll(QStringLiteral("/"));
    handleShowReleveModal(
            shot.window(),
            [](bool, const PageCloser &) {
                auto *content = new QLabel(uiText(u"Chargement des données depuis le serveur"));
                content->setWordWrap(true);
                content->setAlignment(Qt::AlignCenter);
                return content;
            },
            0.5);
    // Gives the panel time to finish opening over the splash before the capture.
    Shot::settle(500);
    return shot.capture(QStringLiteral("reading-panel"));
}

const Registrar a("start-1-splash", splash);
const Registrar b("start-2-maintenance", maintenance);
const Registrar c("start-3-access-denied", accessDenied);
const Registrar d("start-4-icons", iconSheet);
const Registrar e("start-5-reading-panel", readingPanel);
const Registrar f("start-6-not-available", notAvailable);

} // namespace
} // namespace shots_start

} // namespace tarvik::gallery
