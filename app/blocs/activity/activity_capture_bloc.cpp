/*
 * Loads the capture of an activity run, its equipments and their readings, and publishes them
 * merged with what the device has stored. onGet puts the run in hand, which the reading handlers
 * need through instanceInHand. Server answers are written to the boxes as they arrive, and
 * storedEquipments and storedSurveys rebuild the same data from there when the server is
 * unreachable. After a wait, handlers compare m_generation, and where needed the run or equipment,
 * so that an outdated answer is not published. Failures pass through failureOf, which logs and
 * sorts them, and failed, which puts them in the state.
 */
#include "blocs/activity/activity_capture_bloc.h"

#include "blocs/activity/activity_capture_values.h"
#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "models/activity/survey_utils.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/activity_boxes.h"

#include <QSet>

#include <stdexcept>

namespace tarvik {

namespace {

// Stored ids may come as an integer, a double or text, so 12, 12.0 and "12" all match id 12. Text
// is compared with the plain decimal form, so "012" does not match.
bool captureSameId(const Value &v, qint64 id)
{
    return (v.isInt() && v.toInt() == id) || (v.isDouble() && v.toDouble() == double(id))
            || (v.isText() && v.toText() == QString::number(id));
}

} // namespace

// ---- The state ----

ActivityCaptureState ActivityCaptureState::mappingConditions() const
{
    // Without data or conditions there is nothing to judge, and the state comes back unchanged.
    // Otherwise the judged conditions go into a copy; the held state changes once a caller
    // publishes the result.
    if (!data || !data->activityConditions || data->activityConditions->isEmpty())
        return *this;
    ActivityCaptureState s = *this;
    s.data = data->copyWith(data->equipments, judgeConditions(*data->activityConditions, surveys));
    return s;
}

// ---- Construction and what the handler files share ----

ActivityCaptureBloc::ActivityCaptureBloc(ActivityCaptureDeps deps) : m_deps(deps)
{
    setPublicationLog(lcLogicActivity(), "ActivityCaptureBloc");
    on(&ActivityCaptureBloc::onGetAll);
    on(&ActivityCaptureBloc::onGet);
    on(&ActivityCaptureBloc::onGetSurveys);
    on(&ActivityCaptureBloc::onCalculate);
    on(&ActivityCaptureBloc::onValidatedEquipment);
    on(&ActivityCaptureBloc::onSurveyCompleted);
    on(&ActivityCaptureBloc::onResetSurvey);
    on(&ActivityCaptureBloc::onLinkProcess);
    on(&ActivityCaptureBloc::onResetState);
    on(&ActivityCaptureBloc::onResetEquipmentState);
    on(&ActivityCaptureBloc::onUserReset);
    registerUpdateHandlers();
    registerAttachmentHandlers();
    registerSyncHandlers();
}

// Changes the run without loading or publishing. A load by onGet still waiting for another run
// then finds a different id and publishes nothing.
void ActivityCaptureBloc::setActivityInstance(std::optional<ActivityInstance> instance)
{
    m_activityInstance = std::move(instance);
}

// Throws when no run is in hand, so the handlers here reach it inside a try and report the
// failure. The reference points into m_activityInstance and must not be kept across a wait, during
// which the run can be replaced or cleared.
const ActivityInstance &ActivityCaptureBloc::instanceInHand() const
{
    if (!m_activityInstance)
        throw std::logic_error("no activity run loaded in the capture");
    return *m_activityInstance;
}

// Keeps the rest of the state. The counter makes two identical failures in a row give different
// states, for example failures 3 and then 4.
ActivityCaptureState ActivityCaptureBloc::failed(ActivityCaptureState s, CaptureFailure failure)
{
    s.status = StatusEnum::error;
    s.failure = failure;
    ++s.failures;
    return s;
}

// Sorts an exception into offline, server or unexpected and logs it under the given text. Callers
// treat offline apart, since stored data can stand in for the answer. The pointer must hold an
// exception.
CaptureFailure ActivityCaptureBloc::failureOf(const std::exception_ptr &error, const char *what)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            qCInfo(lcLogicActivity) << what << ": server unreachable";
            return CaptureFailure::offline;
        }
        qCWarning(lcLogicActivity) << what << ": server answered" << e.status();
        return CaptureFailure::server;
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << what << ":" << e.what();
    } catch (...) {
        qCWarning(lcLogicActivity) << what << ": unknown failure";
    }
    return CaptureFailure::unexpected;
}

