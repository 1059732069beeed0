/*
 * Checks the configuration's default values and the one call that sets its display fields
 * together. Both tests turn an object into a map from field name to text and compare whole maps,
 * so a change to an unrelated listed field shows up as well. A field missing from that conversion
 * is not checked, so a new one has to be added there and to the table of defaults.
 */
#include "engine/CMaxwellConfig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tw {
namespace {

// Every field by name, as text.
std::map<std::string, std::string> Fields(const CMaxwellConfig& c) {
  std::map<std::string, std::string> f;
  // std::to_string promotes a bool to int, so flags read "0" or "1" and compare like the numeric
  // fields.
  auto put = [&](const char* name, auto v) { f[name] = std::to_string(v); };
  put("SleepTime", c.SleepTime);
  put("SleepFrame", c.SleepFrame);
  put("SleepSaver", c.SleepSaver);
  put("WaitVsink", c.WaitVsink);
  put("PaintManual", c.PaintManual);
  put("RestoreManual", c.RestoreManual);
  // The rectangle has no std::to_string overload and goes through its own text form.
  f["PaintRect"] = c.PaintRect.DebugText();
  put("PaintAllFlag", c.PaintAllFlag);
  put("GameAppService", c.GameAppService);
  put("FullScreenMenu", c.FullScreenMenu);
  put("DebugService", c.DebugService);
  put("Frame60To120", c.Frame60To120);
  put("ifMouseWheelthenUnload", c.ifMouseWheelthenUnload);
  put("ifEscapeKeythenUnload", c.ifEscapeKeythenUnload);
  put("ddInit", c.ddInit);
  put("ddWidth", c.ddWidth);
  put("ddHeight", c.ddHeight);
  put("ddRefreshRate", c.ddRefreshRate);
  put("ddPixelBits1", c.ddPixelBits1);
  put("ddPixelBits2", c.ddPixelBits2);
  put("ddPixelBits3", c.ddPixelBits3);
  put("ddPixelBits4", c.ddPixelBits4);
  put("ddPixelBits5", c.ddPixelBits5);
  put("ddFullscreen", c.ddFullscreen);
  put("ddHALGraphics", c.ddHALGraphics);
  put("ddDirect3DDevice", c.ddDirect3DDevice);
  put("ddAttachZBuffer", c.ddAttachZBuffer);
  put("ddTextureCompress", c.ddTextureCompress);
  put("ddDisable32BitTexture", c.ddDisable32BitTexture);
  put("ddHalfSize", c.ddHalfSize);
  put("ddDFGDoubleZBuffer", c.ddDFGDoubleZBuffer);
  put("diInit", c.diInit);
  put("diCreateVKeyCounts", c.diCreateVKeyCounts);
  put("dsInit", c.dsInit);
  put("dsHz", c.dsHz);
  put("dsBits", c.dsBits);
  put("dsChannel", c.dsChannel);
  return f;
}

TEST(CMaxwellConfig, FreshConfigurationHoldsTheDefaults) {
  const std::map<std::string, std::string> want = {
      {"SleepTime", "1"}, {"SleepFrame", "1"}, {"SleepSaver", "1"}, {"WaitVsink", "1"},
      {"PaintManual", "0"}, {"RestoreManual", "0"},
      {"PaintRect", "Left=0 Top=0 Width=0 Height=0"}, {"PaintAllFlag", "0"},
      {"GameAppService", "1"}, {"FullScreenMenu", "1"}, {"DebugService", "1"},
      {"Frame60To120", "0"}, {"ifMouseWheelthenUnload", "1"}, {"ifEscapeKeythenUnload", "1"},
      {"ddInit", "1"}, {"ddWidth", "640"}, {"ddHeight", "480"}, {"ddRefreshRate", "0"},
      {"ddPixelBits1", "0"}, {"ddPixelBits2", "32"}, {"ddPixelBits3", "16"},
      {"ddPixelBits4", "24"}, {"ddPixelBits5", "0"}, {"ddFullscreen", "0"},
      {"ddHALGraphics", "0"}, {"ddDirect3DDevice", "0"}, {"ddAttachZBuffer", "0"},
      {"ddTextureCompress", "0"}, {"ddDisable32BitTexture", "0"}, {"ddHalfSize", "0"},
      {"ddDFGDoubleZBuffer", "0"}, {"diInit", "1"}, {"diCreateVKeyCounts", "4"},
      {"dsInit", "1"}, {"dsHz", "44100"}, {"dsBits", "16"}, {"dsChannel", "2"},
  };
  EXPECT_EQ(Fields(CMaxwellConfig()), want);
}

TEST(CMaxwellConfig, AddDDrawSetsItsTenFieldsAndNothingElse) {
  CMaxwellConfig c;
  // Values other than the defaults (0 and an empty rectangle) are set first, so a call that
  // wrongly reset these fields would be noticed.
  c.ddRefreshRate = 75;
  c.PaintRect.Create(1, 2, 3, 4);
  // The snapshot is taken before the call. Only the ten expected changes are then written into it,
  // and the rest must match as it was.
  auto want = Fields(c);
  c.AddDDraw(800, 600, true, true, true, true, true, true, true, true);
  for (const char* name : {"ddFullscreen", "ddHALGraphics", "ddDirect3DDevice", "ddAttachZBuffer",
                           "ddTextureCompress", "ddDisable32BitTexture", "ddHalfSize",
                           "ddDFGDoubleZBuffer"})
    want[name] = "1";
  want["ddWidth"] = "800";
  want["ddHeight"] = "600";
  EXPECT_EQ(Fields(c), want);
  // And each flag lands in its own field.
  c.AddDDraw(1, 2, false, true, false, false, false, false, false, true);
  EXPECT_EQ(c.ddWidth, 1);
  EXPECT_EQ(c.ddHeight, 2);
  EXPECT_FALSE(c.ddFullscreen);
  EXPECT_TRUE(c.ddHALGraphics);
  EXPECT_FALSE(c.ddDirect3DDevice);
  EXPECT_FALSE(c.ddHalfSize);
  EXPECT_TRUE(c.ddDFGDoubleZBuffer);
}

}  // namespace
}  // namespace tw
