// The platform's windows, forms, controls and fonts over Qt widgets, the
// screen and cursor of the running application, and text drawn on an
// image.
#pragma once

#include <QFont>
#include <QPoint>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/window.h"

class QAction;

namespace tw::platform {

// The Qt family standing for a face name, and whether it is installed.
QString QtFamily(std::u16string_view face);
bool QtFamilyInstalled(const QString& family);

// The font of a widget. A face set is reported back as set when its
// family is installed, else the family Qt actually chose is reported.
class QtFont final : public Font {
 public:
  explicit QtFont(QWidget* widget) : widget_(widget) {}
  std::u16string Name() const override;
  void SetName(std::u16string_view face) override;
  int32_t Size() const override;
  void SetSize(int32_t points) override;
  int32_t Charset() const override { return charset_; }
  void SetCharset(int32_t charset) override { charset_ = charset; }
  // The font as Qt takes it.
  QFont Get() const;

 private:
  QPointer<QWidget> widget_;
  std::u16string requested_;
  int32_t charset_ = 1;
};

// Any widget as a window: positions in pixels, twips at 15 per pixel.
class QtWindow : public virtual Window {
 public:
  explicit QtWindow(QWidget* widget) : widget_(widget) {}
  ScreenRect WindowRect() const override;
  void ClientSize(int32_t& w, int32_t& h) const override;
  void ClientToScreen(int32_t& x, int32_t& y) const override;
  double LeftTwips() const override;
  double TopTwips() const override;
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  int32_t SetWindowPos(int32_t insertAfter, int32_t x, int32_t y, int32_t w, int32_t h,
                       uint32_t flags) override;
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override;
  QWidget* Widget() const { return widget_; }

 protected:
  QPointer<QWidget> widget_;
};

// A child widget or a menu entry of a form.
class QtControl final : public Control {
 public:
  explicit QtControl(QWidget* widget) : widget_(widget), window_(widget) {}
  explicit QtControl(QAction* action) : action_(action), window_(nullptr) {}
  std::u16string Name() const override;
  bool IsMenuItem() const override { return action_ != nullptr; }
  void SetVisible(bool visible) override;
  bool SetFont(const Font& font) override;
  Window* AsWindow() override { return widget_ ? &window_ : nullptr; }
  int32_t CaretLine() const override;
  // The widget or menu entry shown (nullptr once it is gone).
  const QObject* Object() const {
    if (widget_) return widget_.data();
    return action_.data();
  }

 private:
  QPointer<QWidget> widget_;
  QPointer<QAction> action_;
  QtWindow window_;
};

// A top-level widget as a form. Its controls are its named child widgets
// and the entries of its menus.
class QtForm final : public Form, public QtWindow {
 public:
  explicit QtForm(QWidget* widget);
  ~QtForm() override;
  QtForm(const QtForm&) = delete;
  QtForm& operator=(const QtForm&) = delete;
  WindowState State() const override;
  bool IsTopmost() const override;
  std::u16string Caption() const override;
  void SetCaption(std::u16string_view caption) override;
  void RemoveCaptionFrame() override;
  Font& FormFont() override { return font_; }
  std::vector<Control*> Controls() override;
  void StartSystemMove() override;

 private:
  // Watches the objects of the last walk for anything that changes what a
  // walk finds: children added, removed or restacked, names, separators.
  class TreeWatch;

  QtFont font_;
  // The list handed out last, kept while the same objects are found.
  std::vector<std::unique_ptr<QtControl>> controls_;
  std::vector<Control*> handed_;
  std::unique_ptr<TreeWatch> watch_;
};

// Takes the pointer's place from the mouse, enter and leave events of the
// application's windows (the input filter passes every event here).
void NotePointerEvent(QObject* watched, QEvent* event);

// The running application's screen, cursor and event queue.
class QtDesktop final : public Desktop {
 public:
  double ScreenWidthTwips() override;
  double ScreenHeightTwips() override;
  double TwipsPerPixelX() override { return 15; }
  double TwipsPerPixelY() override { return 15; }
  void CursorPos(int32_t& x, int32_t& y) override;
  void SetCursorPos(int32_t x, int32_t y) override;
  void ProcessEvents() override;

  // Asking the display server for the pointer is a round trip, and the
  // main loop asks on every pass. While the pointer is over one of the
  // application's windows its moves arrive as events, so the server is
  // asked again only after a second without one (in case a leave went
  // unreported); elsewhere an answer is kept for 8 ms, well under one
  // frame. Times come from the platform clock.
  static constexpr uint32_t kCursorPosKeptMs = 8;
  static constexpr uint32_t kCursorPosKeptInsideMs = 1000;

 private:
  QPoint cursor_;
  bool answered_ = false;
  uint32_t answer_at_ = 0;
  // The last window report served, by its count.
  uint64_t taken_serial_ = 0;
  bool taken_ = false;
  uint32_t taken_at_ = 0;
};

// Text drawn on an image (a picture box's buffer).
class QtImageCanvas final : public TextCanvas {
 public:
  explicit QtImageCanvas(QImage* image) : image_(image) {}
  void SetForeColor(uint32_t bgr) override;
  void SetFont(const Font& font) override;
  void DrawText(std::u16string_view text, int32_t x, int32_t y) override;
  void TextExtent(std::u16string_view text, int32_t& w, int32_t& h) override;

 private:
  QImage* image_;
  QColor color_ = Qt::black;
  QFont font_;
};

}  // namespace tw::platform
