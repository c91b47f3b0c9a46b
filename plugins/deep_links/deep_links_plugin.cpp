/*
 * Finds a link among the launch words and hands it, through m_pending, to whoever calls onLink()
 * first.
 */
#include "deep_links/deep_links_plugin.h"

#include <QTimer>

namespace tarvik::plugins {

QUrl launchLinkFrom(const std::vector<std::string> &words)
{
    for (const std::string &word : words) {
        const QUrl url(QString::fromStdString(word), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative() || url.scheme().size() < 2 || url.isLocalFile())
            continue;
        return url;
    }
    return {};
}

DeepLinksPlugin::DeepLinksPlugin(QUrl launchLink) : m_pending(std::move(launchLink)) { }

Subscription DeepLinksPlugin::onLink(std::function<void(const QUrl &)> listener)
{
    Subscription subscription = m_listeners.add(std::move(listener));
    if (!m_pending.isEmpty()) {
        // Waits for the event loop so that onLink() has returned the subscription first. Emptying
        // m_pending now keeps a second onLink() from sending the link again.
        QTimer::singleShot(0, &m_context, [this, link = std::exchange(m_pending, {})] {
            m_listeners.notify(link);
        });
    }
    return subscription;
}

} // namespace tarvik::plugins
