// The operations library's pattern script: tiled grey patterns (gradient
// boxes, checkers, multiplied and exclusive ramps, radial rings) painted
// from a small text language, and a writer of random scripts.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBIFunction.h"
#include "image/CtwBBIFunction_p.h"
#include "util/ApiMath.h"
#include "util/numbers.h"
#include "platform/random_source.h"
#include "util/text_helpers.h"

namespace tw {

using namespace ops;

namespace {

enum Kind : int32_t { kNone = 0, kBox = 1, kTile = 2, kMul = 3, kXor = 4, kCircle = 5 };

// Ramps read at most this many characters.
constexpr size_t kMaxRamp = 50;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

Kind KindOf(std::u16string_view word) {
  std::u16string up(word);
  for (char16_t& c : up) c = Upper(c);
  if (up == u"BOX") return kBox;
  if (up == u"TILE") return kTile;
  if (up == u"MUL") return kMul;
  if (up == u"XOR") return kXor;
  if (up == u"CIRCLE") return kCircle;
  return kNone;
}

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

// Character i of an argument; characters past its end count as 0.
char16_t CharAt(std::u16string_view s, size_t i) { return i < s.size() ? s[i] : u'\0'; }

// Grey of a decimal digit: round(d x 31.875), so 9 gives 287 (the drawing
// clamps it); anything else is 0.
int32_t Grey(char16_t c) {
  if (c < u'0' || c > u'9') return 0;
  return RoundToInt((c - u'0') * 31.875);
}

// Grey of a hexadecimal digit: its value x 17; anything else is 0.
int32_t HexGrey(char16_t c) {
  c = Upper(c);
  if (c >= u'0' && c <= u'9') return (c - u'0') * 17;
  if (c >= u'A' && c <= u'F') return (c - u'A' + 10) * 17;
  return 0;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The decimal number a text begins with (optional sign, digits, point,
// exponent); 0 when it begins with none. Too large a number is infinite.
double LeadingNumber(std::u16string_view s) {
  size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) text += static_cast<char>(s[i++]);
  text += '0';  // so that ".5" and "5." read as numbers
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) text += static_cast<char>(s[i++]), ++digits;
  if (i < s.size() && s[i] == u'.') {
    text += '.';
    ++i;
    while (i < s.size() && IsDigit(s[i])) text += static_cast<char>(s[i++]), ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exp += static_cast<char>(s[j++]);
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) exp += static_cast<char>(s[j++]);
      text += exp;
    }
  }
  const char* first = text.data();
  if (*first == '+') ++first;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; overflow as infinite, which the side rule takes
    // as the whole side.
    const bool negative = text[0] == '-';
    const size_t e = text.find('e');
    const bool tiny = e != std::string::npos && text[e + 1] == '-';
    if (tiny) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  return v;
}

// A tile side from its argument against the image side S: "#5" is 0.5; a
// value above S or not above 0 is S; a value up to 1 is that fraction of
// S; the result is rounded and at least 1 (else S).
int32_t TileSide(std::u16string_view arg, int32_t S) {
  std::u16string text(arg);
  if (!text.empty() && text[0] == u'#') text = u"0." + text.substr(1);
  double v = LeadingNumber(text);
  if (v > S || v <= 0) v = S;
  if (v <= 1) v = S * v;
  const int32_t side = RoundToInt(v);
  return side < 1 ? S : side;
}

// Grey levels of a ramp: one per character (at most 50); an empty ramp is
// 0 to 255, a single character c is g(c) to 255 - g(c).
std::vector<int32_t> RampLevels(std::u16string_view ramp) {
  if (ramp.empty()) return {0, 255};
  if (ramp.size() == 1) return {Grey(ramp[0]), 255 - Grey(ramp[0])};
  std::vector<int32_t> levels;
  for (size_t i = 0; i < ramp.size() && i < kMaxRamp; ++i) levels.push_back(Grey(ramp[i]));
  return levels;
}

// Copies the tile at the corner over the whole image. Doubling the filled
// part gives the same pixels as a copy to every tile origin, in a number
// of copies that grows with the logarithm of the tile count.
void RepeatTile(CtwBBIFunction& f, CtwBBI& image, int32_t tw, int32_t th, int32_t W, int32_t H) {
  for (int64_t done = tw; done < W; done *= 2) {
    f.BBIBlt(image, image, static_cast<int32_t>(done), 0, static_cast<int32_t>(done), th, 0, 0);
  }
  for (int64_t done = th; done < H; done *= 2) {
    f.BBIBlt(image, image, 0, static_cast<int32_t>(done), W, static_cast<int32_t>(done), 0, 0);
  }
}

