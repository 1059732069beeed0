/*
 * tolvo: raster primitives over BBI pixel blocks.
 *
 * This file holds the one list of exports. Each family's list below is
 * expanded into the declarations here, the linker version script
 * (tolvo_map.in) and the program's by-name binding table
 * (app/util/tolvo_binding.h). Add an export to its family's list and
 * nowhere else.
 *
 * Entry: X(result type, name, (parameters))
 *
 * Conventions: a BBI argument is the address of byte 0 of a pixel block;
 * the destination comes first. Buffer operations return 0 when they did
 * their work and 1 when they did nothing; queries return their value.
 */
#ifndef TOLVO_H
#define TOLVO_H

#ifndef TOLVO_MAP_ONLY
#include <stdint.h>

/* Records of the surface exports: filled by the caller, passed by address
 * and only read. Every field is one 32-bit word, in this order. C++ sees
 * them in namespace tolvo; TOLVO_RECORD names them in either language. */
#ifdef __cplusplus
#define TOLVO_RECORD(name) tolvo::name
namespace tolvo {
#else
#define TOLVO_RECORD(name) name
#endif

/* Sizes, pitches, format, colours and levels of one surface call. */
typedef struct SurfaceParam {
  uint32_t BytesPerPixel; /* 2 or 4 */
  int32_t DstPitch;       /* bytes between rows; also of in-place work */
  int32_t SrcPitch;
  int32_t Src2Pitch;
  int32_t StencilPitch;
  uint32_t Width;
  uint32_t Height;
  uint32_t KeyColor;      /* 16-bit: low 16 bits; 32-bit: B, G, R */
  uint32_t Level;         /* 0..511 */
  int32_t BlockSize;
  uint32_t RMask;         /* fields of a 16-bit pixel */
  uint32_t GMask;
  uint32_t BMask;
  int32_t DstX1;          /* both x values come before both y values */
  int32_t DstX2;
  int32_t DstY1;
  int32_t DstY2;
  int32_t SrcX1;
  int32_t SrcX2;
  int32_t SrcY1;
  int32_t SrcY2;
  uint32_t Color1;
  uint32_t Color2;
  uint32_t Color3;
  uint32_t Color4;
} SurfaceParam;

/* One surface (destination or source). */
typedef struct SurfaceDesc {
  int32_t Pitch;
  int32_t RunBytes;       /* alpha run list bytes at the end of each row */
  uint32_t Reserved3;
  uint32_t Reserved4;
  uint32_t Width;
  uint32_t Height;
  uint32_t Reserved7;
  uint32_t BytesPerPixel; /* 2, 3 (24-bit source rows) or 4 */
  uint32_t Reserved9;
  uint32_t RMask;
  uint32_t GMask;
  uint32_t BMask;
} SurfaceDesc;

#ifdef __cplusplus
static_assert(sizeof(SurfaceParam) == 25 * 4, "SurfaceParam is 25 packed words");
static_assert(sizeof(SurfaceDesc) == 12 * 4, "SurfaceDesc is 12 packed words");
}  /* namespace tolvo */
#else
_Static_assert(sizeof(SurfaceParam) == 25 * 4, "SurfaceParam is 25 packed words");
_Static_assert(sizeof(SurfaceDesc) == 12 * 4, "SurfaceDesc is 12 packed words");
#endif
#endif /* TOLVO_MAP_ONLY */

/* Frame: word access, shifts, colour blend, address pass-through.
 * Trust their caller: every address, index and count they are given
 * (TestBuffer, the word accessors, the called functions) is used as it
 * is. */
