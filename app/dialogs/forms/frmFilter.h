// The composite filter dialog ("複合フィルタ"): 22 slider bars with their
// caption labels, the filtered preview, OK, cancel, reset, the settings
// files and the original-image box. The values and the chain are the
// CompositeFilter it holds; they go to the settings record when the
// dialog is destroyed, confirmed or not.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "dialogs/CompositeFilter.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tw {

class PictureBox;

class frmFilter final : public QDialog {
 public:
  explicit frmFilter(QWidget* owner = nullptr, CtwBBIFunction& ops = BBIFunction());
  ~frmFilter() override;

  // The image (kept, not owned) to filter; the preview is filtered once.
  void Connect(CtwBBI& cg);
  // Written: clamped, the bar repainted, refiltered, the preview drawn.
  void SetValue(int i, float v);
  float Value(int i) const { return filter_.Value(i); }
  bool isOK = false;

  CompositeFilter& Filter() { return filter_; }
  // True while the preview shows the unfiltered image.
  bool ShowsOriginal() const { return original_; }

  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // キャンセル
  QPushButton* Command3 = nullptr;  // リセット
  QPushButton* Command4 = nullptr;  // ．．．
  QPushButton* Command5 = nullptr;  // 保存
  QCheckBox* Check1 = nullptr;      // 元画像を表示
  QWidget* PBoxMenu = nullptr;
  PictureBox* Picture1 = nullptr;
  QLabel* Label2 = nullptr;
  std::array<QLabel*, kFilterValueCount> Label1{};
  std::array<QWidget*, kFilterValueCount> Bar{};

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DrawBar(int i);
  void DrawPreview();
  void DrawOriginal();
  void RedrawAll();
  void ApplyOuterSize();
  void Ok();
  void BarMouse(int i, int phase, double x);
  void PaintBar(int i, QWidget* bar);

  CompositeFilter filter_;
  bool BarDrag = false;
  bool original_ = false;
  // The size of the window with its frame, set again when first shown
  // (the frame is known once the window exists); empty when none is set.
  QSize outer_;
};

}  // namespace tw
