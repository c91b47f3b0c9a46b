/*
 * Loads the risks of a process and creates new ones, with the device's boxes standing in when the
 * server cannot be reached. Each handler awaits a send helper and then branches on how the sending
 * ended: answered, refused, unreadable, unreachable, or for a creation also queued or not kept.
 * The body of a creation is built before the await, from the step, tab and process open at that
 * moment. Results go into the form state if the process they belong to is still the one shown.
 */
#include "blocs/process_form/process_formula_risks.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_send.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_assign_workflow_service.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

// The list with the risk first, unless it holds one of that id already.
QList<RiskProcess> withRiskFirst(QList<RiskProcess> risks, RiskProcess risk)
{
    // The entry already listed wins over the new one: risk 7 leaves [4, 7] as it is, while risk 9
    // gives [9, 4, 7].
    for (const RiskProcess &r : risks) {
        if (r.id == risk.id)
            return risks;
    }
    risks.prepend(std::move(risk));
    return risks;
}

} // namespace

using process_form::SendEnding;
using process_form::sendOrQueue;
using process_form::SendOutcome;
using process_form::sendToServer;

ProcessFormRisks::ProcessFormRisks(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormRisks::onGetProcessRisks);
    on(&ProcessFormRisks::onCreateProcessRisk);
}

ValueMap ProcessFormRisks::toPreventionPictogramJson(const PreventionPictogram &pictogram)
{
    return ValueMap{{"id", orNull(pictogram.id)},
                    {"name", orNull(pictogram.name)},
                    {"iconId", orNull(pictogram.iconId)},
                    {"config", orNull(pictogram.config)}};
}

ValueMap ProcessFormRisks::toRiskJson(const ProcessRiskCreateEvent &event) const
{
    const ProcessFormulaState &s = state();
    Value stepId;
    // The step index may be -1 or past the end of the list, and a step may lack its `etape`; the
    // step id then goes out as null.
    if (s.stepIndex >= 0 && s.stepIndex < s.steps.size() && s.steps.at(s.stepIndex).etape)
        stepId = Value(s.steps.at(s.stepIndex).etape->id);
    const std::optional<Risk> model = boxes().risks.get(MapKey(event.riskModelId));
    // Stays null when no operating-mode line was chosen, whereas `ppes` below is sent as an empty
    // list when there is no pictogram.
    Value details;
    if (!event.modeOperatoireDetailIds.isEmpty()) {
        ValueList lines;
        for (const ModeOperatoireDetail &d : event.modeOperatoireDetailIds)
            lines.append(Value(d.toJson()));
        details = Value(std::move(lines));
    }
    ValueList ppes;
    for (const PreventionPictogram &p : event.preventionPictograms)
        ppes.append(Value(toPreventionPictogramJson(p)));

    ValueMap item;
    item.insert("tmpId", offline::nextLocalMicroId(clock()));
    item.insert("processId", s.process ? Value(s.process->id) : Value());
    item.insert("stepId", stepId);
    // A model that is not in the device's box is sent as a map with the id -1, so the key holds a
    // map either way.
    item.insert("risqueModele", Value(model ? model->toJson() : ValueMap{{"id", qint64(-1)}}));
    item.insert("remarque", orNull(event.remark));
    item.insert("locations", Value(ValueList()));
    item.insert("details", std::move(details));
    item.insert("dateDebut", Value());
    item.insert("dateFin", Value());
    item.insert("metricId", event.elementId);
    item.insert("tab", s.tab ? Value(s.tab->toJson()) : Value());
    item.insert("ppes", Value(std::move(ppes)));
    // The key is left out when no contractor was chosen. Ids are matched against the providers on
    // the device: with 3 and 8 chosen and only 3 stored, the list holds one provider.
    if (!event.contractorIds.isEmpty()) {
        ValueList contractors;
        for (const Provider &p : boxes().providers.getAll().values()) {
            if (event.contractorIds.contains(p.id))
                contractors.append(Value(p.toJson()));
        }
        item.insert("entrepriseInCharges", Value(std::move(contractors)));
    }
    return ValueMap{{"risk_item", Value(std::move(item))}};
}

