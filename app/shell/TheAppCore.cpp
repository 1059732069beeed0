/*
 * Runs the main window's logic: start, main loop, shutdown, document slots, tool windows and the
 * current colours and tool. StartUp loads the settings and registers the first job; each Pass then
 * polls the job list, whose callbacks come back through Job_Coming to the handler of their index.
 * The setters write to AppConfig, refresh the bar texts and mostly leave message bits that PollJob
 * hands to the tool windows. Documents live in slots, one of them active, and an activation
 * counter decides which follows when that one closes. ShutDown releases the documents and tool
 * windows before the job list and saves the settings in between.
 */
#include "shell/TheAppCore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "engine/CMaxwell.h"
#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "image/CtwBBIFunction.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "platform/user_folders.h"
#include "shell/FileCommands.h"
#include "shell/KeyCommands.h"
#include "shell/PointerImages.h"
#include "shell/ViewCommands.h"
#include "shell/mdCF.h"
#include "tools/mdTool.h"
#include "tools/mdToolBrush.h"
#include "util/ApiMath.h"
#include "util/CProjectLog.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// The tool icon sheet has ten icons to a row; GetToolImage divides by this to find an icon.
constexpr int32_t kToolCells = 10;
constexpr int32_t kIconSide = 32;
constexpr int32_t kToolBarBack = 0xC0C0C0;
constexpr std::u16string_view kConfigWriteFailed =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";
// The order is that of the zoom labels and kZoomSteps, not of size; the three must stay in step.
constexpr const char16_t* kZoomCaptions[6] = {u"100%", u"200%", u"400%", u"50%", u"800%", u"25%"};

// Pads with zeros to six digits, so 255 becomes "0000FF". Longer values are not cut: a negative
// colour would show all eight digits.
std::u16string Hex6(int32_t color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(color));
  std::u16string text;
  for (const char* p = buf; *p; ++p) text.push_back(static_cast<char16_t>(*p));
  if (text.size() < 6) text.insert(0, 6 - text.size(), u'0');
  return text;
}

// A file name as one spelling: absolute, links and dots resolved where the
// file exists, letters folded to lower case.
std::u16string CanonicalKey(std::u16string_view name) {
  std::string path = NativePath(name);
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist yet. On an error the name
  // is kept as given and only its letters are folded.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (!ec) path = p.string();
  return LowerText(FromNativePath(path));
}

// The caption is moved into the matching item, so an index may occur only once in the menu.
void SetCaptionOf(MenuTable& menu, int32_t index, std::u16string caption) {
  for (MenuItem& item : menu.Items)
    if (item.Index == index) item.Caption = std::move(caption);
}

}  // namespace

// The job list and the engine object do not exist until StartUp, which is why SendJobMessage tests
// both pointers.
TheAppCore::TheAppCore(MainWindowHost& host, DocumentFiles& files) : host_(host), files_(files) {
  form_.ScaleWidth = kMainClientWidth;
  form_.ScaleHeight = kMainClientHeight;
  zoomLabelBack.fill(platform::kSysButtonFace);
  for (int32_t i = 0; i < kPointerImages; ++i) cur_images_[static_cast<size_t>(i)] = PointerImage(i);
  InstallFileMenu(*this);
  InstallViewMenu(*this);
  SetMainWindowPort(this);
}

// Without an earlier ShutDown, documents and tool windows go first, while the job list they may
// post to still exists. The main window port is withdrawn last in either case.
TheAppCore::~TheAppCore() {
  if (!shut_down_) {
    for (auto& s : slots_) s.reset();
    for (auto& w : items_) w.reset();
    m_.reset();
    job_.reset();
  }
  SetMainWindowPort(nullptr);
}

// ---------------------------------------------------------------- life

void TheAppCore::Run() {
  StartUp();
  MainLoop();
  ShutDown();
}

