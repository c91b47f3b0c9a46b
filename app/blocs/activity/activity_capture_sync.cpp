/*
 * Sends the captures kept on the device through the offline replay and turns what is left
 * afterwards into a status: loading first, then success or a failure. Separately, captureBodySent,
 * hooked to the offline queue in registerActivityCaptureSteps, marks one equipment completed or
 * not from the server's answer to one body. Both publish through emitState, and the handler drops
 * its outcome when m_generation has changed during the wait.
 */
#include "blocs/activity/activity_capture_bloc.h"

#include "blocs/activity/activity_log.h"
#include "core/absent_part.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_replay.h"

namespace tarvik {

void ActivityCaptureBloc::registerSyncHandlers()
{
    // One replay at a time: a second waits for the first's outcome rather than racing it.
    on(&ActivityCaptureBloc::onSyncActivityCapture, Processing::Sequential);
}

QCoro::Task<void> ActivityCaptureBloc::onSyncActivityCapture(const ActivityCaptureSyncEvent &)
{
    const quint64 generation = m_generation;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    loading.objectActivityValues.clear();
    emitState(std::move(loading));
    if (!m_replay) {
        reportAbsentPart("offline replay of the activity capture");
        emitState(failed(state(), CaptureFailure::unexpected));
        co_return;
    }
    offline::CaptureReplayLeft left;
    std::exception_ptr error;
    try {
        QCoro::Task<offline::CaptureReplayLeft> replay = offline::replayActivityCapture(*m_replay);
        left = co_await replay;
    } catch (...) {
        // Kept rather than handled here, so that the generation check comes before any state is
        // emitted, a failure included.
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (error) {
        emitState(failed(state(), failureOf(error, "Activity capture replay failed")));
        co_return;
    }
    // Whatever is still on the device was not sent: never reported as sent.
    if (left.total() > 0) {
        qCWarning(lcLogicActivity).nospace()
                << "Activity capture work left on the device: " << left.bodies << " bodies, "
                << left.photos << " photos" << (left.ran ? "" : " (the replay could not run)");
        // With 2 bodies left, a replay that ran gives the server failure, one that could not run
        // gives offline.
        emitState(failed(state(), left.ran ? CaptureFailure::server : CaptureFailure::offline));
    } else {
        ActivityCaptureState done = state();
        done.status = StatusEnum::success;
        emitState(std::move(done));
    }
    // The progress of the run in hand, with what the server now has.
    if (m_activityInstance)
        add(ActivityCaptureCalculateEvent{});
}

void ActivityCaptureBloc::captureBodySent(const ValueMap &body, const ValueMap &answer)
{
    const Value &completed = answer.value("completed");
    const Value &equipmentId = body.value("equipmentId");
    const ActivityCaptureState &now = state();
    if (!completed.isBool() || !equipmentId.isInt() || !now.data)
        return;
    // A body of another run says nothing of the equipment in this one.
    const Value &instanceId = body.value("activityInstanceId");
    // The id in the body may be the run's own id or its trackId: for a run with id 40 and trackId
    // 7, bodies naming 40 or 7 pass and one naming 12 is dropped. Without a run in hand, or
    // without an integer id, nothing is compared.
    if (m_activityInstance && instanceId.isInt() && instanceId.toInt() != m_activityInstance->id
        && m_activityInstance->trackId != instanceId.toInt())
        return;
    ActivityCaptureState s = now;
    try {
        // The list is changed apart from the state and put back whole; if it cannot be read, the
        // catch returns before anything is emitted.
        QList<Equipment> equipments = s.data->equipments.toList();
        for (Equipment &equipment : equipments) {
            if (equipment.equipmentId == equipmentId.toInt()) {
                equipment.completed = completed.toBool();
                break;
            }
        }
        s.data->equipments = TypedList<Equipment>(equipments);
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Capture equipments unreadable:" << e.what();
        return;
    }
    emitState(std::move(s));
}

} // namespace tarvik
