#include "util/ApiDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/launcher.h"
#include "support/fake_clock.h"
#include "util/text_codec.h"

namespace tw {
namespace {

using namespace platform;
using test::FakeClock;

// ---- Fakes: a desktop, dialogs that answer from a script, windows ----

struct FakeDesktop final : Desktop {
  // Installed for the lifetime of the object. The destructor clears the pointer so that later
  // tests never reach a dead desktop; for the same reason two of these must not overlap, as the
  // first to go would uninstall the other.
  FakeDesktop() { SetDesktop(this); }
  ~FakeDesktop() override { SetDesktop(nullptr); }
  double ScreenWidthTwips() override { return wtw; }
  double ScreenHeightTwips() override { return htw; }
  double TwipsPerPixelX() override { return tpp; }
  double TwipsPerPixelY() override { return tpp; }
  // Reads the same fields that SetCursorPos writes, so a test can move the pointer either through
  // the code under test or by assigning cx and cy.
  void CursorPos(int32_t& x, int32_t& y) override { x = cx, y = cy; }
  void SetCursorPos(int32_t x, int32_t y) override { cx = x, cy = y; }
  void ProcessEvents() override { ++events; }
  // Sizes are in twips: 1920 pixels at 15 twips each. Tests change the three values separately to
  // reach the rounding and the zero divisor.
  double wtw = 1920 * 15, htw = 1080 * 15, tpp = 15;
  int32_t cx = 0, cy = 0;
  int events = 0;
};

// Gives the same scripted answer to file and folder dialogs. An answer without a value, which is
// the initial state, means the user cancelled. File requests are kept in call order, so asked[1]
// is the second file dialog of the test.
struct ScriptedDialogs final : Dialogs {
  ScriptedDialogs() { SetDialogs(this); }
  ~ScriptedDialogs() override { SetDialogs(nullptr); }
  std::optional<std::u16string> FileDialog(const FileDialogRequest& r) override {
    asked.push_back(r);
    return answer;
  }
  std::optional<std::u16string> FolderDialog(Window* owner, const std::u16string& title) override {
    folderOwner = owner;
    folderTitle = title;
    return answer;
  }
  std::vector<FileDialogRequest> asked;
  std::optional<std::u16string> answer;
  Window* folderOwner = nullptr;
  std::u16string folderTitle;
};

struct FakeFont final : Font {
  // Faces the "system" knows; others are refused and report "Fallback".
  std::u16string Name() const override { return name; }
  void SetName(std::u16string_view face) override {
    ++nameSets;
    // A refused face changes the name to something other than what was asked for, so a caller can
    // notice the refusal only by reading Name back.
    name = face == u"Unknown Face" ? u"Fallback" : std::u16string(face);
  }
  int32_t Size() const override { return size; }
  void SetSize(int32_t s) override { size = s; }
  int32_t Charset() const override { return charset; }
  void SetCharset(int32_t c) override { charset = c; }
  std::u16string name = u"ＭＳ Ｐゴシック";
  int32_t size = 12;
  int32_t charset = 0;
  int nameSets = 0;
};

// A window placed at left, top of its parent's client area (the screen for
// a top-level one), with a frame of fw, fh around the client area.
struct FakeWindow : Window {
  // Positions are relative to the parent, so the parent's client origin is added to obtain screen
  // coordinates; for a top-level window that origin stays 0.
  ScreenRect WindowRect() const override {
    return {originX + left, originY + top, originX + left + width, originY + top + height};
  }
  void ClientSize(int32_t& w, int32_t& h) const override { w = width - fw, h = height - fh; }
  // The side borders are fw / 2 each and the bottom border is taken to be as thick, which leaves
  // the rest of fh above the client area. A frame of 8 by 30 puts the client origin 4 right and 26
  // down.
  void ClientToScreen(int32_t& x, int32_t& y) const override {
    x += originX + left + fw / 2;
    y += originY + top + (fh - fw / 2);
  }
  // Uses a fixed 15 twips per pixel and does not follow a changed tpp in FakeDesktop.
  double LeftTwips() const override { return left * 15.0; }
  double TopTwips() const override { return top * 15.0; }
  // The scale size is independent of width and height, so a test that needs a certain client
  // extent in scale units must set it itself.
  double ScaleWidth() const override { return scaleW; }
  double ScaleHeight() const override { return scaleH; }
  int32_t SetWindowPos(int32_t after, int32_t x, int32_t y, int32_t w, int32_t h,
                       uint32_t flags) override {
    // The call is recorded with its raw arguments before the flags are looked at. A recorded x or
    // w may therefore never have been applied; check the flags or the window's own fields for the
    // effect.
    calls.push_back({after, x, y, w, h, flags});
    // The comma operator puts both assignments under the one condition.
    if (!(flags & kPosNoMove)) left = x, top = y;
    if (!(flags & kPosNoSize)) width = w, height = h;
    // Only the two topmost values change the state. kInsertTop reorders the window without
    // touching it, so placing or sizing a form leaves topmost as it was.
    if (!(flags & kPosNoZOrder) && after == kInsertTopmost) topmost = true;
    if (!(flags & kPosNoZOrder) && after == kInsertNotTopmost) topmost = false;
    return 1;
  }
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override {
    // Recorded only: the geometry stays as it is, and the separate list shows which of the two
    // calls was used.
    moved.push_back({0, x, y, w, h, 0});
  }
  struct Call {
    int32_t after, x, y, w, h;
    uint32_t flags;
  };
  int32_t originX = 0, originY = 0;  // the parent's client origin on screen
  int32_t left = 0, top = 0, width = 100, height = 50, fw = 0, fh = 0;
  double scaleW = 100, scaleH = 50;
  bool topmost = false;
  std::vector<Call> calls, moved;
};

struct FakeControl final : Control {
  FakeControl(std::u16string n, bool menu, FakeWindow* w = nullptr) : name(std::move(n)), menu(menu), window(w) {}
  std::u16string Name() const override { return name; }
  bool IsMenuItem() const override { return menu; }
  void SetVisible(bool v) override { visible = v; }
  // Menu items refuse a font and keep an empty fontFace, which lets a test tell refusal from
  // success.
  bool SetFont(const Font& f) override {
    if (menu) return false;
    fontFace = f.Name();
    return true;
  }
  // Null unless the test supplied a window; a control with one is what hasPictureBox and Client
  // find.
  Window* AsWindow() override { return window; }
  int32_t CaretLine() const override { return caret; }
  std::u16string name;
  bool menu;
  FakeWindow* window;
  bool visible = true;
  std::u16string fontFace;
  int32_t caret = -1;
};

// Forwards all geometry to an inner FakeWindow, so the recorded calls of a form are found in
// win.calls. The frame of 8 by 30 inside 308 by 230 gives a client area of 300 by 200.
struct FakeForm final : Form {
  FakeForm() {
    win.fw = 8;
    win.fh = 30;
    win.width = 308;
    win.height = 230;
  }
  ScreenRect WindowRect() const override { return win.WindowRect(); }
  void ClientSize(int32_t& w, int32_t& h) const override { win.ClientSize(w, h); }
  void ClientToScreen(int32_t& x, int32_t& y) const override { win.ClientToScreen(x, y); }
  double LeftTwips() const override { return win.LeftTwips(); }
  double TopTwips() const override { return win.TopTwips(); }
  double ScaleWidth() const override { return win.ScaleWidth(); }
  double ScaleHeight() const override { return win.ScaleHeight(); }
  int32_t SetWindowPos(int32_t a, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t f) override {
    return win.SetWindowPos(a, x, y, w, h, f);
  }
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override { win.MoveAndSize(x, y, w, h); }
  WindowState State() const override { return state; }
  bool IsTopmost() const override { return win.topmost; }
  std::u16string Caption() const override { return caption; }
  void SetCaption(std::u16string_view c) override {
    caption = c;
    // Counted because setting the same text again would leave no trace in caption.
    ++captionSets;
  }
  void RemoveCaptionFrame() override { framed = false; }
  Font& FormFont() override { return font; }
  // The pointers are borrowed; the form's own list keeps the controls alive.
  std::vector<Control*> Controls() override {
    std::vector<Control*> out;
    for (auto& c : controls) out.push_back(c.get());
    return out;
  }
  void StartSystemMove() override { ++systemMoves; }

