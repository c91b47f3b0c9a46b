#pragma once

#include "platform/subscription.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tarvik {

// Plays one local audio file; playback stops at the end of the file. Times in milliseconds.
class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;

    virtual void setSource(const QString &path) = 0;
    virtual void setVolume(double volume) = 0; // 0 to 1
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual bool isPlaying() const = 0;
    virtual Subscription onCompleted(std::function<void()> listener) = 0;
    virtual Subscription onPositionChanged(std::function<void(qint64)> listener) = 0;
    virtual Subscription onDurationChanged(std::function<void(qint64)> listener) = 0;
};

class AudioPlayerFactory
{
public:
    static constexpr const char *serviceKey = "tarvik.audio_player/1";
    virtual ~AudioPlayerFactory() = default;
    virtual std::unique_ptr<AudioPlayer> create() = 0;
};

} // namespace tarvik