// Draws one command into image (W x H) and repeats its tile.
void DrawCommand(CtwBBIFunction& f, CtwBBI& image, int32_t kind,
                 const std::vector<std::u16string_view>& args, int32_t W, int32_t H) {
  const auto count = static_cast<int32_t>(args.size());
  if (count < 2) return;
  const int32_t key = kind + 16 * count;
  const int32_t tw = TileSide(args[0], W);
  const int32_t th = TileSide(args[1], H);
  const int32_t hw = RoundToInt(tw / 2.0);
  const int32_t hh = RoundToInt(th / 2.0);
  // Character k of argument 3 + i (1-based), as a grey.
  const auto G = [&](int32_t i, int32_t k) { return Grey(CharAt(args[2 + i], k)); };
  const auto Q = [&](int32_t i, int32_t k) { return HexGrey(CharAt(args[2 + i], k)); };
  switch (key) {
    case kCircle + 16 * 3:
    case kMul + 16 * 4:
    case kXor + 16 * 4:
    case kCircle + 16 * 4: {
      CtwBBI& pen = f.Pen();
      pen.CreateBBI(256, 2, 0);
      for (int32_t row = 0; row + 2 < count && row < 2; ++row) {
        const std::vector<int32_t> L = RampLevels(args[2 + row]);
        const double n1 = static_cast<double>(L.size() - 1);
        for (size_t k = 0; k + 1 < L.size(); ++k) {
          const int32_t a = L[k], b = L[k + 1];
          f.DrawLine(pen, RoundToInt(255.0 * k / n1), row, RoundToInt((255.0 * k + 255.0) / n1),
                     row, a, a, a, a, b, b, b, b);
        }
      }
      if (kind == kMul) {
        f.BBIDrawMultiplyLineBox(image, pen, 0, 0, tw - 1, th - 1);
      } else if (kind == kXor) {
        f.BBIDrawExclusiveLineBox(image, pen, 0, 0, tw - 1, th - 1);
      } else {
        const double r = std::sqrt(static_cast<double>(hw) * hw + static_cast<double>(hh) * hh);
        CtwBBI ring;
        ring.CreateBBI(tw, th, 0);
        f.BBIDrawLineCircle(ring, pen, RoundToInt(hw - r), RoundToInt(hh - r), RoundToInt(hw + r),
                            RoundToInt(hh + r));
        f.BBIBlt(image, ring, 0, 0, tw, th);
      }
      break;
    }
    case kBox + 16 * 4:
      f.DrawMapGs(image, 0, 0, tw - 1, th - 1, G(0, 0), G(0, 1), G(1, 0), G(1, 1));
      break;
    case kBox + 16 * 5:
      f.DrawMapGs(image, 0, 0, hw - 1, hh - 1, G(0, 0), G(0, 1), G(1, 0), G(1, 1));
      f.DrawMapGs(image, hw, 0, tw - 1, hh - 1, G(0, 1), G(0, 2), G(1, 1), G(1, 2));
      f.DrawMapGs(image, 0, hh, hw - 1, th - 1, G(1, 0), G(1, 1), G(2, 0), G(2, 1));
      f.DrawMapGs(image, hw, hh, tw - 1, th - 1, G(1, 1), G(1, 2), G(2, 1), G(2, 2));
      break;
    case kBox + 16 * 6:
      f.DrawMapGs(image, 0, 0, hw - 1, hh - 1, G(0, 0), G(0, 1), G(1, 0), G(1, 1));
      f.DrawMapGs(image, hw, 0, tw - 1, hh - 1, G(0, 2), G(0, 3), G(1, 2), G(1, 3));
      f.DrawMapGs(image, 0, hh, hw - 1, th - 1, G(2, 0), G(2, 1), G(3, 0), G(3, 1));
      f.DrawMapGs(image, hw, hh, tw - 1, th - 1, G(2, 2), G(2, 3), G(3, 2), G(3, 3));
      break;
    case kTile + 16 * 4:
      for (int32_t i = 0; i < 2; ++i) {
        for (int32_t k = 0; k < 2; ++k) {
          const int32_t q = Q(i, k);
          f.DrawMapGs(image, k * hw, i * hh, hw * (k + 1) - 1, hh * (i + 1) - 1, q, q, q, q);
        }
      }
      break;
    case kTile + 16 * 6:
      for (int32_t i = 0; i < 4; ++i) {
        for (int32_t k = 0; k < 4; ++k) {
          const int32_t q = Q(i, k);
          f.DrawMapGs(image, RoundToInt(k / 4.0 * tw), RoundToInt(i / 4.0 * th),
                      RoundToInt((k + 1) / 4.0 * tw - 1), RoundToInt(th * (i + 1) / 4.0 - 1), q,
                      q, q, q);
        }
      }
      break;
    default:
      return;  // nothing drawn, nothing repeated
  }
  RepeatTile(f, image, tw, th, W, H);
}

// Splits at every delimiter; an empty text has no items.
std::vector<std::u16string_view> SplitArgs(std::u16string_view s) {
  std::vector<std::u16string_view> out = SplitText(s, u',');
  for (std::u16string_view& part : out) part = TrimBlanks(part);
  return out;
}