#define TOLVO_FRAME_EXPORTS(X) \
  X(uint32_t, dwColorBlend, (uint32_t a, uint32_t b, float weight)) \
  X(uint32_t, SHR, (uint32_t value, int32_t count)) \
  X(int32_t, SAR, (int32_t value, int32_t count)) \
  X(uint32_t, SHL, (uint32_t value, int32_t count)) \
  X(void*, BBI, (void* value)) \
  X(void*, Get_ptr, (void* value)) \
  X(int32_t, TestBuffer, (const void* a, const void* b, int32_t n)) \
  X(int32_t, SetDWORD, (void* p, int32_t i, int32_t v)) \
  X(int32_t, GetDWORD, (const void* p, int32_t i)) \
  X(int16_t, SetInt, (void* p, int32_t i, int32_t v)) \
  X(int16_t, SetWORD, (void* p, int32_t i, int32_t v)) \
  X(int16_t, GetInt, (const void* p, int32_t i)) \
  X(int16_t, GetWORD, (const void* p, int32_t i)) \
  X(int32_t, dllAdd, (int32_t a, int32_t b)) \
  X(int32_t, dllMethod1, (int32_t (*f)(int32_t), int32_t a)) \
  X(int32_t, dllMethod4, (int32_t (*f)(int32_t, int32_t, int32_t, int32_t), int32_t a, int32_t b, int32_t c, int32_t d)) \
  X(int32_t, HitTestWall, (int32_t a, int32_t b, int32_t c, int32_t d))

/* CPU level and MMX switch. Take no addresses. */
#define TOLVO_CPU_EXPORTS(X) \
  X(int32_t, GetCpuID, (void)) \
  X(int32_t, MMX, (int32_t value))

/* Random numbers (MT19937). Take no addresses. */
#define TOLVO_RANDOM_EXPORTS(X) \
  X(uint32_t, GetRandom, (uint32_t bound))

/* Whole-buffer operations. Trust the block headers they are given: a
 * header that cannot describe an image (negative sizes, a row shorter than
 * its width) gives status 1, but nothing checks that the rows it describes
 * lie inside the block; the program checks every block before it hands
 * one over. BBITrim also trusts its result addresses when they are not
 * null. */
#define TOLVO_BUFFER_EXPORTS(X) \
  X(int32_t, BBICompare, (const void* Dst, const void* Src, int32_t mode)) \
  X(int32_t, BBITrim, (const void* Dst, int32_t reserved, uint32_t mask, uint32_t color, int32_t* left, int32_t* top, int32_t* width, int32_t* height)) \
  X(int32_t, BBIClear, (void* Dst, int32_t r, int32_t g, int32_t b, int32_t a)) \
  X(int32_t, BBIClearRGB, (void* Dst, int32_t r, int32_t g, int32_t b)) \
  X(int32_t, BBIClearMask, (void* Dst, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t mask)) \
  X(int32_t, BBIMirror, (void* Dst)) \
  X(int32_t, BBIVMirror, (void* Dst)) \
  X(int32_t, BBIRotation, (void* Dst, const void* Src, int32_t mode)) \
  X(int32_t, BBIFlipLineX, (void* Dst, int32_t x, int32_t y, int32_t count, uint32_t color)) \
  X(int32_t, BBIFlipLineY, (void* Dst, int32_t x, int32_t y, int32_t count, uint32_t color))

/* Flood fill, colour edits and keying. Trust the block headers they are
 * given, as the whole-buffer operations do; BBIPaint also trusts its
 * result addresses when they are not null, and BBIKeyingEfect its work
 * block and edge table. */
#define TOLVO_FILL_EXPORTS(X) \
  X(int32_t, BBIPaint, (void* Dst, int32_t x, int32_t y, uint32_t color, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)) \
  X(int32_t, BBIPaintChoose, (void* Dst, int32_t op, uint32_t pc, uint32_t mc, uint32_t sc1, uint32_t sc2)) \
  X(int32_t, BBIKeying, (void* Dst, uint32_t colorkey)) \
  X(int32_t, BBIKeyingFilter, (void* Dst)) \
  X(int32_t, BBIKeyingEfect, (void* Dst, void* Wrk, const void* table, uint32_t colorkey, int32_t InEdge, int32_t OutEdge, int32_t MaxEdge)) \
  X(int32_t, BBIAntiAreas, (int32_t a, int32_t b, int32_t c))

