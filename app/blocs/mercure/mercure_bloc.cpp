/*
 * Stores records that the server pushes into the device's boxes and follows the replay of earlier
 * changes. onStart asks the repository for the replay with the saved time, and onParse takes each
 * event: a "completed" one ends the replay, the others go to storePushedRecords, which picks
 * reader and box by type. Both handlers share the completion counter, which lets onStart notice an
 * end that arrived while it was waiting. A content that cannot be read is logged and dropped,
 * without a change of state.
 */
#include "blocs/mercure/mercure_bloc.h"

#include "blocs/mercure/mercure_log.h"
#include "core/clock.h"
#include "core/log.h"
#include "models/activity/activity.h"
#include "models/activity/survey.h"
#include "models/document/document.h"
#include "models/document/log.h"
#include "models/location/location.h"
#include "models/people/user.h"
#include "models/process/process.h"
#include "models/risk/mode_operatoire.h"
#include "models/risk/risk.h"
#include "models/routine/gamme.h"
#include "repositories/answer_shapes.h"
#include "repositories/mercure_repository.h"
#include "services/activity/activity_helpers.h"
#include "services/activity/activity_service.h"
#include "services/offline/queued_steps.h"
#include "services/process/form_utils.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"

#include <stdexcept>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicMercure, logic, mercure)

namespace {

const QString kCacheBox = QStringLiteral("cache");

// A list content read whole by the entity's reader, or a throw. A reader that makes file
// addresses gets `context`.
template<class T>
QList<T> readAll(const Value &content, const QString &type, const ReadContext &context)
{
    if (!content.isList())
        throw AnswerShapeError(QStringLiteral("the content of a \"%1\" event is not a list")
                                       .arg(type)
                                       .toStdString());
    return answer::readList<T>(content, [&context](const ValueMap &json) {
        if constexpr (requires { T::fromJson(json, context); })
            return T::fromJson(json, context);
        else
            return T::fromJson(json);
    });
}

// One write of the records under their ids, awaited.
template<class T>
QCoro::Task<void> writeById(Store &store, const QString &boxName, const BoxKind &kind,
                            const QList<T> &records)
{
    // The records and the box kind come in by reference and the coroutine may suspend, so the
    // caller has to keep them alive until it has awaited the write.
    ValueMap entries;
    entries.reserve(records.size());
    for (const T &record : records)
        entries.insert(MapKey(record.id), Value::fromRecord(record));
    co_await store.box(boxName, kind).putAll(std::move(entries));
}

template<class Box, class T>
QCoro::Task<void> storeList(Store &store, const Value &content, const QString &type,
                            ReadContext context)
{
    // The whole list is read before the box is touched, so a content that throws leaves the box as
    // it was.
    const QList<T> records = readAll<T>(content, type, context);
    // Named: GCC 12 mishandles the temporaries of a co_await expression.
    const QString boxName = Box::name();
    const BoxKind kind = Box::kind();
    co_await writeById<T>(store, boxName, kind, records);
}

QList<Process> readProcesses(const Value &content)
{
    if (!content.isList())
        throw AnswerShapeError("the content of a \"workflow\" event is not a list");
    QList<Process> processes;
    for (const Value &item : content.toList()) {
        ValueMap json = answer::object(item);
        // Computed from the raw object and put in before fromJson, which sees it as if it had been
        // a field of the content.
        json.insert(MapKey(QStringLiteral("nomCourt")), Value(getFirstMetricData(json)));
        processes.append(Process::fromJson(json));
    }
    return processes;
}

// False for null, for a number, text or boolean, and for an empty list or object.
bool hasPushedContent(const Value &content)
{
    return (content.isList() && !content.toList().isEmpty())
            || (content.isMap() && !content.toMap().isEmpty());
}

} // namespace

