#include "blocs/process_form/process_formula_sign.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_pdf.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_save.h"
#include "blocs/process_form/process_formula_send.h"
#include "blocs/process_form/process_formula_trees.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_signature_service.h"
#include "services/process/process_service.h"
#include "storages/process_boxes.h"

#include <exception>

namespace tarvik {

namespace {

// The state a client failure other than a network one leaves: error, with the server's list of
// validation errors when it refused the body as invalid.
ProcessFormulaState refused(const ProcessFormulaState &s, const ApiError &e)
{
    if (e.status() != 400)
        return s.copyWith({.status = StatusEnum::error});
    const Value &content = e.response()->data["content"];
    return s.copyWith({.status = StatusEnum::error,
                       .errors = content.isNull() ? Value(ValueList()) : content});
}

// A tab as a signature element sends it ({"id", "targetId", "type"}).
std::optional<ProviderService> tabFromJson(const std::optional<ValueMap> &tab)
{
    if (!tab)
        return std::nullopt;
    ProviderService p;
    const Value &id = tab->value("id");
    p.id = id.isNull() ? QString() : id.textForm();
    p.targetId = tab->value("targetId");
    p.type = tab->value("type").isText() ? tab->value("type").toText() : QString();
    return p;
}

std::optional<QString> tabIdOf(const std::optional<ValueMap> &tab)
{
    if (!tab || tab->value("id").isNull())
        return std::nullopt;
    return tab->value("id").textForm();
}

} // namespace

using process_form::SendEnding;
using process_form::sendOrQueue;
using process_form::SendOutcome;
using process_form::sendToServer;

ProcessFormSignatures::ProcessFormSignatures(ProcessFormContext &form,
                                             ProcessFormDocuments &documents,
                                             ProcessFormSaves &saves)
    : ProcessFormArea(form), m_documents(documents), m_saves(saves)
{
    on(&ProcessFormSignatures::onProcessValidate);
    on(&ProcessFormSignatures::onValidatorProcess);
    on(&ProcessFormSignatures::onSignProcess);
    on(&ProcessFormSignatures::onAddSignature);
    on(&ProcessFormSignatures::onAddCurrentSignatureMetricId);
    on(&ProcessFormSignatures::onSignatureValidateStep);
    on(&ProcessFormSignatures::onRemoveSignatures);
}

QCoro::Task<void> ProcessFormSignatures::onProcessValidate(const ProcessValidateEvent &event)
{
    const ProcessFormulaState &s = state();
    ValueMap body;
    body.insert("processId", s.process ? Value(s.process->id) : Value());
    body.insert("stepId", s.step ? Value(s.step->id) : Value());
    body.insert("tab", s.tab ? Value(s.tab->toJson()) : Value());
    body.insert("tabValue", s.tab ? s.tab->targetId : Value());
    body.insert("isSignature", event.signature);
    emitState(s.copyWith({.status = StatusEnum::loading}));
    const SendOutcome<Value> sent
            = co_await sendToServer(processRepository().validateProcess(std::move(body)));
    // Without network the check is left to the server's own checks on the replay.
    if (sent.ending == SendEnding::refused) {
        qCInfo(lcLogicProcess).noquote() << "Step validation refused:" << sent.reason;
        emitState(refused(state(), *sent.error));
        co_return;
    }
    if (sent.ending == SendEnding::unreadable)
        sent.rethrow();
    emitState(state().copyWith({.status = StatusEnum::validated, .errors = Value(ValueList())}));
}

QCoro::Task<void> ProcessFormSignatures::onValidatorProcess(const ProcessValidatorEvent &event)
{
    emitState(state().copyWith({.validator = event.values}));
    co_return;
}

QCoro::Task<void> ProcessFormSignatures::onSignProcess(const ProcessSignEvent &event)
{
    ProcessFormulaState asked = state();
    const std::optional<ProviderService> tab = asked.tab;
    const ValueMap config = asked.step ? getStepConfig(asked.step->config) : ValueMap();
    emitState(state().copyWith({.status = StatusEnum::loading,
                                .validator = event.values.value_or(ValueMap()),
                                .tab = tab}));
    // The signing and the save after it send the values: they wait for a save under way.
    AsyncLock::Guard turn;
    if (asked.process) {
        AsyncLock::Awaiter waitTurn = m_saves.saveTurn(asked.process->id);
        turn = co_await waitTurn;
        asked = m_saves.afterTurn(std::move(asked));
    }
    const ProcessFormulaState sent = std::move(asked);
    ValueMap body = process_form::saveBody(sent);
    // A step signature still on the device goes first: validating online now would reach the
    // server ahead of it, so the validation waits behind it in the queue.
    if (sent.process && !ProcessSignatureService::queuedStepSignatures(body).isEmpty()) {
        co_await signLocalProcess(std::move(body), sent);
        co_return;
    }
    std::optional<Process> answer;
    std::optional<Asset> document;
    bool signedOnServer = false;
    std::optional<ApiError> failure;
    try {
        // What fails stays on the device as the form built it.
        ValueMap toServer = body;
        if (sent.process)
            toServer = co_await m_saves.withServersNewer(sent.process->id, std::move(toServer));
        co_await processRepository().signProcess(toServer);
        signedOnServer = true;
        document = co_await m_documents.generatePdf(config, 1, tab);
        answer = co_await processRepository().updateProcess(toServer);
        if (!answer) {
            // Whether the server took the changes is unknown: the save waits for the replay.
            failure = ApiError(ApiErrorKind::BadResponse,
                               QStringLiteral("the save after signing was answered without the "
                                              "process"),
                               ApiRequest());
        }
    } catch (const ApiError &e) {
        failure = e;
    } catch (const std::exception &e) {
        // An answer that cannot be read: refused, since what the server took is unknown.
        failure = ApiError(ApiErrorKind::BadResponse, QString::fromUtf8(e.what()), ApiRequest());
    }
    if (failure) {
        // Without a process nothing is signed, nor queued.
        if (!sent.process) {
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        if (signedOnServer) {
            // The server has the signature: only the save after it is kept for the replay, so
            // that the step is not signed a second time.
            co_await keepSignedSave(std::move(body), sent, std::move(document), *failure);
            co_return;
        }
        if (failure->isSocketError()) {
            co_await signLocalProcess(std::move(body), sent);
            co_return;
        }
        qCInfo(lcLogicProcess) << "Step signing refused:" << failure->what();
        emitState(refused(state(), *failure));
        co_return;
    }
    if (sent.process && showsProcess(sent.process->id))
        emitState(process_form::signProcess(m_form, *answer, tab, std::move(document)));
    co_await m_saves.storeAnswer(*answer);
}

QCoro::Task<void> ProcessFormSignatures::keepSignedSave(ValueMap body, ProcessFormulaState sent,
                                                        std::optional<Asset> document,
                                                        ApiError error)
{
    const qint64 processId = sent.process->id;
    const bool shown = showsProcess(processId);
    const OfflineValidationFrame frame = shown
            ? OfflineValidationFrame{state().process, sent.tab, state().tabs}
            : OfflineValidationFrame{sent.process, sent.tab, sent.tabs};
    const std::optional<Process> local = ProcessService::validateLocally(
            boxes().status(), frame, body.value("stepId").toInt());
    if (shown)
        body.insert("rawData", Value(state().rawData));
    try {
        co_await process_form::putQueued(offline::kDataBox, MapKey(offline::dataKey(processId)),
                                         std::move(body));
        if (local)
            co_await boxes().processes.putAwaited(MapKey(local->id), *local);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The save after signing process" << processId
                           << "could not be kept on the device:" << e.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (!showsProcess(processId))
        co_return;
    // Signed on the server; the save waits in the queue with its change lists.
    ProcessFormulaState next
            = process_form::signProcess(m_form, local, sent.tab, std::move(document));
    next.inputTypes = state().inputTypes;
    next.inputMetriqueIds = state().inputMetriqueIds;
    next.changedMetriques = state().changedMetriques;
    if (!error.isSocketError()) {
        // Refused, or answered with nothing readable: an error that says the step is signed,
        // unless the server listed its reasons.
        qCInfo(lcLogicProcess) << "The save after signing was not accepted:" << error.what();
        const Value reasons = error.status() == 400 && error.response()
                ? error.response()->data["content"]
                : Value();
        next.status = StatusEnum::error;
        next.errors = reasons.isList() && !reasons.toList().isEmpty()
                ? reasons
                : Value(ValueList{Value(uiText(u"L'étape est signée, mais ses modifications n'ont "
                                               u"pas été enregistrées : elles seront renvoyées "
                                               u"plus tard."))});
    }
    emitState(std::move(next));
}

QCoro::Task<void> ProcessFormSignatures::signLocalProcess(ValueMap sentBody,
                                                          ProcessFormulaState sent)
{
    const qint64 processId = sent.process->id;
    // The open process is validated as the form has it now; one the form left, as it was sent.
    const bool shown = showsProcess(processId);
    const ProcessFormulaState &from = shown ? state() : sent;
    auto [key, entry] = ProcessService::validationEntry(shown ? process_form::saveBody(state())
                                                              : std::move(sentBody));
    const std::optional<Process> local = ProcessService::validateLocally(
            boxes().status(), OfflineValidationFrame{from.process, from.tab, from.tabs},
            entry.value("stepId").toInt());
    const std::optional<ProviderService> tab = from.tab;
    // Kept as the form shows it once signed, with the values typed: until the replay has sent
    // the validation, this copy's step is the one every later copy of the process shows.
    std::optional<Process> kept = local;
    if (local && shown) {
        const ProcessFormulaState signedNow = process_form::signProcess(m_form, local, tab, {});
        Process::Changes withShown;
        withShown.rawData = signedNow.rawData;
        kept = signedNow.process->copyWith(withShown);
    }
    try {
        co_await process_form::putQueued(offline::kActionBox, std::move(key), std::move(entry));
        if (kept)
            co_await boxes().processes.putAwaited(MapKey(kept->id), *kept);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The signing of process" << processId
                           << "could not be kept on the device:" << e.what();
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (shown && showsProcess(processId))
        emitState(process_form::signProcess(m_form, local, tab, std::nullopt));
}

ValueMap ProcessFormSignatures::signatureDataJson(const ProcessAddSignature &event)
{
    ValueMap body;
    body.insert("content", orNull(event.comment));
    body.insert("entreprise_id", orNull(event.companyId));
    body.insert("etat_etape", event.stepState.value_or(QStringLiteral("sign")));
    body.insert("metrique_id", event.elementId);
    body.insert("process_id", event.processId);
    body.insert("signature", event.signature);
    body.insert("signed_time", event.signedAt);
    body.insert("userNominative", event.userId);
    body.insert("tab", orNull(event.tab));
    body.insert("photo", orNull(event.photo));
    return body;
}

SignatureGroups ProcessFormSignatures::updateSignatureProcess(qint64 elementId, qint64 signerId,
                                                              const std::optional<QString> &tabId,
                                                              const SignatureModel &signature) const
{
    const std::optional<Process> &p = state().process;
    return ProcessSignatureService::mergeSignature(p ? p->signatures.value_or(SignatureGroups())
                                                     : SignatureGroups(),
                                                   elementId, signerId, tabId, signature);
}

QCoro::Task<void> ProcessFormSignatures::onAddSignature(const ProcessAddSignature &event)
{
    ValueMap body = signatureDataJson(event);
    emitState(state().copyWith({.status = StatusEnum::loading}));
    std::optional<SignatureModel> kept;
    const SendOutcome<std::optional<SignatureModel>> sent = co_await sendOrQueue(
            processRepository().registerSignature(body), offline::kSignatureBox, [&] {
                kept = ProcessSignatureService::saveLocalSignature(
                        OfflineElementSignature{event.processId, event.elementId, event.signer,
                                                event.comment, tabFromJson(event.tab)},
                        body);
            });
    switch (sent.ending) {
    case SendEnding::refused:
        qCInfo(lcLogicProcess).noquote()
                << "Signature of element" << event.elementId << "refused:" << sent.reason;
        emitState(refused(state(), *sent.error));
        co_return;
    case SendEnding::notKept:
        qCWarning(lcStore).noquote() << "The signature of element" << event.elementId
                                     << "could not be kept on the device:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::unreadable:
        sent.rethrow();
    default:
        break;
    }
    const std::optional<SignatureModel> signature
            = sent.ending == SendEnding::queued ? kept : sent.answer;
    if (!signature) {
        qCWarning(lcLogicProcess) << "Signature of element" << event.elementId
                                  << "registered without an answer";
        co_return;
    }
    // The form may have moved to another process meanwhile: its signatures are not these.
    const std::optional<Process> &open = state().process;
    if (!open || open->id != event.processId) {
        emitState(state().copyWith({.status = StatusEnum::success}));
        co_return;
    }
    Process::Changes changes;
    changes.signatures
            = updateSignatureProcess(event.elementId, event.userId, tabIdOf(event.tab), *signature);
    emitState(
            state().copyWith({.process = open->copyWith(changes), .status = StatusEnum::success}));
}

QCoro::Task<void>
ProcessFormSignatures::onAddCurrentSignatureMetricId(const ProcessAddSignatureMetricIdEvent &event)
{
    emitState(state().copyWith({.currentSignatureMetricId = event.elementId}));
    co_return;
}

QCoro::Task<void>
ProcessFormSignatures::onSignatureValidateStep(const ProcessSignatureValidateStepEvent &event)
{
    ValueMap body;
    body.insert("entreprise_id", orNull(event.companyId));
    body.insert("etape_propriete_id", orNull(event.stepPropertyId));
    body.insert("etat_etape", "sign");
    body.insert("photo", orNull(event.photo));
    body.insert("process_id", event.processId);
    body.insert("signature", event.signature);
    body.insert("signed_time", event.signedAt);
    body.insert("step_id", event.stepId);
    body.insert("tab", Value());
    // Each tab of a multi-tab step is signed on its own: its own queue entry.
    const std::optional<ProviderService> tab = state().tab;
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const SendOutcome<std::optional<SignatureModel>> sent = co_await sendOrQueue(
            processRepository().registerSignature(body), offline::kSignatureBox, [&] {
                ProcessSignatureService::saveLocalValidSignature(
                        OfflineStepSignature{event.processId, event.stepId, tab}, body);
            });
    if (sent.ending == SendEnding::refused) {
        // The step is not signed: validating or forwarding it now would pass it unsigned.
        qCInfo(lcLogicProcess).noquote()
                << "Step signature of step" << event.stepId << "refused:" << sent.reason;
        emitState(refused(state(), *sent.error));
        co_return;
    }
    if (sent.ending == SendEnding::notKept) {
        // Not kept: going on would validate or forward the step without its signature.
        qCWarning(lcStore).noquote() << "The signature of step" << event.stepId
                                     << "could not be kept on the device:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Unreadable, the server took the signature but its answer could not be read: the step goes
    // on, and the failure is reported after.
    // The follow-up acts on the open process: not on another one the form went to meanwhile.
    if (showsProcess(event.processId)) {
        if (event.action == u"valid")
            add(ProcessSignEvent{event.values});
        else if (event.action == u"foward")
            add(ProcessStepNavigateEvent{});
        else if (event.action == u"custom" && event.actionElement)
            add(ProcessActionEvent{*event.actionElement});
    }
    if (sent.ending == SendEnding::unreadable)
        sent.rethrow();
}

QCoro::Task<void>
ProcessFormSignatures::onRemoveSignatures(const ProcessSignaturesRemoveEvent &event)
{
    const QList<qint64> ids = event.signatureIds;
    co_await processRepository().removeSignatures(ids);
    const std::optional<Process> &open = state().process;
    if (!open)
        co_return;
    SignatureGroups groups = open->signatures.value_or(SignatureGroups());
    for (QList<SignatureModel> &list : groups) {
        list.removeIf([&](const SignatureModel &s) { return ids.contains(s.id); });
    }
    Process::Changes changes;
    changes.signatures = std::move(groups);
    emitState(state().copyWith({.process = open->copyWith(changes)}));
}

} // namespace tarvik
