/*
 * Loads, creates and validates activities and holds one activity instance, turning repository
 * answers and stored copies into published states. The handlers that call the server copy
 * m_session, publish an interim state, await the call and drop the answer if the session has moved
 * on. Because copyWith drops the instance unless it is given, handlers that work on the list pass
 * the current one along. The list falls back to storage when the server cannot be reached, whereas
 * an instance is looked up in storage before the server is asked.
 */
#include "blocs/activity/activity_bloc.h"

#include "blocs/activity/activity_log.h"
#include "blocs/activity/activity_user_reset.h"
#include "blocs/authentication/authentication_bloc.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/watch.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"

#include <utility>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicActivity, logic, activity)

namespace {

// Tells a lost connection from other failures: an exception that is not an ApiError gives false,
// so it ends as an error instead of falling back to storage. The pointer must hold an exception,
// since rethrowing a null one is undefined.
bool activityCallUnreachable(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.isSocketError();
    } catch (...) {
        return false;
    }
}

// Rethrows to recover the type; ApiError is matched first so that the log line carries the status.
void logActivityFailure(const char *what, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        qCWarning(lcLogicActivity) << what << "failed, status" << e.status() << e.what();
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcLogicActivity) << what << "failed";
    }
}

} // namespace

ActivityBloc::ActivityBloc(ActivityRepository &activities, ActivityInstanceRepository &instances,
                           ActivityBox &box, ActivityInstanceBox &instanceBox,
                           const StateHolder<AuthenticationState> &authentication)
    : m_activities(activities), m_instances(instances), m_box(box), m_instanceBox(instanceBox)
{
    setPublicationLog(lcLogicActivity(), "ActivityBloc");
    on(&ActivityBloc::onGet);
    on(&ActivityBloc::onCreate);
    on(&ActivityBloc::onValid);
    on(&ActivityBloc::onGetInstance);
    on(&ActivityBloc::onCreateInstance);
    on(&ActivityBloc::onReset);
    // One user's activities and instance are not shown to the next one.
    watch(authentication, this, &activitySession, [this](const auto &, const auto &) {
        // The number rises before the empty state goes out: a handler that began in session 3
        // finds 4 on its return and publishes nothing over the cleared state.
        ++m_session;
        emitState(ActivityBlocState{});
    });
}

// A read failure is logged and then looks like an absent instance, so onGetInstance goes on to the
// server.
std::optional<ActivityInstance> ActivityBloc::storedInstance(qint64 id) const
{
    try {
        return m_instanceBox.get(MapKey(id));
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Activity instance" << id << "not read:" << e.what();
        return std::nullopt;
    }
}

QCoro::Task<void> ActivityBloc::onGet(const ActivityGetEvent &)
{
    const quint64 session = m_session;
    // Empties the list while loading, so the error states below, which leave the list as it is, do
    // not bring the earlier one back.
    emitState(state().copyWith(StatusEnum::loading, QList<Activity>(), state().activityInstance));
    std::exception_ptr failure;
    QList<Activity> loaded;
    try {
        QCoro::Task<QList<Activity>> call = m_activities.getActivities();
        loaded = co_await call;
    } catch (...) {
        // Held instead of handled here, so the session check below covers answers and failures
        // alike.
        failure = std::current_exception();
    }
    if (session != m_session)
        co_return;
    if (!failure) {
        emitState(
                state().copyWith(StatusEnum::success, std::move(loaded), state().activityInstance));
        co_return;
    }
    if (activityCallUnreachable(failure)) {
        // Offline: the activities kept on the device.
        QList<Activity> kept;
        try {
            // An empty box still gives success with an empty list; an unreadable one gives an
            // error.
            kept = m_box.getAll().values();
        } catch (const std::exception &e) {
            qCWarning(lcLogicActivity) << "Stored activities not read:" << e.what();
            emitState(state().copyWith(StatusEnum::error, std::nullopt, state().activityInstance));
            co_return;
        }
        emitState(state().copyWith(StatusEnum::success, std::move(kept), state().activityInstance));
        co_return;
    }
    logActivityFailure("Loading the activities", failure);
    emitState(state().copyWith(StatusEnum::error, std::nullopt, state().activityInstance));
}

