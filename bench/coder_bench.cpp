// The three byte coders against zlib on the same bytes: a 1024 x 1024 BGRA
// picture as a drawing program holds it (transparent background, flat
// shapes, gradients) and noise. Encoders are compared with compress2 at
// levels 1 and 6, decoders with uncompress. On noise our encoders refuse
// (the coding does not pay): that measures the time to refuse.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tolvo.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Both inputs are 1024 x 1024 x 4 = 4,194,304 bytes, well within the int32_t lengths the coders
// use.
constexpr int kSide = 1024;

// Packs without masking, so each argument must lie in 0..255. Argb(255, 70, 120, 40) gives
// 0xFF467828.
uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Later drawing replaces earlier drawing: sky and ground first, then the shapes in order. The
// fixed seed keeps the picture the same from run to run. Rows 256 to 768 stay transparent except
// where a shape covers them.
Bytes MakePicture() {
  std::vector<uint32_t> px(static_cast<size_t>(kSide) * kSide, 0);  // transparent
  std::mt19937 rng(7);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint32_t& p = px[static_cast<size_t>(y) * kSide + x];
      // Sky: a vertical gradient over the top quarter.
      if (y < kSide / 4) p = Argb(255, 40 + y / 4, 90 + y / 3, 200);
      // Ground: flat with a horizontal gradient strip.
      if (y > kSide * 3 / 4) p = Argb(255, 70, 120, 40);
      // Must come after the ground, which it overwrites in rows 897 to 935. Red rises from 0 to
      // 255 across the width while blue falls.
      if (y > kSide * 7 / 8 && y < kSide * 7 / 8 + 40) p = Argb(255, x / 4, 60, 255 - x / 4);
    }
  }
  // Flat shapes: boxes and discs with outlines.
  for (int i = 0; i < 40; ++i) {
    const int cx = static_cast<int>(rng() % kSide), cy = static_cast<int>(rng() % kSide);
    // Radius 10 to 69; for a box it is half the side.
    const int r = 10 + static_cast<int>(rng() % 60);
    const uint32_t fill = Argb(255, static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                               static_cast<int>(rng() % 256));
    const bool disc = i % 2 == 0;
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        // Centres can lie close to the border, so the parts outside the picture are skipped.
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
        const int dx = x - cx, dy = y - cy;
        const int d2 = dx * dx + dy * dy;
        if (disc && d2 > r * r) continue;
        // The outline is about two pixels wide. With r = 10, a box has its edge where either
        // distance is 9 or 10, a disc where d2 is 65 to 100.
        const bool edge = disc ? d2 > (r - 2) * (r - 2) : (std::abs(dx) > r - 2 || std::abs(dy) > r - 2);
        px[static_cast<size_t>(y) * kSide + x] = edge ? Argb(255, 0, 0, 0) : fill;
      }
    }
  }
  Bytes out(px.size() * 4);
  std::memcpy(out.data(), px.data(), out.size());
  return out;
}