/* Two-buffer blits and raster operations. Trust the block headers they
 * are given, as the whole-buffer operations do; rectangles are clipped to
 * what the headers describe. */
#define TOLVO_BLIT_EXPORTS(X) \
  X(int32_t, BBIBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltColor, (void* Dst, int32_t dx, int32_t dy, int32_t Width, int32_t Height, uint32_t DstMask, uint32_t DstExclusiveMask, uint32_t SrcColor)) \
  X(int32_t, BBIBltAlpha, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t ApplyMax, int32_t ApplyMin, int32_t ApplyNot, int32_t ApplyXor)) \
  X(int32_t, BBIBltAdd, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltSub, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltXor, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltNot, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltMin, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltMax, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltKeying, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltKeyingFX, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t ApplyKey, int32_t Level)) \
  X(int32_t, BBIBltHalfBlend, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltShiftAlpha, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltShiftBlock, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltTone, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIBltToneWB, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float n)) \
  X(int32_t, BBIBltBlend, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t UseMMX)) \
  X(int32_t, BBIBltTrueBlend, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality)) \
  X(int32_t, BBIFlip, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality)) \
  X(int32_t, BBIFlipBlend, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality)) \
  X(int32_t, BBIDepth, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIDepthMask, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, uint32_t mask))

/* Scaled blits. Trust the block headers they are given; rectangles are
 * clipped to what the headers describe. */
#define TOLVO_SCALE_EXPORTS(X) \
  X(int32_t, BBIExpandBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality)) \
  X(int32_t, BBIExpandBlendBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality)) \
  X(int32_t, BBIExpandColorBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality, uint32_t DstMask, uint32_t SrcMask, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t ApplyBlend)) \
  X(int32_t, BBIExpandChooseBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality, float Vivit, uint32_t BlackBorder, uint32_t WhiteBorder, uint32_t DstMask, uint32_t SrcMask, uint32_t color, uint32_t ExclusiveColor, int32_t ApplySrcAlpha, int32_t ApplySrcColorAdd, int32_t ApplySrcAlphaAdd, int32_t ApplyDstAsSrc)) \
  X(int32_t, BBILinearBlt, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh)) \
  X(int32_t, BBILinear, (void* Dst, const void* Src))

/* Channel choice. Trust the block headers they are given. */
#define TOLVO_CHANNEL_EXPORTS(X) \
  X(int32_t, BBIChooseCA, (void* Dst, const void* Src, int32_t RGB, int32_t alpha)) \
  X(int32_t, BBIChooseRGBA, (void* Dst, const void* Src, int32_t r, int32_t g, int32_t b, int32_t a)) \
  X(int32_t, BBIChooseCATR, (void* Dst, const void* Src, int32_t RGB, int32_t alpha))

/* Lookup mapping and stencils. Trust the block headers they are given,
 * the lookup and mask blocks included; rectangles are clipped to what the
 * headers describe. */
#define TOLVO_MAP_EXPORTS(X) \
  X(int32_t, BBIMapUC, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUCVA, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUDVA, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapMCUCVA, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapMCUDVA, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUCVC, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUDVC, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUCVX, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIMapUCVY, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIStencilFlip, (void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality, float Areas, int32_t UseMMX)) \
  X(int32_t, BBIStencilFlipLE, (void* Dst, const void* Src, const void* Cmp, const void* Alp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality, float Areas)) \
  X(int32_t, BBIStencilAddsigned, (void* Dst, const void* Cmp, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality, uint32_t color))

/* Blurs, one-axis area scales, half size and auto level. Trust the block
 * headers they are given; rectangles are clipped to what the headers
 * describe. */
#define TOLVO_BLUR_EXPORTS(X) \
  X(int32_t, BBIBltUBlur, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t length)) \
  X(int32_t, BBIBltVBlur, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t length)) \
  X(int32_t, BBIBltUScale, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t AddLength, int32_t DivLength)) \
  X(int32_t, BBIBltVScale, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy, int32_t AddLength, int32_t DivLength)) \
  X(int32_t, BBIBltHalfSize, (void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy)) \
  X(int32_t, BBIAutoLevelRGB, (void* Dst, int32_t n)) \
  X(int32_t, BBIAutoLevelWB, (void* Dst, int32_t n))

