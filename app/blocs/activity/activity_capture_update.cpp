/*
 * Sends changed readings to the server, merges the answers into the state, and stores a body on
 * the device when sending fails offline. onChangeSurvey sends one reading through updateSurvey,
 * while onUpdateSurvey sends the whole list; both build the body with toJson and store it with
 * cacheUpdateBody. The other handlers load or edit a reading's observation and delete a history
 * entry. A handler that waits notes m_generation first and gives up if it has changed; otherwise
 * it starts again from state(), because other events may have altered it meanwhile.
 */
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/activity/activity_capture_values.h"
#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/log_repository.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/activity_boxes.h"

namespace tarvik {

namespace {

// Readings 13 and 14 keep an asset or photo id: the log names it rather than its text.
constexpr qint64 kCaptureAudioReading = 13;
constexpr qint64 kCapturePhotoReading = 14;

// The position holds only for the list that was searched. A wait or showSurveys can leave the
// readings in another order, so callers look the reading up by id again afterwards.
qsizetype captureIndexOfSurvey(const QList<Survey> &readings, qint64 id)
{
    for (qsizetype i = 0; i < readings.size(); ++i)
        if (readings[i].id == id)
            return i;
    return -1;
}

bool captureSameEquipment(const std::optional<Equipment> &a, const std::optional<Equipment> &b)
{
    // Two absent equipments count as the same, so a capture without equipment still takes its
    // answer. When both are present their id decides, not their equipmentId.
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
}

ValueMap captureObservationEntry(const Observation &o, const Survey &reading,
                                 const std::optional<Equipment> &equipment, qint64 instanceId)
{
    // Pictures travel as their ids only, and an observation without pictures sends an empty list.
    ValueList files;
    if (o.pictures)
        for (const Picture &p : o.pictures->toList())
            files.append(p.id);
    return ValueMap{{"id", orNull(o.id)},
                    {"description", o.description.value_or(QString())},
                    {"equipmentId", equipment ? orNull(equipment->equipmentId) : Value()},
                    {"activityInstanceId", instanceId},
                    {"surveyId", reading.id},
                    {"isIncident", false},
                    {"files", Value(std::move(files))}};
}

} // namespace

void ActivityCaptureBloc::registerUpdateHandlers()
{
    on(&ActivityCaptureBloc::onChangeSurvey);
    on(&ActivityCaptureBloc::onUpdateSurvey);
    on(&ActivityCaptureBloc::onGetObservation);
    on(&ActivityCaptureBloc::onChangeObservation);
    on(&ActivityCaptureBloc::onDeleteHistory);
}

// The callers run this inside a try, so whatever it throws, for instance while reading the run in
// hand or encoding a value, ends as a failed state instead of leaving the handler.
ValueMap ActivityCaptureBloc::toJson(const QList<Survey> &readings,
                                     const std::optional<Equipment> &equipment) const
{
    const ActivityInstance &instance = instanceInHand();
    // The clock is read once and the position added for each reading: at 5 ms, three readings get
    // 5000, 5001 and 5002, which keeps their order.
    const qint64 idx = m_deps.clock.nowMs() * 1000;
    ValueList entries;
    entries.reserve(readings.size());
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const Survey &r = readings[i];
        ValueMap entry;
        entry.insert("id", r.id);
        entry.insert("value", encodeSurveyValue(r));
        if (r.type == kSignatureReading && !r.value.isNull())
            entry.insert("type", kSignatureReading);
        if (r.observation)
            entry.insert("observation",
                         captureObservationEntry(*r.observation, r, equipment, instance.id));
        // Microseconds, never decreasing within one body.
        entry.insert("idx", idx + i);
        entry.insert("name", r.name);
        entries.append(Value(std::move(entry)));
    }
    ValueMap body;
    body.insert("activityInstanceId", instance.id);
    body.insert("activityId", instance.activityId);
    // Two different ids: equipmentId comes from the equipment's field of that name, objectActiveId
    // from its own id. Both are null without an equipment.
    body.insert("equipmentId", equipment ? orNull(equipment->equipmentId) : Value());
    body.insert("objectActiveId", equipment ? Value(equipment->id) : Value());
    body.insert("surveys", Value(std::move(entries)));
    return body;
}

QCoro::Task<void> ActivityCaptureBloc::cacheUpdateBody(std::optional<qint64> processId,
                                                       std::optional<qint64> equipmentId,
                                                       ValueMap body)
{
    Box &cache = m_deps.captureBox.store().box(QString::fromLatin1(offline::kCacheBox),
                                               BoxKind::untyped());
    const MapKey key(offline::kActivityCaptureCacheKey);
    // All waiting bodies share one map under one key, so it is read, added to and written back
    // whole. A later body for the same process and equipment replaces the earlier one, so the body
    // given here must hold all that is still to be sent for that pair.
    ValueMap all = cache.get(key).toMap();
    all.insert(MapKey(offline::captureCacheKey(processId, equipmentId)), Value(std::move(body)));
    co_await cache.put(key, Value(std::move(all)));
}

