/*
 * Replays queued element and step signatures to the server, as two instances of one queue class
 * over a shared box that tell their entries apart by the key. The replay takes the work from
 * read(), then send() fetches the entry again, claims it, posts it and erases it if it has not
 * changed meanwhile. A registered element signature is also merged into the process now open,
 * through the replay's view. When a process gets its server id, replaceId() moves its entries to
 * keys and bodies under that id, so this has to come before they can be sent for the right
 * process.
 */
#include "config/api_client.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/queue_replay.h"
#include "storages/abstract_box.h"

namespace tarvik {

namespace {

using offline::QueuedWork;
using offline::ReplayView;
using offline::SignatureKind;
using offline::WorkOutcome;

// Takes a tab either as a ProviderService record or as a map with an "id". A record with an empty
// id and a map with a null id both give nullopt, which mergeSignature compares as "no tab". An id
// that is not text goes through textForm(), so it can be compared with the text ids.
std::optional<QString> signatureTabId(const Value &tab)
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
std::optional<Process> withRegisteredSignature(const std::optional<Process> &open,
                                               const MapKey &key, const ValueMap &body,
                                               const SignatureModel &signature)
{
    // The element becomes the group's key and the signer decides which signature is replaced, so
    // both must be integers. Without them the open process is left as it is, although the server
    // already has the signature.
    const Value &element = body.value("metrique_id");
    const Value &signer = body.value("userNominative");
    if (!element.isInt() || !signer.isInt())
        return std::nullopt;
    // The ids of the key and of the body are both offered, since either may name the process. The
    // use of open-> below relies on this check having passed.
    if (!offline::isOpenProcess(open, offline::entryProcessIds(key, {&body.value("process_id")})))
        return std::nullopt;
    Process::Changes changes;
    changes.signatures = ProcessSignatureService::mergeSignature(
            open->signatures.value_or(SignatureGroups()), element.toInt(), signer.toInt(),
            signatureTabId(body.value("tab")), signature);
    return open->copyWith(changes);
}

// The process a queued signature is of: its body's, which the queue rewrites to the server's id,
// else its key's.
qint64 signatureProcess(const MapKey &key, const Value &entry)
{
    // The body wins over the key. When neither gives an id, value(0) on the empty list gives 0.
    const Value &body = entry["process_id"];
    if (body.isInt())
        return body.toInt();
    return offline::entryProcessIds(key, {}).value(0);
}

// The process box is held by reference, so it must outlive the queue. The kind is fixed at
// construction and decides the name, the title and the entries this instance handles.
class SignatureQueue final : public offline::ReplayQueue
{
public:
    SignatureQueue(SignatureKind kind, ApiClient &api, ProcessBox &processes,
                   offline::ReplayViewSource view)
        : m_kind(kind), m_repository(api), m_processBox(processes), m_view(std::move(view))
    { }

    QString name() const override
    {
        return m_kind == SignatureKind::element ? offline::kElementSignatureQueue
                                                : offline::kStepSignatureQueue;
    }
    QString title() const override
    {
        return m_kind == SignatureKind::element ? uiText(u"Signatures des éléments")
                                                : uiText(u"Signatures des étapes");
    }
    // Both kinds report the same box, so a count made per box covers the entries of the two queues
    // together.
    QStringList boxes() const override { return {QString::fromLatin1(offline::kSignatureBox)}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const auto &[key, value] : offline::OfflineQueue(offline::kSignatureBox).entries()) {
            // The kind comes from the key alone, so a key that is not text has none and is treated
            // like an unreadable one.
            const std::optional<SignatureKind> kind
                    = key.isText() ? offline::signatureKindOf(key.toText()) : std::nullopt;
            if (!kind || !value.isMap()) {
                // Said once, by one of the two queues over the box.
                if (m_kind == SignatureKind::element)
                    qCWarning(lcOffline) << "Queued signature that cannot be read left stored:"
                                         << key.toString();
                continue;
            }
            // The other instance picks up this entry; taking it here too would send it from both
            // queues.
            if (*kind != m_kind)
                continue;
            // Sent just before its validation, by the step action queue.
            if (m_kind == SignatureKind::step
                && ProcessSignatureService::stepSignatureAwaitsValidation(key, value))
                continue;
            // The stored value travels with the work for the replay, but send() reads the box
            // again by key.
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const qint64 process = signatureProcess(key, value);
            w.about = offline::processWork({process});
            w.label = offline::processWorkLabel(m_processBox,
                                                m_kind == SignatureKind::element
                                                        ? u"Signature d'un élément du processus"
                                                        : u"Signature d'une étape du processus",
                                                process);
            out.append(std::move(w));
        }
        return out;
    }

