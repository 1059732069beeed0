// Utility object family: maths and geometry, ring buffer, inc and dec.
//
// Geometry is in 32-bit floats on screen coordinates (y grows downwards);
// direction angles run counter-clockwise from +x as seen on screen, so "up"
// is pi/2. Every member is stateless; the ring buffer keeps its state in the
// caller's variable. Values "of any kind" are template parameters: numbers
// compare numerically, texts (std::u16string) ignoring letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/error.h"
#include "util/text_compare.h"

namespace tw {

namespace math_detail {

template <typename T>
struct ScalarOf {
  using type = T;
};
template <typename E>
struct ScalarOf<std::vector<E>> {
  using type = typename ScalarOf<E>::type;
};

template <typename T>
using Scalar = typename ScalarOf<T>::type;

template <typename T>
T Plus(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) RaiseError(kErrOverflow);
    return r;
  } else {
    return a + b;
  }
}

template <typename T>
T Minus(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) RaiseError(kErrOverflow);
    return r;
  } else {
    return a - b;
  }
}

// inc (up) or dec (down) of a value or, element by element, of an array.
template <typename T, typename S>
S Step(T& base, const S& delta, const S* bound, bool up) {
  if constexpr (std::is_same_v<T, S>) {
    base = up ? Plus(base, delta) : Minus(base, delta);
    if (bound != nullptr &&
        (up ? CompareValues(base, *bound) > 0 : CompareValues(base, *bound) < 0))
      base = *bound;
    return base;
  } else {
    S last{};
    for (auto& e : base) last = Step(e, delta, bound, up);
    return last;
  }
}

}  // namespace math_detail

// A ring of Size slots kept in the caller's variable; empty (no slots)
// until the first RingSet.
template <typename T>
struct RingBuffer {
  int32_t WriteIndex = 0;  // the slot the next value goes to
  int32_t Size = 0;
  std::vector<std::optional<T>> Slots;

  bool IsEmpty() const { return Slots.empty(); }
};

class ApiMath {
 public:
  static constexpr float kPi = 3.1415925f;
  static constexpr float kPiHalf = 1.5707963f;
  static constexpr float kPi3Half = 4.7123889f;
  static constexpr float kTurn = 6.2831852f;
  static constexpr float kDegPerRad = 57.2957914f;
  static constexpr float kRadPerDeg = 0.01745328f;

  // ---- Colours, integers and clamps ----

  // Colour at Blend (0 to 1) along the list, mixing the two neighbours with
  // the library's dwColorBlend; 0 for an empty list.
  static int32_t Math_Color(float Blend, std::span<const int32_t> colors);
  // n truncated toward zero to RoundScale decimal places.
  static float Math_Round(float n, int32_t RoundScale);
  // Each channel clamped to 0..255, packed high to low.
  static int32_t Math_RGB(int32_t high, int32_t middle, int32_t low);
  // Red and blue bytes swapped; the top byte is dropped.
  static int32_t Math_FlipColor(int32_t color);
  // Min when below Min, then Max when above Max.
  template <typename T>
  static void Math_Bound(T& a, const std::type_identity_t<T>& Min,
                         const std::type_identity_t<T>& Max) {
    if (CompareValues(a, Min) < 0) a = Min;
    if (CompareValues(a, Max) > 0) a = Max;
  }
  // Int(r * (Max - Min + 1)) + Min with r from the general generator.
  static int32_t Math_Rnd(int32_t Min, int32_t Max);
  // A random element; the subscript error for an empty array.
  template <typename T>
  static T Math_RndAny(const std::vector<T>& values) {
    const int32_t i = Math_Rnd(0, static_cast<int32_t>(values.size()) - 1);
    if (i < 0 || static_cast<size_t>(i) >= values.size()) RaiseError(kErrSubscript);
    return values[static_cast<size_t>(i)];
  }
  // Number - Int(Number / div) * div, rounding down: takes div's sign.
  // Raises the division error for div 0.
  static float Math_Remainder(float Number, float div);
  // Greatest common divisor by Euclid (0 when either is 0).
  static int32_t Math_MaxDiv(int32_t src1, int32_t src2);

  // First largest / smallest element; nothing for an empty array.
  template <typename T>
  static std::optional<T> Math_Max(const std::vector<T>& values) {
    return Extreme(values, 1);
  }
  template <typename T>
  static std::optional<T> Math_Min(const std::vector<T>& values) {
    return Extreme(values, -1);
  }
  // Position of the first largest / smallest element; 0 when empty.
  template <typename T>
  static int32_t Math_MaxIndex(const std::vector<T>& values) {
    return ExtremeIndex(values, 1);
  }
  template <typename T>
  static int32_t Math_MinIndex(const std::vector<T>& values) {
    return ExtremeIndex(values, -1);
  }

  // ---- Directions, distances and hit tests ----

