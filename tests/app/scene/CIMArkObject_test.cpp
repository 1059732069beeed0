/*
 * Checks what an object holds after being built from an attribute number, a script and a scale:
 * lit vertices, pre-lit vertices, indices, drawing state and world matrix. Expected shapes come
 * from calling the shape builder directly, so the tests pin the object's own handling rather than
 * the geometry. The rule behind many of them is that lit vertices carry the scale themselves,
 * while pre-lit ones leave it to the world matrix. That matrix is refreshed by SetTransform, not
 * by Create. Later tests cover shared textures, shadow colouring and queueing for the render
 * passes.
 */
#include "scene/CIMArkObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/d3d_math.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMArkTransform.h"
#include "scene/CIMTexture.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);

class CIMArkObjectTest : public ::testing::Test {
 protected:
  // Create with the remaining arguments spelled out.
  static void Make(CIMArkObject& o, int32_t attr, std::u16string_view script, float sx = 1,
                   float sy = 1, float sz = 1, float cx = 0, float cy = 0, float cz = 0) {
    // The 8 has to match the division number that the sky sphere test hands to the shape builder,
    // or its vertex counts differ.
    o.Create(attr, script, kWhite, 8, sx, sy, sz, cx, cy, cz);
  }
  SceneEngine engine{BackBufferSpec{}};
  CIMArkPrimitive shapes;  // builds the same shapes for comparison
};

// Compares exactly, without a tolerance, so the object must reach its values by the same single
// multiplication per axis.
template <typename V>
void ExpectPositions(const std::vector<V>& got, const std::vector<V>& built, float sx, float sy,
                     float sz) {
  // A size mismatch leaves only this helper, before built is read past its end; the calling test
  // carries on.
  ASSERT_EQ(got.size(), built.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, built[i].x * sx) << i;
    EXPECT_EQ(got[i].y, built[i].y * sy) << i;
    EXPECT_EQ(got[i].z, built[i].z * sz) << i;
  }
}

TEST_F(CIMArkObjectTest, BothKindsLatheSharesOneIndexList) {
  CIMArkObject o;
  Make(o, 0x203, u"");
  EXPECT_EQ(o.ObjectState(), 1);
  EXPECT_TRUE(o.BothKinds());
  EXPECT_EQ(o.d3dpt(), kD3DPTTriangleStrip);
  EXPECT_TRUE(o.UseIndices());
  std::vector<D3DVERTEX> v;
  std::vector<D3DLVERTEX> lv;
  std::vector<int16_t> iv, il;
  shapes.GetD3DVERTEX_Revolution(v, iv, u"");
  shapes.GetD3DLVERTEX_Revolution(lv, il, u"", kWhite);
  // Without this, two empty lists would compare as equal and the test would prove nothing.
  ASSERT_FALSE(v.empty());
  ExpectPositions(o.Vertex(), v, 1, 1, 1);
  ExpectPositions(o.LVertex(), lv, 1, 1, 1);
  // Only the pre-lit builder's index list is compared, because the one list in the object has to
  // serve both vertex lists.
  EXPECT_EQ(o.Indices(), il);
  EXPECT_EQ(o.IndicesCount(), static_cast<int32_t>(il.size()));
}

