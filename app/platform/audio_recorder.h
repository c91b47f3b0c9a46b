#pragma once

#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tarvik {

enum class RecordState { paused, recording, stopped };
enum class AudioEncoder { wav };

struct RecordSettings
{
    AudioEncoder encoder = AudioEncoder::wav;
    int bitRate = 128000;
    int sampleRate = 44100;
    int channels = 1;
    bool autoGain = true;
    bool echoCancel = false;
    bool noiseSuppress = false;
    bool operator==(const RecordSettings &) const = default;
};

// One audio recording at a time from the default input. Destroying it ends any recording.
// Failures throw PlatformError.
class AudioRecorder
{
public:
    virtual ~AudioRecorder() = default;

    virtual QCoro::Task<bool> hasPermission() = 0;
    virtual QCoro::Task<bool> isEncoderSupported(AudioEncoder encoder) = 0;
    // Records into the file at `path` (written as the encoder says, whatever its extension).
    virtual QCoro::Task<void> start(RecordSettings settings, QString path) = 0;
    // Gives the written file's path, or nothing when nothing was recorded.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual Subscription onStateChanged(std::function<void(RecordState)> listener) = 0;
    // The input level in dBFS (0 is full scale, silence is very negative), every `intervalMs`
    // while recording.
    virtual Subscription onAmplitude(int intervalMs, std::function<void(double)> listener) = 0;
};

class AudioRecorderFactory
{
public:
    static constexpr const char *serviceKey = "tarvik.audio_recorder/1";
    virtual ~AudioRecorderFactory() = default;
    virtual std::unique_ptr<AudioRecorder> create() = 0;
};

} // namespace tarvik
