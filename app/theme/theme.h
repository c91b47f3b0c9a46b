#pragma once

// The application's base tokens, in one table per theme: colours by role, the type sizes, the
// spacing and radius steps and the touch target. The kit (app/components/kit_look.h) and each
// feature (a *_look.h beside its screens) compute their own look from these tokens; applyTheme
// installs the palette, the font and the window-wide style sheet of the page and the kit, and
// restyles every feature's fragment under the window.

#include <QColor>
#include <QPalette>
#include <QString>

#include <map>

class QWidget;

namespace tarvik {

struct ThemeData
{
    QString name;
    bool dark = false;

    // Brand colours: `theme` online, `offlineTheme` while offline, so the colour shows the mode.
    QColor primary;
    QColor primaryDark;
    QColor primaryLight;
    QColor secondary;
    QColor error;
    QColor onPrimary;
    QColor onSecondary;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor pageBackground;
    QColor link; // text buttons and links on the page
    QColor placeholder; // the hint in an empty field

    // Roles the screens share.
    QColor textStrong; // body text on a surface
    QColor iconMuted; // icons beside a label
    QColor glyph; // a field's leading and trailing icons
    QColor textFaint; // version lines and quiet notes
    QColor accentText; // headings and links in the brand's tone, whatever the mode
    QColor line; // dividers, handles, cell borders
    QColor subtleFill; // a selected row, a quiet button
    QColor selectedFill; // a selected tile in a list of choices
    QColor popupFill; // a list that opens under a field
    QColor popupBorder;
    QColor positive; // confirming actions
    QColor negative; // cancelling actions and error text
    QColor negativeFill; // behind an error text
    QColor onPrimaryMuted; // the second line on the brand colour

    // Notices and dialogs.
    QColor noticeSuccess;
    QColor noticeError;
    QColor noticeInfo;
    QColor onNotice;
    QColor noticeShadow;
    QColor dialogBarrier;
    QColor neutralButton; // grey buttons: cancel, return, save
    QColor onNeutralButton;

    // The kit's lists: search field, info cards, placeholders, buttons, tiles, busy layer, avatar.
    QColor searchFill;
    QColor searchOutline;
    QColor onSearch;
    QColor infoCardFill;
    QColor infoCardBorder; // the card's edge on a page of its own colour
    QColor infoLabel;
    QColor infoValue;
    QColor infoIcon;
    QColor placeholderTint; // the empty-result picture
    QColor placeholderText;
    QColor buttonDisabled;
    QColor onButtonDisabled;
    QColor buttonShadow;
    QColor outlineButtonFill;
    QColor outlineButtonBorder;
    QColor tileMark; // an unticked box or an unselected radio
    QColor markDisabled; // the same greyed: lighter than live, still 3:1
    QColor tileInk; // a pressed radio row
    QColor busyVeil; // the busy layer, drawn at the layer's opacity
    QColor onAvatar;
    QColor sidePanelBarrier; // behind the panel that adds equipment

    // The kit's fields, sheets, pickers and titled dialogs.
    QColor inputFill;
    QColor inputText;
    QColor inputLabel;
    QColor inputInvalid;
    QColor inputBorder;
    QColor inputDisabled;
    QColor inputAreaBorder;
    QColor sheetBackground;
    QColor sheetBarrier;
    QColor sheetHandle;
    QColor dialogHeading; // titles of the titled dialogs
    QColor dialogConfirm; // their confirm button
    QColor deleteAction;
    QColor deleteCancel;
    QColor onDeleteCancel;
    QColor toastError;

    // The kit's trees.
    QColor treeBranchLabel; // parents' labels
    QColor treeExpander;
    QColor treeOnSelected; // expander, label and marks on the selected row
    QColor treeCompletedLabel;
    QColor treeCompletedMark;
    QColor treeFieldBorder;
    QColor treeFieldLabel;
    QColor treeFieldInvalid;
    QColor treeSheetBarrier;
    QColor treeSheetDragBar;

    QString fontFamily;
    QString monoFontFamily; // names on the brand colour
    // The smallest side of anything a finger taps.
    int touchTarget = 0;

    // Type sizes, in pixels.
    int fontXs = 0;
    int fontS = 0;
    int fontM = 0;
    int fontMl = 0;
    int fontL = 0;
    int fontXl = 0;
    int font2xl = 0;
    int font3xl = 0;
    int font4xl = 0;
    int font5xl = 0;

    // Spacing steps: gaps, paddings and margins.
    int space2xs = 0;
    int spaceXs = 0;
    int spaceS = 0;
    int spaceM = 0;
    int spaceL = 0;
    int spaceXl = 0;
    int space2xl = 0;
    int space3xl = 0;

    // Corner radii.
    int radiusXs = 0;
    int radiusS = 0;
    int radiusM = 0;
    int radiusL = 0;
    int radiusPill = 0;
};

// Each made once, at first use. The dark tables keep the brand colours and darken the surfaces.
const ThemeData &theme();
const ThemeData &offlineTheme();
const ThemeData &darkTheme();
const ThemeData &darkOfflineTheme();
// The table applyTheme last installed; `theme()` before the first. Screens made after a change
// of theme take their look from it.
const ThemeData &currentTheme();

// A colour as the style sheets write it: "#rrggbb", or rgba() when it is not opaque.
QString cssColour(const QColor &colour);

QPalette paletteOf(const ThemeData &data);
// The page's own rules and the kit's: what the window carries for every screen.
QString styleSheetOf(const ThemeData &data);
// Installs the palette, the style sheet and the font on `root`; its children inherit them. Every
// fragment set with setLookStyle under `root` is rebuilt for `data`, which is one of the tables
// above (it becomes the current theme).
void applyTheme(QWidget &root, const ThemeData &data);

using LookStyle = QString (*)(const ThemeData &);
// Gives `root` the style sheet `style` makes from the current theme, and again from every theme
// applyTheme later installs on a window that holds `root`. On the window itself, call it before
// applyTheme, which then adds the fragment to the window's rules.
void setLookStyle(QWidget &root, LookStyle style);

// The look `make` computes from `data`, made once per table and kept for the program's life.
template<typename Look>
const Look &lookOf(const ThemeData &data, Look (*make)(const ThemeData &))
{
    static std::map<const ThemeData *, Look> made;
    auto found = made.find(&data);
    if (found == made.end())
        found = made.emplace(&data, make(data)).first;
    return found->second;
}

} // namespace tarvik
