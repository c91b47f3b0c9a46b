#pragma once

// What the media tools take from the machine. Any service may be missing (a machine without
// a camera or a sound card, a build without the plug-in): each tool then says so on screen.

#include <QString>

namespace tarvik {

class AudioPlayerFactory;
class AudioRecorderFactory;
class CameraService;
class Clock;
class FileDialogs;
class PdfSupport;
class PlatformRegistry;
class Timers;

struct MediaPlatform
{
    CameraService *camera = nullptr;
    AudioRecorderFactory *recorders = nullptr;
    AudioPlayerFactory *players = nullptr;
    PdfSupport *pdf = nullptr;
    FileDialogs *files = nullptr;
    Timers *timers = nullptr; // the event loop's when null
    const Clock *clock = nullptr; // the system clock when null
    QString temporaryDir{}; // the system's temporary folder when empty

    // The services the host registered; all missing for a null registry.
    static MediaPlatform from(const PlatformRegistry *platform);

    Timers &timersOrDefault() const;
    const Clock &clockOrDefault() const;
    QString temporaryDirOrDefault() const;
};

} // namespace tarvik