/* Compressors: LZSS, pair and group coders. The encoders trust src to
 * hold n bytes and dst to have room for n; they refuse (status 1) a null
 * outLen and an n above INT32_MAX. Decoder, iDecoder and ioDecoder trust
 * their coded data: only for data this library coded. Only the bounded
 * decoders are for outside data: they also take the coded length, read
 * and write nothing outside the two blocks, and return 1 when the coded
 * data runs out. */
#define TOLVO_CODER_EXPORTS(X) \
  X(int32_t, Encoder, (const void* src, void* dst, uint32_t n, int32_t* outLen)) \
  X(int32_t, Decoder, (const void* src, void* dst, int32_t n)) \
  X(int32_t, iEncoder, (const void* src, void* dst, uint32_t n, int32_t* outLen)) \
  X(int32_t, iDecoder, (const void* src, void* dst, int32_t n)) \
  X(int32_t, ioEncoder, (const void* src, void* dst, uint32_t n, int32_t* outLen)) \
  X(int32_t, ioDecoder, (const void* src, void* dst, int32_t n)) \
  X(int32_t, DecoderBounded, (const void* src, int32_t srcLen, void* dst, int32_t n)) \
  X(int32_t, iDecoderBounded, (const void* src, int32_t srcLen, void* dst, int32_t n)) \
  X(int32_t, ioDecoderBounded, (const void* src, int32_t srcLen, void* dst, int32_t n))

/* Drawing primitives into one BBI. Trust the block headers they are
 * given (the destination and any palette block); coordinates are clipped
 * before any loop. */
