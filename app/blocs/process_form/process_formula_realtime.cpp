#include "blocs/process_form/process_formula_realtime.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_trees.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

namespace {

const ValueMap &mapOrEmpty(const Value &payload)
{
    if (!payload.isMap())
        json::throwType("payload", "Map", payload);
    return payload.toMap();
}

// The id a process message names; none when it names none.
std::optional<qint64> processIdOf(const ValueMap &payload)
{
    return json::maybe<qint64>(payload, "id");
}

// The ids of a removal: one id, or a list of them.
QList<qint64> pushedIds(const Value &payload)
{
    if (payload.isList())
        return json::convert<QList<qint64>>(payload, "payload");
    return {json::convert<qint64>(payload, "payload")};
}

std::optional<QString> statusText(const ValueMap &payload)
{
    const Value &status = payload.value("status");
    if (!status.isMap())
        return std::nullopt;
    return json::maybe<QString>(status.toMap(), "desc");
}

// The pushed values over the form's, except those the user changed since the last save: the
// next save sends the user's value, unless the pushed copy holds a later edit of it.
ValueMap overlaid(const ProcessFormulaState &s, const ValueMap &theirs)
{
    ValueMap values = s.rawData;
    for (const auto &[key, value] : theirs)
        values.insert(key, value);
    return process_form::keepUnsavedValues(std::move(values), theirs, s.rawData,
                                           s.inputMetriqueIds);
}

Process withSignatures(const Process &process, SignatureGroups signatures)
{
    Process::Changes changes;
    changes.signatures = std::move(signatures);
    return process.copyWith(changes);
}

Process withFiles(const Process &process, QList<ProcessFile> files)
{
    Process::Changes changes;
    changes.processFiles = std::move(files);
    return process.copyWith(changes);
}

// What a process message carries beside its steps.
Process::Changes processChanges(const ValueMap &payload, ValueMap values)
{
    Process::Changes changes;
    changes.rawData = std::move(values);
    changes.usersPointedGamme = json::maybe<ValueList>(payload, "usersPointedGamme");
    changes.gammeImages = json::maybe<ValueList>(payload, "gammeImages");
    changes.color = json::maybe<QString>(payload, "color");
    changes.status = statusText(payload);
    return changes;
}

std::optional<Process> addSignature(const Process &open, const ValueMap &payload)
{
    const ValueMap process = json::required<ValueMap>(payload, "process");
    if (json::required<qint64>(process, "id") != open.id)
        return std::nullopt;
    QString key = QStringLiteral("-1");
    if (const std::optional<ValueMap> element = json::maybe<ValueMap>(payload, "metrique"))
        if (const std::optional<qint64> id = json::maybe<qint64>(*element, "id"))
            key = QString::number(*id);
    const SignatureModel added = SignatureModel::fromJson(payload);

    SignatureGroups groups = open.signatures.value_or(SignatureGroups());
    QList<SignatureModel> list = groups.value(key);
    list.removeIf([&](const SignatureModel &s) { return s.id == added.id; });
    list.append(added);
    groups.insert(key, list);
    return withSignatures(open, std::move(groups));
}

Process removeSignatures(const Process &open, const Value &payload)
{
    const QList<qint64> ids = json::convert<QList<qint64>>(payload, "payload");
    const SignatureGroups current = open.signatures.value_or(SignatureGroups());
    SignatureGroups groups;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        QList<SignatureModel> kept = it.value();
        kept.removeIf([&](const SignatureModel &s) { return ids.contains(s.id); });
        if (!kept.isEmpty())
            groups.insert(it.key(), kept);
    }
    return withSignatures(open, std::move(groups));
}

// The pushed file as the form keeps it, on the shown step.
ProcessFile pushedFile(const ValueMap &payload, const ProcessFormulaState &s)
{
    ValueMap record = payload;
    Value stepId;
    if (s.stepIndex >= 0 && s.stepIndex < s.steps.size() && s.steps.at(s.stepIndex).etape)
        stepId = Value(s.steps.at(s.stepIndex).etape->id);
    record.insert("stepId", stepId);
    record.insert("file",
                  Value(ValueMap{{"id", payload.value("fileId")},
                                 {"nom", payload.value("nom")},
                                 {"path", payload.value("path")}}));
    return ProcessFile::fromJson(record);
}

QList<RiskProcess> withRisk(QList<RiskProcess> risks, const RiskProcess &risk)
{
    const auto it = std::find_if(risks.begin(), risks.end(),
                                 [&](const RiskProcess &r) { return r.id == risk.id; });
    if (it != risks.end())
        *it = risk;
    else
        risks.prepend(risk);
    return risks;
}

bool isStepMessage(const QString &type)
{
    return type == u"realtime_signed" || type == u"realtime_forwarded"
            || type == u"realtime_returned";
}

