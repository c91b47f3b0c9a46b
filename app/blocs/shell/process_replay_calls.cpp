#include "blocs/shell/process_replay_calls.h"

#include "core/async.h"
#include "services/offline/process_replay_service.h"

namespace tarvik {

namespace {

// The status reports the outcome; the result itself is for the form engine.
QCoro::Task<void> replayed(QCoro::Task<ProcessReplayResult> replay)
{
    co_await replay;
}

} // namespace

ProcessReplayCalls::ProcessReplayCalls(ProcessReplayService &service) : m_service(service) { }

void ProcessReplayCalls::sync()
{
    startDetached(replayed(m_service.replay()), "process queue replay");
}

StatusEnum ProcessReplayCalls::status() const
{
    return m_service.status();
}

Subscription ProcessReplayCalls::onStatusChanged(std::function<void()> listener)
{
    return m_service.onStatusChanged(std::move(listener));
}

} // namespace tarvik
