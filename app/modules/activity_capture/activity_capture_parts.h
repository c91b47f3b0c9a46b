#pragma once

// What the activity capture offers the screens of others (components/routes/screen_parts.h).

namespace tarvik {

class ScreenParts;

// The capture progress (kCaptureProgressPart), over the registry's ActivityCaptureBloc.
void registerActivityCaptureParts(ScreenParts &parts);

} // namespace tarvik
