// A selection of the X display (the clipboard) read on a connection of
// its own: an owner that does not answer costs at most a bounded wait
// and never holds up the toolkit's connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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

// Bytes a selection gave: the reply that carried them as they came (no
// copy), or, for a transfer in increments, pages mapped for them that grow
// in place, so the old and the new buffer never live side by side.
class SelectionBytes {
 public:
  SelectionBytes() = default;
  ~SelectionBytes();
  SelectionBytes(SelectionBytes&& other) noexcept;
  SelectionBytes& operator=(SelectionBytes&& other) noexcept;
  SelectionBytes(const SelectionBytes&) = delete;
  SelectionBytes& operator=(const SelectionBytes&) = delete;

  std::span<const uint8_t> Span() const { return {data_, size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes held for them.
  size_t Capacity() const { return capacity_; }
  void Clear();

  // Takes a reply allocated with malloc whose n bytes start at value.
  void Adopt(void* reply, const uint8_t* value, size_t n);
  // Appends n bytes; the buffer grows to at most `most` bytes. False, with
  // nothing appended, when they would pass most or no memory is left.
  bool Append(const uint8_t* bytes, size_t n, size_t most);

 private:
  void* reply_ = nullptr;
  uint8_t* map_ = nullptr;
  size_t mapped_ = 0;  // pages of map_, in bytes
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class XSelection {
 public:
  // selection: an atom name ("CLIPBOARD"); bound: the longest wait for
  // each answer of the owner. Everything asked of one XSelection together
  // (the targets, then the picture) gets ten of them, counted from here.
  XSelection(const char* selection, std::chrono::milliseconds bound);
  ~XSelection();
  XSelection(const XSelection&) = delete;
  XSelection& operator=(const XSelection&) = delete;

  // Whether the display was reached.
  bool Connected() const;
  // The names of the targets the owner offers.
  SelectionStatus Targets(std::vector<std::string>& names);
  // The selection converted to target: at most limit bytes, large ones
  // taken in the owner's increments. Only the owner's answer to this
  // request counts; a late answer to an earlier one is passed over.
  SelectionStatus Read(const std::string& target, size_t limit, SelectionBytes& bytes);
  // The most bytes the buffer of the last Read held at once, refused
  // transfers included.
  size_t LastReadHeld() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tw::platform
