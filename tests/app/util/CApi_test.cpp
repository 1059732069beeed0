#include "util/CApi.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The utility object reaches every family's members through one instance.
TEST(CApi, ReachesEachFamily) {
  CApi api;
  EXPECT_EQ(api.LVal(u"3.5"), 4);
  EXPECT_EQ(api.SHL(1, 4), 16);
  EXPECT_GT(api.CpuID(), 0);
  int32_t v = 300;
  api.Math_Bound(v, 0, 255);
  EXPECT_EQ(v, 255);
  const std::vector<uint8_t> data = api.DataTextEncode(u"画像");
  EXPECT_EQ(api.DataTextDecode(data), u"画像");
}

}  // namespace
}  // namespace tw
