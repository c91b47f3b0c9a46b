#pragma once

// Opening a process in the form, and leaving it for an empty form; while it is open, whether
// work on it waits on the device.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <QList>
#include <QMetaObject>

#include <optional>
#include <utility>

namespace tarvik {

class ProcessFormSaves;

class ProcessFormLoad final : public ProcessFormArea
{
public:
    // `saves` must live as long as this.
    ProcessFormLoad(ProcessFormContext &form, ProcessFormSaves &saves);
    ~ProcessFormLoad();

    // Whether work on the process of `next` waits on the device; every publication carries it.
    bool workOnDevice(const ProcessFormulaState &next);

private:
    QCoro::Task<void> onGetProcess(const ProcessGetOneEvent &event);
    QCoro::Task<void> onResetProcess(const ProcessResetEvent &event);

    // Follows the queue boxes of the work kept on the device, for the open process's count.
    void followQueues();
    void recountLater();

    ProcessFormSaves &m_saves;
    QList<QMetaObject::Connection> m_queueWatch;
    bool m_recountQueued = false;
    // The last count, until a queue changes: the process, and whether work on it waits.
    std::optional<std::pair<qint64, bool>> m_counted;
};

} // namespace tarvik