QCoro::Task<void> ActivityBloc::onCreate(const ActivityCreateEvent &event)
{
    const quint64 session = m_session;
    emitState(state().copyWith(StatusEnum::unknown, std::nullopt, state().activityInstance));
    std::exception_ptr failure;
    Activity created;
    ValueMap fields;
    fields.insert("libelle", event.label);
    try {
        QCoro::Task<Activity> call = m_activities.createActivity(std::move(fields));
        created = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (session != m_session)
        co_return;
    if (failure) {
        // A refusal is said too, not only a lost network: the user asked for it.
        logActivityFailure("Creating an activity", failure);
        emitState(state().copyWith(StatusEnum::error, std::nullopt, state().activityInstance));
        co_return;
    }
    // Appends to the list as it stands after the wait, not as it was when the call began; nothing
    // is reloaded.
    QList<Activity> data = state().data;
    data.append(std::move(created));
    emitState(state().copyWith(StatusEnum::created, std::move(data), state().activityInstance));
}

QCoro::Task<void> ActivityBloc::onValid(const ActivityValidEvent &event)
{
    const quint64 session = m_session;
    emitState(state().copyWith(StatusEnum::unknown, std::nullopt, state().activityInstance));
    // Points into the held state, so it is looked up after the publication above and its name is
    // copied into fields before the wait.
    const Activity *shown = nullptr;
    for (const Activity &a : state().data) {
        if (a.id == event.id) {
            shown = &a;
            break;
        }
    }
    if (!shown) {
        qCWarning(lcLogicActivity) << "Activity" << event.id << "is no longer listed; not sent";
        emitState(state().copyWith(StatusEnum::error, std::nullopt, state().activityInstance));
        co_return;
    }
    ValueMap fields;
    fields.insert("id", event.id);
    // The update carries the name along with the mark; an activity without a name sends a null
    // Value.
    fields.insert("libelle", shown->name ? Value(*shown->name) : Value());
    fields.insert("isValid", event.isValid);
    std::exception_ptr failure;
    Activity updated;
    try {
        QCoro::Task<Activity> call = m_activities.updateActivity(std::move(fields));
        updated = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (session != m_session)
        co_return;
    if (failure) {
        logActivityFailure("Validating an activity", failure);
        emitState(state().copyWith(StatusEnum::error, std::nullopt, state().activityInstance));
        co_return;
    }
    QList<Activity> data = state().data;
    // The row is found by the id the server returned. If the list no longer holds it, the list
    // stays unchanged and the updated status is still published.
    for (Activity &a : data) {
        if (a.id == updated.id) {
            a = updated;
            break;
        }
    }
    emitState(state().copyWith(StatusEnum::updated, std::move(data), state().activityInstance));
}

QCoro::Task<void> ActivityBloc::onGetInstance(const ActivityGetInstanceEvent &event)
{
    const quint64 session = m_session;
    // A stored copy wins: it is published at once, with no loading state and no request.
    if (std::optional<ActivityInstance> stored = storedInstance(event.id)) {
        emitState(state().copyWith(StatusEnum::success, std::nullopt, std::move(stored)));
        co_return;
    }
    emitState(state().copyWith(StatusEnum::loading));
    std::exception_ptr failure;
    std::optional<ActivityInstance> fetched;
    try {
        QCoro::Task<ActivityInstance> call = m_instances.getActivityInstance(event.id);
        fetched = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (session != m_session)
        co_return;
    if (!failure) {
        // Published before it is stored, because the put moves the instance out of fetched. A
        // failed put is just logged, as the state already has its instance.
        emitState(state().copyWith(StatusEnum::success, std::nullopt, fetched));
        try {
            m_instanceBox.put(MapKey(event.id), std::move(*fetched));
        } catch (const std::exception &e) {
            qCWarning(lcLogicActivity)
                    << "Activity instance" << event.id << "not kept:" << e.what();
        }
        co_return;
    }
    // An answer without the instance is an error too: the element has nothing to show.
    const bool offline = activityCallUnreachable(failure);
    if (!offline)
        logActivityFailure("Loading an activity instance", failure);
    // Being offline counts as success even when storage holds no instance. Storage is read again
    // because it may have been filled during the wait.
    emitState(state().copyWith(offline ? StatusEnum::success : StatusEnum::error, std::nullopt,
                               storedInstance(event.id)));
}

QCoro::Task<void> ActivityBloc::onCreateInstance(const ActivityCreateInstanceEvent &event)
{
    const quint64 session = m_session;
    emitState(state().copyWith(StatusEnum::loading));
    std::exception_ptr failure;
    ActivityInstance created;
    ValueMap fields;
    fields.insert("id", event.activityId);
    try {
        QCoro::Task<ActivityInstance> call = m_instances.createActivityInstance(std::move(fields));
        created = co_await call;
        // Stored under the id the server gave. The put is inside the try, so a failure to store
        // turns the creation into an error, unlike in onGetInstance.
        if (session == m_session)
            m_instanceBox.put(MapKey(created.id), created);
    } catch (...) {
        failure = std::current_exception();
    }
    if (session != m_session)
        co_return;
    if (failure) {
        logActivityFailure("Creating an activity instance", failure);
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    emitState(state().copyWith(StatusEnum::success, std::nullopt, std::move(created)));
}

QCoro::Task<void> ActivityBloc::onReset(const ActivityResetEvent &)
{
    // Drops the instance and keeps the list. m_session does not change, so a call still under way
    // publishes its answer afterwards.
    emitState(state().copyWith(StatusEnum::unknown));
    co_return;
}

} // namespace tarvik
