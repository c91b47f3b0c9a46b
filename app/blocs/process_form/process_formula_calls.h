#pragma once

// The shell's synchronisation served by the process form engine: each call adds the engine's
// event, and the status the shell watches is the engine's own.

#include "blocs/shell/feature_calls.h"

#include <QMetaObject>

namespace tarvik {

class ProcessFormulaBloc;
struct ShellSteps;

// The engine's queues of work kept on the device, in the one replay (process creations,
// assignments, step actions and saved values, routine pictures; then risks, signatures and files,
// which show in the open form, and the equipment states pointed in routines), and the replay on a
// synchronisation with no process work queued.
void registerProcessEngineSteps(ShellSteps &steps);

class ProcessFormulaCalls final : public ProcessEngineCalls
{
public:
    // `engine` must outlive this.
    explicit ProcessFormulaCalls(ProcessFormulaBloc &engine);
    ~ProcessFormulaCalls() override;

    void sync() override;

    StatusEnum status() const override;
    bool replaying() const override { return m_replaying; }
    // Called when the engine publishes a state whose status differs from the last one heard.
    Subscription onStatusChanged(std::function<void()> listener) override;

private:
    ProcessFormulaBloc &m_engine;
    bool m_replaying = false;
    QMetaObject::Connection m_replayEnd;
};

} // namespace tarvik