void TheAppCore::StartUp() {
  if (spLib* lib = spLibShared()) lib->init(true);
  ProjectLog();
  job_ = std::make_unique<CJobPlus>();
  job_->Coming.Connect([this](int32_t i, int32_t p, int32_t m) { Job_Coming(i, p, m); });
  m_ = std::make_unique<CMaxwell>();
  tool_image_ = std::make_unique<CtwBBI>();
  tool_size_image_ = std::make_unique<CtwBBI>();
  mdTool::InitToolTable();
  Busy(u"", true);
  susieSupportedExt.clear();
  if (hooks.OpenPlugins) susieSupportedExt = hooks.OpenPlugins();
  tool_image_->Load(u"\\ButtonTools.img", u"");
  tool_size_image_->Load(u"\\ButtonSize.img", u"");
  // The settings have to be loaded before the display mode, the document mode and the tool windows
  // below are set up from them.
  LoadConfig();
  Busy(u"", true);
  host_.SetupForm(0, 0, kMainClientWidth, kMainClientHeight, 9, u"MS UI Gothic");
  host_.CreateClipPictureBox();
  job_->Add(Key(kJobStartUp));
  spLibDraw::Globals().BackColor = 0;
  CMaxwellConfig& c = m_->Config();
  c.diCreateVKeyCounts = 1;
  c.WaitVsink = false;
  c.SleepTime = 1;
  c.SleepFrame = 0;
  c.ddInit = false;
  c.diInit = true;
  c.dsInit = false;
  c.GameAppService = false;
  // The configuration above is filled in before Connect, which ties the engine to the window.
  m_->Connect(&host_.EventForm(), false);
  spLibDraw::DirectDrawInitWindowed();
  host_.ProcessEvents();
  SetFullScreen(AppConfig.FullScreen);
  SetSDI(AppConfig.SDI);
  for (int32_t i = 0; i < kItemWindowSlots; ++i) {
    // Only tool windows marked visible in the settings are created; ShutDown writes that mark back
    // from the windows' state.
    if (!AppConfig.Items[i].Visible || !hooks.NewItemWindow) continue;
    items_[i] = hooks.NewItemWindow();
    if (!items_[i]) continue;
    items_[i]->Connect(i);
    items_[i]->Show();
  }
  if (AppConfig.AnimePaletteOpen && hooks.OpenAnimePalette) hooks.OpenAnimePalette();
}

void TheAppCore::ProjectLog() {
  // Applies only where the program's own project file lies beside it.
  std::u16string project = u"tintwick" + std::u16string(kProjectLogWords.extension), command;
  CProjectLog log;
  log.CreateProjectLog(project, command);
}

bool TheAppCore::Pass() {
  // A zero from the job list ends MainLoop. When the engine's poll reports nonzero, the jobs are
  // destroyed but this pass still runs to its end.
  const int32_t n = job_->Poll();
  if (n == 0) return false;
  if (m_->Poll() != 0) job_->Destroy();
  // PanFlag lasts one pass; code that wants panning to go on must set it again in the next.
  Editing().PanFlag = 0;
  if (hooks.AfterPass) hooks.AfterPass();
  return true;
}

void TheAppCore::MainLoop() {
  try {
    while (Pass()) {
    }
  } catch (const platform::ProgramEndRequested&) {
    // The user ended the program from a message box: shut down in order.
  }
}

void TheAppCore::ShutDown() {
  // A second call does nothing, and the flag also tells the destructor that everything has been
  // released.
  if (shut_down_) return;
  shut_down_ = true;
  for (auto& s : slots_) s.reset();
  for (int32_t i = 0; i < kItemWindowSlots; ++i) {
    if (!items_[i]) continue;
    // Visibility must be read before the window is destroyed and stored before SaveConfig below. A
    // slot without a window keeps the setting it had.
    AppConfig.Items[i].Visible = items_[i]->Visible();
    items_[i].reset();
  }
  if (m_) m_->UnConnect();
  AppConfig.Maximized = host_.State() == platform::WindowState::Maximized;
  if (hooks.ClosePopups) hooks.ClosePopups();
  // A failed save is only reported; the shutdown goes on.
  if (!SaveConfig())
    platform::Ask().Message(std::u16string(kConfigWriteFailed), platform::ProgramTitle(),
                            platform::MessageButtons::Ok);
  if (hooks.CloseNumericSelect) hooks.CloseNumericSelect();
  if (hooks.CloseLineTool) hooks.CloseLineTool();
  tool_image_.reset();
  tool_size_image_.reset();
  m_.reset();
  job_.reset();
  ReleaseSpLibShared();
}