// Returns the state to show rather than emitting it, so the caller must check the generation
// before publishing. The parameters are taken by value because the coroutine goes on using them
// after its waits. Here s is the state as it was when the change was made, which may no longer be
// the one on screen when the answer comes.
QCoro::Task<ActivityCaptureState> ActivityCaptureBloc::updateSurvey(ActivityCaptureState s,
                                                                    QList<Survey> sent,
                                                                    std::optional<qint64> processId,
                                                                    std::optional<qint64> stepId)
{
    const quint64 generation = m_generation;
    std::exception_ptr error;
    ValueMap answer;
    ValueMap body;
    try {
        body = toJson(sent, s.equipment);
        body.insert("processId", orNull(processId));
        if (stepId)
            body.insert("stepId", *stepId);
        QCoro::Task<ValueMap> call = m_deps.captures.updateSurvey(body);
        answer = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return state();

    // The state as it is now: changes made while this one travelled stay.
    ActivityCaptureState now = state();
    // When the user moved on to another equipment, only the status and what came back change.
    const bool sameInHand = captureSameEquipment(now.equipment, s.equipment);

    if (!error) {
        try {
            if (sameInHand) {
                now.surveys = mergeUpdateAnswer(now.surveys, answer);
                const Value &completed = answer.value("completed");
                const std::optional<bool> done = completed.isBool()
                        ? std::optional<bool>(completed.toBool())
                        : std::nullopt;
                // The equipment in hand is a copy held beside the capture data, so the completed
                // mark has to be set on it as well. An answer without a boolean completed leaves
                // that copy as it is.
                now.data = updateActivityCapture(now.equipment, done);
                if (done && now.equipment)
                    now.equipment = now.equipment->copyWith({.completed = *done});
            }
            now.objectActivityValues = mapObjectValues(answer.value("objectActiviteValues"), sent);
            now.status = StatusEnum::updated;
            co_return now.mappingConditions();
        } catch (...) {
            // Built from state() and not from now, which may already be half merged when the
            // exception comes.
            co_return failed(state(),
                             failureOf(std::current_exception(), "Update answer unreadable"));
        }
    }

    const CaptureFailure failure = failureOf(error, "Reading not sent");
    // A failure other than offline, or a change made outside a process, ends here and no body is
    // stored on the device.
    if (failure != CaptureFailure::offline || !processId)
        co_return failed(std::move(now), failure);
    // Offline in a process form: the change waits on the device for the replay.
    std::exception_ptr keepError;
    try {
        updateLocalSurveys(sent, true);
        // The whole list is stored, not only the reading just sent, because the new body replaces
        // the one already waiting. If reading 5 and then reading 8 change offline, the second body
        // has to carry both. When the user has moved on, now.surveys belongs to another equipment,
        // so the list is taken from s.
        const QList<Survey> &all = sameInHand ? now.surveys : s.surveys;
        ValueMap cached = toJson(all, s.equipment);
        cached.insert("processId", *processId);
        if (stepId)
            cached.insert("stepId", *stepId);
        QCoro::Task<void> write = cacheUpdateBody(
                processId, s.equipment ? s.equipment->equipmentId : std::nullopt, cached);
        co_await write;
    } catch (...) {
        keepError = std::current_exception();
    }
    // Checked again because the write was a second wait. The body stays on the device whatever the
    // outcome; only the display is left alone.
    if (generation != m_generation)
        co_return state();
    now = state();
    if (keepError)
        co_return failed(std::move(now), failureOf(keepError, "Reading not kept on the device"));
    now.status = StatusEnum::updated;
    // No answer came to say which values are out of order, so the sent reading is judged on the
    // device and the clock, in microseconds, supplies the ids.
    now.objectActivityValues
            = createObjectValues(sent, s.equipment ? s.equipment->equipmentId : std::nullopt,
                                 m_deps.clock.nowMs() * 1000);
    co_return now.mappingConditions();
}

// ---- Value changes ----

QCoro::Task<void> ActivityCaptureBloc::onChangeSurvey(const ActivityCaptureSurveyChangeEvent &event)
{
    const quint64 generation = m_generation;
    // The fields are copied before the first wait: the coroutine keeps only the reference to the
    // event, which does not keep the event itself alive.
    const qint64 surveyId = event.surveyId;
    const Value value = event.value;
    const std::optional<qint64> processId = event.processId;
    const std::optional<qint64> stepId = event.stepId;

    ActivityCaptureState s = state();
    const qsizetype at = captureIndexOfSurvey(s.surveys, surveyId);
    if (at < 0)
        co_return;
    s.surveys[at] = s.surveys[at].copyWith({.value = value, .parentId = s.surveys[at].parentId});
    if (processId) {
        // surveyValues has two shapes. With process 7, the value OK of reading 3 is kept as {7:
        // {3: OK}}, beside the values already kept for that process; without a process it is kept
        // directly as {3: OK}.
        ValueMap ofProcess = s.surveyValues.value(*processId).toMap();
        ofProcess.insert(MapKey(surveyId), value);
        s.surveyValues.insert(*processId, Value(std::move(ofProcess)));
    } else {
        s.surveyValues.insert(surveyId, value);
    }
    try {
        s.surveys = showSurveys(std::move(s.surveys), surveyId, value);
    } catch (...) {
        emitState(failed(std::move(s), failureOf(std::current_exception(), "Reading not changed")));
        co_return;
    }
    if (processId)
        s.processId = processId;
    // Published at once, so that a change made before the answer builds on this one.
    s.status = StatusEnum::loading;
    emitState(s);

    QList<Survey> sent;
    // Picked by id from the list showSurveys returned, where the earlier position may now point at
    // another reading. The copy taken already holds the new value.
    for (const Survey &r : s.surveys)
        if (r.id == surveyId)
            sent.append(r);
    QCoro::Task<ActivityCaptureState> update = updateSurvey(s, sent, processId, stepId);
    ActivityCaptureState done = co_await update;
    if (generation == m_generation)
        emitState(std::move(done));
}

QCoro::Task<void> ActivityCaptureBloc::onUpdateSurvey(const ActivityCaptureSurveyUpdateEvent &event)
{
    // Only a list in the changed status is sent. The status moves to loading before the call, so a
    // second event arriving during the sending does nothing unless the status has become changed
    // again.
    if (state().status != StatusEnum::changed)
        co_return;
    const quint64 generation = m_generation;
    const std::optional<qint64> processId = event.processId;
    const std::optional<Equipment> equipment = state().equipment;
    std::exception_ptr error;
    ValueMap body;
    try {
        // Built once, before any wait. The same body is sent and, when offline, stored, so what is
        // kept is the list as it stood when the sending began, even if the user has since changed
        // equipment.
        body = toJson(state().surveys, equipment);
    } catch (...) {
        emitState(failed(state(), failureOf(std::current_exception(), "Readings not sent")));
        co_return;
    }
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    loading.objectActivityValues.clear();
    emitState(std::move(loading));

    ValueMap answer;
    try {
        QCoro::Task<ValueMap> call = m_deps.captures.updateSurvey(body);
        answer = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (!error) {
        try {
            ActivityCaptureState s = state();
            // When another equipment is in hand by now, its readings are not those of the answer,
            // so only the status changes.
            if (captureSameEquipment(s.equipment, equipment)) {
                s.surveys = mergeUpdateAnswer(s.surveys, answer);
                const Value &completed = answer.value("completed");
                s.data = updateActivityCapture(s.equipment,
                                               completed.isBool()
                                                       ? std::optional<bool>(completed.toBool())
                                                       : std::nullopt);
                // The full list was sent, so each reading of the equipment counts as sent when the
                // answer's values are filtered.
                s.objectActivityValues
                        = mapObjectValues(answer.value("objectActiviteValues"), s.surveys);
            }
            s.status = StatusEnum::updated;
            emitState(s.mappingConditions());
        } catch (...) {
            emitState(failed(state(),
                             failureOf(std::current_exception(), "Update answer unreadable")));
        }
        co_return;
    }
    const CaptureFailure failure = failureOf(error, "Readings of the equipment not sent");
    if (failure != CaptureFailure::offline) {
        emitState(failed(state(), failure));
        co_return;
    }
    try {
        QCoro::Task<void> write = cacheUpdateBody(
                processId, equipment ? equipment->equipmentId : std::nullopt, body);
        co_await write;
    } catch (...) {
        error = std::current_exception();
        if (generation == m_generation)
            emitState(failed(state(), failureOf(error, "Readings not kept on the device")));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    ActivityCaptureState s = state();
    s.status = StatusEnum::updated;
    // Nothing is judged on the device here, so the list is emptied rather than left showing values
    // from another update.
    s.objectActivityValues.clear();
    emitState(std::move(s));
}

// ---- Observations ----

QCoro::Task<void>
ActivityCaptureBloc::onGetObservation(const ActivityCaptureSurveyGetObservationEvent &event)
{
    const quint64 generation = m_generation;
    const qint64 surveyId = event.surveyId;
    const qsizetype at = captureIndexOfSurvey(state().surveys, surveyId);
    if (at < 0) {
        qCWarning(lcLogicActivity)
                << "Observation asked of reading" << surveyId << "not in the capture";
        co_return;
    }
    // An observation already in the state is not fetched again, which also keeps a description the
    // user has begun to edit.
    if (state().surveys[at].observation)
        co_return;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    std::exception_ptr error;
    std::optional<Observation> observation;
    try {
        QCoro::Task<std::optional<Observation>> call
                = m_deps.captures.getObservationSurvey(instanceInHand().id, surveyId);
        observation = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (error) {
        emitState(failed(state(), failureOf(error, "Observation not loaded")));
        co_return;
    }
    ActivityCaptureState s = state();
    // Searched again, since the list may have changed during the wait. If the reading is gone, or
    // the server has no observation for it, the readings stay as they are and the status still
    // becomes success.
    const qsizetype now = captureIndexOfSurvey(s.surveys, surveyId);
    if (now >= 0 && observation) {
        const Survey &r = s.surveys[now];
        s.surveys[now] = r.copyWith(
                {.value = r.value, .observation = observation, .parentId = r.parentId});
    }
    s.status = StatusEnum::success;
    emitState(std::move(s));
}

QCoro::Task<void>
ActivityCaptureBloc::onChangeObservation(const ActivityCaptureSurveyChangeObservationEvent &event)
{
    ActivityCaptureState s = state();
    const qsizetype at = captureIndexOfSurvey(s.surveys, event.surveyId);
    if (at < 0)
        co_return;
    const Survey &r = s.surveys[at];
    // Only the state changes, and its status is left alone. A reading without an observation gets
    // a new one with no id; toJson sends it with the next body that includes the reading.
    Observation o = r.observation.value_or(Observation{});
    o.description = event.description;
    s.surveys[at] = r.copyWith({.value = r.value, .observation = o, .parentId = r.parentId});
    emitState(std::move(s));
}

// ---- History ----

QCoro::Task<void>
ActivityCaptureBloc::onDeleteHistory(const ActivityCaptureSurveyDeleteHistoryEvent &event)
{
    const quint64 generation = m_generation;
    // The whole event is copied because its equipment, names and log callback are still needed
    // after the deletion has been awaited.
    const ActivityCaptureSurveyDeleteHistoryEvent e = event;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    // The server call takes the value id, not the id of the history entry. Without it no call is
    // made, and the failure replaces the loading status emitted just before.
    if (!e.history.ovId) {
        qCWarning(lcLogicActivity) << "History entry" << e.history.id << "has no value id";
        emitState(failed(state(), CaptureFailure::unexpected));
        co_return;
    }
    std::exception_ptr error;
    try {
        QCoro::Task<ApiResponse> call = m_deps.captures.deleteActivityCaptureSurveyHistory(
                *e.history.ovId, e.history.activiteInstanceId);
        co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (error) {
        // Offline too: the entry stays, and the user is told it was not deleted.
        emitState(failed(state(), failureOf(error, "History entry not deleted")));
        co_return;
    }
    ActivityCaptureState done = state();
    done.status = StatusEnum::success;
    emitState(std::move(done));
    if (!e.equipment)
        co_return;
    // The readings are asked for again so that the history shown no longer holds the deleted
    // entry. Without an equipment the handler has already stopped, so neither the reload nor the
    // log takes place.
    add(ActivityCaptureSurveysGetEvent{*e.equipment, e.processId, std::nullopt});
    if (!e.context)
        co_return;
    const bool byAsset
            = e.surveyType == kCaptureAudioReading || e.surveyType == kCapturePhotoReading;
    // For equipment Pump, reading Noise and value Loud this gives "Pump/Noise/SUPPRESSION : Loud".
    // The form log and the server log receive the same text.
    const QString text = e.equipment->name + QLatin1Char('/') + e.surveyName
            + QStringLiteral("/SUPPRESSION : ")
            + (byAsset ? e.history.rawValue : e.history.value).textForm();
    if (e.formLog)
        e.formLog(QStringList{text});
    ValueMap content{{"action", "delete"},
                     {"actionDetail", Value()},
                     {"actionPath", text},
                     {"message", Value()},
                     {"objectId", orNull(e.processId)},
                     {"targetObject", "equipment_setting"},
                     {"platform", "mobile"}};
    // The deletion is already done, so the handler does not wait for the log. The lambda captures
    // nothing and takes the body as a parameter, because captures would be gone with the temporary
    // lambda while the coroutine still runs. The log repository is held by reference and must
    // outlive the call.
    startDetached(
            [](LogRepository &logs, ValueMap body) -> QCoro::Task<void> {
                QCoro::Task<Value> call = logs.createLog(std::move(body));
                co_await call;
            }(m_deps.logs, ValueMap{{"content", Value(std::move(content))}}),
            "history deletion log");
}

} // namespace tarvik
