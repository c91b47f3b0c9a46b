#include "blocs/process_form/process_formula_calls.h"

#include "blocs/process_form/process_formula_bloc.h"

#include <QPointer>

#include <memory>

namespace tarvik {

void ProcessFormulaCalls::sync()
{
    m_engine.add(ProcessSyncEvent{});
}

void ProcessFormulaCalls::riskBulkCreate()
{
    m_engine.add(ProcessRiskBulkCreateEvent{});
}

void ProcessFormulaCalls::syncSignatures()
{
    m_engine.add(ProcessSignatureSyncEvent{});
}

void ProcessFormulaCalls::syncStepValidSignatures()
{
    m_engine.add(ProcessValidSignatureSyncEvent{});
}

void ProcessFormulaCalls::syncUploadFiles()
{
    m_engine.add(ProcessFileSyncEvent{});
}

StatusEnum ProcessFormulaCalls::status() const
{
    return m_engine.state().status;
}

Subscription ProcessFormulaCalls::onStatusChanged(std::function<void()> listener)
{
    // The engine publishes for every change of its form; the shell hears only the status.
    auto heard = std::make_shared<StatusEnum>(m_engine.state().status);
    QPointer<ProcessFormulaBloc> engine(&m_engine);
    const QMetaObject::Connection connection = QObject::connect(
            &m_engine, &StateHolderBase::changed, [engine, heard, listener = std::move(listener)] {
                if (!engine || engine->state().status == *heard)
                    return;
                *heard = engine->state().status;
                listener();
            });
    return Subscription([connection] { QObject::disconnect(connection); });
}

} // namespace tarvik