// Cancel is only ever set to true here, so the caller must pass it in as false. The palette is
// asked first, and its refusal leaves every document untouched. Documents are then asked in slot
// order: if slots 0 and 1 agree and slot 2 refuses, the first two have already closed and the
// window stays open with the rest.
void TheAppCore::QueryUnload(bool& Cancel) {
  if (frmAnimePaletteExist && hooks.AnimePaletteUnloadALT && hooks.AnimePaletteUnloadALT()) {
    Cancel = true;
    return;
  }
  // Noted while the palette still exists, so that the next StartUp can open it again.
  AppConfig.AnimePaletteOpen = frmAnimePaletteExist;
  if (frmAnimePaletteExist && hooks.UnloadAnimePalette) hooks.UnloadAnimePalette();
  for (int32_t i = 0; i < kDocumentSlots; ++i) {
    if (!slots_[i]) continue;
    if (!files_.Hide(*slots_[i])) {
      Cancel = true;
      return;
    }
  }
}

// Lists the folders in order of preference: documents, home, then the one holding the settings
// file. Names that are empty or not absolute are dropped, so the list can be empty.
std::vector<std::u16string> TheAppCore::BackupFolders() {
  std::vector<std::u16string> out;
  // The document adds the trailing separator and passes over repeats.
  const auto add = [&out](const std::string& native) {
    if (!native.empty() && native[0] == '/') out.push_back(FromNativePath(native));
  };
  platform::UserFolders& user = platform::CurrentUserFolders();
  add(user.Folder(platform::UserFolder::Documents));
  add(user.Folder(platform::UserFolder::Home));
  const std::string config = ConfigWritePath();
  if (!config.empty()) add(std::filesystem::path(config).parent_path().string());
  return out;
}

void TheAppCore::BackUpChangedDocuments() {
  std::vector<std::u16string> folders;
  for (auto& doc : slots_) {
    if (!doc || !doc->Dialog.ALTTest) continue;
    bool changed = false;
    doc->Dialog.ALTTest(changed);
    if (!changed) continue;
    // The folders are looked up at the first changed document and reused for the others; with
    // nothing changed they are not looked up at all.
    if (folders.empty()) folders = BackupFolders();
    doc->CreateEmergencyBackup(folders);
  }
}

void TheAppCore::Unload() { host_.EventForm().RequestUnload(); }

// LookupKey takes the modifier state first. Both values are int16_t, so swapping them would still
// compile.
void TheAppCore::KeyDown(int16_t KeyCode, int16_t Shift) { RunKeyCommand(*this, LookupKey(Shift, KeyCode)); }

void TheAppCore::DropFiles(const std::vector<std::u16string>& files) {
  if (files.empty()) return;
  const std::u16string& name = files.front();
  // Only the first dropped file is opened. With every slot taken NewDocumentSlot returns nonzero
  // and the drop is ignored.
  if (NewDocumentSlot() != 0) return;
  BWork* doc = Act();
  if (doc == nullptr) return;
  // LoadDocument returns true on failure or cancel. The slot just made is then closed again,
  // except in SDI mode, where NewDocumentSlot may have handed back the document that was already
  // open.
  if (!files_.LoadDocument(*doc, name)) {
    files_.Show(*doc);
  } else if (!AppConfig.SDI) {
    CloseDocumentSlot();
  }
}

// ---------------------------------------------------------------- jobs

void TheAppCore::SendJobMessage(int32_t key, int32_t param, int32_t msg) {
  if (job_) job_->SendMessage(key, param, msg);
  if (m_) m_->NoteActivity();
}

void TheAppCore::Job_Coming(int32_t Index, int32_t param, int32_t msg) {
  switch (Index) {
    case kJobStartUp: StartupJob(Index, param, msg); break;
    case kJobFrame: PollJob(Index, param, msg); break;
    case kJobDisplayModes: ModeJob(Index, param, msg); break;
    case kJobMessages: MessageJob(Index, param, msg); break;
    default: break;
  }
}

