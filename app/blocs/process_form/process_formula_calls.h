#pragma once

// The shell's synchronisation served by the process form engine: each call adds the engine's
// event, and the status the shell watches is the engine's own.

#include "blocs/shell/feature_calls.h"

namespace tarvik {

class ProcessFormulaBloc;

class ProcessFormulaCalls final : public ProcessEngineCalls
{
public:
    // `engine` must outlive this.
    explicit ProcessFormulaCalls(ProcessFormulaBloc &engine) : m_engine(engine) { }

    void sync() override;
    void riskBulkCreate() override;
    void syncSignatures() override;
    void syncStepValidSignatures() override;
    void syncUploadFiles() override;

    StatusEnum status() const override;
    // Called when the engine publishes a state whose status differs from the last one heard.
    Subscription onStatusChanged(std::function<void()> listener) override;

private:
    ProcessFormulaBloc &m_engine;
};

} // namespace tarvik
