/*
 * Calculates colours, rounding, random integers, angles, distances and hit tests, keeping no state
 * of its own apart from the shared random source. Angles start at 0 to the right and grow
 * counter-clockwise with the y axis pointing down, so straight down is 270 degrees; the homing
 * methods and Math_Vector_Add must agree on this. The segment tests build on the sign from
 * Math_Side, and the line against rectangle test on the point and segment tests. Undefined or
 * overflowing results raise an error in some methods, while the geometric ones return special
 * values or codes.
 */
#include "util/ApiMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/random_source.h"
#include "util/numbers.h"
#include "util/tolvo_binding.h"

namespace tw {

// ---- Colours, integers and clamps ----

int32_t ApiMath::Math_Color(float Blend, std::span<const int32_t> colors) {
  // n is the last index and also the number of gaps between colours. With three colours and Blend
  // 0.75, p is 1.5, so colours 1 and 2 are mixed with weight 0.5.
  const int64_t n = static_cast<int64_t>(colors.size()) - 1;
  if (n < 0) return 0;
  if (!(Blend >= 0.0f)) Blend = 0.0f;  // NaN too
  if (Blend > 1.0f) Blend = 1.0f;
  const float p = Blend * static_cast<float>(n);
  const int64_t k = static_cast<int64_t>(std::floor(p));
  // Past 2^24 colours the float position can round beyond the last one.
  if (k >= n) return colors[static_cast<size_t>(n)];
  const float weight = p - static_cast<float>(k);
  const auto first = static_cast<uint32_t>(colors[static_cast<size_t>(k)]);
  const auto second = static_cast<uint32_t>(colors[static_cast<size_t>(k) + 1]);
  return static_cast<int32_t>(Tolvo().dwColorBlend(first, second, weight));
}

// Cuts toward zero instead of rounding: 2.79 with scale 1 gives 2.7, and -2.79 gives -2.7. A
// negative scale works left of the point, so 27 with -1 gives 20.
float ApiMath::Math_Round(float n, int32_t RoundScale) {
  const double scale = std::pow(10.0, RoundScale);
  // A very large or very small RoundScale makes the power infinite or zero, and the division below
  // would then be meaningless.
  if (!std::isfinite(scale) || scale == 0.0) RaiseError(kErrOverflow);
  const double scaled = static_cast<double>(n) * scale;
  if (!std::isfinite(scaled)) RaiseError(kErrOverflow);
  const double r = std::trunc(scaled) / scale;
  if (!std::isfinite(r) || std::fabs(r) > FLT_MAX) RaiseError(kErrOverflow);
  return static_cast<float>(r);
}

// Clamping keeps a channel from spilling into its neighbour: 300, 0, 0 gives 16711680, the same as
// 255, 0, 0.
int32_t ApiMath::Math_RGB(int32_t high, int32_t middle, int32_t low) {
  high = std::clamp(high, 0, 255);
  middle = std::clamp(middle, 0, 255);
  low = std::clamp(low, 0, 255);
  return high * 65536 + middle * 256 + low;
}

int32_t ApiMath::Math_FlipColor(int32_t color) {
  // The top byte is dropped before the swap, so values with the top bit
  // set swap like any other.
  const uint32_t v = static_cast<uint32_t>(color) & 0xFFFFFFu;
  // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x332211.
  return static_cast<int32_t>((v & 0xFFu) << 16 | (v & 0xFF00u) | v >> 16);
}

int32_t ApiMath::Math_Rnd(int32_t Min, int32_t Max) {
  const float r = NextRandomSingle();
  // The range and the product are exact in double, so the sum lies between
  // the bounds; the conversion still checks it.
  const double range = static_cast<double>(Max) - Min + 1.0;
  // For 1 to 6 the range is 6, so r = 0.5 gives 3 + 1 = 4.
  return RoundToInt(std::floor(r * range) + Min);
}

float ApiMath::Math_Remainder(float Number, float div) {
  if (div == 0.0f) RaiseError(kErrDivisionByZero);
  const float q = Number / div;
  if (!std::isfinite(q)) RaiseError(kErrOverflow);
  // Because of floor the result follows the sign of div: -1 with 360 gives 359, where fmod would
  // give -1.
  return Number - std::floor(q) * div;
}

// Finds the greatest common divisor by Euclid's method: 12 and 18 leave 12, then 6, then 0, and
// give 6. A zero on either side gives 0, and negative input can give a negative result, as -4 and
// -6 give -2.
int32_t ApiMath::Math_MaxDiv(int32_t src1, int32_t src2) {
  if (src1 == 0 || src2 == 0) return 0;
  if (src1 == 1) return 1;
  // 64 bits: the smallest value modulo -1 is 0, not a fault.
  int64_t a = src1;
  int64_t b = src2;
  for (;;) {
    a %= b;
    if (a == 0) return static_cast<int32_t>(b);
    std::swap(a, b);
    if (b == 1) return 1;
  }
}

// ---- Directions, distances and hit tests ----

float ApiMath::Math_Line(float Position, float y1, float y2, float x1, float x2) {
  // A vertical line has no single y, so the middle is returned and the division by zero avoided.
  // Otherwise Position may lie outside x1 to x2, and the line is extended.
  if (x1 == x2) return (y1 + y2) / 2.0f;
  const float dx = x2 - x1;
  const float t = (Position - x1) / dx;
  return (1.0f - t) * y1 + (Position - x1) * y2 / dx;
}

float ApiMath::homing(float x, float y) {
  if (y == 0.0f) return x < 0.0f ? kPi : 0.0f;
  // The arctangent covers only half a circle, so the sign of y picks the half: y > 0 lands between
  // 180 and 360 degrees, y < 0 between 0 and 180. y = 0 was handled above, with 0 for a zero
  // vector.
  const double a = std::atan(static_cast<double>(x / y));
  return static_cast<float>(a + (y > 0.0f ? kPi3Half : kPiHalf));
}

float ApiMath::Math_HomingRadian(float x1, float y1, float x2, float y2) {
  if (y1 == y2) return x1 > x2 ? kPi : 0.0f;
  const double a = std::atan(static_cast<double>((x1 - x2) / (y1 - y2)));
  return static_cast<float>(a + (y1 < y2 ? kPi3Half : kPiHalf));
}

float ApiMath::Math_Homing(float x1, float y1, float x2, float y2) {
  if (y1 == y2) return x1 > x2 ? 180.0f : 0.0f;
  const double a = std::atan(static_cast<double>((x1 - x2) / (y1 - y2)));
  // From (0, 0) to (1, 1) the arctangent is 45, and 270 is added because the target is lower,
  // giving 315.
  return static_cast<float>(a * kDegPerRad + (y1 < y2 ? 270.0 : 90.0));
}

float ApiMath::Math_Length(float mx, float my, float tx, float ty) {
  const double dx = tx - mx;  // differences in float
  const double dy = ty - my;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float ApiMath::Math_Fan(float baseAngle, float toAngle) {
  // Gives the shorter signed turn: from 350 to 10 degrees the difference of -340 becomes 20. Only
  // one full turn is corrected, so both angles should come from the same turn. An exact half turn
  // gives -kPi either way.
  const float d = toAngle - baseAngle;
  if (d >= kPi) return d - kTurn;
  if (d < -kPi) return d + kTurn;
  return d;
}

void ApiMath::Math_Vector_Add(float& baseAngle, float& baseVelocity, float AddAngle,
                              float AddVelocity) {
  const float tx = static_cast<float>(std::cos(static_cast<double>(baseAngle)) * baseVelocity +
                                      AddVelocity * std::cos(static_cast<double>(AddAngle)));
  const float ty = static_cast<float>(-std::sin(static_cast<double>(baseAngle)) * baseVelocity -
                                      AddVelocity * std::sin(static_cast<double>(AddAngle)));
  // The angle is overwritten only now, since both components above need the old one. The minus
  // signs in ty match the downward y axis that homing expects.
  baseAngle = homing(tx, ty);
  baseVelocity = Math_Length(0.0f, 0.0f, tx, ty);
}

float ApiMath::Math_Sin(float degrees) {
  return static_cast<float>(std::sin(static_cast<double>(degrees * kRadPerDeg)));
}

float ApiMath::Math_Cos(float degrees) {
  return static_cast<float>(std::cos(static_cast<double>(degrees * kRadPerDeg)));
}

int32_t ApiMath::Math_Intersection(float& x, float& y, float ax1, float ay1, float ax2, float ay2,
                                   float bx1, float by1, float bx2, float by2) {
  const float dAx = ax2 - ax1;
  const float dAy = ay2 - ay1;
  const float dBx = bx2 - bx1;
  const float dBy = by2 - by1;
  const float den = dAy * dBx - dBy * dAx;
  // Zero means parallel lines or a segment without length; x and y are then left untouched.
  if (den == 0.0f) return 2;
  const float t = ((by1 - ay1) * dAx - (bx1 - ax1) * dAy) / den;
  int32_t result = (t < 0.0f || t > 1.0f) ? 1 : 0;
  // s is the position along the first segment and t along the second. Dividing by whichever
  // component is not zero works, because both being zero would have made den zero.
  const float s = dAx != 0.0f ? (t * dBx + bx1 - ax1) / dAx : (t * dBy + by1 - ay1) / dAy;
  if (s < 0.0f || s > 1.0f) result = 1;
  // The crossing point is also set for result 1, where it lies outside at least one segment.
  x = ax1 + dAx * s;
  y = ay1 + dAy * s;
  return result;
}

int32_t ApiMath::Math_CrossLength(float& distance, float x1, float y1, float x2, float y2, float px,
                                  float py) {
  const float c = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
  if (c == 0.0f) return 3;
  const float num = std::fabs((y2 - y1) * px + (x1 - x2) * py + x2 * y1 - x1 * y2);
  // This is the distance to the endless line, even when 1 or 2 is returned because the foot of the
  // perpendicular lies before the start or past the end. Result 3, for a segment without length,
  // leaves distance unset.
  distance = static_cast<float>(num / std::sqrt(static_cast<double>(c)));
  const float u = ((x2 - x1) * (px - x1) + (y2 - y1) * (py - y1)) / c;
  if (u < 0.0f) return 1;
  if (u > 1.0f) return 2;
  return 0;
}

float ApiMath::Math_Side(float tx, float ty, float x1, float y1, float x2, float y2) {
  // The sign tells the side of the line on which the point lies, 0 means on it, and swapping the
  // line's ends flips the sign.
  return (tx - x1) * (ty - y2) - (ty - y1) * (tx - x2);
}

bool ApiMath::Math_Hit_PointRect(float tx, float ty, float x1, float y1, float x2, float y2) {
  // Edges count as inside. The corners must be in ascending order, or no point matches.
  return x1 <= tx && tx <= x2 && y1 <= ty && ty <= y2;
}

bool ApiMath::Math_Hit_RectRect(float ax1, float ay1, float ax2, float ay2, float bx1, float by1,
                                float bx2, float by2) {
  // Rectangles that merely touch count as a hit.
  return !(ax1 > bx2 || ax2 < bx1 || ay1 > by2 || ay2 < by1);
}

bool ApiMath::Math_Hit_LineLine(float ax1, float ay1, float ax2, float ay2, float bx1, float by1,
                                float bx2, float by2) {
  const float a = Math_Side(bx1, by1, ax1, ay1, ax2, ay2);
  const float b = Math_Side(bx2, by2, ax1, ay1, ax2, ay2);
  const float c = Math_Side(ax1, ay1, bx1, by1, bx2, by2);
  const float d = Math_Side(ax2, ay2, bx1, by1, bx2, by2);
  const float ab = a * b;
  const float cd = c * d;
  // Each segment must have its ends strictly on opposite sides of the other, so touching ends and
  // overlapping collinear segments are no hit.
  return ab < 0.0f && cd < 0.0f;
}

bool ApiMath::Math_Hit_LineRect(float x1, float y1, float x2, float y2, float bx1, float by1,
                                float bx2, float by2) {
  // The end point tests are needed for a segment wholly inside, which crosses no side.
  return Math_Hit_PointRect(x1, y1, bx1, by1, bx2, by2) ||
         Math_Hit_PointRect(x2, y2, bx1, by1, bx2, by2) ||
         Math_Hit_LineLine(x1, y1, x2, y2, bx1, by1, bx2, by1) ||  // top
         Math_Hit_LineLine(x1, y1, x2, y2, bx2, by1, bx2, by2) ||  // right
         Math_Hit_LineLine(x1, y1, x2, y2, bx2, by2, bx1, by2) ||  // bottom
         Math_Hit_LineLine(x1, y1, x2, y2, bx1, by2, bx1, by1);    // left
}

}  // namespace tw
