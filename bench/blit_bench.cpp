// Two-buffer blits against memcpy, pixman and OpenCV on the same images:
// 1024 x 1024 and 4096 x 4096 pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <random>
#include <string>

#include "tests/support/block_fixture.h"
#include "tolvo.h"

namespace {

// A test block of n x n pixels with random bytes, rows without extra
// bytes, and a pixman view of its pixels.
class Image {
 public:
  // The block and the pixman image share one memory: pixman gets a pointer and the row length n *
  // 4, and copies nothing.
  Image(int32_t n, uint32_t seed) : n_(n), block_(n, n) {
    std::mt19937 rng(seed);
    uint32_t* p = pixels();
    // The seed fixes the sequence, so every run works on the same starting pixels.
    for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i) p[i] = static_cast<uint32_t>(rng());
    pix_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, p, n * 4);
  }
  // Runs before block_ is destroyed, so the view is released while its pixels still exist.
  ~Image() { pixman_image_unref(pix_); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  void* block() { return block_.data(); }
  uint32_t* pixels() { return block_.Row(0); }
  // This Mat is only a header over the block's pixels; it neither copies nor frees them, and
  // writing to it changes the block.
  cv::Mat mat() { return cv::Mat(n_, n_, CV_8UC4, pixels()); }
  pixman_image_t* pix() { return pix_; }

 private:
  int32_t n_;
  tw::test::TestBlock block_;
  pixman_image_t* pix_;
};

// 4096 pixels take 16384 bytes; 8191 is the widest row that would fit.
static_assert(4096 * 4 <= 32767);  // bytes per row is a signed 16-bit word

// which 0: destination, 1: source.
Image& Get(int32_t n, int which) {
  // Images are made at first use and kept until the program ends, so benchmarks of one size share
  // the same pair, with what earlier ones left in the destination.
  static std::map<std::pair<int32_t, int>, std::unique_ptr<Image>> images;
  auto& slot = images[{n, which}];
  // The seeds differ for each image: 2048 and 2049 for size 1024, 8192 and 8193 for size 4096.
  if (!slot) slot = std::make_unique<Image>(n, static_cast<uint32_t>(n * 2 + which));
  return *slot;
}

using Body = void (*)(Image& dst, Image& src, int32_t n);

// Builds names such as "BBIBlt/1024/peer:memcpy". The reporter splits at the last '/', so who must
// not hold one, and op must be spelled alike for ours and its peers or they land in different
// rows.
void Register(const char* op, const char* who, Body body) {
  for (int32_t n : {1024, 4096}) {
    const std::string name = std::string(op) + "/" + std::to_string(n) + "/" + who;
    // The lambda runs long after this function has returned, so it captures by value.
    benchmark::RegisterBenchmark(name.c_str(), [body, n](benchmark::State& state) {
      // Keeps OpenCV on one thread, so that its wall time is not shortened by other cores.
      cv::setNumThreads(1);
      MMX(1);  // as the program sets it on a CPU with MMX
      // Fetched before the timed loop, so filling the images is not measured.
      Image& dst = Get(n, 0);
      Image& src = Get(n, 1);
      for (auto _ : state) {
        body(dst, src, n);
        benchmark::ClobberMemory();
      }
      // Counts the destination bytes once per pass: 4194304 for size 1024.
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * n * 4);
    })->Unit(benchmark::kMicrosecond);
  }
}

void Pixman(pixman_op_t op, Image& dst, Image& src, int32_t n) {
  // The null image means no mask; the six zeros are the source, mask and destination offsets.
  pixman_image_composite32(op, src.pix(), nullptr, dst.pix(), 0, 0, 0, 0, 0, 0, n, n);
}

// The lambda captures nothing and so converts to the plain pointer Body; expr must use the names
// d, s and n.
#define OURS(expr) [](Image& d, Image& s, int32_t n) { (void)(expr); }

// The table prints a peer only beside an "ours" entry of the same operation and size, so each peer
// here needs one.
void RegisterAll() {
  // Copy.
  Register("BBIBlt", "ours", OURS(BBIBlt(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBlt", "peer:memcpy", [](Image& d, Image& s, int32_t n) {
    for (int32_t y = 0; y < n; ++y)
      std::memcpy(d.pixels() + static_cast<size_t>(y) * n, s.pixels() + static_cast<size_t>(y) * n,
                  static_cast<size_t>(n) * 4);
  });
  Register("BBIBlt", "peer:pixman_SRC",
           [](Image& d, Image& s, int32_t n) { Pixman(PIXMAN_OP_SRC, d, s, n); });

  // Constant opacity.
  Register("BBIFlip", "ours", OURS(BBIFlip(d.block(), s.block(), 0, 0, n, n, 0, 0, 0.5f)));
  Register("BBIFlip", "peer:cv_addWeighted", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    // dm already has the result's size and type, so OpenCV writes into the block instead of
    // allocating a new buffer. The same holds for the calls below.
    cv::addWeighted(s.mat(), 0.5, dm, 0.5, 0.0, dm);
  });

  // Source alpha.
  for (const char* op : {"BBIBltBlend", "BBIBltBlendPlain", "BBIFlipBlend", "BBIBltTrueBlend"}) {
    // These names must match the "ours" entries registered below.
    Register(op, "peer:pixman_OVER",
             [](Image& d, Image& s, int32_t n) { Pixman(PIXMAN_OP_OVER, d, s, n); });
  }
  Register("BBIBltBlend", "ours", OURS(BBIBltBlend(d.block(), s.block(), 0, 0, n, n, 0, 0, 1)));
  // Same function as the entry above; only the last argument differs, 0 instead of 1.
  Register("BBIBltBlendPlain", "ours",
           OURS(BBIBltBlend(d.block(), s.block(), 0, 0, n, n, 0, 0, 0)));
  Register("BBIFlipBlend", "ours",
           OURS(BBIFlipBlend(d.block(), s.block(), 0, 0, n, n, 0, 0, 0.75f)));
  Register("BBIBltTrueBlend", "ours",
           OURS(BBIBltTrueBlend(d.block(), s.block(), 0, 0, n, n, 0, 0, 0.75f)));

  // Per-byte arithmetic.
  Register("BBIBltAdd", "ours", OURS(BBIBltAdd(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBltAdd", "peer:cv_add", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    // Sums stop at 255: 200 + 100 gives 255.
    cv::add(dm, s.mat(), dm);
  });
  Register("BBIBltSub", "ours", OURS(BBIBltSub(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBltSub", "peer:cv_subtract", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    // Destination minus source, stopping at 0: 10 - 20 gives 0.
    cv::subtract(dm, s.mat(), dm);
  });
  Register("BBIBltMin", "ours", OURS(BBIBltMin(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBltMin", "peer:cv_min", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    cv::min(dm, s.mat(), dm);
  });
  Register("BBIBltMax", "ours", OURS(BBIBltMax(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBltMax", "peer:cv_max", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    cv::max(dm, s.mat(), dm);
  });
  Register("BBIBltXor", "ours", OURS(BBIBltXor(d.block(), s.block(), 0, 0, n, n, 0, 0)));
  Register("BBIBltXor", "peer:cv_absdiff", [](Image& d, Image& s, int32_t) {
    cv::Mat dm = d.mat();
    // This is |d - s| per byte, not a bitwise xor.
    cv::absdiff(dm, s.mat(), dm);
  });
}

#undef OURS

// Initializing this constant registers everything before main starts to run the benchmarks; the
// comma expression only supplies the value 0.
const int kRegistered = (RegisterAll(), 0);

}  // namespace