QList<Survey> ActivityCaptureBloc::makeSurveys(const QList<Survey> &readings,
                                               std::optional<qint64> processId) const
{
    // The first pass gathers the ids that options of other readings refer to. If reading 10 has an
    // option pointing to 11, then 11 starts hidden and 10 stays visible. This needs a pass of its
    // own because a follow-up may come before the reading that names it.
    QSet<qint64> followUps;
    for (const Survey &r : readings) {
        if (!r.optionReleves)
            continue;
        for (const Value &id : r.optionReleves->values())
            if (id.isNumber() || id.isText())
                followUps.insert(id.isText() ? id.toText().toLongLong() : id.toInt());
    }
    QList<Survey> out;
    out.reserve(readings.size());
    for (const Survey &r : readings)
        out.append(r.copyWith(
                {.value = r.value, .hidden = followUps.contains(r.id), .parentId = r.parentId}));
    // Values already entered for this process are applied again, so the follow-ups they call for
    // are shown. A process without kept values yields no map and leaves the list as built.
    const Value kept = processId ? state().surveyValues.value(*processId) : Value();
    if (kept.isMap()) {
        for (const auto &[key, value] : kept.toMap()) {
            const qint64 id = key.isInt() ? key.toInt() : key.toText().toLongLong();
            // Each step works on the list the previous one returned, so what earlier values
            // revealed is kept.
            out = showSurveys(std::move(out), id, value);
        }
    }
    return out;
}

std::optional<ActivityCapture>
ActivityCaptureBloc::updateActivityCapture(const std::optional<Equipment> &equipment,
                                           std::optional<bool> completed) const
{
    // Returns the capture unchanged when there is no data, no equipment, or completed is unset or
    // false.
    const std::optional<ActivityCapture> &data = state().data;
    if (!data || !equipment || !completed.value_or(false))
        return data;
    QList<Equipment> equipments = data->equipments.toList();
    for (Equipment &e : equipments) {
        if (e.id == equipment->id) {
            // The row is replaced by the equipment passed in, not just marked, so that equipment's
            // other fields replace the listed ones too. An equipment that is not listed changes
            // nothing.
            e = equipment->copyWith({.validated = true, .completed = true});
            return data->copyWith(TypedList<Equipment>(equipments), data->activityConditions);
        }
    }
    return data;
}

