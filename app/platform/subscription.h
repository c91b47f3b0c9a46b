#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik {

// A listener's registration with a platform service. Destroying it (or cancel()) stops the
// calls. It stays safe when the service is destroyed first.
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) { }
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) { }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancelFn = std::exchange(m_cancel, {}))
            cancelFn();
    }
    bool active() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// The listeners of one stream of a service. The state is shared with the subscriptions, so
// whichever side goes first, nothing dangles.
template<class... Args>
class Listeners
{
public:
    using Callback = std::function<void(Args...)>;

    Subscription add(Callback callback)
    {
        const int id = m_state->nextId++;
        m_state->callbacks.emplace(id, std::move(callback));
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                state->callbacks.erase(id);
        });
    }

    // A callback may cancel any subscription, its own included, or add new listeners; those
    // added during a notification hear from the next one on.
    void notify(const Args &...args) const
    {
        const std::shared_ptr<State> state = m_state;
        std::vector<int> ids;
        ids.reserve(state->callbacks.size());
        for (const auto &entry : state->callbacks)
            ids.push_back(entry.first);
        for (int id : ids) {
            const auto it = state->callbacks.find(id);
            if (it == state->callbacks.end())
                continue;
            const Callback callback = it->second;
            callback(args...);
        }
    }

    bool empty() const { return m_state->callbacks.empty(); }
    std::size_t size() const { return m_state->callbacks.size(); }

private:
    struct State
    {
        int nextId = 0;
        std::map<int, Callback> callbacks;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tarvik
