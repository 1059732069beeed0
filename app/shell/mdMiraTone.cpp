#include "shell/mdMiraTone.h"

#include <cmath>

#include "util/numbers.h"

namespace tw::mdMiraTone {
namespace {

constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = -1;

// The checkerboard: rows every cell while y <= H - 1, dots every second
// cell, starting at column 0 on even rows and at one cell on odd rows.
template <typename Dot>
void ForEachGridDot(const CtwBBI& image, int32_t cell, Dot dot) {
  const int32_t w = image.Width(), h = image.Height();
  int32_t row = 0;
  for (int32_t y = 0; y <= h - 1; y += cell, ++row) {
    for (int32_t x = (row & 1) * cell; x <= w - 1; x += 2 * cell) dot(x, y, row);
  }
}

struct JitteredDot {
  int32_t cx, cy;
};

JitteredDot DrawJitteredDot(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd, int32_t x,
                            int32_t y) {
  const int32_t r = NearestInt(double{rnd.Next()} * 7);
  const int32_t cx = NearestInt(double{rnd.Next()} * 12 + x - 6);
  const int32_t cy = NearestInt(double{rnd.Next()} * 12 + y - 6);
  f.dwDrawCircle(image, cx - r, cy - r, cx + r, cy + r, kBlack, kBlack);
  return {cx, cy};
}

// A curling stroke's start: k, the angle and the place (single precision).
struct Stroke {
  float k, a, x, y;
};

Stroke StartStroke(const CtwBBI& image, RandomSource& rnd) {
  Stroke s;
  s.k = rnd.Next();
  s.a = rnd.Next() * 360.0f;
  s.x = static_cast<float>((double{rnd.Next()} * 1.6 - 0.3) * image.Width());
  s.y = static_cast<float>((double{rnd.Next()} * 1.6 - 0.3) * image.Height());
  return s;
}

void Advance(Stroke& s, float step) {
  s.a = static_cast<float>(s.a + (double{s.k} * 25 + 15));
  s.y = static_cast<float>(s.y + std::sin(double{s.a}) * step);
  s.x = static_cast<float>(s.x + std::cos(double{s.a}) * step);
}

// One stroke per `area` pixels plus one; each dot moves `step` pixels
// along the turning angle, for off = 0, offStep, ... up to lastOff.
template <typename Dot>
void CurlingStrokes(CtwBBI& image, RandomSource& rnd, double area, float step, int32_t offStep,
                    int32_t lastOff, Dot dot) {
  const int32_t n = NearestInt(static_cast<double>(image.Width()) * image.Height() / area);
  for (int32_t s = 0; s <= n; ++s) {
    Stroke st = StartStroke(image, rnd);
    for (int32_t off = 0; off <= lastOff; off += offStep) {
      Advance(st, step);
      dot(NearestInt(st.x), NearestInt(st.y), off);
    }
  }
}

}  // namespace

void DrawTone1(CtwBBI& image, CtwBBIFunction& f) {
  // Row k starts at radius (k mod 8) + 1; along the row the radius steps
  // up to 8 and starts again at 1.
  int32_t c = 0, lastRow = -1;
  ForEachGridDot(image, 13, [&](int32_t x, int32_t y, int32_t row) {
    if (row != lastRow) {
      c = row & 7;
      lastRow = row;
    }
    const int32_t r = (c & 7) + 1;
    f.dwDrawCircle(image, x - r, y - r, x + r, y + r, kBlack, kBlack);
    c = r;
  });
}

void DrawTone2(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd) {
  ForEachGridDot(image, 14, [&](int32_t x, int32_t y, int32_t) { DrawJitteredDot(image, f, rnd, x, y); });
}

void DrawTone3(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd) {
  ForEachGridDot(image, 7, [&](int32_t x, int32_t y, int32_t) {
    const JitteredDot d = DrawJitteredDot(image, f, rnd, x, y);
    for (int32_t i = 0; i <= 10; ++i) {
      const double a = rnd.Next(), b = rnd.Next();
      f.dwDrawLine(image, d.cx, d.cy, NearestInt(a * 20 + d.cx - 10), NearestInt(b * 20 + d.cy - 10),
                   kWhite, kWhite);
    }
  });
}

void DrawTone4(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd) {
  CurlingStrokes(image, rnd, 20000, 33, 8, 96, [&](int32_t x, int32_t y, int32_t off) {
    f.dwDrawCircleLE(image, x, y, NearestInt((1 - off / 100.0) * 8), kBlack);
  });
}

void DrawTone5(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd) {
  CurlingStrokes(image, rnd, 50000, 40, 15, 285, [&](int32_t x, int32_t y, int32_t off) {
    const int32_t r = NearestInt((1 - off / 300.0) * 24 + 12);
    f.dwDrawCircleLE(image, x, y, r, kBlack);
    f.dwDrawCircleLE(image, x, y, r - 10, kWhite);
  });
}

}  // namespace tw::mdMiraTone
