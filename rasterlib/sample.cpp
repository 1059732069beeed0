// Audio sample operations: 8-bit and 16-bit sample conversion, format and
// rate conversion, fade, attenuation, clearing, copying and saturating
// mixing of 16-bit stereo frames, and the additive synthesiser CpMusic.
#include <cmath>
#include <cstring>
#include <limits>

#include "sample_p.h"
#include "tolvo.h"

namespace tolvo {
namespace {

int16_t LoadS16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Keeps the low 16 bits, so a value out of range wraps: 32768 becomes -32768. Callers that need
// saturation clamp first.
void StoreS16(uint8_t* p, int32_t v) {
  const auto w = static_cast<int16_t>(static_cast<uint16_t>(v));
  std::memcpy(p, &w, 2);
}

int32_t S8(uint8_t b) { return (static_cast<int32_t>(b) - 128) * 256; }

int32_t Clamp16(int64_t v) {
  return v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int32_t>(v));
}

// trunc() into 32 bits; not a number gives 0, the ends saturate.
int32_t TruncSat(double v) {
  if (!(v == v)) return 0;
  // The range is tested before the cast, because casting a double outside it to int32_t is
  // undefined.
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

float WordF(const uint8_t* rec, int index) {
  float v;
  std::memcpy(&v, rec + 4 * index, 4);
  return v;
}

int32_t WordI(const uint8_t* rec, int index) {
  int32_t v;
  std::memcpy(&v, rec + 4 * index, 4);
  return v;
}

// a / b, or 0 where b is 0: the envelope's guard.
double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

}  // namespace

// Follows straight lines through (0, 0), (t1, l1), (t2, l2), (t3, l3) and (1, 0). The times must
// ascend, as the first one above h picks the segment. With times 0.1, 0.2, 0.5 and levels 1, 0.8,
// 0.4, h = 0.15 gives 0.9 and h = 0.75 gives 0.2. Past h = 1 a positive l3 gives a negative
// result, which CpMusic skips.
double Envelope(double h, const float times[3], const float levels[3]) {
  const double t1 = times[0], t2 = times[1], t3 = times[2];
  const double l1 = levels[0], l2 = levels[1], l3 = levels[2];
  if (h < t1) return Ratio(h, t1) * l1;
  if (h < t2) {
    if (t2 == t1) return 0.0;
    const double x = (h - t1) / (t2 - t1);
    return (1 - x) * l1 + x * l2;
  }
  if (h < t3) {
    if (t3 == t2) return 0.0;
    const double x = (h - t2) / (t3 - t2);
    return (1 - x) * l2 + x * l3;
  }
  if (t3 == 1.0) return 0.0;
  return (1 - (h - t3) / (1 - t3)) * l3;
}

double WaveValue(int32_t kind, int32_t table_length, const float wave[33], double phase) {
  // Entry idx + 1 is read too, so n stops at 32 to stay inside the 33 entries. With n = 4 and
  // phase 0.3, pos is 1.2, and kind 1 gives 0.8 of wave[1] plus 0.2 of wave[2].
  const int32_t n = table_length < 0 ? 0 : (table_length > 32 ? 32 : table_length);
  const double pos = phase * n;
  auto idx = static_cast<int32_t>(pos);  // phase is in [0, 1)
  if (idx > n - 1) idx = n > 0 ? n - 1 : 0;
  const double f = pos - idx;
  const double a = wave[idx], b = wave[idx + 1];
  switch (kind) {
    case 0: return a;
    case 1: return (1 - f) * a + f * b;
    case 2: {
      const double c = (std::cos(f * 3.141592) + 1) * 0.5;
      return c * a + (1 - c) * b;
    }
    case 3: return (1 - f) * a;
    case 4: return f * b;
    default: return 1.0;
  }
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t SetIntToByte(void* buffer, int32_t index, int32_t sample) {
  // Maps -32768, 0 and 32767 to 0, 128 and 255. The low byte is lost: 1000 is stored as 131, which
  // GetIntByByte returns as 768.
  const auto b = static_cast<uint8_t>(((sample >> 8) + 128) & 255);
  static_cast<uint8_t*>(buffer)[index] = b;
  return b;
}

TOLVO_API int32_t GetIntByByte(const void* buffer, int32_t index) {
  return S8(static_cast<const uint8_t*>(buffer)[index]);
}

TOLVO_API int32_t SeFormat(void* dst, const void* src, int32_t frames, int32_t dstRate,
                           int32_t dstBits, int32_t dstChannels, int32_t srcRate, int32_t srcBits,
                           int32_t srcChannels) {
  if (dstBits == 8) return 1;
  // Numbers the source formats: 8-bit mono 0, 8-bit stereo 1, 16-bit mono 2, and 16-bit stereo 2 +
  // 4 - 3 = 3. Mono output adds 4.
  int64_t mode = int64_t{srcChannels} + (srcBits >> 2) - 3;
  if (dstChannels == 1) mode += 4;
  if (mode < 0 || mode > 7) return 1;
  // The rate stepping needs a destination rate above 0.
  if (dstRate <= 0) return 1;
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  int64_t i = 0, acc = 0;
  for (int64_t j = 0; j < frames; ++j) {
    switch (mode) {
      case 0: StoreS16(out + 4 * j, S8(in[i])); StoreS16(out + 4 * j + 2, S8(in[i])); break;
      case 1:
        StoreS16(out + 4 * j, S8(in[2 * i]));
        StoreS16(out + 4 * j + 2, S8(in[2 * i + 1]));
        break;
      case 2: {
        const int16_t s = LoadS16(in + 2 * i);
        StoreS16(out + 4 * j, s);
        StoreS16(out + 4 * j + 2, s);
        break;
      }
      case 3:
        StoreS16(out + 4 * j, LoadS16(in + 4 * i));
        StoreS16(out + 4 * j + 2, LoadS16(in + 4 * i + 2));
        break;
      case 4: StoreS16(out + 2 * j, S8(in[i])); break;
      case 5: StoreS16(out + 2 * j, S8(in[2 * i])); break;
      case 6: StoreS16(out + 2 * j, LoadS16(in + 2 * i)); break;
      default:
        // Each side is halved before the sum so that the result fits 16 bits.
        StoreS16(out + 2 * j, (LoadS16(in + 4 * i) >> 1) + (LoadS16(in + 4 * i + 2) >> 1));
        break;
    }
    // Gain the source rate, then give back whole destination rates, one
    // source frame each.
    acc += srcRate;
    // For source rates above 0, frame j reads source frame j x srcRate / dstRate rounded down,
    // with no interpolation: 22050 to 44100 uses each source frame twice, 44100 to 22050 skips
    // every other one.
    if (acc >= dstRate) {
      i += acc / dstRate;
      acc %= dstRate;
    }
  }
  return 0;
}

TOLVO_API int32_t CpRid(void* dst, const void* src, int32_t count, int32_t type) {
  if (type != 1 && type != 2) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  const double b = count / 256.0;
  double g = 1.0, c = 0.0;
  for (int64_t k = 0; k < count; ++k) {
    c += 1.0;
    while (c >= b) {
      // 256 steps of this factor multiply up to about 2, so 2 - g falls from 1 to about 0 over the
      // whole count and is about 0.586 halfway. With count 512, b is 2 and every second frame
      // takes a step. count is above 0 inside the loop, so b is too and the inner loop ends.
      g *= 1.002711275;
      c -= b;
    }
    for (int64_t s = k * type; s < (k + 1) * type; ++s) {
      StoreS16(out + 2 * s, Clamp16(TruncSat(LoadS16(in + 2 * s) * (2.0 - g))));
    }
  }
  return 0;
}

TOLVO_API int32_t CpLow(void* dst, const void* src, int32_t frames) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  for (int64_t s = 0; s < 2 * int64_t{frames}; ++s) {
    StoreS16(out + 2 * s, LoadS16(in + 2 * s) * 3 / 4);
  }
  return 0;
}

TOLVO_API int32_t CpZro(void* dst, const void*, int32_t frames) {
  // A negative count would turn into a huge size_t, so it is tested first.
  if (frames > 0) std::memset(dst, 0, size_t(frames) * 4);
  return 0;
}

TOLVO_API int32_t CpMov(void* dst, const void* src, int32_t frames) {
  if (frames > 0) std::memmove(dst, src, size_t(frames) * 4);
  return 0;
}

TOLVO_API int32_t CpAdd(void* dst, const void* src, int32_t frames) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  for (int64_t s = 0; s < 2 * int64_t{frames}; ++s) {
    StoreS16(out + 2 * s, Clamp16(int64_t{LoadS16(out + 2 * s)} + LoadS16(in + 2 * s)));
  }
  return 0;
}