  FakeWindow win;
  WindowState state = WindowState::Normal;
  std::u16string caption = u"Form1";
  int captionSets = 0;
  bool framed = true;
  FakeFont font;
  std::vector<std::unique_ptr<FakeControl>> controls;
  int systemMoves = 0;
};

// ---- File and folder dialogs ----

std::u16string Filter(std::initializer_list<std::u16string_view> parts) {
  // Every part is closed by a NUL, so an empty part puts two NULs in a row, which is how the cases
  // below write the end of a list.
  std::u16string s;
  for (auto p : parts) {
    s += p;
    s += u'\0';
  }
  return s;
}

TEST(ApiDialogs, BareDescriptionGetsThePatternOfTheDefaultExtension) {
  // The pattern is built from what follows the last dot, so x.y.bmp gives *.bmp and a leading dot
  // makes no difference.
  for (const char16_t* ext : {u"bmp", u".bmp", u"a.bmp", u"x.y.bmp"}) {
    const FileDialogSetup s = ApiDialogs::PrepareFileDialog(true, nullptr, u"Bitmap", ext, 1, u"",
                                                            u"", u"t");
    ASSERT_EQ(s.request.filters.size(), 1u) << ToUtf8(ext);
    EXPECT_EQ(s.request.filters[0].description, u"Bitmap");
    ASSERT_EQ(s.request.filters[0].patterns.size(), 1u);
    EXPECT_EQ(s.request.filters[0].patterns[0], u"*.bmp");
    EXPECT_EQ(s.request.defaultExt, u"bmp");
  }
  // Without a default extension a bare description offers no pattern.
  const FileDialogSetup none = ApiDialogs::PrepareFileDialog(false, nullptr, u"Bitmap", u"", 0,
                                                             u"", u"", u"");
  ASSERT_EQ(none.request.filters.size(), 1u);
  EXPECT_TRUE(none.request.filters[0].patterns.empty());
}

TEST(ApiDialogs, FilterListTranslation) {
  struct Case {
    std::u16string list;
    std::vector<FileFilter> want;
  };
  // Texts with embedded NULs need an explicit length, here 12, because a string built from the
  // bare literal would stop at the first NUL.
  const std::vector<Case> cases = {
      {Filter({u"画像", u"*.bbi;*.BMP; *.png", u"All", u"*.*"}),
       {{u"画像", {u"*.bbi", u"*.BMP", u"*.png"}}, {u"All", {u"*.*"}}}},
      // Two NULs end the list; what follows is ignored.
      {Filter({u"A", u"*.a", u"", u"B", u"*.b"}), {{u"A", {u"*.a"}}}},
      // A description without patterns at the end, empty patterns dropped.
      {std::u16string(u"A\0*.a;;\0Tail", 12), {{u"A", {u"*.a"}}, {u"Tail", {}}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<FileFilter> got = ParseFilterList(c.list);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.want.size()) << ToUtf8(c.list);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.want[i].description);
      EXPECT_EQ(got[i].patterns, c.want[i].patterns) << ToUtf8(c.list) << " entry " << i;
    }
  }
  // The display text appends the patterns in brackets, joined by spaces. Brackets already in the
  // description are kept, and an entry without patterns shows a lone asterisk.
  const auto texts = FilterTexts(ParseFilterList(Filter({u"Image (old)", u"*.bmp;*.dib", u"X", u""})));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], u"Image (old) (*.bmp *.dib)");
  EXPECT_EQ(texts[1], u"X (*)");
}

