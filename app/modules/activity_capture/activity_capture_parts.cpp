/*
 * Registers one factory under the capture progress key. Each call of it makes a new bar, owned by
 * the request's parent and following the capture holder from the request's registry.
 */
#include "modules/activity_capture/activity_capture_parts.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "components/routes/screen_parts.h"
#include "core/registry.h"
#include "modules/activity_capture/activity_progress_view.h"

namespace tarvik {

void registerActivityCaptureParts(ScreenParts &parts)
{
    parts.add(QString::fromLatin1(kCaptureProgressPart),
              [](const PartRequest &request) -> QWidget * {
                  return new ActivityProgressView(request.registry.get<ActivityCaptureBloc>(),
                                                  request.parent);
              });
}

} // namespace tarvik