  // Linear interpolation through (x1, y1) and (x2, y2); the mean of y1 and
  // y2 when x1 = x2.
  static float Math_Line(float Position, float y1, float y2, float x1, float x2);
  // Direction angle of the vector (x, y), 0 to 2 pi.
  static float homing(float x, float y);
  static float Math_HomingRadian(float x1, float y1, float x2, float y2);
  // The same direction in degrees.
  static float Math_Homing(float x1, float y1, float x2, float y2);
  static float Math_Length(float mx, float my, float tx, float ty);
  // The turn from baseAngle to toAngle within [-pi, pi).
  static float Math_Fan(float baseAngle, float toAngle);
  // Adds the polar vector (AddAngle, AddVelocity) to (baseAngle,
  // baseVelocity).
  static void Math_Vector_Add(float& baseAngle, float& baseVelocity, float AddAngle,
                              float AddVelocity);
  static float Math_Sin(float degrees);
  static float Math_Cos(float degrees);
  // Crossing of the lines through segments A and B: 2 parallel (x, y not
  // written), 1 outside at least one segment, 0 on both.
  static int32_t Math_Intersection(float& x, float& y, float ax1, float ay1, float ax2, float ay2,
                                   float bx1, float by1, float bx2, float by2);
  // Distance from (px, py) to the line through the two points: 3 for a
  // zero-length line (distance not written), 1 when the foot lies before
  // the first point, 2 beyond the second, else 0.
  static int32_t Math_CrossLength(float& distance, float x1, float y1, float x2, float y2, float px,
                                  float py);
  // Sign tells the side of (tx, ty) against the line; 0 on it.
  static float Math_Side(float tx, float ty, float x1, float y1, float x2, float y2);
  // Edges included; the box has x1 <= x2, y1 <= y2.
  static bool Math_Hit_PointRect(float tx, float ty, float x1, float y1, float x2, float y2);
  // Touching boxes hit.
  static bool Math_Hit_RectRect(float ax1, float ay1, float ax2, float ay2, float bx1, float by1,
                                float bx2, float by2);
  static bool Math_Hit_LineRect(float x1, float y1, float x2, float y2, float bx1, float by1,
                                float bx2, float by2);
  // Proper crossing only: touching or collinear segments do not hit.
  static bool Math_Hit_LineLine(float ax1, float ay1, float ax2, float ay2, float bx1, float by1,
                                float bx2, float by2);

  // ---- Ring buffer and counters ----

  // Stores SetValue at the write index and advances it; an empty buffer is
  // first built with RingBufferSize empty slots (the subscript error, and
  // the buffer stays empty, when that is below 1).
  template <typename T>
  static void RingSet(RingBuffer<T>& buffer, T SetValue, int32_t RingBufferSize) {
    if (buffer.IsEmpty()) {
      if (RingBufferSize < 1) RaiseError(kErrSubscript);
      buffer.Slots.assign(static_cast<size_t>(RingBufferSize), std::nullopt);
      buffer.Size = RingBufferSize;
      buffer.WriteIndex = 0;
    }
    buffer.Slots[static_cast<size_t>(buffer.WriteIndex)] = std::move(SetValue);
    if (++buffer.WriteIndex >= buffer.Size) buffer.WriteIndex = 0;
  }

  // The value BackIndex + 1 slots before the write index (0 is the latest);
  // true when there is one.
  template <typename T>
  static bool RingGet(const RingBuffer<T>& buffer, std::optional<T>& var, int32_t BackIndex) {
    var.reset();
    if (buffer.IsEmpty() || BackIndex < 0 || BackIndex >= buffer.Size) return false;
    int32_t i = buffer.WriteIndex - BackIndex - 1;
    if (i < 0) i += buffer.Size;
    var = buffer.Slots[static_cast<size_t>(i)];
    return var.has_value();
  }

  // Takes back the BackIndex latest values: the write index steps back and
  // the slot it reaches is emptied, BackIndex times. BackIndex at least the
  // size empties every slot and keeps the write index.
  template <typename T>
  static void RingCur(RingBuffer<T>& buffer, int32_t BackIndex) {
    if (buffer.IsEmpty() || BackIndex < 0) return;
    if (BackIndex >= buffer.Size) {
      for (auto& slot : buffer.Slots) slot.reset();
      return;
    }
    for (int32_t n = 0; n < BackIndex; ++n) {
      if (--buffer.WriteIndex < 0) buffer.WriteIndex = buffer.Size - 1;
      buffer.Slots[static_cast<size_t>(buffer.WriteIndex)].reset();
    }
  }

  // Base + Add, then Bound when Base exceeds it; arrays element by element
  // (nested arrays too). The new value (of the last element for an array;
  // 0 for an empty one). Integer sums that leave the type raise overflow.
  template <typename T>
  static math_detail::Scalar<T> inc(T& Base, const math_detail::Scalar<T>& Add) {
    return math_detail::Step(Base, Add, static_cast<const math_detail::Scalar<T>*>(nullptr), true);
  }
  template <typename T>
  static math_detail::Scalar<T> inc(T& Base, const math_detail::Scalar<T>& Add,
                                    const math_detail::Scalar<T>& Bound) {
    return math_detail::Step(Base, Add, &Bound, true);
  }
  // Base - subtract, then Bound when Base is below it.
  template <typename T>
  static math_detail::Scalar<T> dec(T& Base, const math_detail::Scalar<T>& subtract) {
    return math_detail::Step(Base, subtract, static_cast<const math_detail::Scalar<T>*>(nullptr),
                             false);
  }
  template <typename T>
  static math_detail::Scalar<T> dec(T& Base, const math_detail::Scalar<T>& subtract,
                                    const math_detail::Scalar<T>& Bound) {
    return math_detail::Step(Base, subtract, &Bound, false);
  }

 private:
  template <typename T>
  static std::optional<T> Extreme(const std::vector<T>& values, int sign) {
    const int32_t i = ExtremeIndex(values, sign);
    if (values.empty()) return std::nullopt;
    return values[static_cast<size_t>(i)];
  }

  template <typename T>
  static int32_t ExtremeIndex(const std::vector<T>& values, int sign) {
    size_t best = 0;
    for (size_t i = 1; i < values.size(); ++i)
      if (sign * CompareValues(values[i], values[best]) > 0) best = i;
    return static_cast<int32_t>(best);
  }
};

}  // namespace tw