TEST(ApiDialogs, NameBufferIsPaddedTo512BytesOrKeptLonger) {
  const std::u16string shortName = u"絵.bbi";  // 6 code-page bytes
  EXPECT_EQ(ApiDialogs::PrepareFileDialog(true, nullptr, u"", u"", 0, shortName, u"", u"")
                .nameBufferBytes,
            512);
  // The length is counted in code-page bytes, not in characters: 300 characters would fit into
  // 512, but at two bytes each they need 600 and the buffer grows to that.
  const std::u16string longName(300, u'あ');  // 600 code-page bytes
  const FileDialogSetup s = ApiDialogs::PrepareFileDialog(true, nullptr, u"", u"", 0, longName, u"", u"");
  EXPECT_EQ(s.nameBufferBytes, 600);
  EXPECT_EQ(s.request.defaultName, longName);
}

TEST(ApiDialogs, FileDialogsPassTheirArgumentsAndReturnTheAnswer) {
  ScriptedDialogs d;
  FakeWindow owner;
  // The answer is cut at its first NUL, so the junk behind it is dropped. The explicit length of
  // 16 covers ten characters of path, two NULs and four of junk.
  d.answer = std::u16string(u"/tmp/a.bbi\0\0junk", 16);
  EXPECT_EQ(ApiDialogs::ShowSaveDialog(&owner, Filter({u"BBI", u"*.bbi"}), u"bbi", 2, u"a",
                                       u"/tmp", u"Save it"),
            u"Z:\\tmp\\a.bbi")
      << "the file system's name in the system's form";
  ASSERT_EQ(d.asked.size(), 1u);
  // Refers into the vector, so it may be used only until the next dialog call, which can
  // reallocate the storage.
  const FileDialogRequest& r = d.asked[0];
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.confirmOverwrite);
  EXPECT_EQ(r.owner, &owner);
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(r.defaultName, u"a");
  EXPECT_EQ(r.initialFolder, u"/tmp");
  EXPECT_EQ(r.title, u"Save it");

  d.answer.reset();  // cancelled
  EXPECT_EQ(ApiDialogs::ShowLoadDialog(nullptr, u"", u"", 0, u"", u"", u""), u"");
  EXPECT_FALSE(d.asked[1].save);
  EXPECT_EQ(d.asked[1].owner, nullptr);

  d.answer = u"x";
  // The instant forms take just an owner and a filter and supply the title themselves. A name
  // without a root comes back unchanged, unlike the absolute path above.
  EXPECT_EQ(ApiDialogs::ShowSaveDialogInstant(nullptr, u"F"), u"x");
  EXPECT_EQ(d.asked[2].title, u"保存");
  EXPECT_EQ(d.asked[2].filterIndex, 0);
  EXPECT_TRUE(d.asked[2].defaultExt.empty());
  EXPECT_EQ(ApiDialogs::ShowLoadDialogInstant(nullptr, u"F"), u"x");
  EXPECT_EQ(d.asked[3].title, u"開く");
  EXPECT_FALSE(d.asked[3].save);
}

