// The sound module: starts DirectSound on the engine's main form with a
// primary buffer of a PCM format and its 3D listener. It plays nothing.
#pragma once

#include <cstdint>

#include "platform/direct_sound.h"

namespace tw::spLibSound {

// The PCM format record for the rate, sample bits and channels.
platform::WaveFormat MakeWaveFormat(int32_t Hz, int32_t Bits, int32_t Channels);
// Nothing without a main form; failed steps are left out.
void DirectSoundInit(int32_t Hz, int32_t Bits, int32_t Channels);
void SetPrimaryBufferFormat(int32_t Hz, int32_t Bits, int32_t Channels);

}  // namespace tw::spLibSound