TEST_F(CIMArkObjectTest, ShapesAndKindsTable) {
  struct Case {
    int32_t attr, state, d3dpt;
    bool both, indexed, lit, preLit;
  };
  // The hundreds digit picks the kind (0 lit, 1 pre-lit, 2 both) and the low digits the shape. So
  // 0x201 is shape 1 in both kinds: it has indices, fills both lists and still reports state 1,
  // the lit one. In Direct3D, primitive type 4 is a triangle list and 5 a triangle strip.
  const Case cases[] = {
      {0x000, 1, 4, false, false, true, false}, {0x100, 2, 4, false, false, false, true},
      {0x201, 1, 4, true, true, true, true},    {0x102, 2, 4, false, true, false, true},
      {0x004, 1, 5, false, true, true, false},  {0x008, 1, 4, false, true, true, false},
  };
  for (const Case& c : cases) {
    CIMArkObject o;
    Make(o, c.attr, u"");
    EXPECT_EQ(o.ObjectState(), c.state) << c.attr;
    EXPECT_EQ(o.d3dpt(), c.d3dpt) << c.attr;
    EXPECT_EQ(o.BothKinds(), c.both) << c.attr;
    EXPECT_EQ(o.UseIndices(), c.indexed) << c.attr;
    // Shape 0 is drawn without indices, so its count must be 0 and not left over from anything
    // else.
    EXPECT_EQ(o.IndicesCount(), c.indexed ? static_cast<int32_t>(o.Indices().size()) : 0) << c.attr;
    EXPECT_EQ(o.Vertex().empty(), !c.lit) << c.attr;
    EXPECT_EQ(o.LVertex().empty(), !c.preLit) << c.attr;
  }
}

TEST_F(CIMArkObjectTest, PreLitCubeCarriesItsScaleInTheWorldMatrix) {
  CIMArkObject o;
  Make(o, 0x100, u"", 2, 2, 2);
  std::vector<D3DLVERTEX> cube;
  shapes.GetD3DLVERTEX_solid36(cube, 1.0f, kWhite);
  ExpectPositions(o.LVertex(), cube, 1, 1, 1);
  EXPECT_EQ(o.WorldMatrix()._11, 1) << "not rebuilt by Create";
  // No scale is passed here, so the 2, 2, 2 in the expected matrix can only come from what Create
  // stored.
  o.SetTransform(1, 2, 3, 0, 0, 0);
  EXPECT_EQ(o.WorldMatrix(), CIMArk::Get_Transform(1, 2, 3, 0, 0, 0, 2, 2, 2));
}

TEST_F(CIMArkObjectTest, LitVerticesCarryTheScale) {
  std::vector<D3DVERTEX> cube;
  shapes.GetD3DVERTEX_solid36(cube, 1.0f);
  CIMArkObject o;
  // Zeros on two axes are taken literally and flatten the cube. Only when all three scales are 0,
  // as in the next call, do the vertices come out as with scale 1.
  Make(o, 0, u"", 2, 0, 0);
  ExpectPositions(o.Vertex(), cube, 2, 0, 0);
  Make(o, 0, u"", 0, 0, 0);
  ExpectPositions(o.Vertex(), cube, 1, 1, 1);
  float s[12];
  o.GetTransform(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]);
  // The stored scale stays 0 although the vertices were built with 1.
  EXPECT_EQ(s[6], 0);
  // Shape 5 builds nothing but scales what the object holds again.
  Make(o, 0, u"", 2, 2, 2);
  Make(o, 5, u"", 3, 3, 3);
  ExpectPositions(o.Vertex(), cube, 6, 6, 6);
  EXPECT_EQ(o.ObjectState(), 1);
  // A lit object's world matrix keeps scale 1; SetTransform's scales are ignored.
  o.SetTransform(4, 0, 0, 0, 0, 0, 9, 9, 9);
  EXPECT_EQ(o.WorldMatrix(), CIMArk::Get_Transform(4, 0, 0, 0, 0, 0, 1, 1, 1));
  o.GetTransform(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]);
  // Reports the 3 of the last Create, neither the accumulated 6 of the vertices nor the ignored 9.
  EXPECT_EQ(s[6], 3);
}