TEST(ApiDialogs, FolderDialog) {
  ScriptedDialogs d;
  FakeForm form;
  // The owner and title reach the dialog even though no answer is scripted yet; the missing answer
  // turns into an empty string.
  EXPECT_EQ(ApiDialogs::ShowFolderDialog(&form, u"選択"), u"");  // cancelled
  EXPECT_EQ(d.folderOwner, &form);
  EXPECT_EQ(d.folderTitle, u"選択");
  d.answer = std::u16string(u"/home/u\0\0\0", 10);
  EXPECT_EQ(ApiDialogs::ShowFolderDialog(&form, u"t"), u"/home/u");
  d.folderOwner = nullptr;
  // The script would still answer /home/u, so the empty result shows that a missing form is
  // refused.
  EXPECT_EQ(ApiDialogs::ShowFolderDialog(nullptr, u"t"), u"");  // needs a form
  EXPECT_EQ(d.folderOwner, nullptr);
}

TEST(ApiDialogs, HeadlessDialogsAnswerCarefully) {
  // No scripted dialogs are alive in this test, so the built-in answers apply. File and folder
  // requests count as cancelled.
  EXPECT_EQ(ApiDialogs::ShowSaveDialogInstant(nullptr, u"F"), u"");
  EXPECT_EQ(ApiDialogs::ShowFolderDialog(nullptr, u"t"), u"");
  EXPECT_EQ(Ask().Message(u"m", u"t", MessageButtons::Ok), MessageAnswer::Ok);
  // Code that runs without a user goes on past an Ok/Cancel message, while a yes/no question is
  // answered with the option that declines.
  EXPECT_EQ(Ask().Message(u"m", u"t", MessageButtons::OkCancel), MessageAnswer::Ok);
  EXPECT_EQ(Ask().Message(u"m", u"t", MessageButtons::YesNo), MessageAnswer::No);
  EXPECT_EQ(Ask().Message(u"m", u"t", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
  EXPECT_FALSE(Ask().Input(u"p", u"t", u"i").has_value());
}

// ---- Screen, mouse, text, shell ----

TEST(ApiDialogs, DesktopSize) {
  FakeDesktop d;
  EXPECT_EQ(ApiDialogs::DTWidth(), 1920);
  EXPECT_EQ(ApiDialogs::DTHeight(), 1080);
  d.wtw = d.htw = 900 * 15;  // a square screen: width from the height
  EXPECT_EQ(ApiDialogs::DTWidth(), 1200);  // 900 x 1.333 = 1199.7
  // The twips per pixel round to 15, giving 15006 / 15 = 1000.4 and so 1000. Dividing by the
  // unrounded 15.4 would give 974.
  d.wtw = 1000.4 * 15;
  d.tpp = 15.4;  // both rounded before dividing: 15006 / 15
  EXPECT_EQ(ApiDialogs::DTWidth(), 1000);
  // Rounds to 0, so the division has to be skipped and the width reported as 0.
  d.tpp = 0.2;  // no pixels to divide by
  EXPECT_EQ(ApiDialogs::DTWidth(), 0);
}

TEST(ApiDialogs, MouseAndObjects) {
  FakeDesktop d;
  ApiDialogs::SetMousePos(33, 44);
  int32_t x = 0, y = 0;
  ApiDialogs::GetMousePos(x, y);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  EXPECT_EQ(ApiDialogs::GetMouseX(), 33);
  EXPECT_EQ(ApiDialogs::GetMouseY(), 44);

  FakeWindow w;
  // A zero width, a negative height and a null window are each ignored without a call; the valid
  // request afterwards shows that the recording itself works.
  ApiDialogs::SetupObjectMove(&w, 1, 2, 0, 5);
  ApiDialogs::SetupObjectMove(&w, 1, 2, 5, -1);
  ApiDialogs::SetupObjectMove(nullptr, 1, 2, 5, 5);
  EXPECT_TRUE(w.moved.empty());
  ApiDialogs::SetupObjectMove(&w, 1, 2, 3, 4);
  ASSERT_EQ(w.moved.size(), 1u);
  EXPECT_EQ(w.moved[0].w, 3);

  FakeControl edit(u"Text1", false);
  edit.caret = 3;
  EXPECT_EQ(ApiDialogs::TextBoxCursorLine(edit), 3);
}

struct RecordingCanvas final : TextCanvas {
  void SetForeColor(uint32_t c) override { color = c; }
  void SetFont(const Font& f) override { face = f.Name(); }
  void DrawText(std::u16string_view t, int32_t x, int32_t y) override {
    text = t;
    at = {x, y};
  }
  // Each character is 7 wide and every text 13 high, so a width tells how many characters were
  // measured.
  void TextExtent(std::u16string_view t, int32_t& w, int32_t& h) override {
    w = 7 * static_cast<int32_t>(t.size());
    h = 13;
    measured = t;
  }
  // Optional, so that a colour never set can be told from black, which is 0.
  std::optional<uint32_t> color;
  std::u16string face, text, measured;
  std::pair<int32_t, int32_t> at;
};

TEST(ApiDialogs, TextGoesThroughTheSystemCodePage) {
  RecordingCanvas c;
  ApiDialogs::TextOut(c, u"絵\u00e9x", 4, 5);  // é has no code-page form
  EXPECT_EQ(c.text, u"絵?x");
  EXPECT_EQ(c.at, std::make_pair(4, 5));
  EXPECT_FALSE(c.color.has_value());
  FakeFont f;
  f.name = u"Face";
  ApiDialogs::TextOut(c, u"a", 0, 0, 0x00FF00u, &f);
  EXPECT_EQ(c.color, 0x00FF00u);
  EXPECT_EQ(c.face, u"Face");
  // Measuring uses the same converted text as drawing: three characters at 7 give 21. Measuring
  // the raw text instead could disagree with what appears on the canvas.
  EXPECT_EQ(ApiDialogs::TextWidth(c, u"ab\u00e9"), 21);
  EXPECT_EQ(c.measured, u"ab?");
  EXPECT_EQ(ApiDialogs::TextHeight(c, u"ab"), 13);
}

struct RecordingLauncher final : Launcher {
  RecordingLauncher() { SetLauncher(this); }
  ~RecordingLauncher() override { SetLauncher(nullptr); }
  bool Open(const std::string& p) override {
    // Noted before the result is returned, so refused attempts are in the list as well.
    opened.push_back(p);
    return ok;
  }
  std::vector<std::string> opened;
  bool ok = true;
};

TEST(ApiDialogs, ShellOpensThroughTheLauncher) {
  RecordingLauncher l;
  // Follows the shell convention that a result above 32 means success.
  EXPECT_GT(ApiDialogs::ShellEx(nullptr, u"C:\\絵\\a b.txt", u"-x", 1), 32);
  EXPECT_GT(ApiDialogs::ShellExplore(nullptr, u"/tmp/f"), 32);
  EXPECT_EQ(ApiDialogs::ShellEx(nullptr, u"\\\\server\\share\\a", u"", 1), 0);  // no network names
  l.ok = false;
  EXPECT_EQ(ApiDialogs::ShellEx(nullptr, u"/tmp/x", u"", 1), 0);
  // Two successes and the refused /tmp/x make three; the network name was turned down before it
  // reached the launcher.
  ASSERT_EQ(l.opened.size(), 3u);
  EXPECT_EQ(l.opened[0], "/絵/a b.txt");  // a drive letter names the root
  EXPECT_EQ(l.opened[1], "/tmp/f");
}

// ---- Dragging ----

TEST(ApiDialogs, Move2MergesFastEventsIntoOneMovePer20ms) {
  FakeClock clock;
  clock.ms = 1000;
  FakeDesktop desk;
  FakeWindow w;  // top-level, no frame
  w.left = 100;
  w.top = 50;
  ApiDialogs api;
  int32_t pointer = 110;  // screen x of the pointer
  // The drag starts with the grab point in client coordinates, 10 pixels from the left edge, and
  // later moves try to keep that point under the pointer.
  api.Move1(w, pointer - w.left, 5);
  std::vector<int32_t> lefts;
  for (int i = 0; i < 40; ++i) {
    clock.Advance(5);
    ++pointer;
    // The client coordinate is worked out from the current left edge, as a real mouse event would
    // report it, so it shrinks again after each move of the window.
    api.Move2(w, pointer - w.left, 5);
    lefts.push_back(w.left);
  }
  // The first event moves at once; then one move of 4 pixels every 4 events.
  EXPECT_EQ(lefts[0], 101);
  // Forty events 5 ms apart cover 200 ms, which at one move per 20 ms makes ten.
  EXPECT_EQ(w.calls.size(), 10u);
  for (size_t i = 1; i < w.calls.size(); ++i) {
    EXPECT_EQ(w.calls[i].x - w.calls[i - 1].x, 4) << i;
    EXPECT_EQ(w.calls[i].flags, kPosNoSize | kPosNoZOrder | kPosNoActivate);
  }
  // Whatever the last move left pending arrives with the next one.
  clock.Advance(100);
  // The pointer has not moved since the last event. The window goes from 137 to 140 and has then
  // travelled the same 40 pixels as the pointer.
  api.Move2(w, pointer - w.left, 5);
  EXPECT_EQ(w.left - 100, pointer - 110);
  EXPECT_EQ(w.top, 50);
  // Ends the drag. The following call is late enough to pass the time limit and its coordinates
  // would shift the window, so an unchanged count shows that it was ignored.
  api.Move3();
  const size_t n = w.calls.size();
  clock.Advance(100);
  api.Move2(w, 0, 0);
  EXPECT_EQ(w.calls.size(), n);
}

TEST(ApiDialogs, MoveObjectKeepsTheWindowInsideItsOwner) {
  FakeClock clock;
  clock.ms = 500;
  FakeDesktop desk;
  FakeWindow owner;
  owner.left = 200, owner.top = 100, owner.width = 80, owner.height = 60;
  FakeWindow child;
  child.originX = 200, child.originY = 100;  // the owner's client origin
  child.left = 0, child.top = 10, child.width = 100, child.height = 20;
  ApiDialogs api;
  desk.cx = 250, desk.cy = 120;
  // The first flag starts the drag and only notes the pointer; the window is not moved until a
  // later call.
  api.MoveObject(child, &owner, true, false);
  clock.Advance(25);
  // The pointer goes 40 right, but the right limit is 80 - 100 = -20. Applying the left limit last
  // brings the position back to 0.
  desk.cx = 290;  // far beyond the right edge; wider than the owner anyway
  api.MoveObject(child, &owner, false, false);
  ASSERT_EQ(child.calls.size(), 1u);
  EXPECT_EQ(child.calls[0].x, 0);  // the left edge wins
  EXPECT_EQ(child.calls[0].y, 10);

  child.width = 30;
  clock.Advance(25);
  // The pointer moves by 110 and 80, which would put the child at 110, 90; both are cut back to
  // the owner's client area.
  desk.cx = 400, desk.cy = 200;
  api.MoveObject(child, &owner, false, false);
  EXPECT_EQ(child.left, 50);  // 80 - 30
  EXPECT_EQ(child.top, 40);   // 60 - 20

  // Within 20 ms nothing moves and the pointer is not remembered.
  clock.Advance(10);
  desk.cx = 290, desk.cy = 190;
  api.MoveObject(child, &owner, false, false);
  EXPECT_EQ(child.calls.size(), 2u);
  // Together with the 10 ms before, exactly 20 ms have passed since the last move, and that is
  // enough.
  clock.Advance(10);
  api.MoveObject(child, nullptr, false, false);  // no owner: screen pixels
  EXPECT_EQ(child.calls.size(), 3u);
  // Without an owner the result is the screen position plus the pointer's movement since the last
  // accepted call, 400 to 290 and 200 to 190. Had the ignored call updated the remembered pointer,
  // the movement would be 0.
  EXPECT_EQ(child.calls[2].x, 200 + 50 - 110);
  EXPECT_EQ(child.calls[2].y, 100 + 40 - 10);

  // The second flag ends the drag, and the call after it does nothing although its time limit has
  // passed.
  api.MoveObject(child, &owner, false, true);  // ended
  clock.Advance(50);
  api.MoveObject(child, &owner, false, false);
  EXPECT_EQ(child.calls.size(), 3u);
}

// ---- Forms ----

TEST(ApiDialogs, FormHelpers) {
  FakeDesktop desk;
  FakeForm f;
  int32_t x = 1, y = 2;
  // Converts in place from client to screen coordinates; the form stands at 0, 0, so only the
  // frame's 4 and 26 are added.
  ApiDialogs::FormOnPosition(f, x, y);
  EXPECT_EQ(x, 1 + 4);
  EXPECT_EQ(y, 2 + 26);
  f.win.scaleW = 100, f.win.scaleH = 50;
  // The left and top edges belong to the area, the right and bottom ones do not. The test at -0.5
  // also shows that fractions are not cut off first, which would turn it into 0.
  EXPECT_TRUE(ApiDialogs::FormIn(f, 0, 0));
  EXPECT_FALSE(ApiDialogs::FormIn(f, 100, 0));
  EXPECT_FALSE(ApiDialogs::FormIn(f, 0, 50));
  EXPECT_FALSE(ApiDialogs::FormIn(f, -0.5, 0));
  EXPECT_TRUE(ApiDialogs::FormIn(f, 99.9, 49.9));

  ApiDialogs::FormMove(f);
  EXPECT_EQ(f.systemMoves, 1);

  EXPECT_FALSE(ApiDialogs::hasMenu(f));
  EXPECT_FALSE(ApiDialogs::hasPictureBox(f));
  // Without a picture box the form itself serves as the client window; once one is added, its
  // window takes over.
  EXPECT_EQ(ApiDialogs::Client(f), &f);
  FakeWindow pic;
  f.controls.push_back(std::make_unique<FakeControl>(u"mnuFile", true));
  f.controls.push_back(std::make_unique<FakeControl>(u"Picture1", false, &pic));
  EXPECT_TRUE(ApiDialogs::hasMenu(f));
  EXPECT_TRUE(ApiDialogs::hasPictureBox(f));
  EXPECT_EQ(ApiDialogs::Client(f), &pic);

  f.win.width = 300, f.win.height = 200;
  ApiDialogs::FormToCenter(f);
  EXPECT_EQ(f.win.left, 810);  // (1920 - 300) / 2
  EXPECT_EQ(f.win.top, 440);
  // Centring would give (1920 - 4000) / 2 = -1040, so the position is held at 0 to keep the left
  // edge on the screen.
  f.win.width = 4000;  // wider than the screen: x 0
  ApiDialogs::FormToCenter(f);
  EXPECT_EQ(f.win.left, 0);
}

TEST(ApiDialogs, SetupFormPlacesSizesAndOrders) {
  FakeDesktop desk;
  FakeForm f;
  // Only a font size of 0: size 9, no window call.
  EXPECT_FALSE(ApiDialogs::SetupForm(&f, {}, {}, {}, {}, {}, 0).has_value());
  EXPECT_TRUE(f.win.calls.empty());
  // Empty braces mean that an argument was not given, so a size of 0 still counts as a request and
  // is replaced by 9.
  EXPECT_EQ(f.font.size, 9);
  EXPECT_EQ(f.font.charset, 128);

  // Client size 200 x 100: the frame is added; the position stays.
  EXPECT_EQ(ApiDialogs::SetupForm(&f, {}, {}, 200, 100), 1);
  int32_t cw = 0, ch = 0;
  f.ClientSize(cw, ch);
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 100);
  ASSERT_EQ(f.win.calls.size(), 1u);
  // A position that was not given is masked by a flag, so the coordinates passed along have no
  // effect.
  EXPECT_EQ(f.win.calls[0].flags, kPosNoMove | kPosNoOwnerZOrder);
  EXPECT_EQ(f.win.calls[0].after, kInsertTop);

  // One size given: the other is the current client size.
  ApiDialogs::SetupForm(&f, {}, {}, {}, 70);
  f.ClientSize(cw, ch);
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 70);

  // One coordinate given: the other stays.
  f.win.left = 11, f.win.top = 22;
  ApiDialogs::SetupForm(&f, 5);
  EXPECT_EQ(f.win.left, 5);
  EXPECT_EQ(f.win.top, 22);
  EXPECT_EQ(f.win.calls.back().flags, kPosNoSize | kPosNoOwnerZOrder);

  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, 1);
  EXPECT_TRUE(f.IsTopmost());
  // A change of order alone masks both position and size, leaving the geometry as the earlier
  // calls set it.
  EXPECT_EQ(f.win.calls.back().flags, kPosNoSize | kPosNoMove);
  EXPECT_EQ(f.win.calls.back().after, kInsertTopmost);
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, 0);
  EXPECT_FALSE(f.IsTopmost());
  EXPECT_EQ(f.win.calls.back().after, kInsertNotTopmost);
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, 7);
  // Only 1 asks for topmost; 7 is handled like 0.
  EXPECT_EQ(f.win.calls.back().after, kInsertNotTopmost);
}

