// Picture boxes on the screen: every box of a form is shown by a widget
// child of one area widget (a box inside another box by a child of that
// box's widget), placed, stacked and shown as the box is, painting the
// box's buffer. The toolkit's mouse events on a widget go to its box's
// listeners, in the box's pixels; the widget pressed keeps the events
// until the last button is released, and a click is a release over the
// box. A widget the toolkit shows (again) asks its box to paint. The
// box's size is the one that counts: its resize listeners hear of every
// size change, and a widget resized by anything else goes back to it. The
// box's own pointer picture shows as the cursor over it, its acting point
// at the picture's centre.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/picture_box.h"

namespace tw::platform {

class QtPictureBoxWidget final : public QWidget {
 public:
  // Shows a box of `form` (neither owned); after each mouse event,
  // afterEvent runs (it may be empty).
  QtPictureBoxWidget(PictureBoxForm& form, PictureBox& box, QWidget* parent,
                     std::function<void()> afterEvent);
  // The box while the form still holds it, else nullptr.
  PictureBox* Box() const;
  // Place, size and visibility from the box.
  void Follow();
  // The cursor from the box's pointer.
  void FollowPointer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class QtPictureBoxes;
  PictureBoxForm& form_;
  PictureBox* box_;
  std::u16string name_;
  std::function<void()> after_event_;
  bool following_ = false;
  // The pointer picture shown as the cursor (kept alive while shown).
  GdiBitmapRef cursor_;
  // Place among its siblings when last stacked; -1 never.
  int32_t stacked_ = -1;
};

class QtPictureBoxes {
 public:
  // The widgets are made inside `area` (not owned).
  explicit QtPictureBoxes(QWidget& area) : area_(&area) {}
  ~QtPictureBoxes();
  QtPictureBoxes(const QtPictureBoxes&) = delete;
  QtPictureBoxes& operator=(const QtPictureBoxes&) = delete;

  // The boxes shown (not owned); nullptr shows none.
  void Attach(PictureBoxForm* form);
  // When any box may have changed since the last call: widgets for new
  // boxes, none for removed ones, places, visibility and stacking as the
  // boxes have them, and the shown ones repainted.
  void Sync();
  // The widget of a box, nullptr when it has none.
  QtPictureBoxWidget* WidgetOf(const PictureBox* box) const;

 private:
  void SyncLevel(const std::vector<PictureBox*>& boxes, QWidget* parent,
                 std::map<const PictureBox*, QPointer<QtPictureBoxWidget>>& seen);
  void Clear();

  QPointer<QWidget> area_;
  PictureBoxForm* form_ = nullptr;
  std::map<const PictureBox*, QPointer<QtPictureBoxWidget>> widgets_;
  uint64_t synced_ = 0;
  bool any_ = false;
};

}  // namespace tw::platform
