// Library frame: header reading, clipping, the opacity rule and the small
// exports that belong to no family.
#include "frame_p.h"

#include <cmath>
#include <limits>

namespace tolvo {
namespace {

// Copying through memcpy avoids alignment and aliasing trouble with an arbitrary byte offset.
int16_t ReadWord(const void* p, intptr_t byte) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + byte, sizeof v);
  return v;
}

int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// trunc() of a double into 32 bits without undefined behaviour.
int32_t TruncToInt(double v) {
  // Only NaN differs from itself. It and the out-of-range values must be handled before the cast,
  // whose result would otherwise be undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

// The first two 16-bit words are byte offsets from the start of the block: one to the width,
// height and row length words, the other to the pixels. out is written only after every check has
// passed, so a failed read leaves it unchanged.
bool ReadBbi(const void* block, Bbi& out) {
  if (block == nullptr) return false;
  const int16_t head = ReadWord(block, 0);
  const int16_t pict = ReadWord(block, 2);
  if (head < 0 || pict < 0 || head % 4 != 0 || pict % 4 != 0) return false;
  const int32_t width = ReadWord(block, head);
  const int32_t height = ReadWord(block, head + 2);
  const int32_t xlen = ReadWord(block, head + 4);
  // xlen is the row length in bytes and may exceed 4 * width, which leaves padding. As a signed
  // 16-bit multiple of 4 it is at most 32764, so width cannot exceed 8191.
  if (width < 0 || height < 0 || xlen < 4 * width || xlen % 4 != 0) return false;
  out.pict = const_cast<uint8_t*>(static_cast<const uint8_t*>(block)) + pict;
  out.width = width;
  out.height = height;
  out.xlen = xlen;
  return true;
}

// Cutting the left or top moves the paired origin by the same amount: x = -10, w = 50, ox = 0
// become x = 0, w = 40, ox = 10. The arguments are changed even when the result is false.
bool ClipRect64(int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h,
                int64_t& ox, int64_t& oy) {
  if (x < 0) {
    w += x;
    ox -= x;
    x = 0;
  }
  // Runs after the left cut, so x is no longer negative. A rectangle wholly to the right gets a
  // negative width: W = 100, x = 120 gives w = -20, which the final test rejects.
  if (x + w > W) w = W - x;
  if (y < 0) {
    h += y;
    oy -= y;
    y = 0;
  }
  if (y + h > H) h = H - y;
  return w > 0 && h > 0;
}

int ClipRect(int32_t W, int32_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
             int32_t& ox, int32_t& oy) {
  // The 64-bit copies keep x + w from overflowing; the results are saturated on the way back.
  int64_t X = x, Y = y, Wd = w, Ht = h, OX = ox, OY = oy;
  const bool left = ClipRect64(W, H, X, Y, Wd, Ht, OX, OY);
  x = Saturate(X);
  y = Saturate(Y);
  w = Saturate(Wd);
  h = Saturate(Ht);
  ox = Saturate(OX);
  oy = Saturate(OY);
  return left ? 0 : 1;
}

int ClipPair(const Bbi& dst, const Bbi& src, int32_t& dx, int32_t& dy, int32_t& w,
             int32_t& h, int32_t& sx, int32_t& sy) {
  // The first pass clips to the destination and shifts the source origin, the second does the
  // reverse. The second pass can only shrink the rectangle, so it stays inside the destination.
  // With dx = -5, sx = 0, w = 20 the first pass gives dx = 0, sx = 5, w = 15.
  if (ClipRect(dst.width, dst.height, dx, dy, w, h, sx, sy)) return 1;
  if (ClipRect(src.width, src.height, sx, sy, w, h, dx, dy)) return 1;
  return 0;
}

int ClipScaledRect(int32_t W, int32_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
                   int32_t& ox, int32_t& oy, int32_t& ow, int32_t& oh) {
  // Guards the divisions below.
  if (w == 0 || h == 0) return 1;
  const double rx = static_cast<double>(ow) / static_cast<double>(w);
  // The vertical ratio is rounded to float while the horizontal one stays double, so the two axes
  // can truncate differently.
  const float ry = static_cast<float>(static_cast<double>(oh) / static_cast<double>(h));
  int64_t X = x, Wd = w, Y = y, Ht = h;
  // The other rectangle loses the same share, scaled by the ratio: x = -10, w = 100, ow = 50, ox =
  // 0 give ox = 5, ow = 45 and Wd = 90.
  if (X < 0) {
    ox = TruncToInt(ox - static_cast<double>(X) * rx);
    ow = TruncToInt(ow + static_cast<double>(X) * rx);
    Wd += X;
    X = 0;
  }
  if (X + Wd > W) {
    // The last factor is the overhang as a negative number, so ow shrinks. It needs the old Wd and
    // must come before the next line.
    ow = TruncToInt(ow + rx * static_cast<double>(W - X - Wd));
    Wd = W - X;
  }
  if (Y < 0) {
    oy = TruncToInt(oy - static_cast<double>(Y) * ry);
    oh = TruncToInt(oh + static_cast<double>(Y) * ry);
    Ht += Y;
    Y = 0;
  }
  if (Y + Ht > H) {
    oh = TruncToInt(oh + static_cast<double>(ry) * static_cast<double>(H - Y - Ht));
    Ht = H - Y;
  }
  x = Saturate(X);
  w = Saturate(Wd);
  y = Saturate(Y);
  h = Saturate(Ht);
  return 0;
}

int ClipScaledPair(const Bbi& dst, const Bbi& src, int32_t& dx, int32_t& dy, int32_t& dw,
                   int32_t& dh, int32_t& sx, int32_t& sy, int32_t& sw, int32_t& sh) {
  // The source is clipped first and its cuts carry into the destination, which is then clipped in
  // turn. Both calls run whatever the first returns, and truncation can leave a size of zero,
  // hence the test below.
  int r = ClipScaledRect(src.width, src.height, sx, sy, sw, sh, dx, dy, dw, dh);
  r |= ClipScaledRect(dst.width, dst.height, dx, dy, dw, dh, sx, sy, sw, sh);
  if (r || dw == 0 || dh == 0 || sw == 0 || sh == 0) return 1;
  return 0;
}

// Yields a weight of 0 to 256, where 256 is full opacity and 0.5 gives 128. On false, w is not
// written.
bool OpacityWeight(float opacity, int32_t& w) {
  if (!(opacity >= 0.0f)) return false;  // below 0 or NaN
  if (opacity > 1.0f) opacity = 1.0f;
  w = static_cast<int32_t>(opacity * 256.0f);
  return true;
}

float ClampWeight(float weight) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(weight >= 0.0f)) return 0.0f;
  return weight > 1.0f ? 1.0f : weight;
}

