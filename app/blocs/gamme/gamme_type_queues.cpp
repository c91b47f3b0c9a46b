#include "blocs/gamme/gamme_type_queues.h"

#include "blocs/gamme/gamme_type_service.h"
#include "core/clock.h"
#include "core/translation_service.h"
#include "repositories/gamme_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "storages/routine_boxes.h"

#include <QFile>

#include <memory>

namespace tarvik {

namespace {

using offline::QueuedWork;
using offline::ReplayQueue;
using offline::WorkOutcome;
using offline::WorkRef;

using Notes = std::shared_ptr<const GammeTypeReplayNotes>;

// What a routine type waits for while its pictures are on the device. Not the routine type
// itself: the pictures of one made on the device go before its creation.
const QString kPicturesWork = QStringLiteral("gammeTypePictures");

// The marks of a picture the server took, until every queued routine type names its id: a run
// stopped in between does not upload it again.
const char *const kUploadedId = "uploadedId";
const char *const kUploadedPath = "uploadedPath";

WorkRef typeRef(qint64 id)
{
    return WorkRef{offline::kRoutineTypeWork, id};
}

WorkRef picturesRef(qint64 id)
{
    return WorkRef{kPicturesWork, id};
}

Box &imageBox()
{
    return boxStore().box(QString::fromLatin1(GammeTypeService::kImageBox), BoxKind::untyped());
}

struct QueuedType
{
    MapKey key;
    GammeType type;
};

// Every queued routine type that can be read; one that cannot stays stored and is left out.
QList<QueuedType> queuedTypes(const GammeTypeBox &stored)
{
    QList<QueuedType> out;
    QList<MapKey> keys;
    try {
        keys = stored.getAll().keys();
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "Routine type queue unreadable:" << e.what();
        return out;
    }
    for (const MapKey &key : keys) {
        try {
            if (std::optional<GammeType> t = stored.get(key))
                out.append({key, std::move(*t)});
        } catch (const std::exception &e) {
            qCWarning(lcOffline) << "Queued routine type" << key.toString()
                                 << "left out:" << e.what();
        }
    }
    return out;
}

std::optional<GammeType> queuedType(const GammeTypeBox &stored, const MapKey &key)
{
    try {
        return stored.get(key);
    } catch (const BoxValueError &e) {
        qCWarning(lcOffline) << "Queued routine type" << key.toString()
                             << "unreadable:" << e.what();
    }
    return std::nullopt;
}

bool namesPicture(const GammeType &type, const QString &key)
{
    const Value local(key);
    for (const ValueMap &row : type.rawData) {
        for (const auto &[column, cell] : row.entries()) {
            if (cell == local)
                return true;
        }
    }
    return false;
}

// What the replay compares a queued routine type by: what is sent of it, and its pictures.
Value entryForm(const GammeType &t)
{
    ValueList rows;
    for (const ValueMap &row : t.rawData)
        rows.append(row);
    return ValueMap{{"id", t.id},
                    {"libelle", t.libelle},
                    {"gammeModele", t.gammeModeleId},
                    {"isValid", t.isValid},
                    {"rawData", std::move(rows)},
                    {"arrImage", ValueList(t.arrImage.toList())}};
}

QString fingerprintOf(const GammeType &t)
{
    return QString::fromLatin1(offline::records::fingerprint(entryForm(t)));
}

// "Création de la gamme « Consignation pompe »", or the id when it has no name.
QString labelFor(QStringView kind, const GammeType &t)
{
    const QString what = uiText(kind);
    const QString name = t.libelle.trimmed();
    if (name.isEmpty())
        return what + QStringLiteral(" (") + QString::number(t.id) + QLatin1Char(')');
    return what + QStringLiteral(" « ") + name + QStringLiteral(" »");
}

// Every queued routine type that names the picture takes `uploaded` in its place (none: the
// picture leaves it).
QCoro::Task<void> rewritePicture(GammeTypeBox &stored, QString key,
                                 std::optional<ValueMap> uploaded)
{
    const QList<QueuedType> types = queuedTypes(stored);
    for (const QueuedType &q : types) {
        GammeType changed = GammeTypeService::withPicture(q.type, key, uploaded);
        if (!(changed == q.type))
            co_await stored.putAwaited(q.key, std::move(changed));
    }
}

// The pictures of a routine type that leaves the queue, unless another queued one names them.
QCoro::Task<void> dropPicturesOf(const GammeTypeBox &stored, GammeType gone)
{
    const QList<QueuedType> others = queuedTypes(stored);
    const QStringList pictures = GammeTypeService::localPictures(gone);
    for (const QString &key : pictures) {
        bool named = false;
        for (const QueuedType &q : others)
            named = named || namesPicture(q.type, key);
        if (!named)
            co_await imageBox().deleteKey(MapKey(key));
    }
}

// ---- pictures ----

class PictureQueue final : public ReplayQueue
{
public:
    PictureQueue(GammeRepository &gammes, GammeTypeBox &types, Notes notes)
        : m_gammes(gammes), m_types(types), m_notes(std::move(notes))
    { }

