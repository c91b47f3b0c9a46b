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
    // Where recordings wait for their upload: the application's own folder when empty, never
    // the system's temporary one, which the system empties and every user reads.
    QString recordingDir{};

    // The services the host registered; all missing for a null registry.
    static MediaPlatform from(const PlatformRegistry *platform);

    Timers &timersOrDefault() const;
    const Clock &clockOrDefault() const;
    QString recordingDirOrDefault() const;
};

} // namespace tarvik
