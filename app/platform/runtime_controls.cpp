/*
 * Keeps a form's controls in a map by name, which owns them, so pointers handed out last until
 * that name is removed or replaced. Timers run only when TickTimers is called.
 */
#include "platform/runtime_controls.h"

namespace tw::platform {

HeadlessForm::HeadlessForm() = default;
HeadlessForm::~HeadlessForm() = default;

AddStatus HeadlessForm::AddControl(ControlKind kind, const std::u16string& name,
                                   RuntimeControl*& out) {
  out = nullptr;
  // A name clash is reported before the failure flags are looked at, and a failed call leaves out
  // null.
  if (controls_.count(name) != 0) return AddStatus::NameExists;
  if ((kind == ControlKind::Timer && failTimer) || (kind == ControlKind::PictureBox && failPicture))
    return AddStatus::Failed;
  std::unique_ptr<RuntimeControl> control;
  if (kind == ControlKind::Timer) {
    auto t = std::make_unique<Timer>();
    t->name = name;
    control = std::move(t);
  } else {
    auto p = std::make_unique<Picture>();
    p->name = name;
    control = std::move(p);
  }
  out = control.get();
  controls_[name] = std::move(control);
  return AddStatus::Added;
}

void HeadlessForm::RemoveControl(const std::u16string& name) { controls_.erase(name); }

namespace {
struct Static : RuntimeControl {
  std::u16string name;
  std::u16string Name() const override { return name; }
};
}  // namespace

void HeadlessForm::AddStatic(const std::u16string& name) {
  auto s = std::make_unique<Static>();
  s->name = name;
  // Unlike AddControl, this replaces and destroys a control already under that name.
  controls_[name] = std::move(s);
}

void HeadlessForm::TickTimers() {
  // A tick may add or remove controls: collect the handlers first.
  std::vector<std::function<void()>> due;
  for (auto& [name, c] : controls_)
    if (auto* t = dynamic_cast<Timer*>(c.get()); t != nullptr && t->enabled && t->onTick)
      due.push_back(t->onTick);
  for (auto& f : due) f();
}

HeadlessForm::Timer* HeadlessForm::FindTimer(const std::u16string& name) {
  auto it = controls_.find(name);
  // The cast gives null when the name belongs to another kind of control.
  return it == controls_.end() ? nullptr : dynamic_cast<Timer*>(it->second.get());
}

HeadlessForm::Picture* HeadlessForm::FindPicture(const std::u16string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : dynamic_cast<Picture*>(it->second.get());
}

}  // namespace tw::platform