TEST_F(CIMArkObjectTest, SkySphereLoopFromTheScript) {
  struct Case {
    const char16_t* script;
    int32_t loop;
  };
  // The script is read as a number and held to 1 to 8: 12 becomes 8, while 0 and the unreadable x
  // become 1.
  for (const Case& c : {Case{u"12", 8}, Case{u"0", 1}, Case{u"x", 1}, Case{u"3", 3}}) {
    CIMArkObject o;
    Make(o, 8, c.script);
    std::vector<D3DVERTEX> v;
    std::vector<int16_t> ix;
    shapes.GetD3DVERTEX_AirShpere(v, ix, 8, c.loop, 1.0f);
    ASSERT_EQ(o.Vertex().size(), v.size());
    bool same = true;
    // The loop count shows in tu, so positions would not tell the cases apart. Gathering the
    // result in one flag gives one failure per case instead of one per vertex.
    for (size_t i = 0; i < v.size(); ++i) same = same && o.Vertex()[i].tu == v[i].tu;
    EXPECT_TRUE(same) << "loop " << c.loop;
  }
}

TEST_F(CIMArkObjectTest, OpenKindPairsActAsDescribed) {
  CIMArkObject o;
  Make(o, 0x100, u"");  // a pre-lit cube
  // A copy, since auto drops any reference; the size to compare with must not change along with
  // the object.
  const auto held = o.LVertex();
  Make(o, 0x108, u"");  // no pre-lit sky sphere
  EXPECT_EQ(o.ObjectState(), 2);
  EXPECT_EQ(o.LVertex().size(), held.size());
  EXPECT_TRUE(o.Vertex().empty());
  // The pre-lit list is not cleared when only the lit one can be built, so it still holds the cube
  // from the first call.
  Make(o, 0x208, u"");  // only the lit copy
  EXPECT_TRUE(o.BothKinds());
  EXPECT_FALSE(o.Vertex().empty());
  EXPECT_EQ(o.LVertex().size(), held.size());
  Make(o, 0x301, u"");  // unknown kind: nothing built, indices of what it holds
  EXPECT_TRUE(o.BothKinds());
  EXPECT_EQ(o.IndicesCount(), static_cast<int32_t>(o.Indices().size()));
}

TEST_F(CIMArkObjectTest, VertexListsAndBadCounts) {
  CIMArkObject o;
  Make(o, 0x100, u"");
  const size_t n = o.LVertex().size();
  // Zero, negative and too large counts must be refused before anything is touched: the object
  // stays pre-lit with its cube.
  o.CreateVertices(0, 4);
  o.CreateLVertices(-3, 4);
  o.CreateVertices(INT32_MAX, 4);
  o.CreateLVertices(CIMArkObject::kMaxVertices + 1, 4);
  EXPECT_EQ(o.ObjectState(), 2);
  EXPECT_EQ(o.LVertex().size(), n);
  EXPECT_TRUE(o.Vertex().empty());
  o.CreateVertices(3, 6);
  EXPECT_EQ(o.ObjectState(), 1);
  EXPECT_EQ(o.d3dpt(), 6);
  ASSERT_EQ(o.Vertex().size(), 3u);
  const D3DVERTEX v{1, 2, 3, 0, 1, 0, 0.5f, 0.25f};
  o.SetVertex(2, v);
  // The valid indices are 0 to 2, so 3 and -1 are just outside on either side and must be ignored.
  o.SetVertex(3, D3DVERTEX{9, 9, 9});
  o.SetVertex(-1, D3DVERTEX{9, 9, 9});
  EXPECT_EQ(o.Vertex()[2].tv, 0.25f);
  EXPECT_EQ(o.Vertex()[0].x, 0);
  D3DLVERTEX lv;
  lv.color = 0x12345678;
  // The pre-lit cube outlives CreateVertices, so n is one past its end and this call changes
  // nothing; the next one writes index 0.
  o.SetLVertex(static_cast<int32_t>(n), lv);
  o.SetLVertex(0, lv);
  EXPECT_EQ(o.LVertex()[0].color, 0x12345678u);
  o.Delete();
  EXPECT_EQ(o.ObjectState(), 0);
  o.CreateVertices(3, 4);
  EXPECT_EQ(o.ObjectState(), 1) << "back as a lit object";
}

