// A selection of the X display (the clipboard) read on a connection of
// its own: an owner that does not answer costs at most a bounded wait
// and never holds up the toolkit's connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw::platform {

enum class SelectionStatus {
  Ok,
  NoDisplay,  // no X display could be reached
  NoOwner,    // nobody holds the selection
  NoAnswer,   // the owner did not answer within the bound
  Refused,    // the owner refused the conversion
  TooLarge,   // more bytes than the limit
};

class XSelection {
 public:
  // selection: an atom name ("CLIPBOARD"); bound: the longest wait for
  // each answer of the owner (a whole transfer gets ten of them).
  XSelection(const char* selection, std::chrono::milliseconds bound);
  ~XSelection();
  XSelection(const XSelection&) = delete;
  XSelection& operator=(const XSelection&) = delete;

  // Whether the display was reached.
  bool Connected() const;
  // The names of the targets the owner offers.
  SelectionStatus Targets(std::vector<std::string>& names);
  // The selection converted to target: at most limit bytes, large ones
  // taken in the owner's increments.
  SelectionStatus Read(const std::string& target, size_t limit, std::vector<uint8_t>& bytes);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tw::platform
