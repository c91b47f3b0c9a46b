#pragma once

// What the authorisation feature offers the screens of others
// (components/routes/screen_parts.h).

namespace tarvik {

class ScreenParts;

// The watch over an open process form's steps (kAuthorizationWatchPart), over the registry's
// AuthorizationBloc.
void registerAuthorizationParts(ScreenParts &parts);

} // namespace tarvik
