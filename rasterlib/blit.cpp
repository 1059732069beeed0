// Two-buffer blits and raster operations: one frame (clip, then run a row
// function over every row of the rectangle) and the scalar rows.
#include "blit_p.h"

#include <algorithm>

#include "cpu_p.h"

namespace tolvo {

// Combines a source rectangle with a destination rectangle of 32-bit pixels, one row function per
// operation. An export reads the picture headers, clips, fills a BlitArgs with its parameters and
// takes the function for its BlitOp from the active table; RunRows then calls it along the
// rectangle and deals with shared memory. The active table is the one set by SetActiveBlitRows, or
// else the best the CPU allows. BBIBltColor has no source and runs its own shorter loop. Status 1
// means that a header was refused, nothing was left after clipping, or the opacity was refused.
void CopyRow(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs&) {
  std::memmove(dst, src, static_cast<size_t>(n) * 4);
}

// Entries are found by position, row[op], so their order must follow BlitOp.
const BlitRowTable kBlitScalarRows = {
    "scalar",
    {
        CopyRow,
        ScalarRow<PxColor>,
        ScalarRow<PxAlpha>,
        ScalarRow<PxAdd>,
        ScalarRow<PxSub>,
        ScalarRow<PxAbsDiff>,
        ScalarRow<PxNot>,
        ScalarRow<PxMin>,
        ScalarRow<PxMax>,
        ScalarRow<PxKey>,
        ScalarRow<PxMix>,
        ScalarRow<PxHalf>,
        ScalarRow<PxShiftAlpha>,
        ScalarRow<PxShiftBlock>,
        ScalarRow<PxTone>,
        ScalarRow<PxToneWB>,
        ScalarRow<PxBlend255>,
        ScalarRow<PxBlend256>,
        ScalarRow<PxTrueBlend>,
        ScalarRow<PxAlphaMix>,
        ScalarRow<PxDepth>,
        ScalarRow<PxDepthMask>,
    },
};

// Lets the vector rows compute a weight by one multiplication instead of a table lookup. On false,
// m is left alone and the AVX2 kernels pass the row to the SSE2 one.
bool AlphaTableMultiplier(const int32_t table[256], uint32_t& m) {
  // The smallest M with (a x M) >> 23 >= table[a] for all a, then checked.
  uint64_t need = 0;
  // Starts at 1 because a divides below; the second loop checks that table[0] is 0.
  for (uint64_t a = 1; a < 256; ++a) {
    if (table[a] < 0) return false;
    // Rounds up: table[255] = 256 needs 2^31 / 255, so 8421505, and 255 x 8421505 >> 23 is 256
    // again.
    need = std::max(need, ((static_cast<uint64_t>(table[a]) << 23) + a - 1) / a);
  }
  // Below 2^24, a x M fits the 32-bit lanes of the vector rows even at a = 255.
  if (need >= (1u << 24)) return false;
  for (uint64_t a = 0; a < 256; ++a) {
    // A larger M only raises the products, so if the smallest one overshoots an entry, no M fits
    // the table.
    if (((a * need) >> 23) != static_cast<uint64_t>(table[a])) return false;
  }
  m = static_cast<uint32_t>(need);
  return true;
}

namespace {

// Null means the CPU's choice. The table is not owned and must stay alive while set; the pointer
// has no lock, so change it only while no other thread blits.
const BlitRowTable* g_forced_rows = nullptr;

// The AVX2 table completed with the SSE2 entries it leaves null.
const BlitRowTable* MergeAvx2Rows() {
#if TOLVO_X86_64
  if (CpuSimd() < Simd::kAvx2) return nullptr;
  // Filled in place, so it must not be rebuilt while rows run from it; BlitAvx2Rows calls this
  // function once and keeps the result.
  static BlitRowTable merged;
  merged.name = kBlitAvx2Rows.name;
  for (int op = 0; op < kBlitOpCount; ++op) {
    merged.row[op] = kBlitAvx2Rows.row[op] ? kBlitAvx2Rows.row[op] : kBlitSse2Rows.row[op];
  }
  return &merged;
#else
  return nullptr;
#endif
}

const BlitRowTable& CpuBlitRows() {
#if TOLVO_X86_64
  // The choice is made on the first call and kept. SSE2 needs no check, being part of every x86-64
  // CPU.
  static const BlitRowTable* const rows = BlitAvx2Rows() ? BlitAvx2Rows() : &kBlitSse2Rows;
  return *rows;
#else
  return kBlitScalarRows;
#endif
}

// A clipped two-buffer rectangle.
struct BlitRect {
  Bbi dst, src;
  int32_t dx = 0, dy = 0, w = 0, h = 0, sx = 0, sy = 0;
};

// Reads both headers and clips against Dst, then Src. False when nothing
// is left (the export returns 1).
bool ClipBlit(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
              int32_t sx, int32_t sy, BlitRect& r) {
  if (!ReadBbi(Dst, r.dst) || !ReadBbi(Src, r.src)) return false;
  if (ClipPair(r.dst, r.src, dx, dy, w, h, sx, sy)) return false;
  // Stored after clipping, so RunRows can take w and h as positive and the rectangle as lying
  // inside both pictures.
  r.dx = dx, r.dy = dy, r.w = w, r.h = h, r.sx = sx, r.sy = sy;
  return true;
}

bool RangesOverlap(uintptr_t a, uintptr_t a_end, uintptr_t b, uintptr_t b_end) {
  // The ends are exclusive: ranges that merely touch, such as 0 to 16 and 16 to 32, do not
  // overlap.
  return a < b_end && b < a_end;
}

// One row whose source bytes overlap its destination bytes: the source is
// copied out in chunks before it is combined, and the chunks are taken in
// the order that reads every source pixel before it is written.
void RunOverlappingRow(BlitRowFn fn, uint8_t* d, const uint8_t* s, int32_t w,
                       const BlitArgs& a) {
  constexpr int32_t kChunk = 256;
  alignas(32) uint8_t tmp[kChunk * 4];
  // With the destination ten pixels after the source, writing chunk 0 first would change source
  // pixels 256 to 265 before chunk 1 reads them, so the last chunk goes first.
  const bool backward = reinterpret_cast<uintptr_t>(d) > reinterpret_cast<uintptr_t>(s);
  const int32_t chunks = (w + kChunk - 1) / kChunk;
  for (int32_t k = 0; k < chunks; ++k) {
    const int32_t c = backward ? chunks - 1 - k : k;
    const int32_t x = c * kChunk;
    // The short chunk is the right end of the row: w = 600 gives 256, 256 and 88 pixels, and a
    // backward run starts with the 88.
    const int32_t n = std::min(kChunk, w - x);
    std::memcpy(tmp, s + 4 * static_cast<intptr_t>(x), static_cast<size_t>(n) * 4);
    fn(d + 4 * static_cast<intptr_t>(x), tmp, n, a);
  }
}

// Runs fn over every row of the rectangle. Rectangles sharing memory give
// the result of reading the whole source before writing (as memmove):
// rows run bottom-up when the destination lies after the source, and a row
// that overlaps its own source goes through a copy. An identical
// rectangle needs neither, each pixel reading only its own old values.
void RunRows(const BlitRect& r, BlitRowFn fn, const BlitArgs& a) {
  const intptr_t dstep = r.dst.xlen, sstep = r.src.xlen;
  uint8_t* d = r.dst.pict + static_cast<intptr_t>(r.dy) * dstep + 4 * static_cast<intptr_t>(r.dx);
  const uint8_t* s =
      r.src.pict + static_cast<intptr_t>(r.sy) * sstep + 4 * static_cast<intptr_t>(r.sx);
  const intptr_t bytes = 4 * static_cast<intptr_t>(r.w);
  const uintptr_t d0 = reinterpret_cast<uintptr_t>(d), s0 = reinterpret_cast<uintptr_t>(s);
  // Ends with the last row's pixels, not its full pitch. The range still spans the gaps between
  // rows, so two rectangles side by side in one picture count as overlapping here and are told
  // apart row by row below.
  const uintptr_t d_end = d0 + static_cast<uintptr_t>((r.h - 1) * dstep + bytes);
  const uintptr_t s_end = s0 + static_cast<uintptr_t>((r.h - 1) * sstep + bytes);
  const bool in_place = d0 == s0 && dstep == sstep;
  if (in_place || !RangesOverlap(d0, d_end, s0, s_end)) {
    // Rows that follow each other without a gap in both buffers run as
    // one (at most 8191 x 32767 pixels, so the count fits).
    if (dstep == bytes && sstep == bytes) return fn(d, s, r.w * r.h, a);
    for (int32_t j = 0; j < r.h; ++j) fn(d + j * dstep, s + j * sstep, r.w, a);
    return;
  }
  // When a picture is moved down one row, a top-down run would overwrite row 1 before reading it
  // as the source of row 2.
  const bool bottom_up = d0 > s0;
  for (int32_t k = 0; k < r.h; ++k) {
    const int32_t j = bottom_up ? r.h - 1 - k : k;
    uint8_t* dr = d + j * dstep;
    const uint8_t* sr = s + j * sstep;
    const uintptr_t da = reinterpret_cast<uintptr_t>(dr), sa = reinterpret_cast<uintptr_t>(sr);
    // Reached only when the two pitches differ, since equal starts with equal pitches were handled
    // above.
    if (da == sa) {
      fn(dr, dr, r.w, a);
    } else if (RangesOverlap(da, da + bytes, sa, sa + bytes)) {
      RunOverlappingRow(fn, dr, sr, r.w, a);
    } else {
      fn(dr, sr, r.w, a);
    }
  }
}

// Clips, then runs one operation from the active table. Returns the status.
int32_t Blit(BlitOp op, void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w,
             int32_t h, int32_t sx, int32_t sy, const BlitArgs& a = BlitArgs()) {
  BlitRect r;
  if (!ClipBlit(Dst, Src, dx, dy, w, h, sx, sy, r)) return 1;
  RunRows(r, ActiveBlitRows().row[op], a);
  return 0;
}

// Blits weighted by an opacity: clip first, then the opacity rule.
int32_t OpacityBlit(BlitOp op, void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w,
                    int32_t h, int32_t sx, int32_t sy, float reality) {
  BlitRect r;
  if (!ClipBlit(Dst, Src, dx, dy, w, h, sx, sy, r)) return 1;
  BlitArgs a;
  if (!OpacityWeight(reality, a.weight)) return 1;
  // Declared outside the branch because a.table points into it until RunRows returns.
  int32_t table[256];
  // kBlitMix uses one weight for the whole rectangle; the other operations need a weight for each
  // source alpha.
  if (op != kBlitMix) {
    AlphaWeightTable(reality, table);
    a.table = table;
    a.opacity = reality > 1.0f ? 1.0 : static_cast<double>(reality);
    a.has_alpha_mul = AlphaTableMultiplier(table, a.alpha_mul);
  }
  RunRows(r, ActiveBlitRows().row[op], a);
  return 0;
}

// The key is the first pixel of the whole source picture, not of the clipped rectangle, so sx, sy
// and clipping don't change it. It is read before any row is written.
uint32_t KeyOf(const Bbi& src) { return LoadPx(src.pict); }

}  // namespace

const BlitRowTable* BlitAvx2Rows() {
  static const BlitRowTable* const rows = MergeAvx2Rows();
  return rows;
}

const BlitRowTable& ActiveBlitRows() { return g_forced_rows ? *g_forced_rows : CpuBlitRows(); }

// Passing null goes back to the CPU's table.
void SetActiveBlitRows(const BlitRowTable* table) { g_forced_rows = table; }

}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBIBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
               int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitCopy, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltColor(void* Dst, int32_t dx, int32_t dy, int32_t Width, int32_t Height,
                    uint32_t DstMask, uint32_t DstExclusiveMask, uint32_t SrcColor) {
  Bbi dst;
  if (!ReadBbi(Dst, dst)) return 1;
  int32_t ox = 0, oy = 0;
  if (ClipRect(dst.width, dst.height, dx, dy, Width, Height, ox, oy)) return 1;
  BlitArgs a;
  a.color = SrcColor;
  // Bits set in the mask keep the destination, flipped where xmask is set; the others take the
  // colour. Mask 0xFF000000 with xmask 0 changes the colour and keeps alpha.
  a.mask = DstMask;
  a.xmask = DstExclusiveMask;
  // The source is passed as null, so this row function must not read it.
  const BlitRowFn fn = ActiveBlitRows().row[kBlitColor];
  uint8_t* row = dst.pict + static_cast<intptr_t>(dy) * dst.xlen + 4 * static_cast<intptr_t>(dx);
  if (dst.xlen == 4 * Width) {
    fn(row, nullptr, Width * Height, a);  // rows without gaps: one run
  } else {
    for (int32_t j = 0; j < Height; ++j, row += dst.xlen) fn(row, nullptr, Width, a);
  }
  return 0;
}

