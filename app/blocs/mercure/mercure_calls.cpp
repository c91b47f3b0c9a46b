/*
 * Turns the shell's hub calls into events for the bloc and answers its questions from the bloc's
 * current state, so the outcome of a start or parse shows only through that state.
 */
#include "blocs/mercure/mercure_calls.h"

#include "blocs/mercure/mercure_bloc.h"

namespace tarvik {

void MercureBlocCalls::start()
{
    m_bloc.add(MercureStartEvent{});
}

void MercureBlocCalls::parse(const ValueMap &event)
{
    m_bloc.add(MercureParseEvent{event});
}

bool MercureBlocCalls::isCompleted() const
{
    return m_bloc.state().isCompleted;
}

StatusEnum MercureBlocCalls::status() const
{
    return m_bloc.state().status;
}

Subscription MercureBlocCalls::onChanged(std::function<void()> listener)
{
    const QMetaObject::Connection connection
            = QObject::connect(&m_bloc, &StateHolderBase::changed, std::move(listener));
    // Captures the connection by value, so it ends this listener alone.
    return Subscription([connection] { QObject::disconnect(connection); });
}

} // namespace tarvik