// Saves readings in two places: the readings themselves with the activity, and their values with
// the run. storedSurveys later lays the run's values over the activity's readings. Both records
// must already be stored, or nothing is written.
void ActivityCaptureBloc::updateLocalSurveys(const QList<Survey> &readings, bool recordPrevious)
{
    const ActivityInstance &inHand = instanceInHand();
    const std::optional<Activity> activity = m_deps.activities.get(MapKey(inHand.activityId));
    const std::optional<ActivityInstance> instance = m_deps.instanceBox.get(MapKey(inHand.id));
    if (!activity || !instance)
        return;
    QList<Survey> indexed = activity->surveys.toList();
    for (const Survey &r : readings) {
        Survey::Changes changes;
        // A number outside its bounds is remembered as the previous value: with bounds 0 and 10, a
        // 12 is recorded and a 7 is not.
        if (recordPrevious) {
            const std::optional<double> number = surveyNumber(r.value);
            const bool outOfBounds
                    = number && outsideBounds(*number, r.borneInferieure, r.borneSuperieure);
            changes.previousValue = outOfBounds ? r.value : Value(QString());
        }
        Survey stored = r.copyWith(changes);
        // When no previous value is to be recorded, the one the reading came with is kept as it
        // is.
        if (!recordPrevious)
            stored.previousValue = r.previousValue;
        // Readings are matched by id and new ones appended, so those of the activity's other
        // equipments stay in the list.
        bool replaced = false;
        for (Survey &s : indexed) {
            if (s.id == r.id) {
                s = stored;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            indexed.append(stored);
    }
    m_deps.activities.put(MapKey(activity->id),
                          activity->copyWith(TypedList<Survey>(indexed), activity->equipmentIds));
    // Starts from the values the run already has; a reading with the same id overwrites its value
    // and the others remain.
    ValueMap values = instance->surveyValues.value_or(ValueMap());
    for (const Survey &r : readings)
        values.insert(MapKey(r.id), r.value);
    m_deps.instanceBox.put(MapKey(instance->id), instance->copyWith({.surveyValues = values}));
}

// ---- Loading ----

QCoro::Task<void> ActivityCaptureBloc::onGetAll(const ActivityCaptureGetAllEvent &)
{
    const quint64 generation = m_generation;
    std::optional<ActivityCapture> stored;
    // An unreadable box is treated as an empty one, and the server is asked instead.
    try {
        stored = m_deps.captureBox.get();
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Stored capture unreadable:" << e.what();
    }
    // A stored capture ends the handler here, so the server is asked just when nothing usable is
    // stored.
    if (stored) {
        ActivityCaptureState s = state();
        s.capture = std::move(stored);
        s.status = StatusEnum::success;
        emitState(std::move(s));
        co_return;
    }
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    std::exception_ptr error;
    ActivityCapture answer;
    try {
        answer = co_await m_deps.captures.getActivityCaptures();
    } catch (...) {
        error = std::current_exception();
    }
    // Checked before the box is written as well as before publishing, so a capture requested
    // before a user reset is not stored after it.
    if (generation != m_generation)
        co_return;
    if (error) {
        const CaptureFailure failure = failureOf(error, "Captures of all activities not loaded");
        ActivityCaptureState s = state();
        // Being offline is not shown as a failure: the state keeps the capture it has, possibly
        // none.
        if (failure == CaptureFailure::offline) {
            s.status = StatusEnum::success;
            emitState(std::move(s));
        } else {
            emitState(failed(std::move(s), failure));
        }
        co_return;
    }
    try {
        // Stored before the answer is moved into the state below. A failed write is logged and the
        // answer still published.
        m_deps.captureBox.put(answer);
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Capture of all activities not stored:" << e.what();
    }
    ActivityCaptureState s = state();
    s.capture = std::move(answer);
    s.status = StatusEnum::success;
    emitState(std::move(s));
}

// Picks the run's equipments out of the stored capture of all activities, using the ids kept by
// storeEquipmentIds. Both records are needed; without them the result is empty. After an
// exception, whatever was gathered so far is returned.
QList<Equipment> ActivityCaptureBloc::storedEquipments(const ActivityInstance &inHand) const
{
    QList<Equipment> out;
    try {
        const std::optional<ActivityInstance> instance = m_deps.instanceBox.get(MapKey(inHand.id));
        const std::optional<ActivityCapture> all = m_deps.captureBox.get();
        if (!instance || !all || instance->equipmentIds.isEmpty())
            return out;
        for (const Equipment &e : all->equipments.toList()) {
            if (!e.equipmentId || e.activiteId != inHand.activityId)
                continue;
            for (const Value &id : instance->equipmentIds.values()) {
                if (captureSameId(id, *e.equipmentId)) {
                    out.append(e);
                    // Stops at the first match, so an id listed twice does not add the equipment
                    // twice.
                    break;
                }
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity)
                << "Stored equipments of run" << inHand.id << "unreadable:" << e.what();
    }
    return out;
}

// Replaces the run's id list with that of the fresh capture, so that storedEquipments can find the
// same equipments offline. Nothing is written when the run itself is not stored, and a failure is
// logged without stopping the load.
void ActivityCaptureBloc::storeEquipmentIds(const ActivityInstance &inHand,
                                            const ActivityCapture &capture)
{
    try {
        const std::optional<ActivityInstance> instance = m_deps.instanceBox.get(MapKey(inHand.id));
        if (!instance)
            return;
        ValueList ids;
        for (const Equipment &e : capture.equipments.toList())
            ids.append(orNull(e.equipmentId));
        m_deps.instanceBox.put(
                MapKey(instance->id),
                instance->copyWith({.equipmentIds = TypedList<Value>::fromValues(std::move(ids))}));
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Equipments of run" << inHand.id << "not stored:" << e.what();
    }
}

QCoro::Task<void> ActivityCaptureBloc::onGet(const ActivityCaptureGetEvent &event)
{
    const quint64 generation = m_generation;
    const ActivityInstance instance = event.activityInstance;
    // Set before the wait: a second onGet replaces it, and the first one then sees a different id
    // and leaves publishing to the second.
    m_activityInstance = instance;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    std::exception_ptr error;
    ActivityCapture answer;
    try {
        ValueMap query{{"instanceId", instance.id}};
        answer = co_await m_deps.captures.getActivityCapture(instance.activityId, std::move(query));
    } catch (...) {
        error = std::current_exception();
    }
    // Another run was opened meanwhile: its own load publishes.
    if (generation != m_generation || !m_activityInstance || m_activityInstance->id != instance.id)
        co_return;
    if (error) {
        const CaptureFailure failure = failureOf(error, "Capture of the run not loaded");
        if (failure != CaptureFailure::offline) {
            emitState(failed(state(), failure));
            co_return;
        }
        // Offline, the capture is rebuilt from storage with an empty list of conditions, which
        // mappingConditions passes through unjudged. It counts as success even with no equipment
        // found.
        ActivityCapture local;
        local.equipments = TypedList<Equipment>(storedEquipments(instance));
        local.activityConditions = TypedList<ActivityCondition>();
        ActivityCaptureState s = state();
        s.data = std::move(local);
        s.status = StatusEnum::success;
        emitState(std::move(s));
        co_return;
    }
    // Must come before the move below, which takes the equipments out of the answer.
    storeEquipmentIds(instance, answer);
    ActivityCaptureState s = state();
    s.data = std::move(answer);
    s.status = StatusEnum::success;
    emitState(std::move(s));
}

// Rebuilds an equipment's readings in three steps: the activity's readings for it, then the run's
// values, then photos waiting to be sent. Throws when no run is in hand; a run that is not stored
// leaves the activity's own values.
QList<Survey> ActivityCaptureBloc::storedSurveys(qint64 equipmentId) const
{
    const ActivityInstance &inHand = instanceInHand();
    const std::optional<Activity> activity = m_deps.activities.get(MapKey(inHand.activityId));
    const std::optional<ActivityInstance> instance = m_deps.instanceBox.get(MapKey(inHand.id));
    QList<Survey> out;
    if (!activity || activity->surveys.isEmpty())
        return out;
    const ValueMap values = instance ? instance->surveyValues.value_or(ValueMap()) : ValueMap();
    for (const Survey &r : activity->surveys.toList()) {
        if (r.equipmentId != equipmentId)
            continue;
        const MapKey key(r.id);
        // Tests for the key and not for a value, so a null the run has stored also replaces the
        // activity's value.
        out.append(values.contains(key)
                           ? r.copyWith({.value = values.value(key), .parentId = r.parentId})
                           : r);
    }
    // Photos taken offline are kept apart until the replay sends them.
    const Value photos = m_deps.captureBox.store()
                                 .box(QString::fromLatin1(offline::kCacheBox), BoxKind::untyped())
                                 .get(MapKey(offline::kReadingImagesCacheKey));
    const Value &ofEquipment = photos[MapKey(inHand.activityId)][MapKey(equipmentId)];
    for (const Value &v : ofEquipment.toList()) {
        const Survey *photo = v.record<Survey>();
        if (!photo)
            continue;
        // A waiting photo replaces the whole reading with its id, after the run's values were laid
        // over, so the photo wins. A photo without a matching reading is skipped.
        for (Survey &r : out) {
            if (r.id == photo->id) {
                r = *photo;
                break;
            }
        }
    }
    return out;
}

QCoro::Task<void> ActivityCaptureBloc::onGetSurveys(const ActivityCaptureSurveysGetEvent &event)
{
    const quint64 generation = m_generation;
    const Equipment equipment = event.equipment;
    const std::optional<qint64> processId = event.processId;
    const std::optional<bool> previousCompleted = event.previousCompleted;
    // Read before the loading state puts the new equipment in its place; it is the one marked
    // completed once the readings arrive.
    const std::optional<Equipment> previous = state().equipment;
    ActivityCaptureState loading = state();
    loading.equipment = equipment;
    loading.surveys.clear();
    loading.graphical = Graphical{};
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));

    std::exception_ptr error;
    QList<Survey> sorted;
    Graphical graphical;
    try {
        // Thrown inside the try so that it is reported like other failures. It counts as
        // unexpected, so the offline branch below can rely on the id being present.
        if (!equipment.equipmentId)
            throw std::invalid_argument("the equipment carries no registry id");
        const qint64 instanceId = instanceInHand().id;
        QCoro::Task<QList<Survey>> surveysCall = m_deps.captures.getActivityCaptureSurveys(
                *equipment.equipmentId, instanceId, equipment.id);
        const QList<Survey> loaded = co_await surveysCall;
        sorted = sortSurveysWithGrouping(loaded);
        // A user reset during the wait clears the run, and the update would then throw, so it is
        // skipped.
        if (generation == m_generation)
            updateLocalSurveys(sorted, false);
        QCoro::Task<Graphical> graphicalCall
                = m_deps.captures.getActivityCaptureGraphical(*equipment.equipmentId);
        // If this second call fails offline, the readings just stored above are what the offline
        // branch reads back.
        graphical = co_await graphicalCall;
    } catch (...) {
        error = std::current_exception();
    }
    // A later choice of equipment publishes its own readings.
    if (generation != m_generation || !state().equipment || state().equipment->id != equipment.id)
        co_return;
    if (error) {
        const CaptureFailure failure = failureOf(error, "Readings of the equipment not loaded");
        if (failure != CaptureFailure::offline) {
            emitState(failed(state(), failure));
            co_return;
        }
        ActivityCaptureState s = state();
        try {
            s.surveys = makeSurveys(storedSurveys(*equipment.equipmentId), processId);
        } catch (...) {
            emitState(failed(std::move(s),
                             failureOf(std::current_exception(), "Stored readings unreadable")));
            co_return;
        }
        s.status = StatusEnum::success;
        emitState(std::move(s));
        co_return;
    }
    // Taken afresh after the waits, so changes published meanwhile are kept.
    ActivityCaptureState s = state();
    try {
        s.data = updateActivityCapture(previous, previousCompleted);
        s.surveys = makeSurveys(sorted, processId);
    } catch (...) {
        emitState(failed(std::move(s), failureOf(std::current_exception(), "Readings unreadable")));
        co_return;
    }
    s.graphical = std::move(graphical);
    s.status = StatusEnum::success;
    emitState(std::move(s));
}

// ---- Equipment marks and progress ----

QCoro::Task<void>
ActivityCaptureBloc::onValidatedEquipment(const ActivityCaptureSurveyValidatedEvent &event)
{
    const std::optional<ActivityCapture> &data = state().data;
    if (!data)
        co_return;
    try {
        QList<Equipment> equipments = data->equipments.toList();
        for (Equipment &e : equipments) {
            // Puts the event's equipment in place of the listed one with the mark given, which may
            // also take a mark away. When no row matches, nothing is published.
            if (e.id == event.equipment.id) {
                e = event.equipment.copyWith({.validated = event.validated});
                ActivityCaptureState s = state();
                s.data = data->copyWith(TypedList<Equipment>(equipments), data->activityConditions);
                emitState(std::move(s));
                co_return;
            }
        }
    } catch (...) {
        emitState(failed(state(), failureOf(std::current_exception(), "Equipment not marked")));
    }
}

QCoro::Task<void>
ActivityCaptureBloc::onSurveyCompleted(const ActivityCaptureSurveyCompletedEvent &)
{
    ActivityCaptureState s = state();
    try {
        // Marks the equipment in hand as validated and completed. With no equipment or no data the
        // capture stays as it is, and success is published anyway.
        s.data = updateActivityCapture(s.equipment, true);
    } catch (...) {
        emitState(
                failed(std::move(s), failureOf(std::current_exception(), "Equipment not marked")));
        co_return;
    }
    s.status = StatusEnum::success;
    emitState(std::move(s));
}

QCoro::Task<void> ActivityCaptureBloc::onCalculate(const ActivityCaptureCalculateEvent &event)
{
    const quint64 generation = m_generation;
    std::exception_ptr error;
    int progress = 0;
    try {
        // The id in the event comes first; otherwise the run in hand is used, and having none ends
        // in a published failure.
        const qint64 id
                = event.activityInstanceId ? *event.activityInstanceId : instanceInHand().id;
        QCoro::Task<int> call
                = m_deps.instances.updateActivityInstance(ValueMap{{"activiteInstanceId", id}});
        progress = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (error) {
        emitState(failed(state(), failureOf(error, "Progress of the run not read")));
        co_return;
    }
    // Changes the progress alone and leaves the status to the loading handlers.
    ActivityCaptureState s = state();
    s.progress = progress;
    emitState(std::move(s));
}

// ---- Resets ----

QCoro::Task<void> ActivityCaptureBloc::onResetSurvey(const ActivityCaptureSurveysResetEvent &)
{
    // Clears the kept values but not the readings on show; makeSurveys then has no kept values to
    // reveal follow-ups at the next load.
    ActivityCaptureState s = state();
    s.surveyValues.clear();
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> ActivityCaptureBloc::onResetState(const ActivityCaptureResetEvent &)
{
    const ActivityCaptureState &now = state();
    // Starts from a blank state and copies over what must survive, so a field added to the state
    // is reset unless it is copied here. The failure count goes along so that it does not start
    // again from zero.
    ActivityCaptureState s;
    s.equipment = now.equipment;
    s.processId = now.processId;
    s.surveyValues = now.surveyValues;
    s.objectActivityValues = now.objectActivityValues;
    s.failures = now.failures;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void>
ActivityCaptureBloc::onResetEquipmentState(const ActivityCaptureEquipmentResetEvent &)
{
    const ActivityCaptureState &now = state();
    // Keeps the same fields as onResetState except the equipment. Readings still being loaded then
    // find no equipment in hand and are not published.
    ActivityCaptureState s;
    s.processId = now.processId;
    s.surveyValues = now.surveyValues;
    s.objectActivityValues = now.objectActivityValues;
    s.failures = now.failures;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> ActivityCaptureBloc::onUserReset(const ActivityCaptureUserResetEvent &)
{
    // Makes the handlers that compare generations drop the answers they are waiting for. The run
    // and the state are cleared, while the failure count is carried over.
    ++m_generation;
    m_activityInstance.reset();
    ActivityCaptureState s;
    s.failures = state().failures;
    emitState(std::move(s));
    co_return;
}

// ---- Link of non-conform readings ----

ValueMap linkProcessBody(const ActivityCaptureState &state,
                         const std::optional<ActivityInstance> &instance, qint64 processId)
{
    // Gives one entry per value, in order: values with ids 5 and 8 become two captures whose
    // objectValueId is 5 and 8. Without values the list is empty.
    ValueList captures;
    for (const ValueMap &value : state.objectActivityValues) {
        ValueMap capture;
        capture.insert("objectValueId", value.value("id"));
        captures.append(Value(std::move(capture)));
    }
    ValueMap body;
    // A run or equipment that is not in hand is sent as null, which onLinkProcess uses to
    // recognise that there is no equipment.
    body.insert("activeInstanceId", instance ? Value(instance->id) : Value());
    body.insert("equipmentId",
                state.equipment && state.equipment->equipmentId
                        ? Value(*state.equipment->equipmentId)
                        : Value());
    body.insert("processId", processId);
    body.insert("captures", Value(std::move(captures)));
    return body;
}

QCoro::Task<void>
ActivityCaptureBloc::onLinkProcess(const ActivityCaptureSurveysLinkProcessEvent &event)
{
    // Built before the wait, so the link describes the readings as they were when it was asked
    // for.
    ValueMap body = linkProcessBody(state(), m_activityInstance, event.processId);
    // Without an equipment in hand there is nothing to link.
    if (body.value("equipmentId").isNull())
        co_return;
    const quint64 generation = m_generation;
    std::exception_ptr error;
    try {
        co_await m_deps.captures.linkProcess(std::move(body));
    } catch (...) {
        error = std::current_exception();
    }
    // A successful link publishes nothing; a failure is published unless the user was reset
    // meanwhile.
    if (error && generation == m_generation) {
        // Held in a local because failureOf receives a bare pointer to its characters, which must
        // stay valid during the call.
        const QByteArray what
                = "Readings not linked to process " + QByteArray::number(event.processId);
        emitState(failed(state(), failureOf(error, what.constData())));
    }
}

} // namespace tarvik
