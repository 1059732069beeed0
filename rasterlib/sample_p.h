// The voice record CpMusic reads and updates. Every word is 32 bits, in
// this order; the partial records follow the voice's seven words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvo {

struct SynthPartial {
  int32_t Kind;         // wave interpolation: 0 nearest, 1 linear, 2 cosine,
                        // 3 falling ramp, 4 rising ramp, other none
  int32_t TableLength;  // entries per cycle, 0..32
  float Wave[33];
  float Time1, Time2, Time3;     // envelope points, seconds
  float Level1, Level2, Level3;  // envelope levels at those points
  float Pan1, Pan2;              // pan at the note's start and end
};
static_assert(sizeof(SynthPartial) == 43 * 4, "a partial is 43 words");

struct SynthVoiceHead {
  int32_t Active;
  int32_t Start;   // sample position of the note's start
  int32_t Length;  // samples before the release
  float Volume;
  float Pan;
  float Period;    // samples per cycle
  int32_t PartialCount;
};
static_assert(sizeof(SynthVoiceHead) == 7 * 4, "the voice head is 7 words");

// Word indexes, for reading the record without assuming its alignment.
enum : int {
  kVoiceActive = offsetof(SynthVoiceHead, Active) / 4,
  kVoiceStart = offsetof(SynthVoiceHead, Start) / 4,
  kVoiceLength = offsetof(SynthVoiceHead, Length) / 4,
  kVoiceVolume = offsetof(SynthVoiceHead, Volume) / 4,
  kVoicePan = offsetof(SynthVoiceHead, Pan) / 4,
  kVoicePeriod = offsetof(SynthVoiceHead, Period) / 4,
  kVoicePartialCount = offsetof(SynthVoiceHead, PartialCount) / 4,
  kVoiceWords = sizeof(SynthVoiceHead) / 4,
  kPartialKind = offsetof(SynthPartial, Kind) / 4,
  kPartialTableLength = offsetof(SynthPartial, TableLength) / 4,
  kPartialWave = offsetof(SynthPartial, Wave) / 4,
  kPartialTime1 = offsetof(SynthPartial, Time1) / 4,
  kPartialLevel1 = offsetof(SynthPartial, Level1) / 4,
  kPartialPan1 = offsetof(SynthPartial, Pan1) / 4,
  kPartialPan2 = offsetof(SynthPartial, Pan2) / 4,
  kPartialWords = sizeof(SynthPartial) / 4,
};

// Envelope of a partial at h seconds; a step that would divide by zero
// gives 0.
double Envelope(double h, const float times[3], const float levels[3]);

// Wave value at phase 0..1 (below 1) by interpolation kind; the table
// length is clamped to 0..32.
double WaveValue(int32_t kind, int32_t table_length, const float wave[33], double phase);

}  // namespace tolvo