void TheAppCore::StartupJob(int32_t, int32_t param, int32_t) {
  if (param != 0) return;
  // The frame job is added before the start job is removed, so the list holds a job throughout.
  job_->Add(Key(kJobFrame));
  job_->Remove(Key(kJobStartUp));
  // The loaded values go through the setters, which bring the swatches and labels into line and
  // clamp the tool and its size.
  SetColor(AppConfig.Color);
  SetBkColor(AppConfig.BKColor);
  SetTool(AppConfig.Tool);
  SetToolSize(AppConfig.ToolSize);
  const std::u16string command = hooks.CommandLine ? hooks.CommandLine() : std::u16string();
  if (!command.empty() && NewDocumentSlot() == 0 && Act() != nullptr) {
    BWork& doc = *Act();
    if (files_.LoadDocument(doc, command))
      CloseDocumentSlot();
    else
      files_.Show(doc);
  }
  // Reached without a command line file, but also after one failed to load and its slot was
  // closed, so the program starts with a blank document in both cases.
  if (Act() == nullptr && NewDocumentSlot() == 0 && Act() != nullptr) {
    BWork& doc = *Act();
    doc.initw = std::min(AppConfig.NewSize.Width, kNewDocumentMaxSide);
    doc.inith = std::min(AppConfig.NewSize.Height, kNewDocumentMaxSide);
    files_.NewDocument(doc);
    files_.Show(doc);
  }
}

// Returns the next zoom for a wheel turn: a positive wheel makes the image smaller, a negative one
// larger. Above 100 the step is 100, below it the value halves or doubles: 300, 200, 100, 50, 25
// and back.
int32_t TheAppCore::WheelZoom(int32_t wheel, int32_t z) {
  if (wheel >= 0) {
    if (z == 100) return 50;
    if (z == 50) return 25;
    return z - 100;
  }
  if (z == 50) return 100;
  if (z == 25) return 50;
  return z + 100;
}

void TheAppCore::PollJob(int32_t, int32_t param, int32_t) {
  if (param != 0) return;
  // Documents are polled before the tool windows, so message bits they raise reach the windows in
  // the same pass.
  for (int32_t i = 0; i < kDocumentSlots; ++i)
    if (slots_[i]) files_.Poll(*slots_[i]);
  for (int32_t i = 0; i < kItemWindowSlots; ++i)
    if (items_[i]) items_[i]->Poll(PendingItemMessages);
  if (PendingItemMessages != 0 && m_) m_->NoteActivity();
  // Cleared only after every window has been given the same bits; clearing earlier would starve
  // the later ones.
  PendingItemMessages = 0;
  const int32_t wheel = spLibInput::MouseWheel;
  if (wheel != 0) {
    if (BWork* doc = Act()) doc->SetZoom(WheelZoom(wheel, doc->Zoom()));
  }
}

void TheAppCore::ModeJob(int32_t, int32_t param, int32_t) {
  if (param != 0) return;
  // The job removes itself, so the modes are applied once for each time it is added.
  job_->Remove(Key(kJobDisplayModes));
  SetFullScreen(AppConfig.FullScreen);
  SetSDI(AppConfig.SDI);
}