TEST_F(CIMArkObjectTest, TransformRoundTripAndCentres) {
  CIMArkObject o;
  // Makes the object pre-lit, since a lit one would ignore the scales given to SetTransform.
  o.CreateLVertices(3, 4);
  o.SetTransform(1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6, 7, 8, 9);
  float s[12];
  o.GetTransform(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]);
  // Position, rotation, scale and centre, three values apiece. The exact comparison requires the
  // values to come back unrounded.
  const float want[12] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(s[i], want[i]) << i;

  // Pre-lit: the model point -centre lands on the position.
  o.SetTransform(5, 0, 0, 0, 0, 0.7f, 2, 2, 2, 1, 0, 0);
  D3DVECTOR p;
  // The centre is added first: -1 + 1 = 0. Scale and rotation leave 0 as it is, and the move then
  // gives 5, whatever the angle.
  CIMArk::VectorTransform(o.WorldMatrix(), -1, 0, 0, p);
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  // Lit: the centre is taken times the scale that the vertices carry.
  CIMArkObject lit;
  Make(lit, 0, u"", 2, 2, 2, 1, 0, 0);
  lit.SetTransform(5, 0, 0, 0, 0, 0.7f);
  // The vertices are already doubled, so the centre counts as 1 * 2 = 2 and the point to test is
  // -2 instead of -1.
  CIMArk::VectorTransform(lit.WorldMatrix(), -2, 0, 0, p);
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
}

TEST_F(CIMArkObjectTest, BillBoardResetsTheCentre) {
  CIMArkObject o;
  Make(o, 0x100, u"", 2, 2, 2, 1, 1, 1);
  o.CreateBillBoard(32, 16, 0.5f, 1, kWhite, 0, 0, 1, 1, 1);
  EXPECT_EQ(o.ObjectState(), 3);
  EXPECT_EQ(o.d3dpt(), 5);
  EXPECT_EQ(o.BillBoard().Width, 32);
  EXPECT_EQ(o.BillBoard().CenterX, 0.5f);
  // The cube's scale of 2 and centre of 1 must both be gone, or the matrix would differ from the
  // plain one below.
  o.SetTransform(3, 4, 5, 0, 0, 0);
  EXPECT_EQ(o.WorldMatrix(), CIMArk::Get_Transform(3, 4, 5, 0, 0, 0, 1, 1, 1));
}

TEST_F(CIMArkObjectTest, NewObjectProperties) {
  CIMArkObject o;
  // -1 stands for no texture, because 0 is a real place in the texture list.
  EXPECT_EQ(o.GetTextureIndex(), -1);
  EXPECT_EQ(o.GetTextureIndexSecondStage(), -1);
  EXPECT_EQ(o.GetRenderModeSecondStage(), -1);
  EXPECT_EQ(o.GetRenderMode(), 0);
  EXPECT_EQ(o.GetShadowRenderMode(), 0);
  EXPECT_EQ(o.GetLightedRenderMode(), 0);
  EXPECT_EQ(o.ObjectState(), 0);
  EXPECT_TRUE(o.Visible);
  D3DMATRIX id;
  IdentityMatrix(id);
  EXPECT_EQ(o.WorldMatrix(), id);
}

TEST_F(CIMArkObjectTest, MaterialLE) {
  CIMArkObject o;
  D3DMATERIAL7 m;
  // The four alphas differ, so a mix-up between the colours shows. SetMaterialLE replaces red,
  // green and blue but has to keep these alphas.
  m.diffuse = {0.1f, 0.2f, 0.3f, 0.5f};
  m.ambient = {0.4f, 0.4f, 0.4f, 0.25f};
  m.specular = {1, 1, 1, 0.75f};
  m.emissive = {1, 1, 1, 0.125f};
  m.power = 7;
  o.SetMaterial(m);
  o.SetMaterialLE(0.8f);
  D3DMATERIAL7 got;
  o.GetMaterial(got);
  EXPECT_EQ(got.diffuse, (D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 0.5f}));
  EXPECT_EQ(got.ambient, (D3DCOLORVALUE{1, 1, 1, 0.25f}));
  EXPECT_EQ(got.specular, (D3DCOLORVALUE{0, 0, 0, 0.75f}));
  EXPECT_EQ(got.emissive, (D3DCOLORVALUE{0, 0, 0, 0.125f}));
  EXPECT_EQ(got.power, 0);
}