TEST(ApiDialogs, SetupFormOnAMinimisedOrMissingFormDoesNothing) {
  FakeDesktop desk;
  for (WindowState s : {WindowState::Minimized, WindowState::Maximized}) {
    FakeForm f;
    f.state = s;
    f.controls.push_back(std::make_unique<FakeControl>(u"m", true));
    // Every kind of change is requested at once, so the checks below would catch a part applied
    // before the state is examined.
    EXPECT_FALSE(ApiDialogs::SetupForm(&f, 1, 2, 3, 4, 1, 10, u"X", true, true).has_value());
    EXPECT_TRUE(f.win.calls.empty());
    EXPECT_EQ(f.font.size, 12);
    EXPECT_TRUE(f.framed);
    EXPECT_TRUE(f.controls[0]->visible);
  }
  EXPECT_FALSE(ApiDialogs::SetupForm(nullptr, 1, 2).has_value());
}

TEST(ApiDialogs, SetupFormCaptionMenusAndFonts) {
  FakeDesktop desk;
  FakeForm f;
  f.controls.push_back(std::make_unique<FakeControl>(u"mnuA", true));
  f.controls.push_back(std::make_unique<FakeControl>(u"Command1", false));
  // The last two arguments remove the caption frame and hide the menus. Given as false they still
  // act, as the next call shows by making the menu visible again; left out, they change nothing.
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, {}, {}, {}, false, true);
  EXPECT_TRUE(f.framed);
  EXPECT_EQ(f.captionSets, 1);
  EXPECT_FALSE(f.controls[0]->visible);
  EXPECT_TRUE(f.controls[1]->visible);
  EXPECT_EQ(desk.events, 1);
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, {}, {}, {}, true, false);
  EXPECT_FALSE(f.framed);
  EXPECT_TRUE(f.controls[0]->visible);
  // The count is cumulative: one round of event processing from the first call and two from the
  // second.
  EXPECT_EQ(desk.events, 3);

  // A name alone keeps the size; every control that takes a font gets it.
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, {}, {}, u"ＭＳ 明朝");
  EXPECT_EQ(f.font.size, 12);
  EXPECT_EQ(f.font.name, u"ＭＳ 明朝");
  EXPECT_EQ(f.controls[1]->fontFace, u"ＭＳ 明朝");
  EXPECT_TRUE(f.controls[0]->fontFace.empty());  // menus refuse
  // A size alone keeps the face.
  ApiDialogs::SetupForm(&f, {}, {}, {}, {}, {}, 14);
  EXPECT_EQ(f.font.size, 14);
  EXPECT_EQ(f.font.name, u"ＭＳ 明朝");
}

TEST(ApiDialogs, SetupFontFallsBackWhenTheFaceIsRefused) {
  FakeFont f;
  // Returns 1 when the name read back differs from the one asked for; a known face is then put in
  // its place.
  EXPECT_EQ(ApiDialogs::SetupFont(f, u"Unknown Face"), 1);
  EXPECT_EQ(f.name, u"ＭＳ ゴシック");
  EXPECT_EQ(f.charset, 128);
  FakeFont g;
  g.name = u"some face";  // accepted in another letter case
  g.charset = 1;
  // Ignores the request and always reports its name in capitals, so a result of 0 shows that the
  // comparison disregards letter case.
  struct UpperFont final : Font {
    std::u16string Name() const override { return u"ARIAL"; }
    void SetName(std::u16string_view) override {}
    int32_t Size() const override { return 0; }
    void SetSize(int32_t) override {}
    int32_t Charset() const override { return cs; }
    void SetCharset(int32_t c) override { cs = c; }
    int32_t cs = 0;
  } upper;
  EXPECT_EQ(ApiDialogs::SetupFont(upper, u"Arial"), 0);
  // The character set is applied whether or not the face was accepted.
  EXPECT_EQ(upper.cs, 128);
}

}  // namespace
}  // namespace tw
