#pragma once

#include "platform/deep_links.h"

#include <QObject>

#include <string>
#include <vector>

namespace tarvik::plugins {

// The link among the program's command-line words: the first absolute address. Single-letter
// schemes are Windows drive letters, and files are not links.
QUrl launchLinkFrom(const std::vector<std::string> &words);

class DeepLinksPlugin final : public DeepLinkSource
{
public:
    explicit DeepLinksPlugin(QUrl launchLink);

    Subscription onLink(std::function<void(const QUrl &)> listener) override;

private:
    QUrl m_pending;
    QObject m_context;
    Listeners<const QUrl &> m_listeners;
};

} // namespace tarvik::plugins
