/*
 * Creates the filter dialog for a given kind behind one common interface. Launched owns the form
 * together with a small callable that hides how each form takes its image, so the caller can hand
 * over, show, query and destroy them all alike.
 */
#include "dialogs/forms/FilterDialogForms.h"

#include "dialogs/forms/frmChannelFilter.h"
#include "dialogs/forms/frmExpandFilter.h"
#include "dialogs/forms/frmFilter.h"
#include "dialogs/forms/frmText.h"

namespace tw {
namespace {

// Form: a dialog with a public isOK; hand: its hand-over call.
template <class Form, class Hand>
class Launched final : public LaunchedFilterDialog {
 public:
  // The form is built with its owner here but stays hidden until ShowModal.
  Launched(QWidget* owner, Hand hand) : form_(owner), hand_(hand) {}
  void HandOver(CtwBBI& work, BWork& document) override { hand_(form_, work, document); }
  void ShowModal() override { form_.exec(); }
  // The form is a member and outlives exec(), so its result can still be read after the dialog
  // closes.
  bool isOK() const override { return form_.isOK; }

 private:
  Form form_;
  Hand hand_;
};

template <class Form, class Hand>
std::unique_ptr<LaunchedFilterDialog> Make(QWidget* owner, Hand hand) {
  // Callers name Form, while Hand is deduced from the lambda, whose type cannot be written out.
  return std::make_unique<Launched<Form, Hand>>(owner, hand);
}

}  // namespace

std::unique_ptr<LaunchedFilterDialog> LoadFilterDialog(FilterDialogKind kind, QWidget* owner) {
  switch (kind) {
    case FilterDialogKind::ChannelMixer:
      return Make<frmChannelFilter>(
          owner, [](frmChannelFilter& f, CtwBBI& work, BWork& doc) { f.Connect(work, doc); });
    case FilterDialogKind::CompositeFilter:
      // This form takes no document, so the lambda drops it to fit the common call.
      return Make<frmFilter>(owner, [](frmFilter& f, CtwBBI& work, BWork&) { f.Connect(work); });
    case FilterDialogKind::PhotoNoiseCleaner:
      return Make<frmExpandFilter>(owner,
                                   [](frmExpandFilter& f, CtwBBI& work, BWork&) { f.Setup(work); });
    case FilterDialogKind::TextInput:
      return Make<frmText>(owner, [](frmText& f, CtwBBI& work, BWork&) { f.Connect(work); });
  }
  // Reached only for a value outside the enumerators.
  return nullptr;
}

}  // namespace tw
