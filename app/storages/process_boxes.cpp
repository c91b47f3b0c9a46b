/*
 * Stores processes so that the link to an offline local id survives later copies: add, put,
 * putAwaited and addAll all pass through withLink before writing. groupData reads the processes
 * back by that link.
 */
#include "storages/process_boxes.h"

namespace tarvik {

Process ProcessBox::withLink(const MapKey &key, Process process) const
{
    // A trackId equal to the id counts as no link. With id 50 and trackId 7 stored, an incoming
    // copy with trackId 50 is stored with 7.
    if (process.trackId && *process.trackId != process.id)
        return process;
    const std::optional<Value> stored = box().find(key);
    const Process *before = stored ? stored->record<Process>() : nullptr;
    if (before && before->trackId && *before->trackId != before->id)
        process.trackId = before->trackId;
    return process;
}

void ProcessBox::add(Process process)
{
    MapKey key(process.id);
    put(std::move(key), std::move(process));
}

void ProcessBox::put(MapKey key, Process process)
{
    Process linked = withLink(key, std::move(process));
    AbstractBox::put(std::move(key), std::move(linked));
}

QCoro::Task<void> ProcessBox::putAwaited(MapKey key, Process process)
{
    Process linked = withLink(key, std::move(process));
    co_await putAwaitedIn(store(), std::move(key), std::move(linked));
}

QCoro::Task<void> ProcessBox::addAll(QList<Process> processes)
{
    // putAll does not go through put, so each link is restored here first.
    for (Process &p : processes)
        p = withLink(MapKey(p.id), std::move(p));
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
