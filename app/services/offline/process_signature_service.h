#pragma once

// Signatures of a process form kept while the network is unreachable (box
// "processSignatureData"), and routine images (box "processGammeImageData"). The record bodies
// are the request bodies the form engine builds; keys: see offline_queue_keys.h.

#include "core/clock.h"
#include "core/value.h"
#include "models/organisation/provider_service.h"
#include "models/people/user.h"
#include "models/process/process.h"
#include "models/process/process_parts.h"
#include "services/offline/queue_replay.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;
class ProcessBox;
class ProcessRepository;
namespace offline {
class OfflineReplay;
}

struct OfflineElementSignature
{
    qint64 processId = 0;
    qint64 elementId = 0;
    User signer;
    std::optional<QString> content;
    std::optional<ProviderService> tab;
};

struct OfflineStepSignature
{
    qint64 processId = 0;
    qint64 stepId = 0;
    std::optional<ProviderService> tab;
};

class ProcessSignatureService
{
public:
    // Queues the body; gives the signature to show meanwhile.
    static SignatureModel saveLocalSignature(const OfflineElementSignature &event,
                                             const ValueMap &body);
    static void saveLocalValidSignature(const OfflineStepSignature &event, const ValueMap &body);

    // The queued signatures validating the step of the process (under its id now, local or the
    // server's), one tab's only when a tab is given: the step action queue sends them just
    // before the validation, as the form does online.
    static QList<std::pair<MapKey, Value>>
    queuedStepSignatures(qint64 processId, qint64 stepId, const std::optional<QString> &tabId);
    // The same for the step a validation body names ("processId", "stepId", "tab").
    static QList<std::pair<MapKey, Value>> queuedStepSignatures(const ValueMap &validation);
    // Whether a queued step signature goes with a validation still queued: the queue of step
    // signatures leaves it to the step action queue.
    static bool stepSignatureAwaitsValidation(const MapKey &key, const Value &entry);

    // The signature map with `signature` in the element's list: it replaces the first of the
    // same signer and tab (both without a tab, or the same tab id), else it is appended.
    static SignatureGroups mergeSignature(SignatureGroups groups, qint64 elementId, qint64 signerId,
                                          const std::optional<QString> &tabId,
                                          const SignatureModel &signature);
};

class ProcessGammeTypeService
{
public:
    // {"id": the local key, "path": the file's path}.
    static ValueMap saveImageToLocal(const QString &imagePath, qint64 processId, qint64 elementId,
                                     const Clock &clock);
    // After the upload of a queued image: the stored process's routine image of that local key,
    // and the routine cells of its stored values that hold the key, take the server's id (and the
    // image its path on the server, when the answer names one).
    static QCoro::Task<void> updateProcessGammeImage(ProcessBox &processes, qint64 processId,
                                                     QString localKey, ValueMap answer);
    // Every routine row cell of the value map that holds the image's local key holds the
    // server's id instead; whether one did.
    static bool replaceImageInRows(ValueMap &rawData, const Value &localKey, const Value &serverId);
    // Every routine row cell that holds the local key of an image uploaded since holds its
    // server's id: values built before the upload (a form left open, a save kept meanwhile)
    // never give the server a key it does not know. Whether one did.
    static bool withUploadedImages(ValueMap &rawData);
    // The queue of those images in the one replay, ahead of the saved values: an uploaded image
    // gives its server id to the queued values of its process before they go, and an image
    // still on the device holds them back. Sends through `api`, which must outlive the replay.
    static void addImageQueue(offline::OfflineReplay &replay, ApiClient &api,
                              ProcessBox &processes);
};

} // namespace tarvik