Bytes MakeNoise() {
  std::mt19937 rng(11);
  Bytes b(static_cast<size_t>(kSide) * kSide * 4);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// Built once, on first use. The benchmarks fetch their input before the timed loop, so building it
// is not measured.
const Bytes& Picture() {
  static const Bytes b = MakePicture();
  return b;
}

const Bytes& Noise() {
  static const Bytes b = MakeNoise();
  return b;
}

const Bytes& Input(int which) { return which == 0 ? Picture() : Noise(); }

using EncodeFn = int32_t (*)(const void*, void*, uint32_t, int32_t*);
using BoundedFn = int32_t (*)(const void*, int32_t, void*, int32_t);
using DecodeFn = int32_t (*)(const void*, void*, int32_t);

// The output buffer is only as large as the input. A non-zero status means the encoder refused.
void Encode(benchmark::State& state, EncodeFn fn, int which) {
  const Bytes& in = Input(which);
  Bytes out(in.size());
  int32_t len = 0;
  int32_t status = 0;
  for (auto _ : state) {
    status = fn(in.data(), out.data(), static_cast<uint32_t>(in.size()), &len);
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  // Input size over coded size, so 4.0 means a quarter of the bytes. A refusal reports 0 and never
  // divides by len.
  state.counters["ratio"] = status == 0 ? static_cast<double>(in.size()) / len : 0.0;
}

void ZlibCompress(benchmark::State& state, int level, int which) {
  const Bytes& in = Input(which);
  Bytes out(compressBound(static_cast<uLong>(in.size())));
  uLongf len = 0;
  for (auto _ : state) {
    // compress2 reads len as the room available and overwrites it with the coded size, so it has
    // to be reset before each call.
    len = static_cast<uLongf>(out.size());
    benchmark::DoNotOptimize(compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), level));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["ratio"] = static_cast<double>(in.size()) / static_cast<double>(len);
}

// Encodes the picture once, untimed, then times decode alone. Noise is not used here, since a
// refused encoding leaves nothing to decode.
template <typename Fn>
void Decode(benchmark::State& state, EncodeFn enc, Fn decode) {
  const Bytes& in = Picture();
  Bytes coded(in.size());
  int32_t len = 0;
  if (enc(in.data(), coded.data(), static_cast<uint32_t>(in.size()), &len) != 0) {
    state.SkipWithError("the coding does not pay");
    return;
  }
  // Trimmed to the coded length, because DecodeBounded passes coded.size() on as the input length.
  coded.resize(static_cast<size_t>(len));
  Bytes out(in.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode(coded, out));
    benchmark::ClobberMemory();
  }
  // Checked once after the loop, outside the timing; it sees the output of the last decode.
  if (out != in) state.SkipWithError("round trip differs");
  // The rate counts decoded bytes, not coded ones, which makes it comparable with the zlib peer.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void DecodeBounded(benchmark::State& state, EncodeFn enc, BoundedFn fn) {
  Decode(state, enc, [fn](const Bytes& coded, Bytes& out) {
    return fn(coded.data(), static_cast<int32_t>(coded.size()), out.data(),
              static_cast<int32_t>(out.size()));
  });
}

// This decoder is told the output size but not how many coded bytes there are.
void DecodeTrusting(benchmark::State& state, EncodeFn enc, DecodeFn fn) {
  Decode(state, enc, [fn](const Bytes& coded, Bytes& out) {
    return fn(coded.data(), out.data(), static_cast<int32_t>(out.size()));
  });
}

void ZlibUncompress(benchmark::State& state) {
  const Bytes& in = Picture();
  Bytes coded(compressBound(static_cast<uLong>(in.size())));
  uLongf len = static_cast<uLongf>(coded.size());
  compress2(coded.data(), &len, in.data(), static_cast<uLong>(in.size()), 6);
  Bytes out(in.size());
  for (auto _ : state) {
    // Reset for each call, as uncompress takes the capacity here and returns the decoded size in
    // it.
    uLongf outLen = static_cast<uLongf>(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &outLen, coded.data(), len));
    benchmark::ClobberMemory();
  }
  if (out != in) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// One coder's functions. The three must belong together, since both decoders are run on what enc
// produced.
struct Family {
  const char* name;
  EncodeFn enc;
  BoundedFn bounded;
  DecodeFn trusting;
};

const Family kFamilies[] = {
    {"Lzss", Encoder, DecoderBounded, Decoder},
    {"Pair", iEncoder, iDecoderBounded, iDecoder},
    {"Group", ioEncoder, ioDecoderBounded, ioDecoder},
};

// Makes ten benchmarks per family. The zlib ones are registered again under each family's names,
// so every result has its peer beside it.
int Register() {
  const char* inputs[] = {"picture", "noise"};
  for (const Family& f : kFamilies) {
    for (int which = 0; which < 2; ++which) {
      const std::string op = std::string(f.name) + "Encode/" + inputs[which];
      benchmark::RegisterBenchmark((op + "/ours").c_str(), Encode, f.enc, which);
      benchmark::RegisterBenchmark((op + "/peer:zlib6").c_str(), ZlibCompress, 6, which);
      benchmark::RegisterBenchmark((op + "/peer:zlib1").c_str(), ZlibCompress, 1, which);
    }
    const std::string dec = std::string(f.name) + "Decode/picture";
    benchmark::RegisterBenchmark((dec + "/ours").c_str(), DecodeBounded, f.enc, f.bounded);
    benchmark::RegisterBenchmark((dec + "/peer:uncompress").c_str(), ZlibUncompress);
    const std::string trust = std::string(f.name) + "DecodeTrusting/picture";
    benchmark::RegisterBenchmark((trust + "/ours").c_str(), DecodeTrusting, f.enc, f.trusting);
    benchmark::RegisterBenchmark((trust + "/peer:uncompress").c_str(), ZlibUncompress);
  }
  return 0;
}

// Runs Register before main; kFamilies stands above it and is therefore ready.
const int kRegistered = Register();

}  // namespace