    QString name() const override { return kGammeTypePictureQueue; }
    QString title() const override { return uiText(u"Photos des gammes"); }
    QStringList boxes() const override
    {
        return {QString::fromLatin1(GammeTypeService::kImageBox), GammeTypeBox::name()};
    }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        QList<std::pair<MapKey, Value>> entries;
        try {
            entries = offline::OfflineQueue(GammeTypeService::kImageBox).entries();
        } catch (const std::exception &e) {
            qCWarning(lcOffline) << "Routine picture queue unreadable:" << e.what();
            return out;
        }
        const QList<QueuedType> types = queuedTypes(m_types);
        for (const auto &[key, value] : entries) {
            if (!key.isText() || !value.isMap()) {
                qCWarning(lcOffline) << "Queued routine picture" << key.toString() << "left out";
                continue;
            }
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const GammeType *owner = nullptr;
            for (const QueuedType &q : types) {
                if (!namesPicture(q.type, key.toText()))
                    continue;
                w.about.append(picturesRef(q.type.id));
                if (!owner)
                    owner = &q.type;
            }
            // Named by no queued routine type yet (the editor may be queuing it), or no more
            // (its row was removed): nothing waits for it. One already uploaded is finished.
            if (!owner && value[kUploadedId].isNull())
                continue;
            w.label = owner ? labelFor(u"Photo de la gamme", *owner) : uiText(u"Photo de gamme");
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        std::optional<ValueMap> entry
                = offline::OfflineQueue(GammeTypeService::kImageBox).get(work.key);
        if (!entry)
            co_return WorkOutcome::gone();
        const QString key = work.key.toText();
        if (entry->value(kUploadedId).isNull()) {
            const SystemClock clock;
            const std::optional<QString> path = offline::writeOfflineFile(
                    offline::safeFileName(entry->value("name").toText(), clock),
                    offline::base64ToBytes(entry->value("image").toText()));
            if (!path)
                co_return WorkOutcome::kept(
                        QStringLiteral("the picture cannot be written to a file"));
            ValueMap answer;
            std::exception_ptr failure;
            try {
                answer = co_await m_gammes.uploadImage(*path);
            } catch (...) {
                failure = std::current_exception();
            }
            QFile::remove(*path);
            if (failure)
                co_return WorkOutcome::ofFailure(failure);
            // The routine type would name the picture by a key the server does not know.
            if (answer.value("id").isNull())
                co_return WorkOutcome::kept(
                        QStringLiteral("the server answered without the picture's id"));
            entry->insert(kUploadedId, answer.value("id"));
            entry->insert(kUploadedPath, answer.value("path"));
            co_await imageBox().put(work.key, Value(*entry));
        }
        const ValueMap uploaded{{"id", entry->value(kUploadedId)},
                                {"path", entry->value(kUploadedPath)}};
        if (m_notes->picture)
            m_notes->picture(key, uploaded);
        co_await rewritePicture(m_types, key, uploaded);
        const std::optional<Value> now = imageBox().find(work.key);
        if (now && *now == Value(*entry))
            co_await imageBox().deleteKey(work.key);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef, qint64) override
    {
        // A picture's key is a name on the device only: the routine types that name it follow
        // their own ids, and the pictures' turn reads them.
        co_return;
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        const std::optional<ValueMap> entry
                = offline::OfflineQueue(GammeTypeService::kImageBox).get(work.key);
        if (!entry)
            co_return;
        // Once on the server it stays in the rows; else it leaves them.
        std::optional<ValueMap> uploaded;
        if (!entry->value(kUploadedId).isNull())
            uploaded = ValueMap{{"id", entry->value(kUploadedId)},
                                {"path", entry->value(kUploadedPath)}};
        const QString key = work.key.toText();
        if (m_notes->picture)
            m_notes->picture(key, uploaded);
        co_await rewritePicture(m_types, key, uploaded);
        co_await imageBox().deleteKey(work.key);
    }

private:
    GammeRepository &m_gammes;
    GammeTypeBox &m_types;
    Notes m_notes;
};

// ---- routine types made on the device ----

class CreationQueue final : public ReplayQueue
{
public:
    CreationQueue(GammeRepository &gammes, GammeTypeBox &types, Notes notes)
        : m_gammes(gammes), m_types(types), m_notes(std::move(notes))
    { }

