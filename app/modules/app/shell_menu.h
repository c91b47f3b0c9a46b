#pragma once

// The signed-in menu: built once the permissions and pages are loaded, unless the session has
// ended, a link or chat waits to open, or the sign-in form already left for the menu. It asks
// for a rebuild when one of the statuses it reads changes.

#include "core/status_enum.h"
#include "platform/subscription.h"

#include <QObject>

namespace tarvik {

struct ShellContext;

class ShellMenu final : public QObject
{
public:
    ShellMenu(ShellContext &context, QObject *parent);

    // Builds the menu, opening its first entry, when it may be built; true when the
    // permissions and pages are loaded.
    bool build();
    // Builds it without opening an entry (a link's screen was on top).
    void buildBehind();

private:
    ShellContext &m_context;
    Subscription m_engineChanges;
};

} // namespace tarvik