void AlphaWeightTable(float opacity, int32_t table[256]) {
  const double k = static_cast<double>(1.0f / 255.0f);
  const double o = static_cast<double>(opacity > 1.0f ? 1.0f : opacity);
  // Combines alpha and opacity into one weight, rounded down: alpha 128 at opacity 0.5 gives 64,
  // and 255 at full opacity gives 256.
  for (int a = 0; a < 256; ++a) table[a] = static_cast<int32_t>(a * o * k * 256.0);
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

uint32_t dwColorBlend(uint32_t a, uint32_t b, float weight) {
  const uint32_t w = static_cast<uint32_t>(ClampWeight(weight) * 256.0f);
  // The two colours are handed over in reverse order, with a weight from 0 to 256.
  return MixPixel(b, a, w);
}

// Masking keeps the count in 0 to 31, since shifting by 32 or more is undefined; 33 shifts by 1.
uint32_t SHR(uint32_t value, int32_t count) { return value >> (count & 31); }

int32_t SAR(int32_t value, int32_t count) { return value >> (count & 31); }

uint32_t SHL(uint32_t value, int32_t count) { return value << (count & 31); }

void* BBI(void* value) { return value; }

void* Get_ptr(void* value) { return value; }

int32_t TestBuffer(const void* a, const void* b, int32_t n) {
  // A count of zero or less reports equality without reading either pointer.
  if (n <= 0) return 0;
  return std::memcmp(a, b, static_cast<size_t>(n)) != 0 ? 1 : 0;
}

int32_t SetDWORD(void* p, int32_t i, int32_t v) {
  // The index counts 4-byte elements, and memcpy lets p be unaligned.
  std::memcpy(static_cast<uint8_t*>(p) + static_cast<intptr_t>(i) * 4, &v, 4);
  return v;
}

int32_t GetDWORD(const void* p, int32_t i) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + static_cast<intptr_t>(i) * 4, 4);
  return v;
}

int16_t SetInt(void* p, int32_t i, int32_t v) {
  // Keeps the low 16 bits and returns them as signed: 0x1FFFF stores 0xFFFF and returns -1.
  const int16_t w = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
  std::memcpy(static_cast<uint8_t*>(p) + static_cast<intptr_t>(i) * 2, &w, 2);
  return w;
}

int16_t SetWORD(void* p, int32_t i, int32_t v) { return SetInt(p, i, v); }

int16_t GetInt(const void* p, int32_t i) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + static_cast<intptr_t>(i) * 2, 2);
  return v;
}

int16_t GetWORD(const void* p, int32_t i) { return GetInt(p, i); }

int32_t dllAdd(int32_t a, int32_t b) {
  // Adding as unsigned makes overflow wrap instead of being undefined: 2147483647 + 1 gives
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t dllMethod1(int32_t (*f)(int32_t), int32_t a) { return f(a); }

int32_t dllMethod4(int32_t (*f)(int32_t, int32_t, int32_t, int32_t), int32_t a, int32_t b,
                   int32_t c, int32_t d) {
  return f(a, b, c, d);
}

int32_t HitTestWall(int32_t, int32_t, int32_t, int32_t) { return 0; }

}  // extern "C"
