#include "blocs/activity/activity_capture_bloc.h"

// The attachment and offline-replay handlers register here; until they are written the holder
// has none.

namespace tarvik {

void ActivityCaptureBloc::registerAttachmentHandlers() { }

void ActivityCaptureBloc::registerSyncHandlers() { }

} // namespace tarvik