TEST_F(CIMArkObjectTest, SetColorByKind) {
  const uint32_t c = 0x80402010u;
  CIMArkObject both, lit, preLit, board;
  Make(both, 0x200, u"");
  Make(lit, 0, u"");
  Make(preLit, 0x100, u"");
  board.CreateBillBoard(1, 1, 0, 0, kWhite, 0, 0, 1, 1, 1);
  // Goes through pointers, as a list of objects would colour copies. The lit object has no vertex
  // colour, so for it the call must do nothing.
  for (CIMArkObject* o : {&both, &lit, &preLit, &board}) o->SetColor(static_cast<int32_t>(c));
  for (const auto& v : both.LVertex()) EXPECT_EQ(v.color, c);
  for (const auto& v : preLit.LVertex()) EXPECT_EQ(v.color, c);
  EXPECT_EQ(board.BillBoard().color, static_cast<int32_t>(c));
  std::vector<D3DVERTEX> cube;
  shapes.GetD3DVERTEX_solid36(cube, 1.0f);
  ExpectPositions(lit.Vertex(), cube, 1, 1, 1);
  EXPECT_TRUE(lit.LVertex().empty());
  // The specular colour stays.
  preLit.SetLVertex(0, D3DLVERTEX{0, 0, 0, 0, 1, 0x55, 0, 0});
  preLit.SetColor(3);
  EXPECT_EQ(preLit.LVertex()[0].specular, 0x55u);
  EXPECT_EQ(preLit.LVertex()[0].color, 3u);
}

TEST_F(CIMArkObjectTest, TextureFilesLoadOnce) {
  Shared().IMTexture = std::make_unique<CIMTexture>();
  // The cast to a reference throws if the type is wrong, so no null check is needed.
  auto& list = dynamic_cast<CIMTexture&>(*Shared().IMTexture);
  int32_t first = -1;
  // Occupies index 0, so the file loaded next has to land at 1.
  list.Add(u"first", first);
  CIMArkObject o;
  o.SetTextureFile(u"?alpha128x128", true);
  EXPECT_EQ(o.GetTextureIndex(), 1);
  CGraphics* loaded = list.Item(1);
  ASSERT_NE(loaded, nullptr);
  // Moves the index away, so that getting 1 back proves the lookup. The name then differs in case
  // and the flag is changed, yet the same entry is found.
  o.SetTextureIndex(5);
  o.SetTextureFile(u"?ALPHA128x128", false);
  EXPECT_EQ(o.GetTextureIndex(), 1);
  EXPECT_EQ(list.Item(1), loaded) << "found, not loaded again";
  o.SetTextureFileSecondStage(u"?alpha256x256", false);
  EXPECT_EQ(o.GetTextureIndexSecondStage(), 2);
  EXPECT_EQ(o.GetTextureIndex(), 1);
  // Without a texture list nothing changes.
  Shared().IMTexture.reset();
  o.SetTextureFile(u"other", false);
  EXPECT_EQ(o.GetTextureIndex(), 1);
}

