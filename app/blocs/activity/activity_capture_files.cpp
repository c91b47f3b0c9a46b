#include "blocs/activity/activity_capture_bloc.h"

namespace tarvik {

void ActivityCaptureBloc::registerAttachmentHandlers() { }

} // namespace tarvik
