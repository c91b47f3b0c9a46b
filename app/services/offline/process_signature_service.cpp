/*
 * Stores signatures and routine images made offline, and finds or updates them once the network is
 * back. A saved signature goes into the box under a key built from process, element or step, and
 * tab; the lookups rely on that key as much as on the body. Step signatures are checked against
 * the queued validations, so that one still tied to a validation is left to the step action queue.
 * For images, the local key handed to the form is the same one that is later looked for in the
 * stored process and exchanged for the server's id.
 */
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

// An empty tab id counts as no tab, so the key is built the same way in both cases.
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
    // The key holds process, element and tab, so signing the same three again lands on the same
    // entry.
    signatures().put(MapKey(offline::elementSignatureKey(event.processId, event.elementId,
                                                         tabId(event.tab))),
                     body);

    // The first word becomes nom and the rest prenom: "A B C" gives "A" and "B C", a single word
    // leaves prenom empty, and a missing name leaves both empty. Repeated spaces add no empty
    // words.
    const QStringList words
            = event.signer.fullName.value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SignatureModel s;
    // There is no server id yet. The signature is matched by signer and tab in mergeSignature, not
    // by this id, so the registered one can take its place.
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

// Gives nothing to show, unlike the element signature; the entry just waits for the validation of
// its step.
void ProcessSignatureService::saveLocalValidSignature(const OfflineStepSignature &event,
                                                      const ValueMap &body)
{
    signatures().put(
            MapKey(offline::stepSignatureKey(event.processId, event.stepId, tabId(event.tab))),
            body);
}

namespace {

// "2500-step-40-p7" gives "p7"; none without a tab.
std::optional<QString> stepSignatureTab(const QString &key)
{
    // Takes everything from the fourth part on, so a tab id with dashes stays whole:
    // "2500-step-40-a-b" gives "a-b". The count of parts holds only while the process and step ids
    // contain no dash.
    const QString tab = key.section(QLatin1Char('-'), 3);
    if (tab.isEmpty())
        return std::nullopt;
    return tab;
}

} // namespace

QList<std::pair<MapKey, Value>>
ProcessSignatureService::queuedStepSignatures(qint64 processId, qint64 stepId,
                                              const std::optional<QString> &tabId)
{
    QList<std::pair<MapKey, Value>> out;
    // An empty tab becomes nullopt, the form stepSignatureTab gives for a key without one;
    // otherwise the two would never compare equal.
    const std::optional<QString> tab = tabId && !tabId->isEmpty() ? tabId : std::nullopt;
    for (auto &entry : signatures().entries()) {
        const auto &[key, value] = entry;
        if (!key.isText() || !value.isMap()
            || offline::signatureKindOf(key.toText()) != offline::SignatureKind::step)
            continue;
        // The tab must match exactly: asking without a tab finds only signatures without one, not
        // those of every tab.
        if (value["step_id"] != Value(stepId) || stepSignatureTab(key.toText()) != tab)
            continue;
        // Either id will do, so the entry is found both by the id in its key and by the one in its
        // body.
        if (!offline::entryProcessIds(key, {&value["process_id"]}).contains(processId))
            continue;
        out.append(std::move(entry));
    }
    return out;
}

QList<std::pair<MapKey, Value>>
ProcessSignatureService::queuedStepSignatures(const ValueMap &validation)
{
    // A tab that is not a map, or has a null id, is read as no tab.
    const Value &tab = validation.value("tab");
    const std::optional<QString> tabId = tab.isMap() && !tab["id"].isNull()
            ? std::optional<QString>(tab["id"].textForm())
            : std::nullopt;
    return queuedStepSignatures(validation.value("processId").toInt(),
                                validation.value("stepId").toInt(), tabId);
}

bool ProcessSignatureService::stepSignatureAwaitsValidation(const MapKey &key, const Value &entry)
{
    if (!key.isText() || !entry["step_id"].isInt())
        return false;
    const offline::OfflineQueue actions(offline::kActionBox);
    const std::optional<QString> tab = stepSignatureTab(key.toText());
    // Key and body may name the process by different ids, and the validation is stored under one
    // of them, so each is tried.
    for (const qint64 id : offline::entryProcessIds(key, {&entry["process_id"]})) {
        if (actions.get(MapKey(offline::validationKey(id, entry["step_id"].toInt(), tab))))
            return true;
    }
    return false;
}

ValueMap ProcessGammeTypeService::saveImageToLocal(const QString &imagePath, qint64 processId,
                                                   qint64 elementId, const Clock &clock)
{
    // The fresh local id keeps two images of the same element apart. The whole key then serves as
    // the image's id in the form's values.
    const QString key = offline::routineImageKey(processId, elementId, offline::nextLocalId(clock));
    const QString base = offline::safeFileName(imagePath, clock);
    ValueMap record;
    record.insert("id", key);
    record.insert("name",
                  offline::safeFileName(base + QLatin1Char('.') + offline::mimeSubtype(imagePath),
                                        clock));
    // A file that cannot be read is queued with an empty text as its image.
    record.insert("image", offline::fileToBase64(imagePath).value_or(QString()));
    offline::OfflineQueue(offline::kRoutineImageBox).put(MapKey(key), std::move(record));

    // This "id" must equal the stored key, since updateProcessGammeImage looks for it after the
    // upload.
    ValueMap out;
    out.insert("id", key);
    out.insert("path", imagePath);
    return out;
}

// The key and the answer are taken by value, so the coroutine owns them; the box is a reference
// and must live until the task ends.
QCoro::Task<void> ProcessGammeTypeService::updateProcessGammeImage(ProcessBox &processes,
                                                                   qint64 processId,
                                                                   QString localKey,
                                                                   ValueMap answer)
{
    std::optional<Process> p = processes.get(MapKey(processId));
    if (!p)
        co_return;
    const Value local(localKey);
    const Value server = answer.value("id");
    // The values stored with the process: a form opened from them must not save the key again.
    bool changed = replaceImageInRows(p->rawData, local, server);
    if (p->gammeImages) {
        for (Value &image : *p->gammeImages) {
            // More than one image may carry the key, so the loop goes on after a match.
            if (image["id"] != local)
                continue;
            ValueMap moved = image.toMap();
            moved.insert("id", server);
            // A picture of the server is shown from the server, never from a path of this device.
            if (answer.value("path").isText())
                moved.insert("path", answer.value("path"));
            image = Value(std::move(moved));
            changed = true;
        }
    }
    // Writes the process back only when a cell or an image held the key, which makes a second call
    // with the same key harmless to the stored data.
    if (changed)
        co_await processes.putAwaited(MapKey(processId), std::move(*p));
}

} // namespace tarvik
