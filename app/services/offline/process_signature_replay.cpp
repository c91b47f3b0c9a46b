#include "config/api_client.h"
#include "core/log.h"
#include "core/registry.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_signature_service.h"

namespace tarvik {

namespace {

using offline::ReplayOutcome;
using offline::ReplayView;
using offline::SignatureKind;

using Entries = QList<std::pair<MapKey, Value>>;

Entries queuedOfKind(SignatureKind kind)
{
    Entries out;
    for (auto &entry : offline::OfflineQueue(offline::kSignatureBox).entries()) {
        if (entry.first.isText() && offline::signatureKindOf(entry.first.toText()) == kind
            && entry.second.isMap())
            out.append(std::move(entry));
    }
    return out;
}

std::optional<QString> tabIdOf(const Value &tab)
{
    if (const ProviderService *chosen = tab.record<ProviderService>()) {
        if (chosen->id.isEmpty())
            return std::nullopt;
        return chosen->id;
    }
    const Value &id = tab["id"];
    if (id.isNull())
        return std::nullopt;
    return id.textForm();
}

// The open process with the registered signature merged in, when the entry is of that process
// and names its element and signer.
std::optional<Process> withSignature(const std::optional<Process> &open, const MapKey &key,
                                     const ValueMap &body, const SignatureModel &signature)
{
    const Value &element = body.value("metrique_id");
    const Value &signer = body.value("userNominative");
    if (!element.isInt() || !signer.isInt())
        return std::nullopt;
    if (!offline::isOpenProcess(open, offline::entryProcessIds(key, {&body.value("process_id")})))
        return std::nullopt;
    Process::Changes changes;
    changes.signatures = ProcessSignatureService::mergeSignature(
            open->signatures.value_or(SignatureGroups()), element.toInt(), signer.toInt(),
            tabIdOf(body.value("tab")), signature);
    return open->copyWith(changes);
}

QList<qint64> processIdsOf(const MapKey &key, const Value &entry)
{
    return offline::entryProcessIds(key, {&entry["process_id"]});
}

QCoro::Task<ReplayOutcome> replay(SignatureKind kind, ProcessRepository &repo, ReplayView view)
{
    const char *what = kind == SignatureKind::element ? "element" : "step";
    Entries entries;
    try {
        entries = queuedOfKind(kind);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "queued" << what << "signatures not read:" << e.what();
        view.publish(StatusEnum::error);
        co_return ReplayOutcome::failed;
    }
    if (entries.isEmpty())
        co_return ReplayOutcome::nothingQueued;
    view.publish(StatusEnum::loading);
    bool kept = false;
    bool waiting = false;
    for (const auto &[key, snapshot] : entries) {
        // As stored now: the process replay may have given it a server id meanwhile, or sent it.
        const std::optional<ValueMap> stored
                = offline::OfflineQueue(offline::kSignatureBox).get(key);
        if (!stored)
            continue;
        const Value value(*stored);
        // Its process is not on the server yet, or (a step signature) it goes just before the
        // validation it signs, which the process replay sends.
        if (offline::awaitsCreation(processIdsOf(key, value))
            || (kind == SignatureKind::step
                && ProcessSignatureService::stepSignatureAwaitsValidation(key, value))) {
            waiting = true;
            continue;
        }
        const std::optional<offline::SendingClaim> sending
                = offline::SendingClaim::take(offline::kSignatureBox, key);
        if (!sending) {
            waiting = true;
            continue;
        }
        std::optional<SignatureModel> signature;
        try {
            signature = co_await repo.registerSignature(value.toMap());
        } catch (const ApiError &e) {
            if (offline::stopsReplay(e)) {
                qCWarning(lcData) << "queued" << what
                                  << "signatures not sent, server unreachable:" << e.what();
                view.publish(StatusEnum::error);
                co_return ReplayOutcome::failed;
            }
            // Refused, or answered with what cannot be read: this one stays, the others go.
            qCWarning(lcData) << "queued" << what << "signature" << key.toString()
                              << "not sent, stays queued:" << e.what();
            kept = true;
            continue;
        } catch (const std::exception &e) {
            qCWarning(lcData) << "queued" << what << "signature" << key.toString()
                              << "not sent, stays queued:" << e.what();
            kept = true;
            continue;
        }
        if (!signature) {
            qCWarning(lcData) << "queued" << what
                              << "signature answered without content:" << key.toString()
                              << "stays queued";
            kept = true;
            continue;
        }
        try {
            offline::OfflineQueue(offline::kSignatureBox).removeSent({{key, value}});
        } catch (const std::exception &e) {
            // The server has it; the entry stays and goes once more with the next replay.
            qCWarning(lcStore) << "sent" << what << "signature" << key.toString()
                               << "not taken out of its queue:" << e.what();
            view.publish(StatusEnum::error);
            co_return ReplayOutcome::failed;
        }
        if (kind != SignatureKind::element)
            continue;
        if (std::optional<Process> shown
            = withSignature(view.open(), key, value.toMap(), *signature))
            view.publish(StatusEnum::success, std::move(*shown));
    }
    view.publish(kept ? StatusEnum::error : StatusEnum::updated);
    co_return kept || waiting ? ReplayOutcome::someKept : ReplayOutcome::allSent;
}

offline::ReplayGate &elementGate()
{
    static offline::ReplayGate gate;
    return gate;
}

offline::ReplayGate &stepGate()
{
    static offline::ReplayGate gate;
    return gate;
}

} // namespace

QCoro::Task<ReplayOutcome>
ProcessSignatureService::syncElementSignatures(ProcessRepository &processes, ReplayView view)
{
    return elementGate().run(
            [&processes](ReplayView v) {
                return replay(SignatureKind::element, processes, std::move(v));
            },
            std::move(view));
}

QCoro::Task<ReplayOutcome> ProcessSignatureService::syncStepSignatures(ProcessRepository &processes,
                                                                       ReplayView view)
{
    return stepGate().run(
            [&processes](ReplayView v) {
                return replay(SignatureKind::step, processes, std::move(v));
            },
            std::move(view));
}

SignatureGroups ProcessSignatureService::mergeSignature(SignatureGroups groups, qint64 elementId,
                                                        qint64 signerId,
                                                        const std::optional<QString> &tabId,
                                                        const SignatureModel &signature)
{
    QList<SignatureModel> &list = groups[QString::number(elementId)];
    for (SignatureModel &existing : list) {
        const std::optional<QString> existingTab
                = existing.tab ? tabIdOf(Value(*existing.tab)) : std::nullopt;
        if (existing.utilisateur.id == signerId && existingTab == tabId) {
            existing = signature;
            return groups;
        }
    }
    list.append(signature);
    return groups;
}

} // namespace tarvik
