// The effect tools against peers on the same work.
// EffectStamp: the stage's blend stamp (the foreground colour blended onto
// a 4096 x 4096 document with the work image's alpha as the weight, the
// document's alpha kept) against pixman OVER of the same solid colour
// through an a8 mask holding the same alpha.
// Sphere: one release of 球 at radius 300, fill mode 0, on a 640 x 640
// document (work image, rings, stamp, undo step) against the same ring
// segments drawn as five shifted cv::line calls each.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "tools/mdTool_Exp1.h"

namespace {

constexpr int32_t kStampSide = 4096;
constexpr int32_t kInk = 0x3060C0;
constexpr int32_t kAlphaMask = static_cast<int32_t>(0xFF000000u);

// The work image's alpha: a third clear, a third opaque, a third between.
uint8_t MaskValue(std::mt19937& rng) {
  const uint32_t v = rng();
  switch (v % 3) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<uint8_t>(v >> 8);
  }
}

struct StampData {
  tw::CtwBBI doc, work;
  std::vector<uint32_t> peerDst;
  std::vector<uint8_t> peerMask;
  StampData() {
    doc.CreateBBI(kStampSide, kStampSide, 0);
    work.CreateBBI(kStampSide, kStampSide, 0);
    const size_t n = static_cast<size_t>(kStampSide) * kStampSide;
    peerDst.resize(n);
    peerMask.resize(n);
    std::mt19937 rng(11);
    for (int32_t y = 0; y < kStampSide; ++y)
      for (int32_t x = 0; x < kStampSide; ++x) {
        const size_t i = static_cast<size_t>(y) * kStampSide + x;
        const uint32_t pixel = rng() | 0xFF000000u;
        const uint8_t a = MaskValue(rng);
        doc.dwSetPixel(x, y, static_cast<int32_t>(pixel));
        peerDst[i] = pixel;
        work.dwSetPixel(x, y, static_cast<int32_t>(static_cast<uint32_t>(a) << 24));
        peerMask[i] = a;
      }
  }
};

StampData& Stamp() {
  static StampData d;
  return d;
}

void EffectStampOurs(benchmark::State& state) {
  StampData& d = Stamp();
  tw::CtwBBIFunction& f = tw::BBIFunction();
  for (auto _ : state) {
    f.BBIExpandChooseBlt(d.doc, d.work, 0, 0, kStampSide, kStampSide, 0, 0, kStampSide,
                         kStampSide, 1.0f, true, false, false, false, 1.0f, 0, 0xFFFFFF,
                         kAlphaMask, kAlphaMask, kInk, 0);
    benchmark::DoNotOptimize(d.doc.GetBBIHandle());
  }
}

void EffectStampPeer(benchmark::State& state) {
  StampData& d = Stamp();
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kStampSide, kStampSide,
                                                 d.peerDst.data(), kStampSide * 4);
  pixman_image_t* mask = pixman_image_create_bits(
      PIXMAN_a8, kStampSide, kStampSide, reinterpret_cast<uint32_t*>(d.peerMask.data()),
      kStampSide);
  const pixman_color_t ink = {0x3030, 0x6060, 0xC0C0, 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&ink);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kStampSide,
                             kStampSide);
    benchmark::DoNotOptimize(d.peerDst.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
}

// ---- 球 ----

constexpr int32_t kSphereSide = 640;
constexpr int32_t kSphereTool = 32;
constexpr int32_t kCentre = 320;
constexpr int32_t kRadius = 300;

std::unique_ptr<tw::BWork> SphereDocument() {
  auto doc = std::make_unique<tw::BWork>();
  doc->b.CreateBBI(kSphereSide, kSphereSide, 0);
  doc->ct.SetClientSize(kSphereSide, kSphereSide);
  doc->Active();
  doc->History.ClearUndo(u"new");
  return doc;
}

void SphereEvent(tw::BWork& doc, int32_t mL, int32_t x, int32_t y) {
  int32_t tool = kSphereTool;
  doc.mL = mL;
  doc.mx = x;
  doc.my = y;
  tw::mdTool_Exp1::ApplySphere(doc, tool, 0);
}

void SphereOurs(benchmark::State& state) {
  tw::AppConfig.FillMode = 0;
  tw::AppConfig.Color = kInk;
  tw::AppConfig.Tool = kSphereTool;
  std::unique_ptr<tw::BWork> doc = SphereDocument();
  SphereEvent(*doc, 1, kCentre, kCentre);
  SphereEvent(*doc, 2, kCentre + kRadius, kCentre);
  // Fill the undo list first: its first fold is a one-time cost.
  for (int32_t i = 0; i <= doc->History.HistoryMaxCount(); ++i)
    SphereEvent(*doc, -1, kCentre + kRadius, kCentre);
  for (auto _ : state) {
    SphereEvent(*doc, -1, kCentre + kRadius, kCentre);
    benchmark::DoNotOptimize(doc->b.GetBBIHandle());
  }
}

// The sphere's segments: rings of radius 0..300 in steps of 1, 64
// segments each, from the point at byte angle a to the one before.
std::vector<cv::Vec4i> SphereSegments() {
  tw::mdTool_Exp1::InitTrigTables();
  std::vector<cv::Vec4i> s;
  const float dx = kRadius;
  for (float r = 0.0f; r <= static_cast<float>(kRadius); r += 1.0f) {
    int32_t px = 0, py = 0;
    for (int32_t a = 0; a <= 256; a += 4) {
      const double sn = tw::mdTool_Exp1::LookupSin(a), cs = tw::mdTool_Exp1::LookupCos(a);
      const float x = static_cast<float>(cs * r + kCentre);
      const float y = static_cast<float>((sn * dx) * (static_cast<double>(r) / dx) + kCentre);
      const auto ix = static_cast<int32_t>(std::nearbyint(x));
      const auto iy = static_cast<int32_t>(std::nearbyint(y));
      if (a != 0) s.push_back({ix, iy, px, py});
      px = ix;
      py = iy;
    }
  }
  return s;
}

void SpherePeer(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<cv::Vec4i> segments = SphereSegments();
  cv::Mat m(kSphereSide, kSphereSide, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  const cv::Scalar black(0, 0, 0, 255);
  const int shifts[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0}};
  const auto sphere = [&] {
    for (const cv::Vec4i& g : segments)
      for (const auto& d : shifts)
        cv::line(m, {g[0] + d[0], g[1] + d[1]}, {g[2] + d[0], g[3] + d[1]}, black, 1, cv::LINE_8);
  };
  sphere();  // untimed, as ours draws before its loop
  for (auto _ : state) {
    sphere();
    benchmark::DoNotOptimize(m.data);
  }
}

BENCHMARK(EffectStampOurs)->Name("EffectStamp/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EffectStampPeer)
    ->Name("EffectStamp/4096/peer:pixman_over_a8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SphereOurs)->Name("Sphere/r300_fill0/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SpherePeer)->Name("Sphere/r300_fill0/peer:cv::line")->Unit(benchmark::kMillisecond);

}  // namespace
