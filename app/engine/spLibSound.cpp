/*
 * Brings up DirectSound in a fixed order: device, cooperative level, primary buffer with its
 * format, then the 3D listener taken from that buffer. The resulting objects live in Shared(), and
 * a step whose predecessor produced nothing is skipped.
 */
#include "engine/spLibSound.h"

#include "engine/spLib.h"
#include "engine/spLibShared.h"

namespace tw::spLibSound {

platform::WaveFormat MakeWaveFormat(int32_t Hz, int32_t Bits, int32_t Channels) {
  // The record's fields are 16 and 32 bits wide; the products are taken in
  // 64 bits and truncated to their field as the record stores them.
  platform::WaveFormat f;
  f.formatTag = 1;
  f.channels = static_cast<uint16_t>(Channels);
  f.samplesPerSec = static_cast<uint32_t>(Hz);
  // For 44100 Hz, 16 bits and 2 channels this gives 176400 bytes per second, and blockAlign below
  // becomes 4.
  f.avgBytesPerSec = static_cast<uint32_t>(static_cast<int64_t>(Hz) * Channels * Bits / 8);
  f.blockAlign = static_cast<uint16_t>(static_cast<int64_t>(Channels) * Bits / 8);
  f.bitsPerSample = static_cast<uint16_t>(Bits);
  f.extraSize = 0;
  return f;
}

void SetPrimaryBufferFormat(int32_t Hz, int32_t Bits, int32_t Channels) {
  EngineShared& s = Shared();
  if (!s.DSound) return;
  platform::SoundBufferDesc desc;
  // The 3D flag is what lets the primary buffer hand out a listener.
  desc.flags = platform::kDSBCapsPrimaryBuffer | platform::kDSBCapsCtrl3D;
  // DirectSound requires a size of 0 for a primary buffer; its format is set separately through
  // SetFormat.
  desc.bufferBytes = 0;
  s.DSPrimary = s.DSound->CreateSoundBuffer(desc);
  if (s.DSPrimary) s.DSPrimary->SetFormat(MakeWaveFormat(Hz, Bits, Channels));
}

void DirectSoundInit(int32_t Hz, int32_t Bits, int32_t Channels) {
  spLib* lib = spLibSharedIfAny();
  if (lib == nullptr || lib->MainForm() == nullptr) return;
  const platform::WindowHandle window = lib->MainForm()->Handle();
  lib->DirectSoundExit();
  EngineShared& s = Shared();
  if (s.DX7) s.DSound = s.DX7->DirectSoundCreate("");
  if (!s.DSound) return;
  // Priority level has to be granted before the primary buffer's format may be changed.
  s.DSound->SetCooperativeLevel(window, platform::kDSSCLPriority);
  SetPrimaryBufferFormat(Hz, Bits, Channels);
  if (s.DSPrimary) s.DSListener = s.DSPrimary->GetListener();
  if (s.DSListener) s.DSListener->CommitDeferredSettings();
}

}  // namespace tw::spLibSound