    QString name() const override { return kGammeTypeCreationQueue; }
    QString title() const override { return uiText(u"Gammes créées sur l'appareil"); }
    QStringList boxes() const override { return {GammeTypeBox::name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const QueuedType &q : queuedTypes(m_types)) {
            if (!GammeTypeService::isLocal(q.type.id))
                continue;
            QueuedWork w;
            w.key = q.key;
            w.stored = entryForm(q.type);
            w.label = labelFor(u"Création de la gamme", q.type);
            w.creates = typeRef(q.type.id);
            w.about.append(picturesRef(q.type.id));
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const std::optional<GammeType> type = queuedType(m_types, work.key);
        if (!type || !GammeTypeService::isLocal(type->id))
            co_return WorkOutcome::gone();
        const qint64 local = type->id;
        ValueMap record = GammeTypeService::creationRecord(local);
        // Created in an earlier run that stopped before every queue had the server's id.
        if (record.value("serverId").isInt())
            co_return WorkOutcome::sent(record.value("serverId").toInt());
        // Stored before the first attempt (queued before keys were made), kept for every other.
        if (!record.value(offline::kCreationKeyField).isText()) {
            record.insert(offline::kCreationKeyField, offline::newCreationKey());
            co_await GammeTypeService::putCreationRecord(local, record);
        }
        if (!GammeTypeService::localPictures(*type).isEmpty())
            co_return WorkOutcome::kept(QStringLiteral("its pictures are not on the server yet"));
        ValueList rows;
        for (const ValueMap &row : type->rawData)
            rows.append(row);
        // The creation takes no validity: one given offline goes after it, as a change.
        ValueMap fields{{"gammeModeleId", type->gammeModeleId},
                        {"libelle", type->libelle},
                        {"rawData", std::move(rows)},
                        {offline::kCreationKeyField, record.value(offline::kCreationKeyField)}};
        GammeType accepted;
        try {
            QCoro::Task<GammeType> call = m_gammes.addNewGammeType(std::move(fields));
            accepted = co_await std::move(call);
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        if (accepted.id <= 0)
            co_return WorkOutcome::kept(
                    QStringLiteral("the server answered without a routine type"));
        record.insert("serverId", accepted.id);
        record.insert("sent", fingerprintOf(*type));
        co_await GammeTypeService::putCreationRecord(local, std::move(record));
        co_return WorkOutcome::sent(accepted.id);
    }

    // The routine type goes on under the server's id: as a change still to send when it was
    // validated or changed since its creation went, else it leaves the queue.
    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != offline::kRoutineTypeWork || local.id == server)
            co_return;
        const MapKey key(QString::number(local.id));
        const ValueMap record = GammeTypeService::creationRecord(local.id);
        if (const std::optional<GammeType> type = queuedType(m_types, key);
            type && type->id == local.id) {
            if (type->isValid || record.value("sent").toText() != fingerprintOf(*type)) {
                GammeType change = *type;
                change.id = server;
                co_await m_types.putAwaited(MapKey(QString::number(server)), change);
            }
            co_await GammeTypeService::dropQueued(m_types, key);
        }
        GammeTypeService::forgetLocalId(local.id);
        co_await GammeTypeService::putCreationRecord(local.id, ValueMap());
        if (m_notes->created)
            m_notes->created(local.id, server);
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        const std::optional<GammeType> type = queuedType(m_types, work.key);
        co_await GammeTypeService::dropQueued(m_types, work.key);
        if (type)
            co_await dropPicturesOf(m_types, *type);
        if (!work.creates)
            co_return;
        const qint64 local = work.creates->id;
        GammeTypeService::forgetLocalId(local);
        co_await GammeTypeService::putCreationRecord(local, ValueMap());
        if (m_notes->givenUp)
            m_notes->givenUp(local);
    }

private:
    GammeRepository &m_gammes;
    GammeTypeBox &m_types;
    Notes m_notes;
};

// ---- changes of routine types, the validity given offline to a new one included ----

class UpdateQueue final : public ReplayQueue
{
public:
    UpdateQueue(GammeRepository &gammes, GammeTypeBox &types) : m_gammes(gammes), m_types(types) { }

