#pragma once

#include "platform/audio_recorder.h"

#include <QtGlobal>

namespace tarvik::plugins {

// The level the recorder reports for silence (and for no samples at all).
constexpr double kSilenceDbfs = -160.0;

// The peak level of 16-bit samples in dB relative to full scale.
double levelDbfs(const qint16 *samples, qsizetype count);

// The microphone is opened only when a recording starts.
class AudioRecorderPlugin final : public AudioRecorderFactory
{
public:
    std::unique_ptr<AudioRecorder> create() override;
};

} // namespace tarvik::plugins
