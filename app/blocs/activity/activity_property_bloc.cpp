#include "blocs/activity/activity_property_bloc.h"

#include "blocs/activity/activity_log.h"
#include "blocs/activity/kept_list_load.h"
#include "config/api_client.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"

namespace tarvik {

ActivityPropertyState ActivityPropertyState::copyWith(StatusEnum status,
                                                      std::optional<QList<Survey>> data) const
{
    return {status, data ? std::move(*data) : this->data};
}

ValueMap readingAddBody(const ActivityPropertyAddEvent &event)
{
    return ValueMap{{"equipement_id", event.equipmentId},
                    {"propriete_nom", "Releves"},
                    {"files", event.files},
                    {"save_data", event.saveData},
                    {"etat", event.state},
                    {"activite_id", event.activityId}};
}

ValueMap readingUpdateBody(const ActivityPropertyUpdateEvent &event)
{
    return ValueMap{{"equipement_id", event.equipmentId},
                    {"propriete_nom", "Releves"},
                    {"files", event.files},
                    {"save_data", event.saveData},
                    {"etat", event.state},
                    {"object_propriete_id", event.readingId}};
}

ActivityPropertyBloc::ActivityPropertyBloc(ActivityRepository &repository, ActivityPropertyBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicActivity(), "ActivityPropertyBloc");
    on(&ActivityPropertyBloc::onGet);
    on(&ActivityPropertyBloc::onAdd);
    on(&ActivityPropertyBloc::onUpdate);
    on(&ActivityPropertyBloc::onReset);
}

QCoro::Task<void> ActivityPropertyBloc::onGet(const ActivityPropertyGetEvent &event)
{
    const qint64 equipmentId = event.equipmentId;
    const quint64 load = ++m_loads;
    emitState(state().copyWith(StatusEnum::loading, QList<Survey>()));
    // The list is the one of the equipment asked for last.
    // Named, not a braced temporary inside co_await (GCC 12 destroys those twice).
    KeptListLoad<QList<Survey>> request{
            .fetch
            = [this,
               equipmentId] { return m_repository.getActivityPropertyByEquipment(equipmentId); },
            .current = [this, load] { return load == m_loads; },
            .publish =
                    [this](StatusEnum status, std::optional<QList<Survey>> list) {
                        emitState(state().copyWith(status, std::move(list)));
                    },
            .keep
            = [this, equipmentId](const QList<Survey> &list) { m_box.put(equipmentId, list); },
            .kept = [this, equipmentId] { return m_box.get(equipmentId); },
            .what = "Reading definitions"};
    QCoro::Task<void> loading = loadKeptList(std::move(request));
    co_await loading;
}

QCoro::Task<void> ActivityPropertyBloc::onAdd(const ActivityPropertyAddEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading, QList<Survey>()));
    bool added = false;
    try {
        QCoro::Task<Survey> call = m_repository.addActivityPropertyEquipment(readingAddBody(event));
        co_await call;
        added = true;
    } catch (const ApiError &e) {
        // A refusal too: left at `loading`, the form would wait for ever.
        qCWarning(lcLogicActivity) << "Reading definition not added, status" << e.status();
    } catch (const std::exception &e) {
        // The server took it and answered in a form not understood: told it failed, the user
        // would add it twice; the reload shows what the server holds.
        qCWarning(lcLogicActivity) << "Reading definition added, answer unreadable:" << e.what();
        added = true;
    }
    if (generation != m_generation)
        co_return;
    emitState(state().copyWith(added ? StatusEnum::created : StatusEnum::error));
}

QCoro::Task<void> ActivityPropertyBloc::onUpdate(const ActivityPropertyUpdateEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading, QList<Survey>()));
    bool updated = false;
    try {
        // An accepted answer without the saved reading is still an accepted update: the screen
        // loads the list again.
        QCoro::Task<std::optional<Survey>> call
                = m_repository.updateActivityPropertyEquipment(readingUpdateBody(event));
        co_await call;
        updated = true;
    } catch (const ApiError &e) {
        qCWarning(lcLogicActivity) << "Reading definition not updated, status" << e.status();
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Reading definition updated, answer unreadable:" << e.what();
        updated = true;
    }
    if (generation != m_generation)
        co_return;
    emitState(state().copyWith(updated ? StatusEnum::updated : StatusEnum::error));
}

QCoro::Task<void> ActivityPropertyBloc::onReset(const ActivityPropertyResetEvent &)
{
    ++m_generation;
    ++m_loads;
    emitState(ActivityPropertyState{});
    co_return;
}

} // namespace tarvik
