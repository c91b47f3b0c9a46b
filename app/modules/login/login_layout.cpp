#include "modules/login/login_layout.h"

#include "modules/login/login_look.h"

namespace tarvik {

double loginFormWidth(const WindowMetrics &m)
{
    const double width = m.size.width();
    const bool landscape = Responsive::isLandscape(m);
    switch (Responsive::childFor(m)) {
    case Responsive::Child::Desktop:
        return width * (landscape ? 0.25 : 0.5);
    case Responsive::Child::Tablet:
        return width * (landscape ? 0.3 : 0.6);
    case Responsive::Child::Mobile:
        break;
    }
    return landscape ? width * 0.6 : width - 2 * Responsive::kSafeSideDefault;
}

int loginLogoHeight(const WindowMetrics &m)
{
    return Responsive::isMobileLandscape(m) ? loginLook().logoHeightLandscape
                                            : loginLook().logoHeight;
}

QString loginVersionText(const QString &version, const QString &buildNumber)
{
    if (version.isEmpty())
        return QString();
    return QStringLiteral("Tarvik V%1 (%2)").arg(version, buildNumber);
}

QStringList usernameSuggestions(const QStringList &names, const QString &typed)
{
    QStringList out;
    for (const QString &name : names) {
        if (name != typed && name.contains(typed))
            out.append(name);
    }
    return out;
}

SuggestionAction suggestionAction(const SuggestionContext &c)
{
    if (!c.hasSuggestions)
        return SuggestionAction::Hide;
    if (c.hasFocus)
        return SuggestionAction::Show;
    // Without the focus the list stays only while the user is pressing on it; once the field
    // lost the focus with no list shown (a row was just chosen), none comes back.
    if (!c.everFocused || !c.listShown)
        return SuggestionAction::Hide;
    return c.lastPressOnList ? SuggestionAction::Show : SuggestionAction::Hide;
}

} // namespace tarvik
