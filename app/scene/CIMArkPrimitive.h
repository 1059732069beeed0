// The shape generator: vertex arrays built from short texts (grid, offset
// and cell scripts), UV spheres and cubes, the vertex constructors, and the
// normal passes that the lit shapes share. Pure computation.
//
// Script texts are never refused: characters are classed per UTF-16 unit
// (only ASCII digits and a few lower-case letters count), values are
// clamped, and a cell script too small for its shape is replaced by the
// builder's default text. A cell script whose shape would pass 32,768
// vertices loses rows from the end of its reading order (and, when two
// rows alone are too many, the last columns), so every index fits 16 bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/d3d_types.h"

namespace tw {

using platform::D3DLVERTEX;
using platform::D3DTLVERTEX;
using platform::D3DVERTEX;

class CIMArkPrimitive {
 public:
  // ---- Letter scripts ----

  // Character classes; a letter's class is its entry in the table.
  static constexpr uint8_t kClassSeparator = 0;
  static constexpr uint8_t kClassDigit = 254;
  static constexpr uint8_t kClassEnd = 255;
  static const std::array<uint8_t, 256> ScriptCharClass;
  // The class of one UTF-16 unit: its table entry below 256, else separator.
  static uint8_t CharClass(char16_t c) { return c < 256 ? ScriptCharClass[c] : kClassSeparator; }

  // A list of the store: fixed slots, the count the last parse filled.
  // Slots past the count keep what an earlier parse left there.
  template <typename T, size_t Slots>
  struct ScriptList {
    std::array<T, Slots> value{};
    int32_t count = 0;
    T operator[](int32_t k) const { return value[static_cast<size_t>(k)]; }
    void Add(T v, int32_t capacity) {
      if (count < capacity) value[static_cast<size_t>(count++)] = v;
    }
  };

  struct ScriptLists {
    ScriptList<float, 101> w, h;  // grid (50) and offset (100) scripts
    ScriptList<float, 2501> gridU, gridV, a;
    ScriptList<int32_t, 2501> c;
    ScriptList<float, 51> e, r;
    ScriptList<float, 101> x, y;  // offset script
    ScriptList<int32_t, 101> i;
    ScriptList<float, 201> offsetU, offsetV;
    float f = 80;                 // full scale
    int32_t W = 0, H = 0, N = 0;  // grid size of the last grid script
    int32_t q = 0;                // flag no shape reads
  };
  const ScriptLists& Lists() const { return lists_; }

  // ---- Vertex constructors ----

  // Writes x, y, z, color, tu, tv; reserved and specular stay as they were.
  static void CreateLVertex(D3DLVERTEX& v, float x, float y, float z, int32_t color, float tu,
                            float tv);
  // Mean position and texture coordinates, each colour channel averaged
  // and rounded down; the zero record for no indices. Indices outside Src
  // add nothing.
  static D3DLVERTEX CreateLVertexMage(std::span<const D3DLVERTEX> Src,
                                      std::span<const int32_t> Index);
  static void CreateVertex(D3DVERTEX& v, float x, float y, float z, float nx, float ny, float nz,
                           float tu, float tv);
  // Mean position and texture coordinates, normal the normalised sum.
  static D3DVERTEX CreateVertexMage(std::span<const D3DVERTEX> Src, std::span<const int32_t> Index);
  // Both get the normalised sum of their two normals.
  static void Math_D3DVERTEX_NormalMage(D3DVERTEX& v1, D3DVERTEX& v2);

  // ---- Grid-script shapes (indexed: lathes as a strip, terrains as a list) ----

  void GetD3DVERTEX_Revolution(std::vector<D3DVERTEX>& v, std::vector<int16_t>& Indices,
                               std::u16string_view Script);
  void GetD3DLVERTEX_Revolution(std::vector<D3DLVERTEX>& v, std::vector<int16_t>& Indices,
                                std::u16string_view Script, int32_t color);
  void GetD3DVERTEX_Tetra(std::vector<D3DVERTEX>& v, std::vector<int16_t>& Indices,
                          std::u16string_view Script);
  void GetD3DLVERTEX_Tetra(std::vector<D3DLVERTEX>& v, std::vector<int16_t>& Indices,
                           std::u16string_view Script, int32_t color);
  void GetD3DVERTEX_Land(std::vector<D3DVERTEX>& vRect, std::vector<int16_t>& Indices,
                         std::u16string_view Script);
  void GetD3DLVERTEX_Land(std::vector<D3DLVERTEX>& vRect, std::vector<int16_t>& Indices,
                          std::u16string_view Script, int32_t color);

