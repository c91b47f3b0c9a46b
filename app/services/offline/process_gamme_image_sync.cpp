#include "config/api_client.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/gamme_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"
#include "storages/abstract_box.h"
#include "storages/process_boxes.h"

#include <QDateTime>
#include <QFile>

namespace tarvik {

namespace {

using offline::QueuedWork;
using offline::WorkOutcome;
using offline::WorkRef;

Box &routineImageQueueBox(const char *name)
{
    return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
}

// "2500-31-1700000000000" is a picture of process 2500.
std::optional<qint64> imageProcessOf(const MapKey &key)
{
    if (!key.isText())
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.toText().section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    if (!ok || key.toText().count(QLatin1Char('-')) < 2)
        return std::nullopt;
    return id;
}

// "Photo de gamme du processus « Intervention chaufferie »", or the id without a stored copy.
QString routineImageLabel(const ProcessBox &processes, qint64 processId)
{
    QString name;
    try {
        if (const std::optional<Process> p = processes.get(MapKey(processId)))
            name = p->name.value_or(QString()).trimmed();
    } catch (const std::exception &) {
        name.clear();
    }
    const QString what = uiText(u"Photo de gamme du processus");
    if (name.isEmpty())
        return what + QStringLiteral(" (") + QString::number(processId) + QLatin1Char(')');
    return what + QStringLiteral(" « ") + name + QStringLiteral(" »");
}

// The queued image written to a file of its own name, ready to upload; none when it cannot be.
std::optional<QString> writeQueuedImage(const ValueMap &image)
{
    const SystemClock clock;
    const QString name = offline::safeFileName(image.value("name").toText(), clock);
    return offline::writeOfflineFile(name, offline::base64ToBytes(image.value("image").toText()));
}

// The cells of `rows` that hold `local` hold `server`.
bool replaceInRows(Value *rows, const Value &local, const Value &server)
{
    if (!rows || !rows->isList())
        return false;
    bool changed = false;
    for (Value &row : rows->list()) {
        if (!row.isMap())
            continue;
        for (auto &[column, cell] : row.map()) {
            if (cell == local) {
                cell = server;
                changed = true;
            }
        }
    }
    return changed;
}

// The server ids of the pictures uploaded, by the local key their rows held: {"id", "at"}, kept a
// month, long after any copy of the values built before an upload has been sent.
const char *const kUploadedImagesKey = "routineImageIds";
constexpr qint64 kUploadedImageKeepMs = 30LL * 24 * 3600 * 1000;

ValueMap uploadedImages()
{
    try {
        const std::optional<Value> stored
                = routineImageQueueBox(offline::kCacheBox).find(MapKey(kUploadedImagesKey));
        if (stored && stored->isMap())
            return stored->toMap();
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "The ids of the uploaded routine pictures cannot be read:"
                             << e.what();
    }
    return {};
}

// Recorded before the picture leaves its queue: every copy of the values that still names the
// local key gets the id when it goes.
QCoro::Task<void> recordUploaded(QString localKey, Value serverId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ValueMap kept;
    for (const auto &[key, record] : uploadedImages()) {
        if (record["at"].isInt() && now - record["at"].toInt() < kUploadedImageKeepMs)
            kept.insert(key, record);
    }
    kept.insert(MapKey(localKey), ValueMap{{"id", serverId}, {"at", now}});
    co_await routineImageQueueBox(offline::kCacheBox)
            .put(MapKey(kUploadedImagesKey), Value(std::move(kept)));
}

// The queued values of the process, where they name the picture's local key, name its server id.
QCoro::Task<void> queuedValuesWithImage(qint64 processId, Value local, Value server)
{
    Box &values = routineImageQueueBox(offline::kDataBox);
    const MapKey key(processId);
    const std::optional<Value> stored = values.find(key);
    if (!stored || !stored->isMap())
        co_return;
    ValueMap body = stored->toMap();
    ValueMap raw = body.value("rawData").toMap();
    if (!ProcessGammeTypeService::replaceImageInRows(raw, local, server))
        co_return;
    body.insert("rawData", Value(std::move(raw)));
    co_await values.put(key, Value(std::move(body)));
}

// Routine row pictures taken while the server could not be reached, one upload each. They go
// before the saved values (whose rows name them by their local key) and are about their
// process: one kept or refused holds that process's values, which would carry the local key.
class RoutineImageQueue final : public offline::ReplayQueue
{
public:
    RoutineImageQueue(ApiClient &api, ProcessBox &processes)
        : m_routines(api), m_processBox(processes)
    { }