#define TOLVO_DRAW_EXPORTS(X) \
  X(int32_t, BBILineThick, (void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t DstMask, uint32_t color, int32_t Size)) \
  X(int32_t, BBIDotThick, (void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t DstMask, uint32_t color)) \
  X(int32_t, BBIDrawLine, (void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t DstMask, uint32_t color)) \
  X(int32_t, BBIDrawTriangle, (void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t DstMask, uint32_t color)) \
  X(int32_t, BBIDrawTriangleA, (void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t DstMask, uint32_t color)) \
  X(int32_t, BBIDrawAlphaLine, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawGradationLine, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawBox, (void* Dst, int32_t x, int32_t y, int32_t Width, int32_t Height, uint32_t DstMask, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)) \
  X(int32_t, BBIDrawColorFill, (void* Dst, int32_t x, int32_t y, int32_t Width, int32_t Height, uint32_t DstMask, uint32_t color)) \
  X(int32_t, BBIDrawColorTile, (void* Dst, int32_t x, int32_t y, int32_t Width, int32_t Height, uint32_t DstMask, int32_t TileWidth, int32_t TileHeight, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4)) \
  X(int32_t, BBIDrawGradationBox, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawMultiplyLineBox, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawExclusiveLineBox, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawLineCircle, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
  X(int32_t, BBIDrawPolaCircle, (void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2))

/* Span and row primitives on raw 32-bit pixel memory: rows with pitches,
 * single spans, and rows laid end to end. Trust their caller: addresses,
 * pitches, counts and lookup tables are used as given. All return 1.
 * UsdAlpha and ExpandAlphaMMX blend through the weight tables that
 * ExpandAlphaMMXCluc builds (all zero before its first call). */
#define TOLVO_SPAN_EXPORTS(X) \
  X(int32_t, UsdPaletteBlt, (void* dst, const uint8_t* indices, const uint32_t* palette, uint32_t width, uint32_t height)) \
  X(int32_t, UsdColorDown, (void* dst, const void* src, uint32_t width, uint32_t height)) \
  X(int32_t, UsdColorFill, (void* dst, int32_t pitch, uint32_t width, uint32_t height, uint32_t colour)) \
  X(int32_t, SuperBump, (void* out, const void* srcA, const void* srcB, const void* map, int32_t level, uint32_t count)) \
  X(int32_t, UsdAlphaBump, (void* dst, const void* srcA, const void* srcB, const void* map, int32_t dstPitch, int32_t srcPitch, uint32_t width, uint32_t height, int32_t level)) \
  X(int32_t, UsdAlpha, (void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, uint32_t width, uint32_t height)) \
  X(int32_t, UsdAlphaFast, (void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, uint32_t width, uint32_t height)) \
  X(int32_t, UsdRGBAlpha, (void* dst, const void* srcA, const void* srcB, int32_t dstPitch, int32_t srcAPitch, int32_t srcBPitch, uint32_t width, uint32_t height, uint32_t weights)) \
  X(int32_t, UsdSTDAlpha, (void* dst, const void* srcA, const void* srcB, int32_t dstPitch, int32_t srcAPitch, int32_t srcBPitch, uint32_t width, uint32_t height, uint32_t level)) \
  X(int32_t, UsdCopy, (void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, uint32_t width, uint32_t height)) \
  X(int32_t, UsdCopyPentium, (void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, uint32_t width, uint32_t height)) \
  X(int32_t, ExpandAlphaSTDMMX, (void* out, const void* srcA, const void* srcB, uint32_t level, uint32_t count)) \
  X(int32_t, ExpandAlphaMMXCluc, (uint32_t colourA, uint32_t colourB)) \
  X(int32_t, ExpandAlphaMMX, (void* out, const void* base, const void* src, uint32_t count)) \
  X(int32_t, ExpandTableMMX, (void* out, const void* in, const uint8_t* tableR, const uint8_t* tableG, const uint8_t* tableB, uint32_t count)) \
  X(int32_t, RastaRizeSubMMX, (void* dst, const void* src, uint32_t count)) \
  X(int32_t, RastaRizeSubPentium, (void* dst, const void* src, uint32_t count)) \
  X(int32_t, RastaRizeAddMMX, (void* dst, const void* src, uint32_t count)) \
  X(int32_t, RastaRizeAddPentium, (void* dst, const void* src, uint32_t count)) \
  X(int32_t, RastaRizeCopyFour, (void* d1, void* d2, void* d3, void* d4, const void* s1, const void* s2, const void* s3, const void* s4, uint32_t count)) \
  X(int32_t, RastaRizeCopyMMX, (void* dst, const void* src, uint32_t count)) \
  X(int32_t, RastaRizeCopyPentium, (void* dst, const void* src, uint32_t count))

/* Pixel effect primitives on raw 32-bit pixel memory, rows laid end to
 * end (UsdAntiAreas16: rows with pitches; its source holds 4 x outWidth
 * by 4 x outHeight pixels). Trust their caller as the span primitives
 * do. The mosaics return 0 for a block size that does not fit, the others
 * always 1. */
#define TOLVO_EFFECT_EXPORTS(X) \
  X(int32_t, UsdAntiAreas16, (void* dst, const void* src, int32_t dstPitch, int32_t srcPitch, uint32_t outWidth, uint32_t outHeight)) \
  X(int32_t, UsdShiftXOR, (void* buf, uint32_t width, uint32_t height, uint32_t colour)) \
  X(int32_t, UsdXOR, (void* buf, uint32_t width, uint32_t height)) \
  X(int32_t, UsdSwapTopBottom, (void* buf, uint32_t width, uint32_t height)) \
  X(int32_t, UsdAreas, (void* buf, uint32_t width, uint32_t height)) \
  X(int32_t, UsdMosaic, (void* buf, uint32_t width, uint32_t height, int32_t block)) \
  X(int32_t, UsdMosaicBlt, (void* dst, const void* src, uint32_t width, uint32_t height, int32_t block))

/* Audio samples: 8-bit and 16-bit sample conversion, conversion to
 * 16-bit mono or stereo at another rate, fade-out, attenuation, clearing,
 * copying and saturating mixing of 16-bit stereo frames, and the additive
 * synthesiser CpMusic (its voice record is in sample_p.h). Trust their
 * caller: buffers hold what their counts and indexes reach, and the voice
 * record its partials. SeFormat returns 1 for 8-bit output, an unknown
 * format or a destination rate of 0 or less; the others return 0, or the
 * byte or sample they convert. */
#define TOLVO_SAMPLE_EXPORTS(X) \
  X(int32_t, SetIntToByte, (void* buffer, int32_t index, int32_t sample)) \
  X(int32_t, GetIntByByte, (const void* buffer, int32_t index)) \
  X(int32_t, SeFormat, (void* dst, const void* src, int32_t frames, int32_t dstRate, int32_t dstBits, int32_t dstChannels, int32_t srcRate, int32_t srcBits, int32_t srcChannels)) \
  X(int32_t, CpRid, (void* dst, const void* src, int32_t count, int32_t type)) \
  X(int32_t, CpLow, (void* dst, const void* src, int32_t frames)) \
  X(int32_t, CpZro, (void* dst, const void* unused, int32_t frames)) \
  X(int32_t, CpMov, (void* dst, const void* src, int32_t frames)) \
  X(int32_t, CpAdd, (void* dst, const void* src, int32_t frames)) \
  X(int32_t, CpMusic, (void* output, int32_t start, int32_t count, float rate, float volume, void* voice))

/* Surface blitter over 16-bit or 32-bit surfaces (corners inclusive), and
 * the clip of a blit to a region. Trust the surface records they are
 * given: every pixel written or read is tested against the sizes the
 * records describe, nothing checks that the memory holds them. GrLiBlt
 * returns 0 always; TrimRgn 1 when nothing is left. */
#define TOLVO_SURFBLT_EXPORTS(X) \
  X(int32_t, GrLiBlt, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dstDesc, const void* src, const TOLVO_RECORD(SurfaceDesc)* srcDesc, uint32_t mode, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrimRgn, (const int32_t* rect, int32_t* x, int32_t* y, int32_t* w, int32_t* h, int32_t* sx, int32_t* sy))

/* 32-bit surface blitter (second corners outside the rectangle): raster
 * modes 0 to 31, filters 32 to 34. Trusts its surface records as GrLiBlt
 * does. Returns 0 for an equal-size unmirrored raster blit or when nothing
 * is left, 1 after a stretched, mirrored or filtered blit. */
#define TOLVO_SURFBLT32_EXPORTS(X) \
  X(int32_t, GrLiBlt32, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dstDesc, const void* src, const TOLVO_RECORD(SurfaceDesc)* srcDesc, uint32_t mode, const TOLVO_RECORD(SurfaceParam)* param))

