/*
 * Maps the theme's tokens to the sizes and colours of the process screen and writes part of them
 * out as a Qt style sheet. processScreenStyle takes its values from the look that
 * makeProcessScreenLook fills, so a value changed there reaches the rules that use it. Some
 * fields, such as contentMargin and tabMark, stand in no rule here and have effect only where code
 * reads them from the look.
 */
#include "modules/process/process_screen_look.h"

#include "modules/process_form/process_form_look.h"

namespace tarvik {

ProcessScreenLook makeProcessScreenLook(const ThemeData &t)
{
    ProcessScreenLook l;
    l.contentMargin = t.spaceS;
    // This and the footer's 10 and 150 are fixed pixels: unlike their neighbours they do not
    // follow the theme's spacing.
    l.captureTopMargin = 25;
    l.chatMargin = t.spaceM;
    l.sidePadding = t.spaceL;
    l.bannerPadding = t.spaceS;
    l.bannerFontSize = t.fontS;
    l.tabBarHeight = t.touchTarget;
    l.tabGap = t.spaceL;
    l.tabPadding = t.spaceM;
    l.tabFontSize = t.fontM;
    l.footerColumnGap = 10;
    l.footerRowGap = t.spaceL;
    l.footerRowWidth = 150;
    l.footerButtonHeight = t.touchTarget;
    l.bannerFill = t.noticeInfo;
    l.onBanner = t.onNotice;
    l.keptText = t.accentText;
    l.errorFill = t.negativeFill;
    l.onError = t.negative;
    l.tabText = t.textStrong;
    l.finishedTabText = t.textFaint;
    l.tabMark = t.positive;
    l.actionFill = t.primary;
    l.onAction = t.onPrimary;
    l.reasonText = t.textStrong;
    l.titlePadding = t.spaceS;
    l.titleFontSize = t.fontM;
    l.noteRadius = t.radiusS;
    l.titleFill = t.primary;
    l.onTitle = t.onPrimary;
    l.noteFill = t.infoCardFill;
    l.noteBorder = t.infoCardBorder;
    l.onNote = t.textStrong;
    return l;
}

QString processScreenStyle(const ThemeData &theme)
{
    const ProcessScreenLook &l = processScreenLook(theme);
    // One fragment per root: the form's own rules come with it.
    QString s = processFormStyle(theme);
    s += QStringLiteral("QScrollArea#processScroll, QScrollArea#processScroll > QWidget > QWidget "
                        "{ background: transparent; border: none; }\n");
    // The arg call with two texts fills %1 and %2 in one pass, and each later call fills the
    // lowest marker left, so padding must come before font size.
    s += QStringLiteral("QLabel#processOfflineBanner { background: %1; color: %2; padding: %3px; "
                        "font-size: %4px; }\n")
                 .arg(cssColour(l.bannerFill), cssColour(l.onBanner))
                 .arg(l.bannerPadding)
                 .arg(l.bannerFontSize);
    s += QStringLiteral("QLabel#processKeptOnDevice { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.keptText))
                 .arg(l.bannerFontSize);
    s += QStringLiteral("QLabel#processTabsError { background: %1; color: %2; padding: %3px; "
                        "font-size: %4px; }\n")
                 .arg(cssColour(l.errorFill), cssColour(l.onError))
                 .arg(l.bannerPadding)
                 .arg(l.bannerFontSize);
    // %4 stands twice, so one arg call colours both the text and the selected tab's line.
    // Unselected tabs keep a transparent 2px border, so selecting one changes a colour and shifts
    // no text.
    s += QStringLiteral("QTabBar#processTabs::tab { min-height: %1px; padding: 0 %2px; "
                        "font-size: %3px; color: %4; background: transparent; border: none; "
                        "border-bottom: 2px solid transparent; }\n"
                        "QTabBar#processTabs::tab:selected { border-bottom-color: %4; }\n")
                 .arg(l.tabBarHeight)
                 .arg(l.tabPadding)
                 .arg(l.tabFontSize)
                 .arg(cssColour(l.tabText));
    s += QStringLiteral("QWidget#processTitleBar { background: %1; }\n"
                        "QLabel#processTitle { background: transparent; color: %2; "
                        "font-size: %3px; font-weight: 600; }\n")
                 .arg(cssColour(l.titleFill), cssColour(l.onTitle))
                 .arg(l.titleFontSize);
    s += QStringLiteral("QLabel#footerReason { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.reasonText))
                 .arg(l.bannerFontSize);
    // Shares bannerPadding and bannerFontSize with the offline banner and the tabs' error, so
    // changing either field resizes all three.
    s += QStringLiteral("QLabel#stepClosedNote { background: %1; color: %2; padding: %3px; "
                        "font-size: %4px; border: 1px solid %5; border-radius: %6px; }\n")
                 .arg(cssColour(l.noteFill), cssColour(l.onNote))
                 .arg(l.bannerPadding)
                 .arg(l.bannerFontSize)
                 .arg(cssColour(l.noteBorder))
                 .arg(l.noteRadius);
    return s;
}

} // namespace tarvik
