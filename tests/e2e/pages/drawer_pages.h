// The drawer, its language picker and the warning before signing out.

#pragma once

#include "modules/drawer/drawer_names.h"
#include "modules/drawer/drawer_panels.h"
#include "modules/drawer/logout_warning.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

// Ties the object names of the drawer, language picker and sign-out warning to handles a program
// can wait on, click or read. Each handle holds a name and no widget pointer, so it stays usable
// when a screen is rebuilt.
struct DrawerPage
{
    static constexpr NamedWidget drawer{kNavigationDrawerName};
    static constexpr NamedWidget toggle{kDrawerToggleName};
    static constexpr NamedWidget userName{kDrawerUserName};
    static constexpr NamedWidget logout{kDrawerLogoutName};
    // An entry of the menu, and its label.
    static constexpr NamedWidget row{kDrawerRowName};
    static constexpr NamedWidget rowLabel{kDrawerRowLabelName};

    // The drawer alone stands for the page; its rows are not waited for.
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const { return drawer.waitShown(timeoutMs); }
};

struct LanguagePickerPage
{
    static constexpr NamedWidget picker{kLanguagePickerName};
    static constexpr NamedWidget validate{kLanguageValidateName};

    // Tells nothing of the validate button, which has its own waitEnabled().
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const { return picker.waitShown(timeoutMs); }
};

struct LogoutWarningPage
{
    static constexpr NamedWidget box{kLogoutWarningName};
    static constexpr NamedWidget headline{kLogoutWarningHeadlineName};

    // Waits for the box without checking the headline.
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const { return box.waitShown(timeoutMs); }
};

} // namespace tarvik::e2e
