#pragma once

// A hub client in memory: it keeps each subscription's topics and pushes the data a test gives
// to the subscriptions still open for a topic.

#include "blocs/shell/feature_calls.h"
#include "platform/subscription.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tarvik::testing {

class FakeHub : public HubSubscriber
{
public:
    Subscription subscribe(const QStringList &topics,
                           std::function<void(const QByteArray &data)> onEvent) override
    {
        const int id = m_state->nextId++;
        m_state->open.emplace(id, Open{topics, std::move(onEvent)});
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                state->open.erase(id);
        });
    }

    // Hands the data to every open subscription of the topic; how many there were.
    int push(const QString &topic, const QByteArray &data) const
    {
        std::vector<std::function<void(const QByteArray &)>> targets;
        for (const auto &[id, open] : m_state->open) {
            if (open.topics.contains(topic))
                targets.push_back(open.onEvent);
        }
        for (const auto &onEvent : targets)
            onEvent(data);
        return int(targets.size());
    }

    int openSubscriptions() const { return int(m_state->open.size()); }

private:
    struct Open
    {
        QStringList topics;
        std::function<void(const QByteArray &)> onEvent;
    };
    struct State
    {
        int nextId = 0;
        std::map<int, Open> open;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tarvik::testing
