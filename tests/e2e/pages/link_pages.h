// Links handed to the program as the system hands them (a link of the company's web site tapped
// on the device), when the scenario says.

#pragma once

#include "platform/deep_links.h"

#include <QUrl>

namespace tarvik::e2e {

class HandedLinks final : public tarvik::DeepLinkSource
{
public:
    tarvik::Subscription onLink(std::function<void(const QUrl &)> listener) override
    {
        return m_listeners.add(std::move(listener));
    }
    void hand(const QUrl &url) { m_listeners.notify(url); }

    // The address of a process as the web site links it, with the board it is listed on.
    static QUrl processLink(qint64 process, qint64 board)
    {
        return QUrl(
                QStringLiteral("https://forgerand.tarvik.example/workflow/synthese/%1?tableauId=%2")
                        .arg(process)
                        .arg(board));
    }

private:
    tarvik::Listeners<const QUrl &> m_listeners;
};

} // namespace tarvik::e2e
