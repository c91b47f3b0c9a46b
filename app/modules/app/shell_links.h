#pragma once

// The links the program is asked to open (deep links to a process) and the chat a
// notification asked for: opened at once, or stored and opened after the next sign-in.

#include "platform/subscription.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarvik {

class ShellMenu;
struct ShellContext;

// A link that opens a process: a path with a segment "synthese", the process id as its last
// segment and the board in the query's "tableauId".
struct ProcessLink
{
    qint64 boardId = 0;
    qint64 processId = 0;
};
std::optional<ProcessLink> parseProcessLink(const QString &link);

class ShellLinks final : public QObject
{
public:
    ShellLinks(ShellContext &context, ShellMenu &menu, QObject *parent);

    // Listens to deep links and to taps on chat notifications.
    void start();
    // Opens the stored link, then the pending chat, over the signed-in screens.
    void openAfterSignIn();

private:
    void openAppLink(const QUrl &url);
    void navigateDeepLink(const QString &link, bool afterSignIn);
    void navigateChat(std::optional<qint64> processId);

    ShellContext &m_context;
    ShellMenu &m_menu;
    Subscription m_deepLinkSubscription;
};

} // namespace tarvik
