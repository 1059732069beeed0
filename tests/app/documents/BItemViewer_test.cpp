// The file viewer: painting the picture at its zoom with the margins in
// the back colour, the eyedropper, the toolbox strip and its buttons,
// stepping through a folder's loadable files, and a picture that fails to
// read leaving the shown one alone. The frames of keys 30 and 31 stay
// empty.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/documents/bitem_fixture.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFace = 0xF0F0F0;  // the client's back colour

// A picture of w x h whose pixel (x, y) is colour + (y << 8) + x.
void Fill(CtwBBI& im, int32_t w, int32_t h, int32_t colour) {
  im.CreateBBI(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, colour + (y << 8) + x);
}

// Reads pictures ending in ".pic" as a 3 x 3 picture; for ".bad" writes
// a 5 x 5 picture into the image and still answers that it failed.
class PluginPort final : public MainWindowPort {
 public:
  int32_t SPILoad(CtwBBI& image, std::u16string_view filename) override {
    asked.emplace_back(filename);
    if (filename.ends_with(u".pic")) {
      Fill(image, 3, 3, 0x300000);
      return 0;
    }
    if (filename.ends_with(u".bad")) Fill(image, 5, 5, 0x500000);
    return 1;
  }
  void SetColor(int32_t color) override { colors.push_back(color); }
  std::vector<std::u16string> asked;
  std::vector<int32_t> colors;
};