// The state a pushed change leads to, built from the current state; none when the message is
// about another process. Throws when the payload does not have the shape its type gives.
std::optional<ProcessFormulaState> changedState(const ProcessFormulaState &s, const QString &type,
                                                const Value &payload)
{
    const Process &open = *s.process;

    if (type == u"realtime_formula_add_signature") {
        std::optional<Process> p = addSignature(open, mapOrEmpty(payload));
        if (!p)
            return std::nullopt;
        return s.copyWith({.process = std::move(*p)});
    }
    if (type == u"realtime_formula_remove_signatures")
        return s.copyWith({.process = removeSignatures(open, payload)});
    if (type == u"upload_process_file") {
        const ProcessFile file = pushedFile(mapOrEmpty(payload), s);
        QList<ProcessFile> files = open.processFiles;
        const bool listed = std::any_of(files.cbegin(), files.cend(),
                                        [&](const ProcessFile &f) { return f.id == file.id; });
        if (!listed)
            files.prepend(file);
        return s.copyWith({.process = withFiles(open, std::move(files))});
    }
    if (type == u"update_process_file") {
        const ProcessFile file = pushedFile(mapOrEmpty(payload), s);
        // A file the form does not list stays unlisted: the next load brings it.
        QList<ProcessFile> files = open.processFiles;
        std::replace_if(
                files.begin(), files.end(), [&](const ProcessFile &f) { return f.id == file.id; },
                file);
        return s.copyWith({.process = withFiles(open, std::move(files))});
    }
    if (type == u"remove_process_file") {
        const QList<qint64> ids = pushedIds(payload);
        QList<ProcessFile> files = open.processFiles;
        files.removeIf([&](const ProcessFile &f) { return ids.contains(f.id); });
        return s.copyWith({.process = withFiles(open, std::move(files))});
    }
    if (type == u"create_process_risk" || type == u"update_process_risk") {
        ProcessFormulaState next = s;
        next.risks = withRisk(s.risks, RiskProcess::fromJson(mapOrEmpty(payload)));
        return next;
    }
    if (type == u"remove_process_risk") {
        const qint64 id = json::convert<qint64>(payload, "payload");
        ProcessFormulaState next = s;
        next.risks.removeIf([id](const RiskProcess &r) { return r.id == id; });
        return next;
    }

    // Any other type is a new version of the process.
    const ValueMap &message = mapOrEmpty(payload);
    if (processIdOf(message) != open.id)
        return std::nullopt;
    const Value &theirs = message.value("rawData");
    ValueMap values = theirs.isMap() ? overlaid(s, theirs.toMap()) : s.rawData;
    Process::Changes changes = processChanges(message, values);
    const Value &steps = message.value("etapes");
    if (steps.isList())
        changes.processSteps = json::convert<QList<ProcessStep>>(steps, "etapes");
    const Process p = open.copyWith(changes);
    ProcessFormulaState next = s.copyWith(
            {.process = p, .status = StatusEnum::synced, .rawData = std::move(values)});
    next.stepMetrics = getStepMetrics(p.processSteps, s.groupMetrics);
    return next;
}

// The open process with a step signed, forwarded or returned elsewhere; none when the message
// is about another process.
std::optional<Process> steppedProcess(const ProcessFormulaState &s, const Value &payload)
{
    const ValueMap &message = mapOrEmpty(payload);
    if (processIdOf(message) != s.process->id)
        return std::nullopt;
    QList<ProcessDetail> details;
    for (const Value &item : json::optional<ValueList>(message, "processDetails", {})) {
        const ValueMap detail = json::convert<ValueMap>(item, "processDetails");
        if (!detail.value("id").isNull())
            details.append(ProcessDetail::fromJson(detail));
    }
    const ValueMap theirs = json::optional<ValueMap>(message, "rawData", {});
    Process::Changes changes = processChanges(message, overlaid(s, theirs));
    changes.processDetails = std::move(details);
    return s.process->copyWith(changes);
}

} // namespace

ProcessFormRealtime::ProcessFormRealtime(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormRealtime::onRealtimeProcess);
}

QCoro::Task<void> ProcessFormRealtime::onRealtimeProcess(const ProcessRealtimeEvent &event)
{
    if (!state().process)
        co_return;
    const QString type = event.type.value_or(QString());

    if (!isStepMessage(type)) {
        std::optional<ProcessFormulaState> next = changedState(state(), type, event.payload);
        if (!next)
            co_return;
        boxes().processes.add(*next->process);
        emitState(std::move(*next));
        co_return;
    }

    const std::optional<Process> p = steppedProcess(state(), event.payload);
    if (!p)
        co_return;
    boxes().processes.add(*p);
    if (type == u"realtime_signed") {
        // Signed elsewhere: shown as if signed here, the tab chosen included. The user's own
        // unsaved changes are still to be sent.
        ProcessFormulaState next = process_form::signProcess(m_form, *p, state().tab, std::nullopt);
        next.inputTypes = state().inputTypes;
        next.inputMetriqueIds = state().inputMetriqueIds;
        next.changedMetriques = state().changedMetriques;
        emitState(std::move(next));
        co_return;
    }
    const StatusEnum status
            = type == u"realtime_forwarded" ? StatusEnum::forwarded : StatusEnum::returned;
    std::optional<ProcessFormulaState> next;
    try {
        next = co_await process_form::updateState(m_form, *p, status);
    } catch (const std::exception &e) {
        // A step history that cannot be read: the old step must not stay as if nothing moved.
        qCWarning(lcLogicProcess) << "Pushed step change of process" << p->id
                                  << "not shown:" << e.what();
    }
    // The form may have opened another process during the step history request.
    if (!showsProcess(p->id)) {
        qCInfo(lcLogicProcess) << "Pushed step change of process" << p->id
                               << "not shown: the form left it";
        co_return;
    }
    if (!next) {
        notify().showSnackBar(
                uiText(u"Le changement d'étape reçu n'a pas pu être lu : le processus est "
                       u"rechargé."),
                NoticeKind::Error);
        // The user's unsaved values go first; the reload reads the process once they are in.
        add(ProcessUpdateEvent{false, std::nullopt});
        add(ProcessGetOneEvent{p->id, state().pageId});
        co_return;
    }
    emitState(std::move(*next));
}

} // namespace tarvik
