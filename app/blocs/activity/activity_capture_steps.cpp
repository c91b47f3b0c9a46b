#include "blocs/activity/activity_capture_steps.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/registry.h"
#include "services/offline/activity_capture_queue.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

void registerActivityCaptureSteps(ShellSteps &steps)
{
    // The stand-in's place: after the equipment.
    steps.startup.add({QStringLiteral("ActivityCapture.getAll"), 200, [](const StartupContext &c) {
                           c.registry.get<ActivityCaptureBloc>().add(ActivityCaptureGetAllEvent{});
                       }});
    steps.queues.add({QStringLiteral("ActivityCapture.queue"), offline::kActivityCaptureOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          offline::CaptureReplayNotes notes;
                          // Only a capture already made shows what the server completed.
                          notes.sent = [&r](const ValueMap &body, const ValueMap &answer) {
                              if (ActivityCaptureBloc *capture = r.peek<ActivityCaptureBloc>())
                                  capture->captureBodySent(body, answer);
                          };
                          offline::addActivityCaptureQueue(
                                  replay, r.get<ApiClient>(), r.get<ProcessBox>(),
                                  r.get<ActivityInstanceBox>(), std::move(notes));
                      }});
    // The stand-in's place: once the processes and the activity instances made offline are on
    // the server.
    steps.afterProcessSync.add({QStringLiteral("ActivityCapture.sync"), 20, [](Registry &r) {
                                    r.get<ActivityCaptureBloc>().add(ActivityCaptureSyncEvent{});
                                }});
}

} // namespace tarvik
