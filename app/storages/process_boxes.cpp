#include "storages/process_boxes.h"

namespace tarvik {

QCoro::Task<void> ProcessBox::addAll(QList<Process> processes)
{
    co_await box().putAll(byId(processes));
}

QCoro::Task<void> ProcessBox::removeAll()
{
    co_await box().clear();
}

QMap<qint64, Process> ProcessBox::groupData() const
{
    QMap<qint64, Process> grouped;
    for (Process &p : getValues()) {
        const qint64 key = p.trackId.value_or(-1);
        grouped.insert(key, std::move(p));
    }
    return grouped;
}

} // namespace tarvik
