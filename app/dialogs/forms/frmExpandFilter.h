// The edge-preserving blur ("輪郭を残してぼかす"): seven scroll bars with
// their captions and values, reset and two presets, the original-image
// box and the 600 x 600 preview panned by dragging. The filter is the
// ExpandFilter it holds; its parameters go to the settings record when
// the dialog is destroyed, confirmed or not.
#pragma once

#include <QDialog>
#include <array>

#include "dialogs/ExpandFilter.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace tw {

class PictureBox;

inline constexpr int kBlurBars = 7;

class frmExpandFilter final : public QDialog {
 public:
  explicit frmExpandFilter(QWidget* owner = nullptr, CtwBBIFunction& ops = BBIFunction());
  ~frmExpandFilter() override;

  // The image (kept, not owned): parameters, view and first preview.
  void Setup(CtwBBI& b);
  // The filter with the current parameters on b in place.
  void Mage(CtwBBI& b) { filter_.Mage(b); }
  bool isOK = false;
  ExpandFilter& Filter() { return filter_; }

  PictureBox* Picture1 = nullptr;
  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // キャンセル
  std::array<QPushButton*, 3> Command3{};  // リセット, プリセット１, プリセット２
  QCheckBox* Check1 = nullptr;
  std::array<QLabel*, kBlurBars> Label1{}, Label2{};
  std::array<QScrollBar*, kBlurBars> HScroll1{};

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Scroll bars from the parameters, without their change events.
  void ShowParams();
  void UpdatePreview();

  ExpandFilter filter_;
  bool Loading = false;
};

}  // namespace tw
