/*
 * Turns a theme into the sizes and colours of the synchronisation screen, and those into its style
 * sheet. The values reach the screen by two paths: processSyncingStyle() writes the fonts, card
 * colours and scroll bar as rules, while the view reads the margins, gaps, button colours and ring
 * straight from the struct. The rules find their widgets by object name and by the "refused"
 * property, so both must match what the view sets.
 */
#include "modules/sync/process_syncing_look.h"

namespace tarvik {

ProcessSyncingLook makeProcessSyncingLook(const ThemeData &t)
{
    // Plain numbers here are fixed pixel sizes that stay the same under every theme; the rest
    // follows the theme passed in. A field left out would keep the zero or invalid colour of its
    // declaration.
    ProcessSyncingLook l;
    l.pictureWidth = 100;
    l.pictureGap = t.space3xl;
    l.textSize = t.font2xl;
    l.leaveGap = t.spaceXl;
    l.leaveWidth = 280;
    l.margin = t.spaceM;
    l.arcWidth = t.spaceXs;
    l.columnMaxWidth = 640;
    l.countSize = t.fontM;
    l.countGap = t.spaceM;
    l.listGap = t.spaceS;
    l.cardPadding = t.spaceM;
    l.cardRadius = t.radiusS;
    l.cardBorder = 1;
    l.cardLineGap = t.space2xs;
    l.labelSize = t.fontM;
    l.noteSize = t.fontS;
    l.actionGap = t.spaceS;
    l.scrollWidth = 6;
    l.arc = t.primary;
    l.text = t.textStrong;
    l.cardFill = t.infoCardFill;
    l.cardEdge = t.infoCardBorder;
    l.refusedEdge = t.negative;
    l.label = t.textStrong;
    l.note = t.textFaint;
    l.refusedNote = t.negative;
    l.retry = t.link;
    l.discard = t.negative;
    l.scrollHandle = t.line;
    return l;
}

QString processSyncingStyle(const ThemeData &theme)
{
    const ProcessSyncingLook &l = processSyncingLook(theme);
    QString s;
    // The object names are spelled out in these rules, even those that sync_names.h holds as
    // constants, so a renamed widget loses its style unless the rule is changed too.
    s += QStringLiteral("QLabel#processSyncingText { font-size: %1px; color: %2; }\n")
                 .arg(l.textSize)
                 .arg(cssColour(l.text));
    s += QStringLiteral("QLabel#processSyncingCounts { font-size: %1px; color: %2; }\n")
                 .arg(l.countSize)
                 .arg(cssColour(l.text));
    s += QStringLiteral("QScrollArea#processSyncingScroll, QWidget#processSyncingList { "
                        "background: transparent; }\n");
    // A thin handle, as in the drawer, beside the cards.
    s += QStringLiteral("QScrollArea#processSyncingScroll QScrollBar:vertical { background: "
                        "transparent; width: %1px; margin: 0; }\n"
                        "QScrollArea#processSyncingScroll QScrollBar::handle:vertical { "
                        "background: %2; border-radius: %3px; min-height: %4px; }\n"
                        "QScrollArea#processSyncingScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#processSyncingScroll QScrollBar::sub-line:vertical { height: "
                        "0; }\n"
                        "QScrollArea#processSyncingScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#processSyncingScroll QScrollBar::sub-page:vertical { "
                        "background: transparent; }\n")
                 .arg(l.scrollWidth)
                 .arg(cssColour(l.scrollHandle))
                 .arg(l.scrollWidth / 2)
                 .arg(l.labelSize * 3);
    // The card takes four values in the order of the markers: fill, border width, edge colour,
    // radius.
    s += QStringLiteral("QFrame#syncingPiece { background: %1; border: %2px solid %3; "
                        "border-radius: %4px; }\n")
                 .arg(cssColour(l.cardFill))
                 .arg(l.cardBorder)
                 .arg(cssColour(l.cardEdge))
                 .arg(l.cardRadius);
    // The extra attribute makes this selector more specific than the plain card rule, so only the
    // edge colour changes on a refused card. Qt reads the property when it styles the widget; the
    // view sets it while building each card and replaces cards instead of changing it later.
    s += QStringLiteral("QFrame#syncingPiece[refused=\"true\"] { border-color: %1; }\n")
                 .arg(cssColour(l.refusedEdge));
    s += QStringLiteral("QFrame#syncingPiece QLabel { background: transparent; border: none; }\n");
    s += QStringLiteral("QLabel#syncingPieceLabel { font-size: %1px; font-weight: 700; "
                        "color: %2; }\n")
                 .arg(l.labelSize)
                 .arg(cssColour(l.label));
    s += QStringLiteral("QLabel#syncingPieceTitle, QLabel#syncingPieceStatus { font-size: %1px; "
                        "color: %2; }\n")
                 .arg(l.noteSize)
                 .arg(cssColour(l.note));
    s += QStringLiteral("QLabel#syncingPieceStatus[refused=\"true\"] { color: %1; }\n")
                 .arg(cssColour(l.refusedNote));
    return s;
}

} // namespace tarvik