/* Pixel-format conversions: bottom-up bitmap rows into a BBI (pitch is
 * the padded row size), spans to and from surface formats (format codes
 * 555, 565, 1555, 4444, 888, 8888), fade and saturation writers, and the
 * in-place 2 x 2 colour cuts. Trust their caller: row and span addresses,
 * pitches and counts are used as given, and block headers are trusted. */
#define TOLVO_CONVERT_EXPORTS(X) \
  X(int32_t, BBIBltTo32from1, (void* Dst, const void* bits, const uint32_t* palette, int32_t pitch)) \
  X(int32_t, BBIBltTo32from8, (void* Dst, const void* indices, const uint32_t* palette, int32_t pitch)) \
  X(int32_t, BBIBltTo32from24, (void* Dst, const void* bytes, int32_t pitch)) \
  X(int32_t, BBIBltTo32from32, (void* Dst, const void* words, int32_t pitch)) \
  X(int32_t, BBIBltToBBIGet, (void* out, const void* src, int32_t count, int32_t format)) \
  X(int32_t, BBIBltTo16As444, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo16As565, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo16As555, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo16As1555, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo24As888, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo8AsGray, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltTo1, (void* out, const void* src, int32_t count)) \
  X(int32_t, BBIBltToX, (void* out, const void* src, int32_t count, int32_t format, uint32_t color, float Reality)) \
  X(int32_t, BBIBltToF, (void* out, const void* src, int32_t count, int32_t format, uint32_t color, float Reality, float Vivit, int32_t flag, const uint8_t* table)) \
  X(int32_t, BBIColorCutDown1555, (void* Dst)) \
  X(int32_t, BBIColorCutDown4444, (void* Dst))

