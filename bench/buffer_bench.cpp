// Whole-buffer operations against memset/memcmp and OpenCV on the same
// images: 1024 x 1024 and 4096 x 4096 pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <string>

#include "tests/support/block_fixture.h"
#include "tolvo.h"

namespace {

// A test block of n x n opaque pixels, rows without extra bytes.
class Image {
 public:
  // Fills all rows through one pointer, which works only because the rows follow each other
  // without gaps.
  explicit Image(int32_t n) : n_(n), block_(n, n) {
    uint32_t* p = pixels();
    for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i) {
      // The multiplier scatters the index over the colour bits: i = 1 gives 0xFF9E3779. Product
      // bits that land in the top byte change nothing, as alpha is already 0xFF.
      p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
  }

  void* block() { return block_.data(); }
  uint32_t* pixels() { return block_.Row(0); }
  size_t pixel_bytes() const { return static_cast<size_t>(n_) * n_ * 4; }
  // A header over the block's own pixels, not a copy: OpenCV writes into the same memory, and the
  // Mat must not outlive this Image.
  cv::Mat mat() { return cv::Mat(n_, n_, CV_8UC4, pixels()); }

 private:
  int32_t n_;
  tw::test::TestBlock block_;
};

// Bytes per row is a signed 16-bit word: 4096 pixels (16384 bytes) fit,
// wider rows would not.
static_assert(4096 * 4 <= 32767);

// Image 0 is the one written to, image 1 the source for rotation and compare. Both are shared by
// the benchmarks of that size, so image 0 holds whatever the previous one left there.
Image& Get(int32_t n, int which) {
  static std::map<std::pair<int32_t, int>, std::unique_ptr<Image>> images;
  auto& slot = images[{n, which}];
  if (!slot) slot = std::make_unique<Image>(n);
  return *slot;
}

// Times f alone; callers fetch their images first. ClobberMemory makes the compiler treat the
// written pixels as read, so the stores are not dropped.
template <class F>
void Run(benchmark::State& state, size_t bytes, F f) {
  cv::setNumThreads(1);
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
  // For two-image operations the callers pass the size of one image, so the rate counts each pixel
  // once.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Registers "op/n/who", e.g. "BBIClear/1024/peer:memset".
void Register(const char* op, const char* who, void (*body)(benchmark::State&, int32_t)) {
  for (int32_t n : {1024, 4096}) {
    const std::string name = std::string(op) + "/" + std::to_string(n) + "/" + who;
    // Captured by value, because the benchmark runs long after Register has returned.
    benchmark::RegisterBenchmark(name.c_str(), [body, n](benchmark::State& s) { body(s, n); })
        ->Unit(benchmark::kMicrosecond);
  }
}

// ------------------------------------------------------------------ clear

void ClearOurs(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  Run(s, a.pixel_bytes(), [&] { BBIClear(a.block(), 0x12, 0x34, 0x56, 0xFF); });
}
void ClearMemset(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  // Every byte gets the same value, so this peer measures a plain fill and does not produce the
  // colour of the other two.
  Run(s, a.pixel_bytes(), [&] { std::memset(a.pixels(), 0x5A, a.pixel_bytes()); });
}
void ClearSetTo(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  cv::Mat m = a.mat();
  // Scalar lists the channels in memory order, blue first, hence the reversed colour values.
  Run(s, a.pixel_bytes(), [&] { m.setTo(cv::Scalar(0x56, 0x34, 0x12, 0xFF)); });
}

// ---------------------------------------------------------------- mirrors

void MirrorOurs(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  Run(s, a.pixel_bytes(), [&] { BBIMirror(a.block()); });
}
void MirrorFlip(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  cv::Mat m = a.mat();
  // Code 1 swaps left and right. Source and destination are the same Mat, so the flip works in
  // place, as BBIMirror does on its one block.
  Run(s, a.pixel_bytes(), [&] { cv::flip(m, m, 1); });
}
void VMirrorOurs(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  Run(s, a.pixel_bytes(), [&] { BBIVMirror(a.block()); });
}
void VMirrorFlip(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  cv::Mat m = a.mat();
  // Code 0 turns the picture upside down, again in place.
  Run(s, a.pixel_bytes(), [&] { cv::flip(m, m, 0); });
}

// --------------------------------------------------------------- rotation

template <int kMode>
void RotateOurs(benchmark::State& s, int32_t n) {
  Image& dst = Get(n, 0);
  Image& src = Get(n, 1);
  Run(s, dst.pixel_bytes(), [&] { BBIRotation(dst.block(), src.block(), kMode); });
}
// The mode is a template parameter so that each instance fits the plain function pointer Register
// takes.
template <int kMode>
void RotateCv(benchmark::State& s, int32_t n) {
  Image& dst = Get(n, 0);
  Image& src = Get(n, 1);
  cv::Mat d = dst.mat(), m = src.mat();
  const int code = kMode == 0 ? cv::ROTATE_90_CLOCKWISE
                   : kMode == 1 ? cv::ROTATE_180
                                : cv::ROTATE_90_COUNTERCLOCKWISE;
  // The images are square, so a quarter turn keeps the size and OpenCV writes into d's existing
  // pixels instead of allocating.
  Run(s, dst.pixel_bytes(), [&] { cv::rotate(m, d, code); });
}

// ---------------------------------------------------------------- compare

void CompareOurs(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  Image& b = Get(n, 1);
  // Other benchmarks change image 0. Making both images equal forces the comparison through to the
  // last pixel instead of ending at an early difference.
  std::memcpy(a.pixels(), b.pixels(), a.pixel_bytes());
  Run(s, a.pixel_bytes(), [&] { benchmark::DoNotOptimize(BBICompare(a.block(), b.block(), 0)); });
}
void CompareMemcmp(benchmark::State& s, int32_t n) {
  Image& a = Get(n, 0);
  Image& b = Get(n, 1);
  std::memcpy(a.pixels(), b.pixels(), a.pixel_bytes());
  Run(s, a.pixel_bytes(),
      [&] { benchmark::DoNotOptimize(std::memcmp(a.pixels(), b.pixels(), a.pixel_bytes())); });
}

// The initialiser runs before main, so the benchmarks are registered when the library starts them.
const bool registered = [] {
  Register("BBIClear", "ours", ClearOurs);
  Register("BBIClear", "peer:memset", ClearMemset);
  Register("BBIClear", "peer:cv_setTo", ClearSetTo);
  Register("BBIMirror", "ours", MirrorOurs);
  Register("BBIMirror", "peer:cv_flip", MirrorFlip);
  Register("BBIVMirror", "ours", VMirrorOurs);
  Register("BBIVMirror", "peer:cv_flip", VMirrorFlip);
  Register("BBIRotation0", "ours", RotateOurs<0>);
  Register("BBIRotation0", "peer:cv_rotate", RotateCv<0>);
  Register("BBIRotation1", "ours", RotateOurs<1>);
  Register("BBIRotation1", "peer:cv_rotate", RotateCv<1>);
  Register("BBIRotation2", "ours", RotateOurs<2>);
  Register("BBIRotation2", "peer:cv_rotate", RotateCv<2>);
  Register("BBICompare", "ours", CompareOurs);
  Register("BBICompare", "peer:memcmp", CompareMemcmp);
  return true;
}();

}  // namespace
