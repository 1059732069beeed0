// Scaled blits against pixman and OpenCV on the same pictures: nearest
// 2x up and 1/2 down, and the cubic resize 2x up and 1/2 down. Sizes name the larger
// side (1024 and 4096 pixels square).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <map>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "raster_image.h"
#include "tolvo.h"

namespace {

// Pictures are built once per size and seed and kept until the program ends. The returned
// reference stays valid as the map grows, because each picture has its own allocation.
BenchImage& Get(int32_t n, uint32_t seed) {
  static std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<BenchImage>> images;
  auto& slot = images[{n, seed}];
  if (!slot) slot = std::make_unique<BenchImage>(n, n, seed);
  return *slot;
}

// Nearest scaling with pixman: the source transform maps destination
// pixels back to the source.
void PixmanNearest(BenchImage& dst, BenchImage& src) {
  pixman_transform_t t;
  // The scale is source size over destination size in 16.16 fixed point. Doubling 512 to 1024
  // gives 512 * 65536 / 1024 = 32768, a step of half a source pixel; halving gives 131072, a step
  // of two.
  pixman_transform_init_scale(&t, pixman_int_to_fixed(src.w()) / dst.w(), pixman_int_to_fixed(src.h()) / dst.h());
  pixman_image_set_transform(src.pix(), &t);
  pixman_image_set_filter(src.pix(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, src.pix(), nullptr, dst.pix(), 0, 0, 0, 0, 0, 0, dst.w(), dst.h());
  // The source picture is cached and shared between benchmarks, so the transform must not stay
  // attached to it.
  pixman_image_set_transform(src.pix(), nullptr);
}

using Body = void (*)(BenchImage& dst, BenchImage& src);

// up: the source is half the destination's size; else twice.
void Register(const char* op, bool up, const char* who, Body body) {
  for (int32_t n : {1024, 4096}) {
    const std::string name = std::string(op) + "/" + std::to_string(n) + "/" + who;
    // The lambda runs long after Register has returned, so it captures n, up and body by value.
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      cv::setNumThreads(1);
      // Destinations use seed 1 and sources seed 2, so the two are never the same picture and no
      // run overwrites a source. Fetching them before the loop keeps the random fill out of the
      // timing.
      BenchImage& dst = Get(up ? n : n / 2, 1);
      BenchImage& src = Get(up ? n / 2 : n, 2);
      for (auto _ : state) {
        body(dst, src);
        benchmark::ClobberMemory();
      }
      // Items are destination pixels, so rates for enlarging and halving compare by output size.
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * dst.w() * dst.h());
    })->Unit(benchmark::kMicrosecond);
  }
}

void Ours(BenchImage& d, BenchImage& s) {
  BBIExpandBlt(d.block(), s.block(), 0, 0, d.w(), d.h(), 0, 0, s.w(), s.h(), 1.0f);
}
void CvNearest(BenchImage& d, BenchImage& s) {
  // The Mat is only a header over the picture's own pixels. Since its size and type already match
  // the result, resize writes in place; a mismatch would make it allocate another buffer and leave
  // the picture unchanged.
  cv::Mat out = d.mat();
  cv::resize(s.mat(), out, out.size(), 0, 0, cv::INTER_NEAREST);
}
// No sizes are passed here, as each block carries its width and height in its header.
void OursCubic(BenchImage& d, BenchImage& s) { BBILinear(d.block(), s.block()); }
void CvCubic(BenchImage& d, BenchImage& s) {
  cv::Mat out = d.mat();
  cv::resize(s.mat(), out, out.size(), 0, 0, cv::INTER_CUBIC);
}

const bool registered = [] {
  Register("BBIExpandBlt_2x_up", true, "ours", Ours);
  Register("BBIExpandBlt_2x_up", true, "peer:pixman", PixmanNearest);
  Register("BBIExpandBlt_2x_up", true, "peer:cv::resize", CvNearest);
  Register("BBIExpandBlt_half_down", false, "ours", Ours);
  Register("BBIExpandBlt_half_down", false, "peer:pixman", PixmanNearest);
  Register("BBIExpandBlt_half_down", false, "peer:cv::resize", CvNearest);
  Register("BBILinear_2x_up", true, "ours", OursCubic);
  Register("BBILinear_2x_up", true, "peer:cv::resize_cubic", CvCubic);
  Register("BBILinear_half_down", false, "ours", OursCubic);
  Register("BBILinear_half_down", false, "peer:cv::resize_cubic", CvCubic);
  return true;
}();

}  // namespace
