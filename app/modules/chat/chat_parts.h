#pragma once

// What the conversation feature offers the screens of others (components/routes/screen_parts.h).

namespace tarvik {

class ScreenParts;

// The chat button (kChatButtonPart), over the registry's MessageBloc.
void registerChatParts(ScreenParts &parts);

} // namespace tarvik
