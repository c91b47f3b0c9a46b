#include "services/offline/process_signature_service.h"

#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"

#include <QStringList>

namespace tarvik {

namespace {

offline::OfflineQueue signatures()
{
    return offline::OfflineQueue(offline::kSignatureBox);
}

std::optional<QString> tabId(const std::optional<ProviderService> &tab)
{
    if (!tab || tab->id.isEmpty())
        return std::nullopt;
    return tab->id;
}

} // namespace

SignatureModel ProcessSignatureService::saveLocalSignature(const OfflineElementSignature &event,
                                                           const ValueMap &body)
{
    signatures().put(MapKey(offline::elementSignatureKey(event.processId, event.elementId,
                                                         tabId(event.tab))),
                     body);

    const QStringList words
            = event.signer.fullName.value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SignatureModel s;
    s.id = -1;
    s.utilisateur.id = event.signer.id;
    s.utilisateur.nom = words.value(0);
    s.utilisateur.prenom = words.size() < 2 ? QString() : words.mid(1).join(QLatin1Char(' '));
    s.processId = event.processId;
    s.content = event.content;
    s.certificated = true;
    if (event.tab)
        s.tab = event.tab->toJson();
    return s;
}

void ProcessSignatureService::saveLocalValidSignature(const OfflineStepSignature &event,
                                                      const ValueMap &body)
{
    signatures().put(
            MapKey(offline::stepSignatureKey(event.processId, event.stepId, tabId(event.tab))),
            body);
}

void ProcessSignatureService::updateProcessIdForSignature(std::optional<qint64> localId,
                                                          qint64 serverId)
{
    if (!localId || signatures().isEmpty())
        return;
    for (const auto &[key, value] : signatures().entries()) {
        if (!value.isMap() || value["process_id"] != Value(*localId))
            continue;
        ValueMap record = value.toMap();
        record.insert("process_id", serverId);
        signatures().put(key, std::move(record));
    }
}

ValueMap ProcessGammeTypeService::saveImageToLocal(const QString &imagePath, qint64 processId,
                                                   qint64 elementId, const Clock &clock)
{
    const QString key = offline::routineImageKey(processId, elementId, offline::nextLocalId(clock));
    const QString base = offline::safeFileName(imagePath, clock);
    ValueMap record;
    record.insert("id", key);
    record.insert("name", base + QLatin1Char('.') + offline::mimeSubtype(imagePath));
    record.insert("image", offline::fileToBase64(imagePath).value_or(QString()));
    offline::OfflineQueue(offline::kRoutineImageBox).put(MapKey(key), std::move(record));

    ValueMap out;
    out.insert("id", key);
    out.insert("path", imagePath);
    return out;
}

void ProcessGammeTypeService::updateProcessGammeImage(qint64 processId, const QString &localKey,
                                                      const ValueMap &answer)
{
    offline::OfflineQueue(offline::kRoutineImageBox).remove(MapKey(localKey));
    std::optional<Process> p = ProcessBox::instance().get(MapKey(processId));
    if (!p || !p->gammeImages)
        return;
    for (Value &image : *p->gammeImages) {
        if (image["id"] != Value(localKey))
            continue;
        ValueMap changed = image.toMap();
        changed.insert("id", answer.value("id"));
        image = Value(std::move(changed));
        ProcessBox::instance().put(MapKey(processId), std::move(*p));
        return;
    }
}

} // namespace tarvik