int32_t BBIBltAlpha(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                    int32_t Height, int32_t sx, int32_t sy, int32_t ApplyMax, int32_t ApplyMin,
                    int32_t ApplyNot, int32_t ApplyXor) {
  BlitArgs a;
  // Several flags may be set. They apply in the order xor, not, min, max, each to the previous
  // result, and xor means absolute difference: alphas 0x40 and 0x90 with xor and not give 0x50,
  // then 0xAF. With none set, the source alpha is copied.
  a.flags = (ApplyMax ? kAlphaMax : 0u) | (ApplyMin ? kAlphaMin : 0u) |
            (ApplyNot ? kAlphaNot : 0u) | (ApplyXor ? kAlphaXor : 0u);
  return Blit(kBlitAlpha, Dst, Src, dx, dy, Width, Height, sx, sy, a);
}

int32_t BBIBltAdd(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  BlitRect r;
  if (!ClipBlit(Dst, Src, dx, dy, Width, Height, sx, sy, r)) return 1;
  // When UseMmxAdd() is false the scalar row runs, even if another table has been set as active.
  const BlitRowTable& rows = UseMmxAdd() ? ActiveBlitRows() : kBlitScalarRows;
  RunRows(r, rows.row[kBlitAdd], BlitArgs());
  return 0;
}

