/*
 * Gathers the machine's services for the media tools and supplies fallbacks for what was left
 * unset. The service pointers are borrowed from the registry and may be null, so a tool checks
 * them before use, while the OrDefault methods give a usable timer source, clock or folder path.
 */
#include "components/shared/media/media_platform.h"

#include "core/clock.h"
#include "core/timers.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/camera.h"
#include "platform/file_dialogs.h"
#include "platform/pdf_support.h"
#include "platform/platform_registry.h"

#include <QStandardPaths>

namespace tarvik {

MediaPlatform MediaPlatform::from(const PlatformRegistry *platform)
{
    // Timers, clock and recordingDir are not taken from the registry; they keep their defaults
    // unless the caller sets them.
    MediaPlatform media;
    if (!platform)
        return media;
    media.camera = platform->get<CameraService>();
    media.recorders = platform->get<AudioRecorderFactory>();
    media.players = platform->get<AudioPlayerFactory>();
    media.pdf = platform->get<PdfSupport>();
    media.files = platform->get<FileDialogs>();
    return media;
}

Timers &MediaPlatform::timersOrDefault() const
{
    // One instance, made at first use, serves all MediaPlatform copies, so the returned reference
    // outlives them.
    static EventLoopTimers eventLoop;
    return timers ? *timers : eventLoop;
}

const Clock &MediaPlatform::clockOrDefault() const
{
    return clock ? *clock : systemClock();
}

QString MediaPlatform::recordingDirOrDefault() const
{
    if (!recordingDir.isEmpty())
        return recordingDir;
    // Only the path is built here; the folder is not created.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/tarvik_recordings");
}

} // namespace tarvik
