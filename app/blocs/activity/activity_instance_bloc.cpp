#include "blocs/activity/activity_instance_bloc.h"

#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "repositories/activity_instance_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"

namespace tarvik {

namespace {

const QString kTerminated = QStringLiteral("Terminé");

qsizetype indexOfInstance(const QList<ActivityInstance> &list, qint64 id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

// A run made on the device by another user stays stored for their session's replay only.
bool queuedByAnother(Store &store, const ActivityInstance &instance, std::optional<qint64> user)
{
    const QString queue = QString::fromLatin1(offline::kActivityInstanceCreationBox);
    if (!instance.processId || !store.isOpen(queue)
        || !store.box(queue, BoxKind::untyped()).containsKey(MapKey(instance.id)))
        return false;
    const std::optional<qint64> author
            = offline::records::authorOf(offline::kCreationQueue, MapKey(*instance.processId));
    return author && author != user;
}

} // namespace

ActivityInstanceState
ActivityInstanceState::copyWith(std::optional<StatusEnum> newStatus,
                                std::optional<QList<ActivityInstance>> newData) const
{
    return {newStatus.value_or(StatusEnum::unknown), newData ? std::move(*newData) : data};
}

ActivityInstanceBloc::ActivityInstanceBloc(ActivityInstanceRepository &repository,
                                           ActivityInstanceBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicActivity(), "ActivityInstanceBloc");
    on(&ActivityInstanceBloc::onGet);
    on(&ActivityInstanceBloc::onTerminate);
    on(&ActivityInstanceBloc::onUpdate);
    on(&ActivityInstanceBloc::onReset);
}

QList<ActivityInstance> ActivityInstanceBloc::storedInstances() const
{
    try {
        Store &store = m_box.store();
        const std::optional<Authentication> session = AuthenticationBox(store).get();
        const std::optional<qint64> user
                = session ? std::optional<qint64>(session->idUser) : std::nullopt;
        QList<ActivityInstance> out = m_box.getAll().values();
        out.removeIf([&](const ActivityInstance &instance) {
            return queuedByAnother(store, instance, user);
        });
        return out;
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Stored activity runs unreadable:" << e.what();
    }
    return {};
}

void ActivityInstanceBloc::restore(qint64 id, const ActivityInstance::Changes &changes)
{
    // The next load answers from the device: without this it would bring the old state back.
    try {
        if (const std::optional<ActivityInstance> stored = m_box.get(MapKey(id)))
            m_box.put(MapKey(id), stored->copyWith(changes));
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Stored activity run" << id << "not updated:" << e.what();
    }
}

QCoro::Task<void> ActivityInstanceBloc::onGet(const ActivityInstanceGetEvent &)
{
    const QList<ActivityInstance> stored = storedInstances();
    if (!stored.isEmpty()) {
        emitState(state().copyWith(StatusEnum::success, stored));
        co_return;
    }
    if (!state().data.isEmpty())
        co_return;
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading, QList<ActivityInstance>()));
    QList<ActivityInstance> loaded;
    try {
        loaded = co_await m_repository.getActivityInstances();
    } catch (const ApiError &e) {
        if (generation != m_generation)
            co_return;
        if (e.isSocketError()) {
            qCInfo(lcLogicActivity) << "Activity runs: server unreachable, the device's copy";
            emitState(state().copyWith(StatusEnum::success, storedInstances()));
        } else {
            qCWarning(lcLogicActivity) << "Activity runs not loaded, status" << e.status();
            emitState(state().copyWith(StatusEnum::error));
        }
        co_return;
    } catch (const std::exception &e) {
        if (generation != m_generation)
            co_return;
        qCWarning(lcLogicActivity) << "Activity runs unreadable:" << e.what();
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    // No run at all is an answer too: the list is empty, not on its way.
    if (!loaded.isEmpty()) {
        try {
            m_box.addAll(loaded);
        } catch (const std::exception &e) {
            qCWarning(lcLogicActivity) << "Activity runs not stored:" << e.what();
        }
    }
    emitState(state().copyWith(StatusEnum::success, std::move(loaded)));
}

QCoro::Task<void> ActivityInstanceBloc::onTerminate(const ActivityInstanceTerminateEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading));
    try {
        QCoro::Task<ValueMap> call
                = m_repository.terminateActivityInstance(ValueMap{{"id", event.instanceId}});
        co_await call;
    } catch (const std::exception &e) {
        if (generation != m_generation)
            co_return;
        qCWarning(lcLogicActivity)
                << "Activity run" << event.instanceId << "not terminated:" << e.what();
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    QList<ActivityInstance> list = state().data;
    const qsizetype at = indexOfInstance(list, event.instanceId);
    if (at < 0) {
        // The server ended it; this list just does not show it.
        qCInfo(lcLogicActivity) << "Terminated activity run" << event.instanceId
                                << "is not in the list";
        emitState(state().copyWith(StatusEnum::success));
        co_return;
    }
    list[at] = list[at].copyWith({.status = kTerminated});
    restore(event.instanceId, {.status = kTerminated});
    emitState(state().copyWith(StatusEnum::success, std::move(list)));
}

QCoro::Task<void> ActivityInstanceBloc::onUpdate(const ActivityInstanceUpdateEvent &event)
{
    const quint64 generation = m_generation;
    int percent = 0;
    try {
        QCoro::Task<int> call = m_repository.updateActivityInstance(
                ValueMap{{"activiteInstanceId", event.instanceId}});
        percent = co_await call;
    } catch (const std::exception &e) {
        if (generation != m_generation)
            co_return;
        qCWarning(lcLogicActivity)
                << "Progress of activity run" << event.instanceId << "not read:" << e.what();
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    QList<ActivityInstance> list = state().data;
    const qsizetype at = indexOfInstance(list, event.instanceId);
    if (at < 0) {
        qCWarning(lcLogicActivity)
                << "Progress of activity run" << event.instanceId << "which is not in the list";
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    const QString progression = QString::number(percent);
    if (list[at].progression == progression)
        co_return;
    list[at] = list[at].copyWith({.progression = progression});
    restore(event.instanceId, {.progression = progression});
    emitState(state().copyWith(StatusEnum::success, std::move(list)));
}

QCoro::Task<void> ActivityInstanceBloc::onReset(const ActivityInstanceResetEvent &)
{
    ++m_generation;
    emitState(ActivityInstanceState{});
    co_return;
}

} // namespace tarvik
