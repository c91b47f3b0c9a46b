#pragma once

// `ActivityCaptureBloc`: the capture ("relevé") of the readings of one activity run, held for the
// whole application. The process screens empty it when they open a process and link the
// non-conform readings of the equipment in hand to a follow-up process created from them.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"
#include "models/activity/graphical.h"
#include "models/equipment/equipment.h"

#include <QList>
#include <QMap>

#include <optional>

namespace tarvik {

class ActivityCaptureRepository;
class ActivityInstanceRepository;
class AssetRepository;
class FichierRepository;

struct ActivityCaptureState
{
    // Every equipment of every activity, for offline use.
    std::optional<ActivityCapture> capture;
    // The capture of the run in hand.
    std::optional<ActivityCapture> data;
    // The readings of the equipment in hand, in display order.
    QList<Survey> surveys;
    std::optional<Graphical> graphical;
    std::optional<Equipment> equipment;
    int progress = 0;
    // Values typed during the capture: process id to (reading id to value).
    QMap<qint64, Value> surveyValues;
    StatusEnum status = StatusEnum::unknown;
    std::optional<qint64> processId;
    // The non-conform readings of the last update.
    QList<ValueMap> objectActivityValues;

    // The equipment in hand takes no part.
    friend bool operator==(const ActivityCaptureState &a, const ActivityCaptureState &b)
    {
        return a.status == b.status && a.data == b.data && a.surveys == b.surveys
                && a.graphical == b.graphical && a.progress == b.progress
                && a.processId == b.processId && a.surveyValues == b.surveyValues
                && a.capture == b.capture && a.objectActivityValues == b.objectActivityValues;
    }
};

// Empties the capture; the values kept for processes and the equipment in hand stay.
struct ActivityCaptureResetEvent
{ };
// The same, the equipment in hand dropped too.
struct ActivityCaptureEquipmentResetEvent
{ };
struct ActivityCaptureSurveysLinkProcessEvent
{
    qint64 processId = 0;
};

class ActivityCaptureBloc : public StateHolder<ActivityCaptureState>
{
public:
    // All must outlive the holder.
    ActivityCaptureBloc(ActivityCaptureRepository &captures, ActivityInstanceRepository &instances,
                        AssetRepository &assets, FichierRepository &files);

    // The run whose capture is in hand; none before one is loaded.
    void setActivityInstance(std::optional<ActivityInstance> instance);

private:
    QCoro::Task<void> onLinkProcess(const ActivityCaptureSurveysLinkProcessEvent &event);
    QCoro::Task<void> onResetState(const ActivityCaptureResetEvent &event);
    QCoro::Task<void> onResetEquipmentState(const ActivityCaptureEquipmentResetEvent &event);

    ActivityCaptureRepository &m_captures;
    ActivityInstanceRepository &m_instances;
    AssetRepository &m_assets;
    FichierRepository &m_files;
    std::optional<ActivityInstance> m_activityInstance;
};

// The body of the link of non-conform readings to a process: {"activeInstanceId",
// "equipmentId", "processId", "captures": [{"objectValueId"}]}.
ValueMap linkProcessBody(const ActivityCaptureState &state,
                         const std::optional<ActivityInstance> &instance, qint64 processId);

} // namespace tarvik
