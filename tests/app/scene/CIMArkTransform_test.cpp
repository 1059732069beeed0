/*
 * Queues world matrices with back indices, draws them in depth order and checks what a Rendering
 * handler sees. The object under test keeps one row of slots: 0 to 19 are a matrix stack and 20
 * onward hold queued items. Moves change the current slot, and Add makes the new item current, so
 * a test calls Add before placing an item. DoRender then sets the device's world transform per
 * item and calls the handler, which appends to seen for the later comparison.
 */
#include "scene/CIMArkTransform.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d_math.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

D3DMATRIX Identity() {
  D3DMATRIX m;
  IdentityMatrix(m);
  return m;
}

D3DMATRIX Moved(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

// Each Rendering event: the back index and the world transform then.
struct Seen {
  int32_t index;
  D3DMATRIX world;
};

class CIMArkTransformTest : public ::testing::Test {
 protected:
  CIMArkTransformTest() {
    // The world matrix is read inside the call because DoRender sets a different one for the next
    // item.
    tf.Rendering = [this](int32_t& index) {
      seen.push_back({index, engine.Dev().Transform(kD3DTransformWorld)});
      index = -99;  // a copy: the queue keeps its own
    };
  }
  // Queues an item at (0, 0, z) of the identity view.
  void AddAt(int32_t index, float z, bool alpha) {
    tf.Add(index, alpha);
    tf.TransformPos(0, 0, z);
  }
  std::vector<int32_t> Order() const {
    std::vector<int32_t> out;
    for (const Seen& s : seen) out.push_back(s.index);
    return out;
  }
  SceneEngine engine{BackBufferSpec{}};
  CIMArkTransform tf;
  std::vector<Seen> seen;
};

TEST_F(CIMArkTransformTest, OneItemAfterClearIsDrawnWithTheIdentity) {
  engine.Dev().SetTransform(kD3DTransformWorld, Moved(5, 5, 5));
  tf.Clear();
  tf.Add(7, false);
  tf.DoRender();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].index, 7);
  EXPECT_EQ(seen[0].world, Identity());
  EXPECT_EQ(tf.ItemBackIndex(20), 7) << "the handler's change is not kept";
  tf.DoRender();
  EXPECT_EQ(seen.size(), 2u) << "the queue is not emptied";
}

TEST_F(CIMArkTransformTest, OpaqueNearestFirstBlendedFarthestFirst) {
  AddAt(1, 10, false);
  AddAt(2, 2, false);
  AddAt(3, 3, true);
  AddAt(4, 9, true);
  tf.DoRender();
  // Opaque items come first as a group, so item 1 at depth 10 precedes item 3 at depth 3; among
  // the blended, 9 precedes 3.
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1, 4, 3}));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].world, Moved(0, 0, 2));
  EXPECT_EQ(seen[2].world, Moved(0, 0, 9));
}

TEST_F(CIMArkTransformTest, DepthIsTheViewSpaceZOfTheOrigin) {
  // Looking along +x from the origin: view z is world x.
  D3DMATRIX view;
  ASSERT_EQ(ViewMatrix(view, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0), kD3DOk);
  engine.Dev().SetTransform(kD3DTransformView, view);
  // World x gives depths 3, 8 and 1. Sorting by world z, which is -50, 50 and 0, would give 1, 3,
  // 2 instead.
  tf.Add(1, false), tf.TransformPos(3, 0, -50);
  tf.Add(2, false), tf.TransformPos(8, 0, 50);
  tf.Add(3, false), tf.TransformPos(1, 0, 0);
  tf.DoRender();
  EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_NEAR(tf.ItemDepth(21), 8, 1e-5);
}

TEST_F(CIMArkTransformTest, TiesOpaqueReversedBlendedKept) {
  for (int32_t i = 0; i < 6; ++i) AddAt(i, 4, i >= 3);
  tf.DoRender();
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1, 0, 3, 4, 5}));
}

TEST_F(CIMArkTransformTest, ShellSortOrdersLongLists) {
  // 50 items use the gaps 40, 13, 4 and 1.
  std::vector<float> z;
  // 37 shares no factor with 50, so the depths 0, 37, 24, 11 and so on are a permutation of 0 to
  // 49; without ties the order can be checked as strictly falling.
  for (int32_t i = 0; i < 50; ++i) z.push_back(static_cast<float>((i * 37) % 50));
  for (int32_t i = 0; i < 50; ++i) AddAt(i, z[static_cast<size_t>(i)], true);
  tf.DoRender();
  ASSERT_EQ(seen.size(), 50u);
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_GT(seen[k - 1].world._43, seen[k].world._43) << k;
}

