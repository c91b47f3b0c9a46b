#include "blocs/gamme/gamme_type_service.h"

#include "config/api_client.h"
#include "core/clock.h"
#include "core/log.h"
#include "repositories/gamme_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "storages/routine_boxes.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>

namespace tarvik {

namespace {

offline::OfflineQueue images()
{
    return offline::OfflineQueue(GammeTypeService::kImageBox);
}

QList<qint64> localIds()
{
    QList<qint64> ids;
    const Value stored = offline::cacheValue(GammeTypeService::kLocalIdsKey);
    for (const Value &v : stored.toList()) {
        if (v.isInt())
            ids.append(v.toInt());
    }
    return ids;
}

void writeLocalIds(const QList<qint64> &ids)
{
    if (ids.isEmpty()) {
        offline::removeCacheValue(GammeTypeService::kLocalIdsKey);
        return;
    }
    ValueList list;
    for (qint64 id : ids)
        list.append(id);
    offline::putCacheValue(GammeTypeService::kLocalIdsKey, std::move(list));
}

// The cell keys of the model's picture columns, as the local store knows them.
QStringList pictureColumns(qint64 gammeModeleId)
{
    QStringList out;
    for (const GammeModeleMetrique &link : GammeMetricBox::instance().get(gammeModeleId)) {
        if (link.metrique && link.metrique->dataType == u"file_uploader")
            out.append(QString::number(link.metrique->id));
    }
    return out;
}

bool isOffline(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiError *>(&e);
    return api && api->isSocketError();
}

} // namespace

GammeTypeService::GammeTypeService(GammeRepository &gammes, const Clock &clock)
    : m_gammes(gammes), m_clock(clock)
{ }

GammeType GammeTypeService::updatedGammeType(qint64 gammeTypeId, const GammeType &type)
{
    GammeTypeBox::instance().put(MapKey(QString::number(gammeTypeId)), type);
    return type;
}

ValueMap GammeTypeService::saveImageToLocal(const QString &filePath, qint64 gammeTypeId)
{
    const QString key = QString::number(gammeTypeId) + u'-' + QString::number(m_clock.nowMs());
    const std::optional<QString> base64 = offline::fileToBase64(filePath);
    if (!base64)
        throw std::runtime_error("the picked picture cannot be read");
    const QString name = QFileInfo(filePath).fileName() + u'.' + offline::mimeSubtype(filePath);
    images().put(MapKey(key), ValueMap{{"id", key}, {"name", name}, {"image", *base64}});
    return ValueMap{{"id", key}, {"path", filePath}};
}

std::optional<GammeType> GammeTypeService::addGammeTypeToLocal(const QString &libelle,
                                                               qint64 gammeModeleId)
{
    const std::optional<GammeModele> model = GammeModeleBox::instance().get(gammeModeleId);
    if (!model)
        return std::nullopt;
    GammeType type;
    type.id = m_clock.nowMs();
    // Two creations within one millisecond would share a queue entry.
    QList<qint64> ids = localIds();
    while (ids.contains(type.id) || GammeTypeBox::instance().get(QString::number(type.id)))
        ++type.id;
    type.libelle = libelle;
    type.gammeModeleId = gammeModeleId;
    type.isArticle = model->isArticle;
    type.isDeconsignation = false;
    ids.append(type.id);
    writeLocalIds(ids);
    updatedGammeType(type.id, type);
    return type;
}

bool GammeTypeService::isLocal(qint64 gammeTypeId)
{
    return localIds().contains(gammeTypeId);
}

bool GammeTypeService::hasStoredImage(const QString &key)
{
    return !key.isEmpty() && images().get(MapKey(key)).has_value();
}

QCoro::Task<GammeTypeService::Sent> GammeTypeService::uploadPictures(const MapKey &key,
                                                                     GammeType &type)
{
    // Only the pictures wait for the columns: without them the rows go as they are.
    const QStringList columns = pictureColumns(type.gammeModeleId);
    for (qsizetype r = 0; r < type.rawData.size(); ++r) {
        for (const QString &column : columns) {
            const QString cell = type.rawData.at(r).value(MapKey(column)).toText();
            if (cell.isEmpty())
                continue;
            const std::optional<ValueMap> picture = images().get(MapKey(cell));
            if (!picture)
                continue;
            const SystemClock clock;
            const std::optional<QString> path = offline::writeOfflineFile(
                    offline::safeFileName(picture->value("name").toText(), clock),
                    offline::base64ToBytes(picture->value("image").toText()));
            if (!path) {
                qCWarning(lcData) << "A queued routine picture could not be written to a file";
                co_return Sent::refused;
            }
            ValueMap answer;
            try {
                answer = co_await m_gammes.uploadImage(*path);
            } catch (const std::exception &e) {
                qCWarning(lcData) << "Routine picture upload failed:" << e.what();
                co_return isOffline(e) ? Sent::offline : Sent::refused;
            }
            if (answer.value("id").isNull())
                continue; // the local key stays, and so does the picture
            type.rawData[r].insert(MapKey(column), answer.value("id"));
            QList<Value> list;
            for (const Value &image : type.arrImage.toList()) {
                if (image["id"].textForm() != cell)
                    list.append(image);
            }
            list.append(ValueMap{{"id", answer.value("id")}, {"path", answer.value("path")}});
            type.arrImage = TypedList<Value>(list);
            // Written back at once: a replay cut short after this does not upload it again.
            co_await GammeTypeBox::putAwaited(key, type);
            images().remove(MapKey(cell));
        }
    }
    co_return Sent::done;
}

QCoro::Task<GammeTypeService::Sent> GammeTypeService::replayOne(const MapKey &key, GammeType type,
                                                                GammeTypeSyncResult &result)
{
    const Sent pictures = co_await uploadPictures(key, type);
    if (pictures != Sent::done)
        co_return pictures;
    const qint64 queuedId = type.id;
    const bool creation = isLocal(queuedId);
    GammeType accepted;
    try {
        if (creation) {
            ValueList rows;
            for (const ValueMap &row : type.rawData)
                rows.append(row);
            ValueMap fields{{"gammeModeleId", type.gammeModeleId},
                            {"libelle", type.libelle},
                            {"rawData", std::move(rows)}};
            QCoro::Task<GammeType> call = m_gammes.addNewGammeType(std::move(fields));
            accepted = co_await std::move(call);
            QList<qint64> ids = localIds();
            ids.removeAll(queuedId);
            writeLocalIds(ids);
            if (type.isValid) {
                // The creation takes no validity: what was validated offline stays validated.
                GammeType whole = type;
                whole.id = accepted.id;
                accepted = co_await m_gammes.updateGammeType(whole);
            }
        } else {
            accepted = co_await m_gammes.updateGammeType(type);
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Queued routine type" << queuedId << "not sent:" << e.what();
        co_return isOffline(e) ? Sent::offline : Sent::refused;
    }
    result.sent.insert(queuedId, creation ? accepted : type);
    // The editor may have changed the routine type again while it was on its way.
    std::optional<GammeType> now;
    try {
        now = GammeTypeBox::instance().get(key);
    } catch (const std::exception &) {
        now.reset();
    }
    if (!now || *now == type) {
        GammeTypeBox::instance().remove(key);
    } else if (creation) {
        // A later change of what is now a server routine type: an update of its new id.
        GammeType later = *now;
        later.id = accepted.id;
        GammeTypeBox::instance().remove(key);
        updatedGammeType(later.id, later);
    }
    co_return Sent::done;
}

QCoro::Task<GammeTypeSyncResult> GammeTypeService::syncGammeType()
{
    AsyncLock::Guard guard = co_await m_replay.lock();
    GammeTypeSyncResult result;
    const QList<MapKey> keys = GammeTypeBox::instance().getAll().keys();
    for (const MapKey &key : keys) {
        std::optional<GammeType> type;
        try {
            type = GammeTypeBox::instance().get(key);
        } catch (const std::exception &e) {
            qCWarning(lcData) << "Queued routine type" << key.toString()
                              << "is not a routine type:" << e.what();
            ++result.refused;
            continue;
        }
        if (!type)
            continue;
        const Sent sent = co_await replayOne(key, *type, result);
        if (sent == Sent::offline) {
            result.offline = true;
            break;
        }
        if (sent == Sent::refused)
            ++result.refused;
    }
    co_return result;
}

} // namespace tarvik
