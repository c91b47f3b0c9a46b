#pragma once

#include "platform/audio_recorder.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class QIODevice;

namespace tarvik::plugins {

// The level the recorder reports for silence (and for no samples at all).
constexpr double kSilenceDbfs = -160.0;

// The peak level of 16-bit samples in dB relative to full scale.
double levelDbfs(const qint16 *samples, qsizetype count);

// Where a recording's samples come from: 16-bit signed, little-endian, interleaved.
class SampleInput
{
public:
    virtual ~SampleInput() = default;
    // Starts the input; the device its samples arrive on (readyRead), null when it cannot start.
    virtual QIODevice *start() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Set once the input failed while running (the device went away).
    virtual bool failed() const = 0;
};

struct SampleInputs
{
    // Whether the machine has an input to record from.
    std::function<bool()> available;
    // An input for the settings' rate and channels, or as near as the device allows; null
    // when there is none.
    std::function<std::unique_ptr<SampleInput>(const RecordSettings &)> make;
};

// The microphone through Qt's audio input.
SampleInputs microphoneInputs();

// A recorder writing WAV files of its own from `inputs`, with the level measured on the same
// samples.
std::unique_ptr<AudioRecorder> makeAudioRecorder(SampleInputs inputs);

// The microphone is opened only when a recording starts.
class AudioRecorderPlugin final : public AudioRecorderFactory
{
public:
    std::unique_ptr<AudioRecorder> create() override;
};

} // namespace tarvik::plugins
