#include "blocs/activity/activity_capture_bloc.h"

#include "blocs/activity/activity_log.h"
#include "core/log.h"
#include "repositories/activity_capture_repository.h"

namespace tarvik {

ActivityCaptureBloc::ActivityCaptureBloc(ActivityCaptureRepository &captures,
                                         ActivityInstanceRepository &instances,
                                         AssetRepository &assets, FichierRepository &files)
    : m_captures(captures), m_instances(instances), m_assets(assets), m_files(files)
{
    setPublicationLog(lcLogicActivity(), "ActivityCaptureBloc");
    on(&ActivityCaptureBloc::onLinkProcess);
    on(&ActivityCaptureBloc::onResetState);
    on(&ActivityCaptureBloc::onResetEquipmentState);
    registerAttachmentHandlers();
    registerSyncHandlers();
}

void ActivityCaptureBloc::setActivityInstance(std::optional<ActivityInstance> instance)
{
    m_activityInstance = std::move(instance);
}

ValueMap linkProcessBody(const ActivityCaptureState &state,
                         const std::optional<ActivityInstance> &instance, qint64 processId)
{
    ValueList captures;
    for (const ValueMap &value : state.objectActivityValues) {
        ValueMap capture;
        capture.insert("objectValueId", value.value("id"));
        captures.append(Value(std::move(capture)));
    }
    ValueMap body;
    body.insert("activeInstanceId", instance ? Value(instance->id) : Value());
    body.insert("equipmentId",
                state.equipment && state.equipment->equipmentId
                        ? Value(*state.equipment->equipmentId)
                        : Value());
    body.insert("processId", processId);
    body.insert("captures", Value(std::move(captures)));
    return body;
}

QCoro::Task<void>
ActivityCaptureBloc::onLinkProcess(const ActivityCaptureSurveysLinkProcessEvent &event)
{
    ValueMap body = linkProcessBody(state(), m_activityInstance, event.processId);
    // Without an equipment in hand there is nothing to link.
    if (body.value("equipmentId").isNull())
        co_return;
    try {
        co_await m_captures.linkProcess(std::move(body));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Readings not linked to process" << event.processId << ":" << e.what();
        ActivityCaptureState failed = state();
        failed.status = StatusEnum::error;
        emitState(std::move(failed));
    }
}

QCoro::Task<void> ActivityCaptureBloc::onResetState(const ActivityCaptureResetEvent &)
{
    const ActivityCaptureState &now = state();
    ActivityCaptureState s;
    s.equipment = now.equipment;
    s.processId = now.processId;
    s.surveyValues = now.surveyValues;
    s.objectActivityValues = now.objectActivityValues;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void>
ActivityCaptureBloc::onResetEquipmentState(const ActivityCaptureEquipmentResetEvent &)
{
    const ActivityCaptureState &now = state();
    ActivityCaptureState s;
    s.processId = now.processId;
    s.surveyValues = now.surveyValues;
    s.objectActivityValues = now.objectActivityValues;
    emitState(std::move(s));
    co_return;
}

} // namespace tarvik
