// The floating window frame of every document and tool window: five
// picture boxes made on the owner form (the whole frame, the client, the
// toolbox strip, the close box and the resize box). The frame draws its
// title strip and border, moves when its title strip or margin is dragged,
// resizes when its resize box is dragged, and reports what happened only
// through four flags that its owner reads and clears once a frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/picture_box.h"

namespace tw {

class ToolContainer {
 public:
  ToolContainer() = default;
  // Drops the picture boxes.
  ~ToolContainer();
  ToolContainer(const ToolContainer&) = delete;
  ToolContainer& operator=(const ToolContainer&) = delete;

  // ---- Flags the owner reads and clears ----
  bool ClientRePaint = false;
  bool ToolBoxRePaint = false;
  bool ContainerHide = false;
  bool ContainerActive = false;

  // Limits of the outer size while the user resizes; 0 means none.
  int32_t MaxWidth = 0;
  int32_t MaxHeight = 0;
  int32_t MinWidth = 0;
  int32_t MinHeight = 0;

  // The five boxes (nullptr before Connect, or when the form refused one).
  platform::PictureBox* Container = nullptr;
  platform::PictureBox* Client = nullptr;
  platform::PictureBox* ToolBox = nullptr;
  platform::PictureBox* CloseBox = nullptr;
  platform::PictureBox* ScaleBox = nullptr;

  // Makes the five boxes on the owner form.
  void Connect(platform::PictureBoxForm& ownerForm);
  // The same inside an owner picture box, which then bounds moves and
  // resizes.
  void Connect2(platform::PictureBoxForm& ownerForm, platform::PictureBox& ownerPictureBox);
  // Removes the five boxes from the form (their names become free) and
  // drops the owner; nothing when not connected.
  void UnConnect();

  // Sets the look and the client size and paints the frame. Colours are
  // toolkit colours; ControlColor and EnabledScale have no effect.
  void Design(int32_t Width, int32_t Height, int32_t ControlSize, uint32_t ControlColor,
              int32_t WindowSpace, uint32_t WindowColor, uint32_t WindowBorder,
              const std::u16string& WindowTitle, uint32_t WindowTitleColor, bool VisibleClose,
              bool VisibleScale, bool EnabledClose, bool EnabledScale, bool WindowIn,
              int32_t ToolBoxSize);
  void SetContainerBorder(uint32_t WindowBorder);
  void SetContainerCaption(const std::u16string& WindowTitle);
  // Sizes the frame for a client of Width x Height and lays it out.
  void SetClientSize(int32_t Width, int32_t Height);

  // The outer size a resize may take: owner maxima, then minima, then
  // room for one client pixel, then 40 x 40 at least.
  void ClampSize(int32_t& w, int32_t& h) const;

  int32_t ControlSize() const { return control_size_; }
  int32_t WindowSpace() const { return window_space_; }
  int32_t ToolBoxSize() const { return toolbox_size_; }
  const std::u16string& WindowTitle() const { return title_; }
  uint32_t WindowBorder() const { return border_; }
  // 0 idle, 1 resizing, 2 moving.
  int32_t DragMode() const { return drag_mode_; }

 private:
  platform::PictureBox* AddPictureBox(const std::u16string& prefix, platform::PictureBox* parent,
                                      int32_t& number);
  void Layout();
  void PaintFrame();
  void DesignBox(platform::PictureBox* box, std::u16string_view glyph, bool visible);
  // The owner's scale size and client origin on the screen.
  void OwnerArea(int32_t& w, int32_t& h, int32_t& sx, int32_t& sy) const;
  void Listen();

  void ContainerDown(float x, float y);
  void ContainerMove(float x, float y);
  void ContainerUp();
  void ScaleDown(float x, float y);
  void ScaleMove(float x, float y);

  platform::PictureBoxForm* owner_ = nullptr;
  platform::PictureBox* owner_box_ = nullptr;
  // Number behind each box's prefix (0: no box).
  int32_t numbers_[5] = {};

  int32_t control_size_ = 11;
  int32_t toolbox_size_ = 0;
  int32_t window_space_ = 3;
  uint32_t border_ = 0;
  std::u16string title_;
  bool visible_close_ = false;
  bool enabled_close_ = false;
  bool visible_scale_ = false;
  bool enabled_scale_ = false;
  bool window_in_ = false;

  int32_t drag_mode_ = 0;
  float pointer_x_ = 0, pointer_y_ = 0;
  float grab_x_ = 0, grab_y_ = 0;
  float frame_w_ = 0, frame_h_ = 0;
  uint32_t last_step_ = 0;
};

}  // namespace tw