    // The entry may have gone or changed since read(), so the body is taken from the box now. One
    // that is no longer there ends as gone, without a request.
    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const std::optional<ValueMap> body
                = offline::OfflineQueue(offline::kSignatureBox).get(work.key);
        if (!body)
            co_return WorkOutcome::gone();
        // The claim is a local of the coroutine and so lasts through the request and the erase. It
        // is taken before the first co_await: with a suspension in between, two senders could both
        // get past this point with the same entry.
        const std::optional<offline::SendingClaim> sending
                = offline::SendingClaim::take(offline::kSignatureBox, work.key);
        if (!sending)
            co_return WorkOutcome::kept(QStringLiteral("the signature is being sent"));
        // This copy is what the erase compares with later, since the request's own copy is moved
        // into the call.
        const Value sent(*body);
        ValueMap request = *body;
        // Declared outside the try because the answer is used after it. A failure leaves through
        // the catch with the entry still stored.
        std::optional<SignatureModel> signature;
        try {
            signature = co_await m_repository.registerSignature(std::move(request));
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        // An answer without a signature does not prove the registration, so the entry stays for
        // another attempt.
        if (!signature)
            co_return WorkOutcome::kept(QStringLiteral("the server answered without a signature"));
        // The user may sign again while the request is under way. The box then holds a body the
        // server has not received, and the comparison with the sent one leaves it queued.
        co_await offline::eraseQueuedIfUnchanged(offline::kSignatureBox, work.key, sent);
        // Step signatures are not part of the map merged here, and a replay without a view has
        // nothing to refresh. The view is asked only after the awaits, so the merge starts from
        // the process open at this moment and not from one seen before the request.
        if (m_kind == SignatureKind::element && m_view) {
            const ReplayView view = m_view();
            if (std::optional<Process> shown
                = withRegisteredSignature(view.open(), work.key, *body, *signature))
                view.publish(std::nullopt, std::move(*shown));
        }
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        if (local.kind != offline::kProcessWork)
            co_return;
        // Iterates over a copy, because moveQueued changes the box while the loop runs.
        const auto entries = offline::OfflineQueue(offline::kSignatureBox).entries();
        for (const auto &[key, value] : entries) {
            if (!key.isText() || offline::signatureKindOf(key.toText()) != m_kind || !value.isMap())
                continue;
            // An entry belongs to the process when its key or its body carries the local id.
            if (!offline::entryProcessIds(key, {&value["process_id"]}).contains(local.id))
                continue;
            ValueMap body = value.toMap();
            // With local id 12 and server id 2500, a body naming 12 now names 2500. A body that
            // already holds another id keeps it, and only the key is moved.
            if (body.value("process_id") == Value(local.id))
                body.insert("process_id", server);
            const MapKey moved(offline::keyUnderServerId(key.toText(), local.id, server));
            const Value rewritten(std::move(body));
            // Key and body change in one move, so that signatureProcess and the lookups by key go
            // on agreeing.
            co_await offline::moveQueued(offline::kSignatureBox, key, moved, rewritten);
        }
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        // Erases whatever is stored under the key, without the comparison send() makes.
        co_await offline::eraseQueued(offline::kSignatureBox, work.key);
    }

private:
    SignatureKind m_kind;
    ProcessRepository m_repository;
    ProcessBox &m_processBox;
    // May be empty; send() then skips the refresh of the open process.
    offline::ReplayViewSource m_view;
};

} // namespace

SignatureGroups ProcessSignatureService::mergeSignature(SignatureGroups groups, qint64 elementId,
                                                        qint64 signerId,
                                                        const std::optional<QString> &tabId,
                                                        const SignatureModel &signature)
{
    // An element without signatures gets an empty list here. The keys are decimal text, so element
    // 40 is under "40". The map was taken by value, so the caller's own is untouched.
    QList<SignatureModel> &list = groups[QString::number(elementId)];
    for (SignatureModel &existing : list) {
        // The stored tab is JSON and is reduced by the same function as a body's tab, so both
        // sides follow one rule for "no tab".
        const std::optional<QString> existingTab
                = existing.tab ? signatureTabId(Value(*existing.tab)) : std::nullopt;
        // Signer 7 with tab "a" and signer 7 with tab "b" are two signatures; signing again with
        // "a" replaces the first in place and keeps its position in the list.
        if (existing.utilisateur.id == signerId && existingTab == tabId) {
            existing = signature;
            return groups;
        }
    }
    list.append(signature);
    return groups;
}

namespace offline {

// The view is copied into the first queue and moved into the second; moving it earlier would leave
// the second without one. The process box must outlive the replay, which shares ownership of the
// queues.
void addSignatureQueues(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                        ReplayViewSource view)
{
    replay.addQueue(kElementSignatureOrder,
                    std::make_shared<SignatureQueue>(SignatureKind::element, api, processes, view));
    replay.addQueue(
            kStepSignatureOrder,
            std::make_shared<SignatureQueue>(SignatureKind::step, api, processes, std::move(view)));
}

} // namespace offline

} // namespace tarvik