  // ---- Cell-script shapes (unindexed: lathes as strip rows, sheets as lists) ----

  void GetD3DLVERTEX_Revolution2_Script(std::vector<D3DLVERTEX>& DstRect,
                                        std::u16string_view Script, int32_t color);
  void GetD3DLVERTEX_Revolution2_Script2(std::vector<D3DLVERTEX>& DstRect,
                                         std::u16string_view Script2);
  void GetD3DLVERTEX_MageSheet2_Script(std::vector<D3DLVERTEX>& DstRect, std::u16string_view Script,
                                       int32_t color);
  void GetD3DLVERTEX_MageSheet2_Script2(std::vector<D3DLVERTEX>& DstRect,
                                        std::u16string_view Script2);
  void GetD3DVERTEX_Revolution2_Script(std::vector<D3DVERTEX>& DstRect, std::u16string_view Script);
  void GetD3DVERTEX_MageSheet2_Script(std::vector<D3DVERTEX>& DstRect, std::u16string_view Script,
                                      bool Gouraud);

  // ---- Cell-script terrains, spheres and cubes ----

  void GetD3DLVERTEX_Land2(std::vector<D3DLVERTEX>& vRect, std::vector<int16_t>& Indices,
                           std::u16string_view Script, int32_t color);
  void GetD3DVERTEX_Land2(std::vector<D3DVERTEX>& vRect, std::vector<int16_t>& Indices,
                          std::u16string_view Script);
  // Divisions d are taken as 4 to 257.
  void GetD3DLVERTEX_shpere2(std::vector<D3DLVERTEX>& vRect, std::vector<int16_t>& Indices,
                             int32_t d, float Size, int32_t color);
  void GetD3DVERTEX_shpere2(std::vector<D3DVERTEX>& vRect, std::vector<int16_t>& Indices, int32_t d,
                            float Size);
  // Seen from inside; the texture runs TextureLoop times around.
  void GetD3DVERTEX_AirShpere(std::vector<D3DVERTEX>& vRect, std::vector<int16_t>& Indices,
                              int32_t d, int32_t TextureLoop, float Size);
  void GetD3DLVERTEX_solid36(std::vector<D3DLVERTEX>& vRect, float Size, int32_t color);
  void GetD3DVERTEX_solid36(std::vector<D3DVERTEX>& vRect, float Size);

  // ---- Screen quads, billboards and animation offsets ----
  // Four vertices, strip order top-left, top-right, bottom-left,
  // bottom-right, in back-buffer pixels.
  void GetD3DTLVERTEX_Sprite(std::vector<D3DTLVERTEX>& v, float x, float y, float Width,
                             float Height, float CenterX, float CenterY, int32_t color, float tu1,
                             float tv1, float tu2, float tv2, float Angle, float Zoom);
  void GetD3DTLVERTEX_BillBoard(std::vector<D3DTLVERTEX>& v, float Width, float Height,
                                float CenterX, float CenterY, int32_t color, float tu1, float tv1,
                                float tu2, float tv2, float Zoom);
  void GetD3DTLVERTEX_BillBoardPerspective(std::vector<D3DTLVERTEX>& v, float Width, float Height,
                                           float CenterX, float CenterY, int32_t color, float tu1,
                                           float tv1, float tu2, float tv2, float Zoom);
  // Every slot of the offset lists (101, or 201 for u and v); OffsetCount
  // is left as the caller gave it.
  void BillBoardOffset(std::u16string_view Script, int32_t& OffsetCount, std::vector<float>& Width,
                       std::vector<float>& Height, std::vector<float>& CenterX,
                       std::vector<float>& CenterY, std::vector<float>& u, std::vector<float>& v,
                       std::vector<int32_t>& Index);

  // Largest vertex count of a cell-script shape.
  static constexpr int64_t kMaxCellVertices = 32768;
  static constexpr int32_t kMinDivisions = 4;
  static constexpr int32_t kMaxDivisions = 257;

 protected:
  // ---- Scripts ----

  void ParseGridScript(std::u16string_view Script, float FillValue, int32_t FillColour);
  void ParseOffsetScript(std::u16string_view Script);

