#pragma once

// A state holder that writes the events of the given types into a log instead of running them,
// for the tests of what a controller sends:
//
//     EventRecorder<ProcessFormulaBloc> engine{...};
//     engine.record<ProcessUpdateEvent>(log, [](const ProcessUpdateEvent &) { return "update"; });

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvik::testing {

template<class Holder>
struct EventRecorder : Holder
{
    using Holder::Holder;

    template<class Event>
    void record(QStringList &log, std::function<QString(const Event &)> describe)
    {
        this->template on<Event>(std::function<QCoro::Task<void>(const Event &)>(
                [&log, describe](const Event &event) -> QCoro::Task<void> {
                    log.append(describe(event));
                    co_return;
                }));
    }
};

} // namespace tarvik::testing