QCoro::Task<void> storePushedRecords(Store &store, const ValueMap &event, ReadContext context)
{
    const Value &typeValue = event.value("type");
    const QString type = typeValue.isText() ? typeValue.toText() : QString();
    const Value content = event.value("content");
    // An empty list ends here, so it does not clear a box.
    if (!hasPushedContent(content))
        co_return;
    if (type == u"workflow") {
        // A pushed copy does not take back a step whose action still waits on the device.
        ProcessBox processes(store);
        // The merge gets the box while it still holds the device's copies, so it has to come
        // before addAll.
        QList<Process> pushed = offline::keepingQueuedSteps(processes, readProcesses(content));
        co_await processes.addAll(std::move(pushed));
    } else if (type == u"mode_operator") {
        co_await storeList<ModeOperatoireBox, ModeOperatoire>(store, content, type, context);
    } else if (type == u"activity_instance") {
        // One object is expected here, so a non-empty list passes the check above and throws at
        // this point.
        if (!content.isMap())
            throw AnswerShapeError("the content of an \"activity_instance\" event is not an "
                                   "object");
        ActivityBox activities(store);
        // The instances are derived from the pushed object with the activity box at hand, then
        // passed through keepingTrackIds with the instance box, which must still hold the earlier
        // copies; both steps therefore precede the write.
        const QList<ActivityInstance> instances = ActivityService::keepingTrackIds(
                ActivityInstanceBox(store), getActivityInstances(activities, content, context));
        const QString boxName = ActivityInstanceBox::name();
        const BoxKind kind = ActivityInstanceBox::kind();
        co_await writeById<ActivityInstance>(store, boxName, kind, instances);
    } else if (type == u"activity_equipment") {
        const ActivityCapture capture = ActivityCapture::fromJson(answer::object(content), context);
        // A single record under a fixed key, so a new capture takes the place of the one before.
        co_await store.box(ActivityCaptureBox::name(), ActivityCaptureBox::kind())
                .put(ActivityCaptureBox::recordKey(), Value::fromRecord(capture));
    } else if (type == u"gamme") {
        co_await storeList<GammeModeleBox, GammeModele>(store, content, type, context);
    } else if (type == u"risk" || type == u"equipment_risks") {
        co_await storeList<RiskBox, Risk>(store, content, type, context);
    } else if (type == u"equipment_releves") {
        co_await storeList<SurveyBox, Survey>(store, content, type, context);
    } else if (type == u"equipment_documents") {
        co_await storeList<DocumentBox, Document>(store, content, type, context);
    } else if (type == u"equipment_logs") {
        co_await storeList<LogBox, Log>(store, content, type, context);
    } else if (type == u"equipment_locations") {
        co_await storeList<LocationBox, Location>(store, content, type, context);
    } else if (type == u"user") {
        co_await storeList<UserBox, User>(store, content, type, context);
    }
}

MercureBloc::MercureBloc(MercureRepository &repository, Store &store, const Clock &clock)
    : m_repository(repository), m_store(store), m_clock(clock)
{
    setPublicationLog(lcLogicMercure(), "MercureBloc");
    on<MercureStartEvent>(&MercureBloc::onStart);
    on<MercureParseEvent>(&MercureBloc::onParse);
}

QCoro::Task<void> MercureBloc::onStart(const MercureStartEvent &)
{
    // With a count of 4 here, an end that arrives during the awaits below makes it 5 and sets the
    // state completed, and the loading state at the bottom is skipped. The flag alone would not
    // do: it may still be true from an earlier replay, and then the unchanged count lets loading
    // be published.
    const quint64 completionsBefore = m_completions;
    try {
        Box &cache = m_store.box(kCacheBox);
        const Value stored = cache.get(MapKey(QString::fromLatin1(kLastUpdatedKey)));
        std::optional<qint64> lastUpdated;
        // No stored time is fine and goes out as none; a type other than integer throws before the
        // repository is called and ends in the error state.
        if (stored.isInt())
            lastUpdated = stored.toInt();
        else if (!stored.isNull())
            throw std::runtime_error("the stored replay time is not an integer");
        co_await m_repository.startMercure(lastUpdated);
        // Taken and saved only once the start succeeded: when it throws, the former time stays and
        // the next start sends it again.
        const qint64 now = m_clock.nowMs();
        co_await m_store.box(kCacheBox).put(MapKey(QString::fromLatin1(kLastUpdatedKey)),
                                            Value(now));
    } catch (const std::exception &e) {
        qCWarning(lcHub) << "Replay of the pushed changes not started:" << e.what();
        emitState(MercureState{false, StatusEnum::error});
        co_return;
    }
    // The replay's end came through the hub before this answer: it stays completed.
    if (m_completions != completionsBefore && state().isCompleted)
        co_return;
    emitState(MercureState{false, StatusEnum::loading});
}

QCoro::Task<void> MercureBloc::onParse(const MercureParseEvent &event)
{
    const ValueMap &m = event.event;
    if (m.isEmpty())
        co_return;
    const Value &type = m.value("type");
    // Only a boolean true ends the replay. With any other content the event falls through to
    // storePushedRecords, where "completed" has no branch.
    if (type.isText() && type.toText() == u"completed") {
        const Value &content = m.value("content");
        if (content.isBool() && content.toBool()) {
            ++m_completions;
            emitState(MercureState{true, StatusEnum::success});
            co_return;
        }
    }
    try {
        co_await storePushedRecords(m_store, m, m_repository.readContext());
    } catch (const std::exception &e) {
        qCWarning(lcHub).noquote()
                << "Pushed records of type" << (type.isText() ? type.toText() : QStringLiteral("?"))
                << "not stored:" << e.what();
    }
}

} // namespace tarvik