TOLVO_API int32_t CpMusic(void* output, int32_t start, int32_t count, float rate, float volume,
                          void* voice) {
  auto* v = static_cast<uint8_t*>(voice);
  const int32_t note_start = WordI(v, kVoiceStart);
  const int32_t length = WordI(v, kVoiceLength);
  const double voice_volume = WordF(v, kVoiceVolume);
  const double voice_pan = WordF(v, kVoicePan);
  const double period = WordF(v, kVoicePeriod);
  const int32_t partials = WordI(v, kVoicePartialCount);
  // A block that ends before the note starts leaves the output and the voice as they were.
  if (int64_t{start} + count - note_start < 0 || partials <= 0 || count <= 0) return 0;
  // A period that is not above 0 has no phase: every partial is skipped.
  const bool has_phase = period > 0.0;
  const double release = 0.04 * static_cast<double>(rate);
  double gain = volume;
  auto* out = static_cast<uint8_t*>(output);
  for (int64_t k = 0; k < count; ++k) {
    const int64_t t = int64_t{start} + k - note_start;
    if (t < 0) continue;
    if (t >= length) {
      // The release lasts 0.04 seconds, 1764 frames at 44100. Once it is over the active word is
      // cleared, and the rest of the block keeps what it held.
      if (!(t < length + release)) {
        const int32_t off = 0;
        std::memcpy(v + 4 * kVoiceActive, &off, 4);
        return 0;
      }
      // Taken from volume, not from the last gain, so the fall is a straight line.
      gain = volume * (1 - (t - length) / release);
    }
    const double h = t / static_cast<double>(rate);
    // Position in the note for the pan slide, 0 at its start and 1 at length; it runs on past 1
    // during the release.
    const double o = length == 0 ? 1.0 : static_cast<double>(t) / length;
    const double q = has_phase ? t / period : 0.0;
    const double phase = q - std::floor(q);
    double first = 0, second = 0;
    for (int32_t n = 0; has_phase && n < partials; ++n) {
      const uint8_t* p = v + 4 * (kVoiceWords + int64_t{n} * kPartialWords);
      float times[3], levels[3], wave[33];
      std::memcpy(times, p + 4 * kPartialTime1, sizeof times);
      std::memcpy(levels, p + 4 * kPartialLevel1, sizeof levels);
      double e = Envelope(h, times, levels);
      if (!(e > 0)) continue;
      std::memcpy(wave, p + 4 * kPartialWave, sizeof wave);
      e = e * voice_volume * WaveValue(WordI(p, kPartialKind), WordI(p, kPartialTableLength), wave,
                                       phase);
      // A pan of 1 gives both sides e, 0 gives 2e to the first sample alone, and 2 gives 2e to the
      // second.
      const double pan =
          ((1 - o) * WordF(p, kPartialPan1) + o * WordF(p, kPartialPan2) + voice_pan) * 0.5;
      first += e * (2 - pan);
      second += e * pan;
    }
    uint8_t* f = out + 4 * k;
    // Adds to what the frame already holds. The sum is unsigned because signed overflow is
    // undefined, and StoreS16 keeps its low 16 bits, so this mix wraps where CpAdd clamps.
    StoreS16(f, static_cast<int32_t>(static_cast<uint32_t>(LoadS16(f)) +
                                     static_cast<uint32_t>(TruncSat(gain * first))));
    StoreS16(f + 2, static_cast<int32_t>(static_cast<uint32_t>(LoadS16(f + 2)) +
                                         static_cast<uint32_t>(TruncSat(gain * second))));
  }
  return 0;
}

}  // extern "C"
