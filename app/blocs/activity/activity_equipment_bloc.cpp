#include "blocs/activity/activity_equipment_bloc.h"

#include "blocs/activity/activity_log.h"
#include "blocs/activity/kept_list_load.h"
#include "config/api_client.h"
#include "repositories/activity_equipment_repository.h"
#include "storages/activity_boxes.h"

namespace tarvik {

namespace {

Value optionalId(const std::optional<qint64> &id)
{
    return id ? Value(*id) : Value();
}

// The repository's refusal of an unexpected status carries no text of its own.
const char *reasonOf(const std::exception &e)
{
    return *e.what() ? e.what() : "status other than 200, or no body";
}

} // namespace

ActivityEquipmentState
ActivityEquipmentState::copyWith(StatusEnum status,
                                 std::optional<QList<ActivityEquipment>> data) const
{
    return {status, data ? std::move(*data) : this->data};
}

ValueMap activityEquipmentRenameBody(const ActivityEquipment &equipment, const QString &name)
{
    return ValueMap{{"id", equipment.id},
                    {"nom", name},
                    {"idx", optionalId(equipment.idx)},
                    {"activiteId", equipment.activiteId},
                    {"objectActiviteId", optionalId(equipment.objectActiviteId)},
                    {"equipementId", optionalId(equipment.equipementId)},
                    {"enable", true},
                    {"releves", ValueList()}};
}

ActivityEquipmentBloc::ActivityEquipmentBloc(ActivityEquipmentRepository &repository,
                                             ActivityEquipmentBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicActivity(), "ActivityEquipmentBloc");
    on(&ActivityEquipmentBloc::onGet);
    on(&ActivityEquipmentBloc::onCreate);
    on(&ActivityEquipmentBloc::onImport);
    on(&ActivityEquipmentBloc::onNameUpdate);
    on(&ActivityEquipmentBloc::onReset);
}

QCoro::Task<void> ActivityEquipmentBloc::onGet(const ActivityEquipmentGetEvent &event)
{
    const qint64 activityId = event.activityId;
    const quint64 load = ++m_loads;
    emitState(state().copyWith(StatusEnum::loading, QList<ActivityEquipment>()));
    // The list is the one of the activity asked for last.
    // Named, not a braced temporary inside co_await (GCC 12 destroys those twice).
    KeptListLoad<QList<ActivityEquipment>> request{
            .fetch = [this, activityId] { return m_repository.getActivityEquipment(activityId); },
            .current = [this, load] { return load == m_loads; },
            .publish =
                    [this](StatusEnum status, std::optional<QList<ActivityEquipment>> list) {
                        emitState(state().copyWith(status, std::move(list)));
                    },
            .keep = [this, activityId](
                            const QList<ActivityEquipment> &list) { m_box.put(activityId, list); },
            .kept = [this, activityId] { return m_box.get(activityId); },
            .what = "Activity equipment"};
    QCoro::Task<void> loading = loadKeptList(std::move(request));
    co_await loading;
}

QCoro::Task<void> ActivityEquipmentBloc::onCreate(const ActivityEquipmentCreateEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading));
    std::optional<Equipment> created;
    std::exception_ptr failure;
    try {
        QCoro::Task<Equipment> call = m_repository.createActivityEquipment(event.body);
        created = co_await call;
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Activity element not created:" << reasonOf(e);
        failure = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (created) {
        emitState(state().copyWith(StatusEnum::success));
        if (event.onCreated)
            event.onCreated(*created);
        co_return;
    }
    emitState(state().copyWith(StatusEnum::error));
    if (event.onFailed) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            event.onFailed(e);
        }
    }
}

QCoro::Task<void> ActivityEquipmentBloc::onImport(const ActivityEquipmentImportEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading));
    bool imported = false;
    try {
        QCoro::Task<void> call = m_repository.importActivityElement(event.body);
        co_await call;
        imported = true;
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Activity equipment not imported:" << reasonOf(e);
    }
    if (generation != m_generation)
        co_return;
    emitState(state().copyWith(imported ? StatusEnum::updated : StatusEnum::error));
}

QCoro::Task<void> ActivityEquipmentBloc::onNameUpdate(const ActivityEquipmentNameUpdateEvent &event)
{
    const quint64 generation = m_generation;
    emitState(state().copyWith(StatusEnum::loading));
    bool renamed = false;
    try {
        QCoro::Task<void> call = m_repository.updateActivityEquipment(
                activityEquipmentRenameBody(event.equipment, event.name));
        co_await call;
        renamed = true;
    } catch (const std::exception &e) {
        // A refusal too: left at `loading`, the name field would wait for ever.
        qCWarning(lcLogicActivity) << "Activity equipment not renamed:" << reasonOf(e);
    }
    if (generation != m_generation)
        co_return;
    emitState(state().copyWith(renamed ? StatusEnum::updated : StatusEnum::error));
}

QCoro::Task<void> ActivityEquipmentBloc::onReset(const ActivityEquipmentResetEvent &)
{
    ++m_generation;
    ++m_loads;
    emitState(ActivityEquipmentState{});
    co_return;
}

} // namespace tarvik