/* 16-bit surface primitives over caller memory described by a
 * SurfaceParam. Trust their caller: addresses, pitches, sizes and masks
 * are used as given; only Level is checked (status 1). */
#define TOLVO_HICOLOR_EXPORTS(X) \
  X(int32_t, HiColorFill, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiColorTile, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiColorRect, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiMov, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiMovHalf, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiCMP, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiCMPHalf, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiMovAdd, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiMovSub, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiFeed, (void* dst, const void* src1, const void* src2, const void* stencil, int32_t mode, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiSted, (void* dst, const void* src1, const void* src2, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiStencil, (void* dst, const void* src, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiColorStencil, (void* dst, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, HiPalette, (void* dst, const void* indices, const void* palette, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param))

/* 32-bit surface primitives and in-place smoothing over caller memory
 * described by a SurfaceParam. Trust their caller, as the 16-bit ones do;
 * only Level is checked (status 1). */
#define TOLVO_TRUECOLOR_EXPORTS(X) \
  X(int32_t, TrColorFill, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrColorTile, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrColorRect, (void* dst, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrMov, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrMovHalf, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrCMP, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrCMPHalf, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrMovAdd, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrMovSub, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrFeed, (void* dst, const void* src1, const void* src2, const void* stencil, int32_t mode, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrSted, (void* dst, const void* src1, const void* src2, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrStencil, (void* dst, const void* src, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrColorStencil, (void* dst, const void* stencil, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrPalette, (void* dst, const void* indices, const void* palette, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, LibTrUAreas, (void* buffer, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, LibTrVAreas, (void* buffer, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, LibTrDoubleUAreas, (void* buffer, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, LibTrDoubleVAreas, (void* buffer, const TOLVO_RECORD(SurfaceParam)* param))

/* Surface conversions and box downsampling over caller memory described
 * by a SurfaceParam. Trust their caller; all return 0. */
#define TOLVO_SURFCONV_EXPORTS(X) \
  X(int32_t, CpColorDown16From32, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAlphaDown16From16, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAlphaDown16From32, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAlphaShift32From32, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpBltTo32From24, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAlphaMask, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpSwapTopAndBottom, (void* buffer, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpCreateAlphaPalette, (void* table, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAntiAreas2, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, CpAntiAreas4, (void* dst, const void* src, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param))

/* Anti-aliased gradient lines. CpTrueLine draws on caller memory
 * described by a SurfaceParam (nothing for 0 bytes per pixel); TrueLine
 * and TrueLines on width x height 32-bit pixels without gaps. Pixels are
 * clipped step by step; the memory itself is trusted. */
#define TOLVO_AALINE_EXPORTS(X) \
  X(int32_t, CpTrueLine, (void* surface, int32_t unused, const TOLVO_RECORD(SurfaceParam)* param)) \
  X(int32_t, TrueLine, (uint32_t* pixels, int32_t width, int32_t height, int32_t x1, int32_t y1, uint32_t color1, int32_t x2, int32_t y2, uint32_t color2)) \
  X(int32_t, TrueLines, (uint32_t* pixels, int32_t width, int32_t height, int32_t x1, int32_t y1, uint32_t color1, int32_t x2, int32_t y2, uint32_t color2))

/* Surface blends of 32-bit images with alpha, alpha run lists and image
 * preparations, each surface described by a SurfaceDesc. Trust their
 * caller's memory and lists, but runs never pass the row width and
 * AuFormatMap refuses a pitch with no room for the list after the pixels. */
#define TOLVO_AUBLEND_EXPORTS(X) \
  X(int32_t, AuDDSWrite, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dst_desc, const void* src, const TOLVO_RECORD(SurfaceDesc)* src_desc, int32_t rows, int32_t width)) \
  X(int32_t, AuDDSBrend, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dst_desc, const void* src, const TOLVO_RECORD(SurfaceDesc)* src_desc, int32_t rows, int32_t width)) \
  X(int32_t, AuFormatMap, (void* pixels, const TOLVO_RECORD(SurfaceDesc)* desc)) \
  X(int32_t, AuFormatPixel, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dst_desc, const void* src, const TOLVO_RECORD(SurfaceDesc)* src_desc, int32_t unused, int32_t mode)) \
  X(int32_t, AuFormatFromDIB, (void* dst, const TOLVO_RECORD(SurfaceDesc)* dst_desc, const void* bitmap, const TOLVO_RECORD(SurfaceDesc)* bitmap_desc))

/* Saturating row and span blends, per byte with alpha. Trust their
 * caller: addresses, pitches and counts are used as given; a width,
 * height or count of 0 or below does nothing. All return 1. */
#define TOLVO_SATBLEND_EXPORTS(X) \
  X(int32_t, UsdXORSUB, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height)) \
  X(int32_t, UsdSUB, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height)) \
  X(int32_t, UsdXORADD, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height)) \
  X(int32_t, UsdADD, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height)) \
  X(int32_t, UsdBrendXORSUB, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, UsdBrendSUB, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, UsdBrendXORADD, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, UsdBrendADD, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, UsdBrendALTSUB, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, UsdBrendALTADD, (void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width, int32_t height, uint32_t level)) \
  X(int32_t, RastaRizeBrendSUB, (void* out, const void* a, const void* b, uint32_t level, int32_t count)) \
  X(int32_t, RastaRizeBrendADD, (void* out, const void* a, const void* b, uint32_t level, int32_t count)) \
  X(int32_t, RastaRizeBrendALTSUB, (void* out, const void* a, const void* b, uint32_t level, int32_t count)) \
  X(int32_t, RastaRizeBrendALTADD, (void* out, const void* a, const void* b, uint32_t level, int32_t count))

#define TOLVO_EXPORTS(X) \
  TOLVO_FRAME_EXPORTS(X) \
  TOLVO_CPU_EXPORTS(X) \
  TOLVO_RANDOM_EXPORTS(X) \
  TOLVO_BUFFER_EXPORTS(X) \
  TOLVO_FILL_EXPORTS(X) \
  TOLVO_BLIT_EXPORTS(X) \
  TOLVO_SCALE_EXPORTS(X) \
  TOLVO_CHANNEL_EXPORTS(X) \
  TOLVO_MAP_EXPORTS(X) \
  TOLVO_BLUR_EXPORTS(X) \
  TOLVO_CODER_EXPORTS(X) \
  TOLVO_DRAW_EXPORTS(X) \
  TOLVO_SPAN_EXPORTS(X) \
  TOLVO_EFFECT_EXPORTS(X) \
  TOLVO_SAMPLE_EXPORTS(X) \
  TOLVO_SURFBLT_EXPORTS(X) \
  TOLVO_SURFBLT32_EXPORTS(X) \
  TOLVO_CONVERT_EXPORTS(X) \
  TOLVO_SATBLEND_EXPORTS(X) \
  TOLVO_HICOLOR_EXPORTS(X) \
  TOLVO_TRUECOLOR_EXPORTS(X) \
  TOLVO_SURFCONV_EXPORTS(X) \
  TOLVO_AALINE_EXPORTS(X) \
  TOLVO_AUBLEND_EXPORTS(X)

#ifndef TOLVO_MAP_ONLY
#if defined(TOLVO_BUILD)
#define TOLVO_API __attribute__((visibility("default")))
#else
#define TOLVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif
#define TOLVO_DECLARE(ret, name, params) TOLVO_API ret name params;
TOLVO_EXPORTS(TOLVO_DECLARE)
#undef TOLVO_DECLARE
#ifdef __cplusplus
}
#endif
#endif /* TOLVO_MAP_ONLY */

#endif /* TOLVO_H */
