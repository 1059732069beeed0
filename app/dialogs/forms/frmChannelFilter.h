// The channel mixer ("チャンネルミキサー"): the colour and alpha previews,
// the four lists, the alpha-making button, OK and cancel. The mix is the
// ChannelMixer it holds.
#pragma once

#include <QDialog>
#include <array>

#include "dialogs/ChannelMixer.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tw {

class PictureBox;

class frmChannelFilter final : public QDialog {
 public:
  explicit frmChannelFilter(QWidget* owner = nullptr, CtwBBIFunction& ops = BBIFunction());

  // The image and the document (kept, not owned).
  void Connect(CtwBBI& cg, BWork& Work);
  bool isOK = false;
  ChannelMixer& Mixer() { return mixer_; }

  PictureBox* Picture1 = nullptr;  // RGB
  PictureBox* Picture2 = nullptr;  // Alpha
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  std::array<QComboBox*, 4> Combo1{};
  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // キャンセル
  QPushButton* Command3 = nullptr;  // アルファ値を作成

 private:
  void PaintResult(QPainter& p, const CtwBBI& im);
  void ShowAlphaControls(bool on);

  ChannelMixer mixer_;
  bool Loading = false;
};

}  // namespace tw
