#pragma once

// The shell's synchronisation of the process queues, served by the replay service until the
// process form engine serves it: sync() starts a replay (or joins the running one), and the
// status the shell watches is the replay's. The engine's other replays are not part of it.

#include "blocs/shell/feature_calls.h"

namespace tarvik {

class ProcessReplayService;

class ProcessReplayCalls final : public ProcessEngineCalls
{
public:
    // `service` must outlive this object.
    explicit ProcessReplayCalls(ProcessReplayService &service);

    void sync() override;
    StatusEnum status() const override;
    Subscription onStatusChanged(std::function<void()> listener) override;

private:
    ProcessReplayService &m_service;
};

} // namespace tarvik
