/*
 * Declares the factory whose create() hands its caller a new player.
 */
#pragma once

#include "platform/audio_player.h"

namespace tarvik::plugins {

class AudioPlayerPlugin final : public AudioPlayerFactory
{
public:
    std::unique_ptr<AudioPlayer> create() override;
};

} // namespace tarvik::plugins