TEST_F(CIMArkObjectTest, ShadowScaleFadesWithDistance) {
  CIMArkObject land;
  Make(land, 0x202, u"", 10, 1, 10);  // radius sqrt(200) / 5 = 2.8284
  ASSERT_GE(land.LVertex().size(), 3u);
  const float at[3][2] = {{0, 0}, {1, 1}, {3, 0}};
  for (int32_t i = 0; i < 3; ++i) {
    D3DLVERTEX v = land.LVertex()[static_cast<size_t>(i)];
    v.x = at[i][0], v.z = at[i][1], v.specular = 0x77;
    land.SetLVertex(i, v);
  }
  land.SetShadowScale(0x7F123456, 200);
  // The low 24 bits come from the colour, and the top byte is 200 faded by distance. At distance 0
  // it stays 200 (0xC8), at 1.4142, half the radius, it is 100 (0x64), and at 3, beyond the
  // radius, it is 0. The 0x7F passed in is dropped.
  EXPECT_EQ(land.LVertex()[0].color, 0xC8123456u);
  EXPECT_EQ(land.LVertex()[1].color, 0x64123456u);
  EXPECT_EQ(land.LVertex()[2].color, 0x00123456u);
  EXPECT_EQ(land.LVertex()[1].specular, 0x77u);

  // No pre-lit copy to colour, or a radius of 0: nothing changes.
  CIMArkObject lit;
  Make(lit, 0, u"");
  lit.SetShadowScale(0x123456, 200);
  CIMArkObject flat;
  flat.CreateLVertices(2, 4);
  // With x and z scales of 0 the radius is 0 despite the y scale of 1, and a fade over that radius
  // would divide by zero.
  flat.SetTransform(0, 0, 0, 0, 0, 0, 0, 1, 0);
  flat.SetShadowScale(0x123456, 200);
  EXPECT_EQ(flat.LVertex()[0].color, 0u);
}

TEST_F(CIMArkObjectTest, RenderSettingQueuesByPass) {
  CIMArkObject both, lit;
  Make(both, 0x200, u"");
  Make(lit, 0, u"");
  both.SetTransform(1, 2, 3, 0, 0, 0);
  lit.SetTransform(1, 2, 3, 0, 0, 0);
  D3DMATRIX flat;
  MatrixMultiply(flat, both.WorldMatrix(), CIMArkObject::ShadowFlattening());
  struct Case {
    const CIMArkObject* o;
    int32_t option, shadow, lighted, normal;
    int32_t opaque, alpha;
    bool flattened;
  };
  // Options 2 and 3 use the shadow mode, 1 the lighted mode, 0 and 4 the normal mode. A mode of -1
  // skips the pass, 0 goes to the opaque queue, and the positive modes tried here go to the alpha
  // queue. The shadow passes flatten the matrix, and a lit-only object casts no shadow.
  const Case cases[] = {
      {&lit, 2, 5, 0, 0, 0, 0, false},   {&both, 2, -1, 0, 0, 0, 0, false},
      {&both, 2, 5, 0, 0, 0, 1, true},   {&both, 4, 5, 5, 0, 1, 0, false},
      {&both, 1, 0, -1, 0, 0, 0, false}, {&both, 1, -1, 1, 0, 0, 1, false},
      {&both, 3, 0, 1, 0, 1, 0, true},   {&lit, 0, 0, 0, 9, 0, 1, false},
  };
  for (const Case& c : cases) {
    // A copy for each case, so the modes set for one do not leak into the next.
    CIMArkObject o = *c.o;
    o.SetShadowRenderMode(c.shadow);
    o.SetLightedRenderMode(c.lighted);
    o.SetRenderMode(c.normal);
    CIMArkTransform tf;
    o.RenderSetting(42, tf, c.option);
    EXPECT_EQ(tf.OpaqueCount(), c.opaque) << c.option;
    EXPECT_EQ(tf.AlphaCount(), c.alpha) << c.option;
    // Nothing was queued, so there is no item to read back.
    if (c.opaque + c.alpha == 0) continue;
    EXPECT_EQ(tf.ItemBackIndex(20), 42);
    EXPECT_EQ(tf.Matrix(20), c.flattened ? flat : o.WorldMatrix()) << c.option;
  }
}

}  // namespace
}  // namespace tw