TEST_F(CIMArkTransformTest, StackStopsAtNineteenAndPopAtZero) {
  tf.Add(1, false);
  const D3DMATRIX queued = tf.Matrix(20);
  // The item in slot 20 is still current here, so the move is zero to keep it equal to queued; the
  // first Push turns back to the stack.
  tf.TransformPos(0, 0, 0);
  // Level 19 is reached with x at 19, and the six further rounds add to it there: 19 + 6 = 25.
  for (int i = 0; i < 25; ++i) tf.Push(), tf.TransformPos(1, 0, 0);
  EXPECT_EQ(tf.StackLevel(), 19);
  EXPECT_EQ(tf.CurrentSlot(), 19);
  EXPECT_EQ(tf.Matrix(19)._41, 25) << "the top keeps every move past level 19";
  EXPECT_EQ(tf.Matrix(20), queued) << "the first queue slot is not touched";
  for (int i = 0; i < 25; ++i) tf.Pop();
  EXPECT_EQ(tf.StackLevel(), 0);
  EXPECT_EQ(tf.CurrentSlot(), 0);
}

TEST_F(CIMArkTransformTest, AddCopiesTheStackAndThenMovesOnlyTheItem) {
  tf.Push();
  tf.TransformPos(1, 0, 0);
  tf.Add(1, false);
  EXPECT_EQ(tf.Matrix(20), Moved(1, 0, 0));
  tf.TransformPos(0, 2, 0);
  EXPECT_EQ(tf.Matrix(20), Moved(1, 2, 0));
  EXPECT_EQ(tf.Matrix(1), Moved(1, 0, 0)) << "the stack level keeps its own";
  // The second item starts from stack level 1 again, so the y move made on the first item is not
  // carried over.
  tf.Add(2, false);
  EXPECT_EQ(tf.Matrix(21), Moved(1, 0, 0));
  tf.Setting();
  EXPECT_EQ(engine.Dev().Transform(kD3DTransformWorld), Moved(1, 0, 0));
}

TEST_F(CIMArkTransformTest, TransformAppliesPositionRotationScaleAfterCurrent) {
  tf.TransformScale(2, 2, 2);
  const D3DMATRIX before = tf.Matrix(0);
  tf.Transform(0, 0, 0, 0, 0, 0, 1, 1, 1);
  EXPECT_EQ(tf.Matrix(0), before) << "unit scale and no move change nothing";
  tf.Clear();
  tf.Transform(1, 0, 0, 0, 0, 1.5707964f, 3, 3, 3);
  // (0, 0, 0) -> moved to (1, 0, 0) -> turned about z to (0, 1, 0) -> scaled.
  D3DVECTOR p;
  const D3DMATRIX m = tf.Matrix(0);
  p = {m._41, m._42, m._43};
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 3, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  D3DMATRIX r;
  RotateXMatrix(r, 0.5f);
  tf.Clear();
  tf.TransformRotate(0.5f, 0, 0);
  EXPECT_EQ(tf.Matrix(0), r);
}

TEST_F(CIMArkTransformTest, QueueGrowsAndKeepsItsItems) {
  // Capacity counts the 20 stack slots too: 81 items fill slots 20 to 100, and the next one needs
  // slot 101, which raises it to 203, or 2 x 101 + 1.
  EXPECT_EQ(tf.QueueCapacity(), 101);
  for (int32_t i = 0; i < 81; ++i)
    tf.Add(i, i % 2 == 0), tf.TransformPos(0, 0, static_cast<float>(i));
  EXPECT_EQ(tf.QueueCapacity(), 101);
  tf.Add(81, false);
  EXPECT_EQ(tf.QueueCapacity(), 203);
  for (int32_t i = 0; i < 81; ++i) {
    EXPECT_EQ(tf.Matrix(20 + i), Moved(0, 0, static_cast<float>(i))) << i;
    EXPECT_EQ(tf.ItemBackIndex(20 + i), i);
  }
  tf.DoRender();
  EXPECT_EQ(seen.size(), 82u);
  tf.Clear();
  EXPECT_EQ(tf.NextSlot(), 20);
  EXPECT_EQ(tf.QueueCapacity(), 203) << "never shrinks";
}

TEST_F(CIMArkTransformTest, HandlersMayQueueAndClearWhileDrawing) {
  AddAt(1, 1, false);
  AddAt(2, 2, false);
  AddAt(3, 3, true);
  tf.Rendering = [this](int32_t& index) {
    seen.push_back({index, engine.Dev().Transform(kD3DTransformWorld)});
    tf.Clear();
    // 20 + 120 slots exceed the capacity of 101, so storage grows during the draw, and slot 21 is
    // overwritten before item 2 is shown. DoRender must work from what it held at the start.
    for (int k = 0; k < 120; ++k) tf.Add(100 + k, true), tf.TransformPos(0, 0, 50);
  };
  tf.DoRender();
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(seen[1].world, Moved(0, 0, 2));
}

}  // namespace
}  // namespace tw