// Takes Src from Dst byte by byte, stopping at 0.
int32_t BBIBltSub(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitSub, Dst, Src, dx, dy, Width, Height, sx, sy);
}

// An absolute difference per byte, not a bitwise xor: 10 and 200 give 190.
int32_t BBIBltXor(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitAbsDiff, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltNot(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitNot, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltMin(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitMin, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltMax(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                  int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitMax, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltKeying(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy) {
  BlitRect r;
  if (!ClipBlit(Dst, Src, dx, dy, Width, Height, sx, sy, r)) return 1;
  BlitArgs a;
  a.key = KeyOf(r.src);
  RunRows(r, ActiveBlitRows().row[kBlitKey], a);
  return 0;
}

int32_t BBIBltKeyingFX(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                       int32_t Height, int32_t sx, int32_t sy, int32_t ApplyKey,
                       int32_t Level) {
  BlitRect r;
  if (!ClipBlit(Dst, Src, dx, dy, Width, Height, sx, sy, r)) return 1;
  // Tested after clipping, so a refused header still returns 1, while a level of 0 draws nothing
  // and returns 0.
  if (Level <= 0) return 0;
  BlitArgs a;
  a.key = KeyOf(r.src);
  a.use_key = ApplyKey != 0;
  BlitOp op = kBlitMix;
  // The mix divides by 256, so weight 255 would turn 255 over 0 into 254; the top level therefore
  // uses the exact copy or key row.
  if (Level >= 255) {
    op = a.use_key ? kBlitKey : kBlitCopy;
  } else {
    a.weight = Level;
  }
  RunRows(r, ActiveBlitRows().row[op], a);
  return 0;
}

// Both bytes are halved before they are added, so 255 and 255 give 254.
int32_t BBIBltHalfBlend(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                        int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitHalf, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltShiftAlpha(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                         int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitShiftAlpha, Dst, Src, dx, dy, Width, Height, sx, sy);
}

// Where the source pixel, as one unsigned number, is above 0x80, the destination becomes (~d &
// 0x007FC0C0) | 0x00800000; elsewhere it stays.
int32_t BBIBltShiftBlock(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                         int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitShiftBlock, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltTone(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                   int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitTone, Dst, Src, dx, dy, Width, Height, sx, sy);
}

int32_t BBIBltToneWB(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy, float n) {
  BlitArgs a;
  a.n = static_cast<double>(n);
  return Blit(kBlitToneWB, Dst, Src, dx, dy, Width, Height, sx, sy, a);
}

// UseMMX selects the arithmetic, not the instruction set. For s = 200, d = 100 and alpha 128,
// weights adding to 255 give 149, and weights adding to 256 give 150.
int32_t BBIBltBlend(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                    int32_t Height, int32_t sx, int32_t sy, int32_t UseMMX) {
  return Blit(UseMMX ? kBlitBlend256 : kBlitBlend255, Dst, Src, dx, dy, Width, Height, sx, sy);
}

// Destination alpha grows as da + (255 - da) sa / 255: 128 over 128 gives 191. Source alpha 0
// keeps the destination; source alpha 255 or destination alpha 0 copies the source pixel.
int32_t BBIBltTrueBlend(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                        int32_t Height, int32_t sx, int32_t sy, float Reality) {
  return OpacityBlit(kBlitTrueBlend, Dst, Src, dx, dy, Width, Height, sx, sy, Reality);
}

int32_t BBIFlip(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                int32_t Height, int32_t sx, int32_t sy, float Reality) {
  return OpacityBlit(kBlitMix, Dst, Src, dx, dy, Width, Height, sx, sy, Reality);
}

// Unlike BBIFlip, weights each pixel by its own alpha scaled by Reality.
int32_t BBIFlipBlend(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy, float Reality) {
  return OpacityBlit(kBlitAlphaMix, Dst, Src, dx, dy, Width, Height, sx, sy, Reality);
}

// Alpha serves as depth: the source pixel wins only if its alpha is strictly greater, so a tie
// keeps the destination.
int32_t BBIDepth(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                 int32_t Height, int32_t sx, int32_t sy) {
  return Blit(kBlitDepth, Dst, Src, dx, dy, Width, Height, sx, sy);
}

// Uses the same depth test as BBIDepth, but where the source wins, bits set in mask still keep the
// destination.
int32_t BBIDepthMask(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy, uint32_t mask) {
  BlitArgs a;
  a.mask = mask;
  return Blit(kBlitDepthMask, Dst, Src, dx, dy, Width, Height, sx, sy, a);
}

}  // extern "C"
