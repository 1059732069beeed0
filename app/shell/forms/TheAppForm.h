// The main window as a Qt widget: its area shows the picture boxes of the
// documents and tool windows, each by a child widget that takes its own
// mouse events, and the label and tool bars; it passes a close request to
// the main window's logic before the frame pump sees it, previews the keys
// pressed in it and its child windows for the logic's key table, and
// turns dropped local files into file names. Everything else is the
// logic's (TheAppCore).
#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/picture_box.h"
#include "platform/qt/qt_event_form.h"
#include "platform/qt/qt_picture_boxes.h"
#include "shell/MainWindowHost.h"
#include "shell/forms/MainBarsForm.h"

namespace tw {

class TheAppCore;

class TheAppWidget final : public QWidget {
 public:
  TheAppWidget();
  // The boxes shown and the logic told of closes and drops (not owned).
  void Attach(platform::PictureBoxForm* boxes, TheAppCore* core);
  // Brings the boxes' widgets in line when any picture box changed.
  void RefreshIfChanged();
  platform::QtPictureBoxes& Boxes() { return shown_; }
  // What a drop hands the logic: the local regular files among the URLs.
  void Dropped(const QList<QUrl>& urls);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SyncForm();

  platform::PictureBoxForm* boxes_ = nullptr;
  TheAppCore* core_ = nullptr;
  platform::QtPictureBoxes shown_{*this};
};

// The window for TheAppCore.
class TheAppForm final : public MainWindowHost {
 public:
  TheAppForm();
  ~TheAppForm() override;
  void Attach(TheAppCore* core);
  TheAppWidget& Widget() { return *widget_; }
  // The bars, while a logic is attached.
  MainBarsForm* Bars() { return bars_.get(); }
  // After a pass of the main loop: the boxes' widgets and the bars brought
  // in line with the logic, the bars above the frames.
  void Refresh();

  platform::EventForm& EventForm() override;
  std::u16string Caption() override;
  void SetCaption(std::u16string_view caption) override;
  platform::WindowState State() override;
  void SetState(platform::WindowState state) override;
  void SetupForm(int32_t left, int32_t top, int32_t clientW, int32_t clientH, int32_t fontSize,
                 std::u16string_view fontName) override;
  void SetFrameless(bool frameless) override;
  void CreateClipPictureBox() override;
  void ProcessEvents() override;
  bool ClipboardHasBitmap() override;

 private:
  class Events;
  class CloseFilter;
  class KeyPreview;
  std::unique_ptr<TheAppWidget> widget_;
  std::unique_ptr<Events> events_;
  std::unique_ptr<MainBarsForm> bars_;
  std::unique_ptr<KeyPreview> keys_;
  TheAppCore* core_ = nullptr;
};

}  // namespace tw
