/*
 * Turns process links and a pending chat into pushed screens. A link arriving while the program
 * runs is opened at once and stays stored in the cache box until the callback given to pushThen
 * runs; one found stored after a sign-in is opened then. The stored key holds back
 * ShellMenu::build, so a link that opens no process is refused on arrival and removed when found
 * at sign-in.
 */
#include "modules/app/shell_links.h"

#include "blocs/shell/feature_calls.h"
#include "components/routes/screen_routes.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "modules/app/shell_cache.h"
#include "modules/app/shell_context.h"
#include "modules/app/shell_menu.h"
#include "platform/deep_links.h"

#include <QPointer>
#include <QUrlQuery>

namespace tarvik {

// For "/synthese/42?tableauId=7" the segments are "synthese" and "42", giving process 42 and board
// 7. A trailing slash leaves an empty last segment, which is no number, so the link is refused.
std::optional<ProcessLink> parseProcessLink(const QString &link)
{
    if (link.isEmpty())
        return std::nullopt;
    const QUrl url(link);
    if (!url.isValid())
        return std::nullopt;
    QStringList segments = url.path().split(u'/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    if (segments.isEmpty() || !segments.contains(QStringLiteral("synthese")))
        return std::nullopt;
    bool processOk = false;
    const qint64 processId = segments.last().toLongLong(&processOk);
    const QUrlQuery query(url);
    bool boardOk = false;
    // Without a tableauId boardOk stays false, so the 0 given here does not become a board id: the
    // link is refused below.
    const qint64 boardId = query.hasQueryItem(QStringLiteral("tableauId"))
            ? query.queryItemValue(QStringLiteral("tableauId")).toLongLong(&boardOk)
            : 0;
    if (!processOk || !boardOk)
        return std::nullopt;
    return ProcessLink{boardId, processId};
}

ShellLinks::ShellLinks(ShellContext &context, ShellMenu &menu, QObject *parent)
    : QObject(parent), m_context(context), m_menu(menu)
{ }

void ShellLinks::start()
{
    m_deepLinkSubscription
            = m_context.services.deepLinks.onLink([this](const QUrl &url) { openAppLink(url); });
    m_context.services.registry.get<MessagingCalls>().startNotificationListeners();
}

void ShellLinks::openAfterSignIn()
{
    // The chat is pushed after the link's screen, so it lands on top when both are waiting.
    navigateDeepLink(shell_cache::text(m_context.services.store, shell_cache::link), true);
    navigateChat(shell_cache::integer(m_context.services.store, shell_cache::navigateChat));
}

void ShellLinks::openAppLink(const QUrl &url)
{
    const QString link = url.toString();
    if (!parseProcessLink(link)) {
        // Kept, it would hold back the menu for good.
        qCInfo(lcApp) << "A link that opens no process, ignored";
        return;
    }
    navigateDeepLink(link, false);
    shell_cache::write(m_context.services.store, shell_cache::link, Value(link));
}

void ShellLinks::navigateDeepLink(const QString &link, bool afterSignIn)
{
    if (link.isEmpty())
        return;
    const std::optional<ProcessLink> target = parseProcessLink(link);
    if (!target) {
        qCInfo(lcApp) << "The stored link opens no process and is dropped";
        shell_cache::remove(m_context.services.store, shell_cache::link);
        // With the key removed the link no longer holds back the menu, so a rebuild gives the menu
        // another chance.
        m_context.rebuild();
        return;
    }
    // The callback may run after this object is gone, so it reaches the context and the menu
    // through a guarded pointer, checked first.
    QPointer<ShellLinks> self(this);
    ProcessScreenArguments arguments;
    arguments.processId = target->processId;
    arguments.pageId = target->boardId;
    m_context.services.navigator.pushThen(QString::fromLatin1(kProcessScreenRoute),
                                          arguments.toValue(), [self, afterSignIn](const Value &) {
                                              if (!self)
                                                  return;
                                              shell_cache::remove(self->m_context.services.store,
                                                                  shell_cache::link);
                                              // After a sign-in the stored link had kept
                                              // ShellMenu::build from making the menu, so it is
                                              // made now; a link opened while the program runs
                                              // asks for none.
                                              if (afterSignIn)
                                                  self->m_menu.buildBehind();
                                          });
}

void ShellLinks::navigateChat(std::optional<qint64> processId)
{
    if (!processId)
        return;
    m_context.services.navigator.push(
            shell_routes::chat,
            Value(ValueMap{{"processId", *processId}, {"title", "Chat"}, {"flag", false}}));
}

} // namespace tarvik
