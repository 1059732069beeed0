// The text dialog ("文字の入力"): one multi-line text box and no way to
// confirm, so isOK stays false and its launcher never takes anything back.
#pragma once

#include <QDialog>

#include "image/CtwBBI.h"

class QPlainTextEdit;

namespace tw {

class frmText final : public QDialog {
 public:
  explicit frmText(QWidget* owner = nullptr);

  // The work image, kept (not owned) and not changed.
  void Connect(CtwBBI& cg) { image_ = &cg; }
  bool isOK = false;

  QPlainTextEdit* Text1 = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CtwBBI* image_ = nullptr;
};

}  // namespace tw