class BItemViewer : public test::BItemFixture {
 protected:
  BItemViewer() {
    std::string tmpl = (fs::temp_directory_path() / "twviewerXXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) dir = tmpl;
  }
  ~BItemViewer() override {
    SetMainWindowPort(&app);
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  // The system's name of a file in the folder.
  std::u16string Path(const std::string& name) const { return FromNativePath((dir / name).string()); }
  // A bitmap of w x h in colour, written into the folder.
  void Bitmap(const std::string& name, int32_t w, int32_t h, int32_t colour) {
    CtwBBI im;
    Fill(im, w, h, colour);
    ASSERT_EQ(im.SaveToBitmap(Path(name), false, u""), 0) << name;
  }
  void Text(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // The viewer showing the given file of the folder.
  BItem& Showing(const std::string& name) {
    BItem& w = Open(kItemFileViewer);
    w.FilePath = Path(name);
    w.StepFile(0);
    return w;
  }
  std::string Shown() const {
    return fs::path(NativePath(item->FilePath)).filename().string();
  }

  fs::path dir;
};

TEST_F(BItemViewer, NextSkipsUnreadableFilesAndWraps) {
  ASSERT_FALSE(dir.empty());
  Bitmap("a.bmp", 2, 2, 0x100000);
  Text("b.txt", "not a picture");
  Bitmap("c.bmp", 3, 1, 0x200000);
  BItem& w = Showing("a.bmp");
  EXPECT_EQ(w.g.Width(), 2);
  ToolBoxClick(10, 5);  // 次へ
  EXPECT_EQ(Shown(), "c.bmp");
  EXPECT_EQ(w.g.Width(), 3);
  EXPECT_EQ(w.g.dwGetPixel(1, 0) & 0xFFFFFF, 0x200001);
  // b.txt was offered to the plug-ins, which refused it.
  ASSERT_EQ(app.spiLoads.size(), 1u);
  EXPECT_EQ(app.spiLoads[0], Path("b.txt"));
  ToolBoxClick(32, 0);  // 次へ again: wraps to the first
  EXPECT_EQ(Shown(), "a.bmp");
  EXPECT_EQ(w.g.Width(), 2);
  ToolBoxClick(42, 15);  // 前へ on the first: the last loadable file
  EXPECT_EQ(Shown(), "c.bmp");
  ToolBoxClick(72, 15);
  EXPECT_EQ(Shown(), "a.bmp");
}

TEST_F(BItemViewer, AFolderWithNothingElseLoadableComesBackToTheCurrentFile) {
  ASSERT_FALSE(dir.empty());
  Bitmap("only.bmp", 4, 4, 0x100000);
  Text("x.txt", "x");
  Text("y.bmp", "BM truncated");
  BItem& w = Showing("only.bmp");
  for (int32_t step : {1, -1}) {
    w.StepFile(step);
    EXPECT_EQ(Shown(), "only.bmp") << step;
    EXPECT_EQ(w.g.Width(), 4) << step;
  }
}

TEST_F(BItemViewer, WithoutACurrentFileTheStepButtonsDoNothing) {
  ASSERT_FALSE(dir.empty());
  Bitmap("a.bmp", 2, 2, 0);
  const std::u16string paths[] = {u"", Path("missing.bmp"), Path("A.BMP"), u"\\\\net\\x.bmp",
                                  Path("nofolder/a.bmp")};
  for (const std::u16string& p : paths) {
    BItem& w = Open(kItemFileViewer);
    w.FilePath = p;
    ToolBoxClick(10, 5);
    ToolBoxClick(50, 5);
    EXPECT_EQ(w.FilePath, p);
    EXPECT_EQ(w.Image().Width(), 1);
  }
}

TEST_F(BItemViewer, ThePictureChangesOnlyWhenAReaderOrPlugInReadIt) {
  ASSERT_FALSE(dir.empty());
  Bitmap("a.bmp", 2, 2, 0x100000);
  Text("b.bad", "garbage");
  Text("c.pic", "read by the plug-in");
  Text("d.bmp", "BM\x10\x00garbage");
  PluginPort plugins;
  BItem& w = Showing("a.bmp");
  SetMainWindowPort(&plugins);
  // The plug-in wrote into its picture but failed: skipped, g untouched
  // until the plug-in's picture of c.pic.
  w.StepFile(1);
  EXPECT_EQ(Shown(), "c.pic");
  EXPECT_EQ(w.g.Width(), 3);
  ASSERT_EQ(plugins.asked.size(), 2u);
  EXPECT_EQ(plugins.asked[0], Path("b.bad"));
  // One file tried by itself (the open dialog's path): nothing readable
  // keeps the picture shown.
  for (const char* bad : {"b.bad", "d.bmp"}) {
    w.FilePath = Path(bad);
    w.StepFile(0);
    EXPECT_EQ(w.FilePath, Path(bad));
    EXPECT_EQ(w.g.Width(), 3) << bad;
    EXPECT_EQ(w.g.dwGetPixel(2, 2) & 0xFFFFFF, 0x300202) << bad;
  }
}

TEST_F(BItemViewer, OpenButtonAsksForAPictureAndShowsIt) {
  ASSERT_FALSE(dir.empty());
  Bitmap("a.bmp", 2, 2, 0x100000);
  Bitmap("b.bmp", 6, 6, 0x200000);
  test::ScriptedDialogs dialogs;
  app.susieExt = u"*.pi;*.mag";
  BItem& w = Showing("a.bmp");
  dialogs.files.push_back(std::nullopt);  // cancelled
  ToolBoxClick(100, 8);
  EXPECT_EQ(Shown(), "a.bmp");
  dialogs.files.push_back(Path("b.bmp"));
  ToolBoxClick(162, 8);
  EXPECT_EQ(Shown(), "b.bmp");
  EXPECT_EQ(w.g.Width(), 6);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  const platform::FileDialogRequest& r = dialogs.asked[1].file;
  EXPECT_FALSE(r.save);
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].description, u"画像ファイル");
  const std::vector<std::u16string> patterns = {u"*.bmp", u"*.Gif", u"*.bbi", u"*.jpeg",
                                                u"*.jpg", u"*.jpe",  u"*.pi",  u"*.mag"};
  EXPECT_EQ(r.filters[0].patterns, patterns);
  // The picture and the strip were painted: the picture's centre pixel.
  EXPECT_EQ(ClientAt(160 - 3 + 1, 120 - 3 + 2), 0x200201u);
  EXPECT_TRUE(dialogs.Spent());
}

TEST_F(BItemViewer, StripButtonsByPlaceAndOnlyForAnUpperLeftPress) {
  BItem& w = Open(kItemFileViewer);
  const struct {
    int16_t button;
    float x, y, zoom;
  } cases[] = {
      {1, 182, 2, 25},  {1, 212, 15.9f, 25}, {1, 222, 0, 50},  {1, 252, 0, 50},
      {1, 262, 0, 100}, {1, 292, 0, 100},   {1, 213, 0, 77},  {1, 221, 0, 77},
      {1, 300, 0, 77},  {1, 200, 16, 77},   {2, 200, 0, 77},  {4, 262, 0, 77},
      {1, -5, 0, 77},   {1, 37, 0, 77},      {1, 200, -3, 25},
  };
  for (const auto& c : cases) {
    w.SetZoom(77);
    ToolBoxClick(c.x, c.y, c.button);
    EXPECT_EQ(w.Zoom(), c.zoom) << c.button << " at " << c.x << ", " << c.y;
  }
}

TEST_F(BItemViewer, PaintsThePictureAtItsZoomWithMarginsInTheBackColour) {
  BItem& w = Open(kItemFileViewer);
  w.ct.SetClientSize(100, 80);
  // Nothing loaded: the client is cleared.
  w.Client->FillBox(0, 0, 99, 79, 0x0000FF);
  w.Paint();
  for (int32_t y = 0; y < 80; y += 7)
    for (int32_t x = 0; x < 100; x += 9) ASSERT_EQ(ClientAt(x, y), kFace) << x << ", " << y;

  Fill(w.g, 10, 6, 0x400000);
  const struct {
    float zoom, cx, cy;
    int32_t vx, vy, scale;
  } cases[] = {
      {100, 0, 0, 45, 37, 1},
      {200, 0, 0, 40, 34, 2},
      {400, -1, 1, 50, 16, 4},  // offsets: view pushed right and up
      {400, 1, -1, 10, 40, 4},
      {1000, 1, -1, -50, 40, 10},  // partly outside the client
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    w.SetZoom(c.zoom);
    w.SetCX(c.cx);
    w.SetCY(c.cy);
    ASSERT_EQ(w.GetViewX(), c.vx);
    ASSERT_EQ(w.GetViewY(), c.vy);
    w.Client->FillBox(0, 0, 99, 79, 0x0000FF);
    w.Paint();
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        const int32_t ix = x - c.vx, iy = y - c.vy;
        const bool inside = ix >= 0 && iy >= 0 && ix < 10 * c.scale && iy < 6 * c.scale;
        const uint32_t want =
            inside ? static_cast<uint32_t>(0x400000 + ((iy / c.scale) << 8) + ix / c.scale) : kFace;
        ASSERT_EQ(ClientAt(x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST_F(BItemViewer, AHugeViewPaintsOnlyTheClient) {
  BItem& w = Open(kItemFileViewer);
  Fill(w.g, 2000, 30, 0);
  w.SetZoom(400);
  w.SetCX(1);
  w.Paint();
  w.SetCX(-1);
  w.SetCY(1);
  w.Paint();
  EXPECT_EQ(ClientAt(0, 239), kFace);
}

TEST_F(BItemViewer, RepaintsOnTheFrameFlagButNotOnMessageWords) {
  BItem& w = Open(kItemFileViewer);
  Fill(w.g, 4, 4, 0x100000);
  w.Poll(0);  // the flags the design raised
  w.Client->FillBox(0, 0, 400, 400, 0x0000FF);
  w.Poll(-1);
  EXPECT_EQ(ClientAt(0, 0), 0xFF0000u);
  w.ct.ClientRePaint = true;
  w.Poll(0);
  EXPECT_EQ(ClientAt(0, 0), kFace);
  EXPECT_EQ(ClientAt(160, 120), 0x100202u);
  // A hidden frame paints nothing.
  w.Client->FillBox(0, 0, 400, 400, 0x0000FF);
  w.ct.Container->SetVisible(false);
  w.ct.ClientRePaint = true;
  w.Poll(0);
  EXPECT_EQ(ClientAt(0, 0), 0xFF0000u);
}

TEST_F(BItemViewer, AltLeftAndRightPickWhileOtherLeftPressesAndMiddlePan) {
  BItem& w = Open(kItemFileViewer);
  Fill(w.g, 4, 4, 0x100000);  // shown at (158, 118)
  // Alt alone: picks under the pointer, with the eyedropper pointer.
  Down(1, 160, 119, 4);
  EXPECT_EQ(app.colors.back(), 0x100102);
  EXPECT_EQ(w.Client->MouseIcon(), app.cursors[1]);
  Move(1, 161, 121, 4);
  EXPECT_EQ(app.colors.back(), 0x100303);
  Up(1, 161, 121, 4);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);
  // Outside the picture: no colour.
  const size_t picked = app.colors.size();
  Down(1, 10, 10, 4);
  Up(1, 10, 10, 4);
  EXPECT_EQ(app.colors.size(), picked);

  // Any other modifier (Space included) pans with the hand.
  for (int32_t space : {0, 1}) {
    for (int16_t shift : {0, 1, 5, 6}) {
      if (space == 0 && shift == 0) continue;
      spLibInput::KeySpace = space;
      Down(1, 160, 119, shift);
      EXPECT_EQ(w.Client->MouseIcon(), app.cursors[0]) << shift;
      Up(1, 160, 119, shift);
    }
  }
  spLibInput::KeySpace = 0;
  EXPECT_EQ(app.colors.size(), picked);

  // The right button picks, its pointer following the right button, even
  // after a left press with Alt.
  Down(1, 0, 0, 4);
  Up(1, 0, 0, 4);
  Down(2, 158, 118);
  EXPECT_EQ(app.colors.back(), 0x100000);
  EXPECT_EQ(w.Client->MouseIcon(), app.cursors[1]);
  Move(2, 158, 121);
  EXPECT_EQ(app.colors.back(), 0x100300);
  Up(2, 158, 121);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);

  // The middle button pans.
  const size_t before = app.colors.size();
  Down(4, 160, 119);
  EXPECT_EQ(w.Client->MouseIcon(), app.cursors[0]);
  Up(4, 160, 119);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);
  EXPECT_EQ(app.colors.size(), before);
}

TEST_F(BItemViewer, DraggingPansTheViewAndRepaintsAtOnce) {
  BItem& w = Open(kItemFileViewer);
  Fill(w.g, 40, 20, 0x100000);  // scroll ranges 20 and 10
  spLibInput::MouseX = 100;
  spLibInput::MouseY = 100;
  Down(1, 150, 115);
  clock.Advance(50);
  spLibInput::MouseX = 110;  // half the range to the right
  Move(1, 160, 115);
  EXPECT_FLOAT_EQ(w.CX(), -0.5f);
  // The view moved right by 10 pixels and is painted there.
  EXPECT_EQ(w.GetViewX(), 150);
  EXPECT_EQ(ClientAt(150, 110), 0x100000u);
  EXPECT_EQ(ClientAt(149, 110), kFace);
  clock.Advance(30);
  spLibInput::MouseX = 120;
  Move(1, 170, 115);
  EXPECT_FLOAT_EQ(w.CX(), -0.5f);
  Up(1, 170, 115);
}

TEST_F(BItemViewer, StripShowsItsLinesAndWhiteNameBox) {
  BItem& w = Open(kItemFileViewer);
  w.PaintToolBox();
  const platform::PictureBox& s = *w.ToolBox;
  ASSERT_EQ(s.Height(), 30);
  EXPECT_EQ(s.Pixel(310, 17) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_EQ(s.Pixel(310, 18) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(310, 28) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(310, 29) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_EQ(s.Pixel(310, 10) & 0xFFFFFF, 0xE0E0E0u);
}

TEST_F(BItemViewer, ReopenedViewerKeepsItsPictureFileAndZoom) {
  ASSERT_FALSE(dir.empty());
  Bitmap("a.bmp", 2, 2, 0x100000);
  BItem& w = Showing("a.bmp");
  ToolBoxClick(190, 4);  // 25%
  w.ct.CloseBox->FireClick();
  w.Poll(0);
  EXPECT_FALSE(w.ct.Container->Visible());
  w.UnConnect();
  w.Connect(kItemFileViewer);
  w.Show();
  EXPECT_EQ(Shown(), "a.bmp");
  EXPECT_EQ(w.g.Width(), 2);
  EXPECT_EQ(w.Zoom(), 25.0f);
  EXPECT_EQ(w.ct.WindowTitle(), u"ファイルビューア");
}

TEST_F(BItemViewer, AnimationAndBareFramesStayEmpty) {
  for (int32_t key : {kItemAnimation, kItemMoira}) {
    BItem& w = Open(key);
    w.ct.ClientRePaint = w.ct.ToolBoxRePaint = true;
    Down(1, 3, 3, 4);
    Move(1, 4, 4);
    Up(1, 4, 4);
    Down(2, 3, 3);
    Up(2, 3, 3);
    w.Poll(-1);
    ToolBoxClick(190, 4);
    EXPECT_TRUE(w.ct.Container->Visible());
    EXPECT_EQ(w.Zoom(), 100.0f);
    EXPECT_TRUE(app.colors.empty());
    for (int32_t y = 0; y < w.Client->Height(); y += 5)
      for (int32_t x = 0; x < w.Client->Width(); x += 5) ASSERT_EQ(ClientAt(x, y), kFace);
  }
}

}  // namespace
}  // namespace tw