QCoro::Task<void> ProcessFormRisks::onGetProcessRisks(const ProcessRiskGetEvent &event)
{
    const qint64 processId = event.processId;
    RiskProcessBox &stored = boxes().riskProcesses;
    // The answer is stored on the device before the process check further down, so it is kept for
    // a later offline reading even if the form has moved on.
    const SendOutcome<QList<RiskProcess>> sent = co_await sendToServer(
            processRepository().getProcessRisks(processId), [&stored](QList<RiskProcess> answer) {
                stored.addAll(answer);
                return answer;
            });
    if (sent.ending == SendEnding::refused) {
        qCWarning(lcLogicProcess).noquote()
                << "Risks of process" << processId << "not loaded:" << sent.reason;
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (sent.ending == SendEnding::unreadable)
        sent.rethrow();
    QList<RiskProcess> risks = sent.answer;
    // Without the server the list is put together on the device: first the stored risks of this
    // process, then what ProcessRiskService adds, which is given the list so far.
    if (sent.ending == SendEnding::unreachable) {
        for (const RiskProcess &r : boxes().riskProcesses.getAll().values()) {
            if (r.processId == processId)
                risks.append(r);
        }
        risks += ProcessRiskService::getProcessRisks(processId, risks);
    }
    // The form moved to another process meanwhile: these are not its risks.
    if (!showsProcess(processId))
        co_return;
    emitState(state().copyWith({.risks = std::move(risks)}));
}

QCoro::Task<void> ProcessFormRisks::onCreateProcessRisk(const ProcessRiskCreateEvent &event)
{
    // Built before the await, because toRiskJson reads the step, tab and process from the current
    // state, which may be another by the time the server answers.
    ValueMap payload = toRiskJson(event);
    // The owner is read back from the body, so the id used for queuing and for the later checks is
    // the one that is sent. It is empty when no process was open.
    const Value &owner = payload.value("risk_item")["processId"];
    const std::optional<qint64> processId
            = owner.isInt() ? std::optional<qint64>(owner.toInt()) : std::nullopt;

    // Queued under the process it was made for, even when the form has moved on since.
    const SendOutcome<RiskProcess> sent = co_await sendOrQueue(
            processRepository().createProcessRisk(payload), offline::kCacheBox, [&] {
                // Without a process id there is nothing to file the risk under, and false reports
                // that it was not kept.
                if (!processId)
                    return false;
                ProcessRiskService::saveRiskProcess(payload, *processId);
                return true;
            });
    switch (sent.ending) {
    case SendEnding::refused:
        qCWarning(lcLogicProcess).noquote()
                << "Risk of process" << processId.value_or(-1) << "not created:" << sent.reason;
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::notKept:
        qCWarning(lcStore).noquote()
                << "Risk of process" << *processId << "not kept on the device:" << sent.reason;
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::unreadable:
        // This case has no break: it relies on rethrow() leaving the function.
        sent.rethrow();
    case SendEnding::unreachable:
        qCWarning(lcLogicProcess) << "A risk made without an open process cannot be queued";
        [[fallthrough]];
    case SendEnding::queued: {
        if (!showsProcess(processId))
            co_return;
        // Made from the same payload that was sent, so the risk shown carries the values the user
        // entered.
        RiskProcess local = ProcessRiskService::getProcessRisk(payload);
        ValueMap validator = state().validator;
        // Keyed by the element id as text: element 42 is marked under "42".
        validator.insert(MapKey(QString::number(event.elementId)), Value(true));
        emitState(state().copyWith({.status = StatusEnum::success,
                                    .validator = std::move(validator),
                                    .risks = withRiskFirst(state().risks, std::move(local))}));
        co_return;
    }
    case SendEnding::answered:
        break;
    }
    const RiskProcess &created = sent.answer;

    // The operating-mode lines need the id of the created risk, hence a second request after the
    // first has been answered. If it fails, the risk is still listed but the status becomes error.
    bool linesAttached = true;
    if (!event.modeOperatoireDetailIds.isEmpty()) {
        ValueList lineIds;
        for (const ModeOperatoireDetail &d : event.modeOperatoireDetailIds)
            lineIds.append(Value(d.id));
        ValueMap body;
        body.insert("risqueProcessId", created.id);
        body.insert("modeOperatoireDetailIds", Value(std::move(lineIds)));
        try {
            co_await processRepository().createProcessRiskDetails(std::move(body));
        } catch (const ApiError &e) {
            // The risk exists on the server: queuing it now would create it a second time.
            qCWarning(lcLogicProcess)
                    << "Operating-mode lines of risk" << created.id << "not attached:" << e.what();
            linesAttached = false;
        }
    }
    // One check serves both requests, since nothing was published between them.
    if (!showsProcess(processId))
        co_return;
    emitState(state().copyWith({.status = linesAttached ? StatusEnum::success : StatusEnum::error,
                                .risks = withRiskFirst(state().risks, std::move(created))}));
}

} // namespace tarvik
