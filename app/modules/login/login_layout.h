#pragma once

// The sign-in form's rules that need no window: its width and logo height for the window's
// size, the version line, and when the user-name suggestions show.

#include "components/layout/responsive.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// The form's width: a phone upright fills the width less 20 on each side, a phone on its side
// takes 60 %, a tablet 30 % on its side and 60 % upright, a desktop 25 % and 50 %.
double loginFormWidth(const WindowMetrics &m);
// 70 on a phone on its side, else 100.
int loginLogoHeight(const WindowMetrics &m);

// "Tarvik V<version> (<build>)"; empty while the version is unknown (empty).
QString loginVersionText(const QString &version, const QString &buildNumber);

// The remembered names that contain `typed` and differ from it, in their order; all of them
// when nothing is typed.
QStringList usernameSuggestions(const QStringList &names, const QString &typed);

// What the suggestion list does when the field's text, focus or names change.
struct SuggestionContext
{
    bool hasSuggestions = false;
    bool hasFocus = false;
    bool everFocused = false;
    bool listShown = false;
    // The last press anywhere in the program fell on the shown list.
    bool lastPressOnList = false;
};
enum class SuggestionAction { Show, Hide };
SuggestionAction suggestionAction(const SuggestionContext &c);

} // namespace tarvik
