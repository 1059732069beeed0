// The small modal dialog in which the user enters the animation sheet's
// size and its cell size. The caller sets the four values, calls
// SetupAnimeSize, shows the dialog modally and reads Result and, when it
// is true, the four values (each held to its bounds on OK).
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class frmAnimeSize final : public QDialog {
 public:
  explicit frmAnimeSize(QWidget* owner = nullptr);

  int32_t UniWidth = 0, UniHeight = 0, SelWidth = 0, SelHeight = 0;
  // True after OK.
  bool Result = false;

  // Writes the four values into the text boxes; Result becomes false.
  void SetupAnimeSize();

  // Sheet width, sheet height, cell width, cell height.
  std::array<QLineEdit*, 4> Text1{};
  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // キャンセル

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Ok();
};

}  // namespace tw