    QString name() const override { return QString::fromLatin1(offline::kRoutineImageBox); }
    QString title() const override { return uiText(u"Photos des gammes"); }
    QStringList boxes() const override { return {name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        try {
            for (const auto &[key, value] :
                 offline::OfflineQueue(offline::kRoutineImageBox).entries()) {
                const std::optional<qint64> process = imageProcessOf(key);
                if (!process || !value.isMap() || !value["image"].isText()) {
                    qCWarning(lcOffline) << "A queued routine picture cannot be read, it stays:"
                                         << key.toString();
                    continue;
                }
                QueuedWork w;
                w.key = key;
                w.stored = value;
                w.label = routineImageLabel(m_processBox, *process);
                w.about.append(WorkRef{offline::kProcessWork, *process});
                out.append(std::move(w));
            }
        } catch (const std::exception &e) {
            qCWarning(lcOffline) << "The queued routine pictures cannot be read:" << e.what();
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const std::optional<Value> entry
                = routineImageQueueBox(offline::kRoutineImageBox).find(work.key);
        const std::optional<qint64> process = imageProcessOf(work.key);
        if (!entry || !entry->isMap() || !process)
            co_return WorkOutcome::gone();
        const std::optional<QString> path = writeQueuedImage(entry->toMap());
        if (!path)
            co_return WorkOutcome::kept(
                    QStringLiteral("the picture could not be written to a file"));
        ValueMap answer;
        try {
            answer = co_await m_routines.uploadImage(*path);
        } catch (...) {
            QFile::remove(*path);
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        QFile::remove(*path);
        const Value server = answer.value("id");
        if (server.isNull())
            co_return WorkOutcome::kept(QStringLiteral("the upload was answered without an id"));
        // The rows name the picture by the key it was queued under, kept across id changes.
        const Value &own = (*entry)["id"];
        const QString localKey = own.isText() ? own.toText() : work.key.toString();
        const Value local(localKey);
        co_await recordUploaded(localKey, server);
        co_await queuedValuesWithImage(*process, local, server);
        co_await ProcessGammeTypeService::updateProcessGammeImage(m_processBox, *process, localKey,
                                                                  answer);
        // Unless queued again meanwhile.
        const std::optional<Value> now
                = routineImageQueueBox(offline::kRoutineImageBox).find(work.key);
        if (now && *now == *entry)
            co_await routineImageQueueBox(offline::kRoutineImageBox).deleteKey(work.key);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != offline::kProcessWork || local.id == server)
            co_return;
        Box &images = routineImageQueueBox(offline::kRoutineImageBox);
        const QString prefix = QString::number(local.id) + QLatin1Char('-');
        const auto entries = offline::OfflineQueue(offline::kRoutineImageBox).entries();
        for (const auto &[key, value] : entries) {
            if (!key.isText() || !key.toText().startsWith(prefix))
                continue;
            // Its "id" stays the key the rows hold.
            const MapKey moved(QString::number(server) + QLatin1Char('-')
                               + key.toText().mid(prefix.size()));
            co_await images.put(moved, value);
            co_await images.deleteKey(key);
        }
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        Box &images = routineImageQueueBox(offline::kRoutineImageBox);
        if (images.containsKey(work.key))
            co_await images.deleteKey(work.key);
    }

private:
    GammeRepository m_routines;
    ProcessBox &m_processBox;
};

} // namespace

bool ProcessGammeTypeService::replaceImageInRows(ValueMap &rawData, const Value &localKey,
                                                 const Value &serverId)
{
    // A routine keeps its rows under every element it spans, in the table ("manoeuvres") and
    // in its active copy ("gammeActive"/"rawData").
    bool changed = false;
    for (auto &[element, byModel] : rawData) {
        if (!byModel.isMap())
            continue;
        for (auto &[model, routine] : byModel.map()) {
            if (!routine.isMap())
                continue;
            changed |= replaceInRows(routine.map().find("manoeuvres"), localKey, serverId);
            if (Value *active = routine.map().find("gammeActive"); active && active->isMap())
                changed |= replaceInRows(active->map().find("rawData"), localKey, serverId);
        }
    }
    return changed;
}

bool ProcessGammeTypeService::withUploadedImages(ValueMap &rawData)
{
    bool changed = false;
    for (const auto &[key, record] : uploadedImages())
        changed |= replaceImageInRows(rawData, Value(key.toString()), record["id"]);
    return changed;
}

void ProcessGammeTypeService::addImageQueue(offline::OfflineReplay &replay, ApiClient &api,
                                            ProcessBox &processes)
{
    replay.addQueue(offline::kRoutineImageOrder,
                    std::make_shared<RoutineImageQueue>(api, processes));
}

} // namespace tarvik