void TheAppCore::MessageJob(int32_t, int32_t param, int32_t msg) {
  switch (param) {
    case kCloseDocumentParam:
      CloseDocumentSlot(msg);
      break;
    case kLabelClickParam:
      SendJobMessage(Key(kJobMessages), kLabelPopupParam, msg);
      break;
    case kLabelPopupParam: {
      // Labels 0 to 2, file, edit and view, have a pop-up menu here; the size and settings labels
      // do not.
      if (msg < 0 || msg > 2 || !hooks.ShowPopupMenu) return;
      try {
        // Both flags concern the edit menu only, so the clipboard is not queried for the other
        // labels.
        const bool paste = msg == 1 && host_.ClipboardHasBitmap();
        const bool trim = msg == 1 && Editing().OverlayState == kOverlaySelection;
        hooks.ShowPopupMenu(msg, paste, trim);
      } catch (const std::exception&) {
        // A menu that cannot be shown is left out.
      }
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- interface

BWork* TheAppCore::Act() {
  // The active slot can be empty, as after the last document closed, so callers must expect
  // nullptr.
  if (active_slot_ < 0 || active_slot_ >= kDocumentSlots) return nullptr;
  return slots_[active_slot_].get();
}

BWork* TheAppCore::Slot(int32_t slot) const {
  if (slot < 0 || slot >= kDocumentSlots) return nullptr;
  return slots_[slot].get();
}

ItemWindow* TheAppCore::ItemWindowAt(int32_t key) const {
  if (key < 0 || key >= kItemWindowSlots) return nullptr;
  return items_[key].get();
}

void TheAppCore::OpenItemWindow(int32_t key) {
  if (key < 0 || key >= kItemWindowSlots) return;
  std::unique_ptr<ItemWindow>& w = items_[static_cast<size_t>(key)];
  if (!w) {
    if (!hooks.NewItemWindow) return;
    w = hooks.NewItemWindow();
    if (!w) return;
  } else {
    // A window already open is reused: UnConnect stores its place and size before Connect binds it
    // again.
    w->UnConnect();
  }
  w->Connect(key);
  w->Show();
}

void TheAppCore::LabelBottomLeft(int32_t label, int32_t& x, int32_t& y) const {
  // An unknown label yields the bar's own corner. With the bar at (0, 0), the view label (left 96,
  // height 18) gives (96, 18).
  x = Option1.Left;
  y = Option1.Top;
  if (label < 0 || label >= static_cast<int32_t>(kMenuLabels.size())) return;
  const BarRect& r = kMenuLabels[static_cast<size_t>(label)].Place;
  x += r.Left;
  y += r.Top + r.Height;
}

void TheAppCore::SetColor(int32_t color) {
  AppConfig.Color = color;
  SendItemMessage(kItemMessageColor);
  // The swatch gets the flipped colour, while AppConfig and the hexadecimal label keep the value
  // as passed.
  PBoxSelectColor = ApiMath::Math_FlipColor(color);
  lbcolor = Hex6(color);
}

// Unlike SetColor, this sends no message to the tool windows and has no label to update.
void TheAppCore::SetBkColor(int32_t color) {
  AppConfig.BKColor = color;
  PBoxSelectBKColor = ApiMath::Math_FlipColor(color);
}

void TheAppCore::FlipFBColor() {
  // Both colours are read first, because SetColor overwrites AppConfig.Color.
  const int32_t fore = AppConfig.Color, back = AppConfig.BKColor;
  SetColor(back);
  SetBkColor(fore);
}

void TheAppCore::SetTool(int32_t tool) {
  tool = std::clamp(tool, 0, mdTool::kToolCount - 1);
  AppConfig.Tool = tool;
  // A selection or floating paste does not outlive a change of tool; the repaint below follows
  // this reset.
  Editing().OverlayState = kOverlayNone;
  SendItemMessage(kItemMessageTool);
  lbtoolname = mdTool::ToolName(tool);
  if (BWork* doc = Act()) doc->RePaint();
  // Both option windows are closed before one may open, so at most the one belonging to the new
  // tool remains.
  if (hooks.CloseNumericSelect) hooks.CloseNumericSelect();
  if (hooks.CloseLineTool) hooks.CloseLineTool();
  if (tool == 3 && hooks.OpenNumericSelect) hooks.OpenNumericSelect();
  if (tool == 13 && hooks.OpenLineTool) hooks.OpenLineTool();
}

void TheAppCore::SetToolSize(int32_t size) {
  // Sizes outside 1 to 20 are pulled to the nearer end: 0 becomes 1 and 25 becomes 20.
  // BuildBrushShape is passed no size, so it has to stay after the store into AppConfig.
  size = std::clamp(size, 1, 20);
  AppConfig.ToolSize = size;
  SendItemMessage(kItemMessageToolSize);
  lbtoolsize = DecimalText(size) + u"pt";
  mdTool::BuildBrushShape();
}

std::unique_ptr<CtwBBI> TheAppCore::GetToolImage(int32_t tool, int32_t backColor) {
  auto icon = std::make_unique<CtwBBI>();
  icon->CreateBBI(kIconSide, kIconSide, 0);
  icon->ChooseColor((backColor >> 16) & 0xFF, (backColor >> 8) & 0xFF, backColor & 0xFF, 0);
  if (tool_image_) {
    // Tool 13 is column 3 of row 1, so its icon is read from (96, 32). Without the sheet the
    // result is a plain square of the background colour.
    BBIFunction().BBIBltKeying(*icon, *tool_image_, 0, 0, kIconSide, kIconSide,
                               (tool % kToolCells) * kIconSide, (tool / kToolCells) * kIconSide);
  }
  return icon;
}

std::unique_ptr<CtwBBI> TheAppCore::GetToolSizeImage(int32_t size, int32_t backColor) {
  auto icon = std::make_unique<CtwBBI>();
  icon->CreateBBI(kIconSide, kIconSide, 0);
  icon->ChooseColor((backColor >> 16) & 0xFF, (backColor >> 8) & 0xFF, backColor & 0xFF, 0);
  if (tool_size_image_) {
    // Sizes count from 1 and the icons lie in one row: size 5 is read from x = 128.
    BBIFunction().BBIBltKeying(*icon, *tool_size_image_, 0, 0, kIconSide, kIconSide,
                               (size - 1) * kIconSide, 0);
  }
  return icon;
}

void TheAppCore::Busy(std::u16string_view text, bool clear) {
  // Full screen has no caption to write to.
  if (AppConfig.FullScreen) return;
  std::u16string caption = clear ? platform::ProgramTitle() : std::u16string(text);
  // With a document open its name goes in front, as in "name - text". The window is touched only
  // if the caption really differs.
  if (BWork* doc = Act()) caption = files_.GetCaption(*doc) + u" - " + caption;
  if (host_.Caption() != caption) host_.SetCaption(caption);
}

int32_t TheAppCore::TestOpenDocuments(std::u16string_view filename) {
  const std::u16string want = CanonicalKey(filename);
  for (const auto& s : slots_) {
    if (!s) continue;
    const std::u16string name = files_.GetName(*s);
    // Untitled documents have no name and never match. Both names are brought to the same
    // spelling, so a relative and an absolute path to one file count as equal.
    if (!name.empty() && CanonicalKey(name) == want) return 1;
  }
  return 0;
}

int32_t TheAppCore::SPILoad(CtwBBI& image, std::u16string_view filename) {
  if (!hooks.PluginRead) return 1;
  // Decoded aside: the image changes only when a picture came.
  std::unique_ptr<CtwBBI> decoded;
  int32_t result = 1;
  try {
    result = hooks.PluginRead(decoded, filename);
  } catch (...) {
    return 1;
  }
  // Only results 0 and 24 with a picture present count as success. After 24 every pixel is made
  // opaque, whatever alpha the reader left.
  if ((result != 0 && result != 24) || !decoded) return 1;
  if (result == 24) {
    for (int32_t y = 0; y < decoded->Height(); ++y)
      for (int32_t x = 0; x < decoded->Width(); ++x) {
        uint8_t r, g, b, a;
        decoded->GetPixel(x, y, r, g, b, a);
        decoded->SetPixel(x, y, r, g, b, 255);
      }
  }
  image.CreateBBICopy(*decoded);
  return 0;
}

std::u16string TheAppCore::ZoomLabelCaption(int32_t index) {
  return index >= 0 && index < 6 ? kZoomCaptions[index] : u"";
}

platform::GdiBitmapRef TheAppCore::CurImage(int32_t index) {
  if (index < 0 || index >= kPointerImages) return nullptr;
  return cur_images_[static_cast<size_t>(index)];
}

void TheAppCore::SetZoomLabelBackColor(int32_t index, uint32_t toolkitColor) {
  if (index >= 0 && index < 6) zoomLabelBack[static_cast<size_t>(index)] = toolkitColor;
}

// ---------------------------------------------------------------- slots

int32_t TheAppCore::NewDocumentSlot() {
  // SDI mode has one document: an existing one is handed back as it is, and only without one is a
  // new one put in slot 0. The call therefore cannot fail in this mode.
  if (AppConfig.SDI) {
    if (Act() == nullptr) {
      slots_[0] = std::make_unique<BWork>();
      active_slot_ = 0;
    }
    Act()->ItemKey = active_slot_;
    Act()->ItemPri = activation_counter_;
    open_count_ = 1;
    return 0;
  }
  int32_t free = -1;
  for (int32_t i = 0; i < kDocumentSlots && free < 0; ++i)
    if (!slots_[i]) free = i;
  // Full slots are reported before the active document is touched, so a failed call changes
  // nothing.
  if (free < 0) return 1;
  if (BWork* doc = Act()) {
    if (doc->ct.Container != nullptr) {
      last_x_ = doc->ct.Container->Left();
      last_y_ = doc->ct.Container->Top();
    }
    // Must come before active_slot_ changes, as Act() would otherwise return another document.
    doc->DisActive();
  }
  active_slot_ = free;
  slots_[free] = std::make_unique<BWork>();
  slots_[free]->ItemKey = free;
  // The rising counter stamps each document, so the highest ItemPri marks the one activated last.
  slots_[free]->ItemPri = activation_counter_;
  ++activation_counter_;
  ++open_count_;
  return 0;
}

void TheAppCore::CloseDocumentSlot(std::optional<int32_t> slot) {
  const int32_t s = slot.value_or(active_slot_);
  if (s < 0 || s >= kDocumentSlots) return;
  // The count drops only if the slot held a document, so closing a slot twice does not lower it
  // twice.
  if (slots_[s]) {
    slots_[s].reset();
    --open_count_;
  }
  if (s == active_slot_) SetActiveDocument(std::nullopt);
}

// Without a slot, picks the document activated last: with ItemPri 4, 7 and 5 in slots 0 to 2 it
// takes slot 1.
void TheAppCore::SetActiveDocument(std::optional<int32_t> slot) {
  int32_t choice = -1;
  if (slot) {
    choice = *slot;
  } else {
    int32_t best = 0;
    for (int32_t i = 0; i < kDocumentSlots; ++i)
      if (slots_[i] && slots_[i]->ItemPri > 0 && slots_[i]->ItemPri > best) {
        best = slots_[i]->ItemPri;
        choice = i;
      }
  }
  if (choice == active_slot_) return;
  if (choice >= kDocumentSlots) return;
  Editing().OverlayState = kOverlayNone;
  // When the active document has just been closed its slot is already empty, and this step is
  // skipped.
  if (BWork* doc = Act()) doc->DisActive();
  // With no document left, slot 0 becomes active although empty, and the tool windows are told so
  // that they stop showing the old one.
  if (choice < 0) choice = 0;
  active_slot_ = choice;
  if (!slots_[choice]) {
    SendItemMessage(kItemMessageHistory | kItemMessageDocument | kItemMessageRealSize);
    return;
  }
  slots_[choice]->Active();
  slots_[choice]->ItemPri = activation_counter_;
  ++activation_counter_;
}

void TheAppCore::SetFullScreen(bool on) {
  if (on) {
    // The maximized state is noted before the window is set to normal, so that leaving full screen
    // can restore it.
    AppConfig.Maximized = host_.State() == platform::WindowState::Maximized;
    if (AppConfig.Maximized) host_.SetState(platform::WindowState::Normal);
    host_.SetFrameless(true);
  } else {
    host_.SetFrameless(false);
    host_.SetupForm(0, 0, kMainClientWidth, kMainClientHeightWindowed, 9, u"MS UI Gothic");
    host_.SetState(AppConfig.Maximized ? platform::WindowState::Maximized
                                       : platform::WindowState::Normal);
  }
  AppConfig.FullScreen = on;
  // The caption names the mode the item will switch to, not the current one.
  SetCaptionOf(FileMenu, kFileMenuFullScreen,
               std::u16string(u"表示モード変更 : ") + (on ? u"ウィンドウに変更する" : u"フルスクリーンに変更する") +
                   u" [F]");
}

void TheAppCore::SetSDI(bool on) {
  // SDI mode is refused while more than one document is open, and the setting and the menu caption
  // then stay with MDI.
  if (on && open_count_ > 1) {
    on = false;
  } else if (BWork* doc = Act()) {
    files_.Show(*doc);
  }
  AppConfig.SDI = on;
  SetCaptionOf(FileMenu, kFileMenuSDI,
               std::u16string(u"編集モード変更 : ") + (on ? u"MDIに変更する" : u"SDIに変更する"));
}

}  // namespace tw