    QString name() const override { return kGammeTypeUpdateQueue; }
    QString title() const override { return uiText(u"Modifications des gammes"); }
    QStringList boxes() const override { return {GammeTypeBox::name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const QueuedType &q : queuedTypes(m_types)) {
            const bool local = GammeTypeService::isLocal(q.type.id);
            // Made on the device and not validated: its creation holds all of it.
            if (local && !q.type.isValid)
                continue;
            QueuedWork w;
            w.key = q.key;
            w.stored = entryForm(q.type);
            w.label = labelFor(local ? u"Validation de la gamme" : u"Modification de la gamme",
                               q.type);
            w.about.append(typeRef(q.type.id));
            w.about.append(picturesRef(q.type.id));
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        AsyncLock::Guard sending = co_await GammeTypeService::sendLock().lock();
        const std::optional<GammeType> type = queuedType(m_types, work.key);
        if (!type)
            co_return WorkOutcome::gone();
        // A local id is never sent: its creation goes first and gives it the server's.
        if (GammeTypeService::isLocal(type->id))
            co_return WorkOutcome::kept(QStringLiteral("it waits for its creation"));
        if (!GammeTypeService::localPictures(*type).isEmpty())
            co_return WorkOutcome::kept(QStringLiteral("its pictures are not on the server yet"));
        GammeType accepted;
        try {
            QCoro::Task<GammeType> call = m_gammes.updateGammeType(*type);
            accepted = co_await std::move(call);
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        if (accepted.id != type->id)
            co_return WorkOutcome::kept(
                    QStringLiteral("the server's answer does not name the routine type"));
        co_await GammeTypeService::dropQueued(m_types, work.key, *type);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef, qint64) override
    {
        // The creations' queue moves the routine type to its server id, before this one reads.
        co_return;
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        const std::optional<GammeType> type = queuedType(m_types, work.key);
        if (!type)
            co_return;
        if (GammeTypeService::isLocal(type->id)) {
            // Only the validity is given up: the creation stays.
            GammeType unvalidated = *type;
            unvalidated.isValid = false;
            co_await m_types.putAwaited(work.key, std::move(unvalidated));
            co_return;
        }
        co_await GammeTypeService::dropQueued(m_types, work.key);
        co_await dropPicturesOf(m_types, *type);
    }

private:
    GammeRepository &m_gammes;
    GammeTypeBox &m_types;
};

} // namespace

void addGammeTypeQueues(offline::OfflineReplay &replay, GammeRepository &gammes,
                        GammeTypeBox &types, GammeTypeReplayNotes notes)
{
    const Notes shared = std::make_shared<const GammeTypeReplayNotes>(std::move(notes));
    replay.addQueue(kGammeTypePictureOrder, std::make_shared<PictureQueue>(gammes, types, shared));
    replay.addQueue(kGammeTypeCreationOrder,
                    std::make_shared<CreationQueue>(gammes, types, shared));
    replay.addQueue(kGammeTypeUpdateOrder, std::make_shared<UpdateQueue>(gammes, types));
}

} // namespace tarvik