// Decimal text of a number: a leading blank for one that is not negative.
std::u16string NumberText(int32_t v, bool blank) {
  return (blank && v >= 0 ? u" " : u"") + DecimalText(v);
}

std::u16string RndNumberText(int32_t a, int32_t b) {
  const double r = NextRandomSingle();
  return NumberText(TruncToInt(r * (static_cast<double>(b) - a + 1.0)) + a, false);
}

std::u16string RndDigitText(int32_t n) {
  std::u16string out;
  for (int32_t i = 0; i < n; ++i) out += static_cast<char16_t>(u'0' + ApiMath::Math_Rnd(0, 8));
  return out;
}

std::u16string RndHexText(int32_t n) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (int32_t i = 0; i < n; ++i) out += kHex[ApiMath::Math_Rnd(0, 15) & 15];
  return out;
}

}  // namespace

void CtwBBIFunction::Transer(CtwBBI& Terget, std::u16string_view Script) {
  if (!UsableImage(Terget)) return;
  const int32_t W = Terget.Width();
  const int32_t H = Terget.Height();
  CtwBBI layer;  // later commands draw here, kept across commands
  bool first = true;
  size_t start = 0;
  while (start <= Script.size()) {
    size_t close = Script.find(u']', start);
    if (close == std::u16string_view::npos) close = Script.size();
    std::u16string_view piece = Script.substr(start, close - start);
    start = close + 1;
    const size_t open = piece.find(u'[');
    if (open == std::u16string_view::npos) continue;
    piece.remove_prefix(open + 1);
    const size_t blank = piece.find(u' ');
    const Kind kind = KindOf(piece.substr(0, blank));
    if (kind == kNone) continue;
    const std::vector<std::u16string_view> args =
        blank == std::u16string_view::npos ? std::vector<std::u16string_view>{}
                                           : SplitArgs(piece.substr(blank + 1));
    if (first) {
      first = false;
      DrawCommand(*this, Terget, kind, args, W, H);
    } else {
      layer.CreateBBI(W, H, 0);
      DrawCommand(*this, layer, kind, args, W, H);
      BBIBltHalfBlend(Terget, layer);
    }
  }
}

void CtwBBIFunction::TranserAlpha(CtwBBI& Terget, std::u16string_view Script) {
  if (!UsableImage(Terget)) return;
  CtwBBI pattern;
  pattern.CreateBBI(Terget.Width(), Terget.Height(), 0);
  Transer(pattern, Script);
  BBIChooseRGBA(Terget, pattern, 4, 5, 6, 3);
}

std::u16string CtwBBIFunction::TranserGetRndScript() {
  const int32_t count = ApiMath::Math_Rnd(0, 2);
  int32_t v = ApiMath::Math_Rnd(2, 24) * 4;
  std::u16string out;
  const auto D3 = [] { return RndDigitText(3); };
  const auto D4 = [] { return RndDigitText(4); };
  const auto H4 = [] { return RndHexText(4); };
  const auto N = [] { return RndNumberText(8, 160); };
  for (int32_t c = 0; c <= count; ++c) {
    const int32_t kind = ApiMath::Math_Rnd(0, 8);
    v /= 2;
    // Each piece is drawn in turn, left to right.
    std::u16string s;
    switch (kind) {
      case 0:
        s = u"[box " + NumberText(v * 40, true) + u"," + NumberText(v * 30, true);
        for (int i = 0; i < 3; ++i) s += u"," + D3();
        break;
      case 1:
        s = u"[box " + N();
        s += u"," + N();
        for (int i = 0; i < 3; ++i) s += u"," + D3();
        break;
      case 2:
        s = u"[box " + N();
        s += u"," + N();
        for (int i = 0; i < 4; ++i) s += u"," + D4();
        break;
      case 3:
        s = u"[box " + NumberText(v, true) + u"," + NumberText(v, true);
        for (int i = 0; i < 4; ++i) s += u"," + D4();
        break;
      case 4:
        s = u"[tile " + NumberText(ApiMath::Math_Rnd(1, 16) * 4, true);
        s += u"," + NumberText(ApiMath::Math_Rnd(1, 16) * 4, true);
        for (int i = 0; i < 4; ++i) s += u"," + H4();
        break;
      case 5:
        s = u"[tile " + NumberText(v, true) + u"," + NumberText(v, true);
        for (int i = 0; i < 4; ++i) s += u"," + H4();
        break;
      default:
        s = kind == 6 ? u"[MUL " : kind == 7 ? u"[XOR " : u"[CIRCLE ";
        s += N();
        s += u"," + N();
        s += u"," + D3();
        s += u"," + D3();
        break;
    }
    out += s + u"]";
  }
  return out;
}

}  // namespace tw