  // The shapes a cell script is read for; each has its own column rule,
  // default text, reading order and vertex count.
  enum class CellShape { Lathe, Sheet, Terrain, TerrainDense };
  // A cell script split for one shape: rows in reading order (the first
  // row read is row 0), each row its cells from the first.
  struct CellTable {
    int32_t W = 0, H = 0;
    std::vector<std::vector<std::u16string_view>> rows;
    // Cell k of row b; empty past the row's end.
    std::u16string_view Cell(int32_t b, int32_t k) const;
  };
  // The cells view the script (or the static default text).
  static CellTable ReadCellScript(std::u16string_view Script, CellShape shape);
  static CellTable ReadCellScript2(std::u16string_view Script2, CellShape shape);
  static int64_t CellVertexCount(CellShape shape, int64_t W, int64_t H);
  // The decimal number at a cell's start (0 when there is none).
  static float CellNumber(std::u16string_view cell);
  // The five hexadecimal digits of a CellScript2 cell (0 for a missing or
  // other character) and the colour of digits 2 to 5.
  static std::array<int32_t, 5> Cell2Digits(std::u16string_view cell);
  static int32_t Cell2Colour(const std::array<int32_t, 5>& digits);
  // The lathe's running radius of every grid point (row-major, the closing
  // column included): updated cell by cell in reading order, kept by a
  // cell "_" or an empty one; number / 160, raised to MinRadius.
  static std::vector<float> CellLatheRadii(const CellTable& t, float MinRadius);

  // ---- Index builders ----

  static void BuildStripIndices(int32_t W, int32_t H, std::vector<int16_t>& Indices,
                                int32_t& count);
  static void BuildListIndices(int32_t W, int32_t H, std::vector<int16_t>& Indices, int32_t& count);
  static void SquareProfilePoint(float& px, float& pz, float m, float s);

  // ---- Grid expanders (nothing when the grid is too small) ----

  static void ExpandGridToStripRows(std::vector<D3DLVERTEX>& out, std::span<const D3DLVERTEX> grid,
                                    int32_t W, int32_t H);
  static void ExpandGridToStripRows(std::vector<D3DVERTEX>& out, std::span<const D3DVERTEX> grid,
                                    int32_t W, int32_t H);
  static void ExpandGridToList(std::vector<D3DLVERTEX>& out, std::span<const D3DLVERTEX> grid,
                               int32_t W, int32_t H);
  static void ExpandGridToCentredList(std::vector<D3DLVERTEX>& out,
                                      std::span<const D3DLVERTEX> grid, int32_t W, int32_t H);
  static void ExpandVertexGridToList(std::vector<D3DVERTEX>& out, std::span<const D3DVERTEX> grid,
                                     int32_t W, int32_t H);
  static void ExpandVertexGridToCentredList(std::vector<D3DVERTEX>& out,
                                            std::span<const D3DVERTEX> grid, int32_t W, int32_t H);

  // ---- Normals (vertices outside the array are left out) ----

  static void SetStripFaceNormals(std::span<D3DVERTEX> v, int32_t first, int32_t count);
  static void SetListFaceNormals(std::span<D3DVERTEX> v);
  static void SmoothStripRowNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H);
  static void SmoothCentredNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H);
  static void MergeCellCorners(std::span<D3DVERTEX> v, int32_t base);
  static void MergeCellCentre(std::span<D3DVERTEX> v, int32_t base);
  static void MergeNeighbourCorners(std::span<D3DVERTEX> v, int32_t c, int32_t n, int32_t m,
                                    int32_t d);
  // p's normal += (q - p) x (r - p).
  static void AddFaceNormal(std::span<D3DVERTEX> v, int32_t p, int32_t q, int32_t r);
  static void NormalizeNormal(std::span<D3DVERTEX> v, int32_t p);
  // p's normal := normalised (p's normal + normalised (q - p) x (r - p)).
  static void BlendFaceNormal(std::span<D3DVERTEX> v, int32_t p, int32_t q, int32_t r);
  static void SmoothStripNormals(std::span<D3DVERTEX> v, std::span<const int16_t> Indices);
  static void SmoothListNormals(std::span<D3DVERTEX> v, std::span<const int16_t> Indices);
  // Face normals of a terrain's grid points, at p = row * rowStep + column
  // * colStep: two faces (four when fourFaces) inside the grid, each face
  // whose neighbours exist at the edge, then normalised.
  static void TerrainPointNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H, int32_t colStep,
                                  int32_t rowStep, bool fourFaces);

  // The denser lit terrain: every cell with midpoints of its own.
  void GetD3DVERTEX_Land2Dense(std::vector<D3DVERTEX>& vRect, std::vector<int16_t>& Indices,
                               std::u16string_view Script);

 private:
  ScriptLists lists_;
};

}  // namespace tw
