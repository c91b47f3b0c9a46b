#pragma once

// What the shell watches in other features beyond their registered steps: the process form
// engine's replay and status, the hub's state holder, and the messaging listeners (the hub client
// is services/hub_subscriber.h).
// Each is served through the registry by its feature; until then the class's own methods send
// nothing and say so in the log. The work kept on the device goes through the one replay
// (services/offline/offline_replay.h), whose queues each feature registers.

#include "core/status_enum.h"
#include "core/value.h"
#include "platform/subscription.h"
#include "services/hub_subscriber.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace tarvik {

// The process form engine: its replays and the status they report.
class ProcessEngineCalls
{
public:
    virtual ~ProcessEngineCalls() = default;
    // The one replay of the work kept on the device; reports syncing, then synced or syncError.
    virtual void sync();

    virtual StatusEnum status() const { return StatusEnum::unknown; }
    // Whether a replay that sync() started is under way: the engine says syncing for other
    // work too (a table row being applied), which is no replay.
    virtual bool replaying() const { return status() == StatusEnum::syncing; }
    // Called after every change of status().
    virtual Subscription onStatusChanged(std::function<void()> listener);
};

// The hub's state holder: the replay of missed changes and the records pushed to it.
class HubCalls
{
public:
    virtual ~HubCalls() = default;
    virtual void start();
    virtual void parse(const ValueMap &event);

    // Whether a replay has completed, and the holder's status.
    virtual bool isCompleted() const { return false; }
    virtual StatusEnum status() const { return StatusEnum::unknown; }
    // Whether a replay that sync() started is under way: the engine says syncing for other
    // work too (a table row being applied), which is no replay.
    virtual bool replaying() const { return status() == StatusEnum::syncing; }
    // Called after every change of the two.
    virtual Subscription onChanged(std::function<void()> listener);
};

// The listeners of the messaging feature that run for the whole signed-in life.
class MessagingCalls
{
public:
    virtual ~MessagingCalls() = default;
    // The user's conversation and notification topics, after sign-in.
    virtual void startChatManager();
    // Taps on chat notifications, from start-up on.
    virtual void startNotificationListeners();
};

} // namespace tarvik
