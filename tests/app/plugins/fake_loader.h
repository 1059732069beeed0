// A loader whose modules are tables of functions: a test names a module
// by its path and says which entry points it has and what they answer.
// Modules need no file; paths are compared as given.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugins/LocalMemory.h"
#include "plugins/susiectl.h"

namespace tw::test {

// With nothing changed, a module is a picture plug-in that loads, accepts any file and gives no
// picture.
struct FakeModule {
  // Bit e set: entry point e is exported.
  uint32_t exports = (1u << spi::kGetPluginInfo) | (1u << spi::kIsSupported) | (1u << spi::kGetPicture);
  // Answers of GetPluginInfo by info number (missing: 0).
  std::map<int32_t, std::string> info;
  // When set, it replaces the info table. It gets the text already filled with buflen spaces, and
  // its result is returned as it is.
  std::function<int32_t(int32_t infono, std::string& text, int32_t buflen)> pluginInfo;
  // When empty, every file is accepted with 1.
  std::function<int32_t(const std::string& file, const uint8_t* head)> isSupported;
  // When empty, GetPicture answers -1.
  std::function<int32_t(const spi::Source&, SpiHandle&, SpiHandle&)> getPicture;
  std::function<int32_t(const spi::Source&, SpiHandle&)> getArchiveInfo;
  // When false, loading gives 0, just as for a path that is not in the table.
  bool loadable = true;
  // When true, SPIFreeLibrary answers 0 and the module stays loaded.
  bool freeFails = false;
};

// Keeps the path, not the module, for each loaded id and looks the module up again on each call. A
// test can therefore change a module's answers after it has been loaded.
class FakeLoader final : public spi::Loader {
 public:
  // Entries should stay while loaded: looking up a removed one would create a default module in
  // its place.
  std::map<std::u16string, FakeModule> modules;
  // Only IsSupported, GetPicture and GetPreview calls are recorded.
  std::vector<std::string> calls;  // entry names in call order

  // A path already loaded gives its existing id. Loads are not counted, so a single free drops the
  // module however often it was loaded.
  uint32_t SPILoadLibrary(std::u16string_view path) override {
    auto it = modules.find(std::u16string(path));
    if (it == modules.end() || !it->second.loadable) return 0;
    for (auto& [id, p] : loaded_)
      if (p == it->first) return id;
    loaded_[next_] = it->first;
    // Ids start at 1, as 0 means failure, and are not used again after a free.
    return next_++;
  }
  int32_t SPIFreeLibrary(uint32_t module) override {
    auto it = loaded_.find(module);
    if (it == loaded_.end()) return 0;
    if (modules[it->second].freeFails) return 0;
    loaded_.erase(it);
    return 1;
  }
  uint32_t GetModuleHandle(std::u16string_view path) override {
    for (auto& [id, p] : loaded_)
      if (p == path) return id;
    return 0;
  }
  // The value is only a non-zero mark that the entry exists, even for entry 0; it cannot be
  // called.
  uintptr_t GetProcAddress(uint32_t module, spi::Entry e) override {
    FakeModule* m = Find(module);
    return m && ((m->exports >> e) & 1u) ? 0x100u + e : 0;
  }
  int32_t GetPluginInfo(uint32_t module, int32_t infono, std::string& text, int32_t buflen) override {
    FakeModule* m = Find(module);
    if (!m) return -1;
    // The spaces stand for a buffer the plug-in has not fully written. For ABC and a buflen of 200
    // the text is ABC, a zero and 196 spaces, and the result is 3. A text that fills the buffer
    // gets no closing zero.
    text.assign(static_cast<size_t>(buflen), ' ');
    if (m->pluginInfo) return m->pluginInfo(infono, text, buflen);
    auto it = m->info.find(infono);
    if (it == m->info.end()) return 0;
    const size_t n = std::min(it->second.size(), static_cast<size_t>(buflen));
    std::memcpy(text.data(), it->second.data(), n);
    if (n < text.size()) text[n] = '\0';
    return static_cast<int32_t>(n);
  }
  int32_t IsSupported(uint32_t module, const std::string& file, const uint8_t* head) override {
    calls.push_back("IsSupported");
    FakeModule* m = Find(module);
    if (!m) return -1;
    return m->isSupported ? m->isSupported(file, head) : 1;
  }
  int32_t GetPictureInfo(uint32_t, const spi::Source&, uint32_t, SpiPictureInfo&) override {
    return -1;
  }
  // Previews are recorded but always answer -1, even when getPicture is set.
  int32_t GetPicture(uint32_t module, bool preview, const spi::Source& src, uint32_t,
                     SpiHandle& a, SpiHandle& b, SpiProgressCallback) override {
    calls.push_back(preview ? "GetPreview" : "GetPicture");
    FakeModule* m = Find(module);
    if (!m || preview || !m->getPicture) return -1;
    return m->getPicture(src, a, b);
  }
  int32_t GetArchiveInfo(uint32_t module, const spi::Source& src, uint32_t, SpiHandle& h) override {
    FakeModule* m = Find(module);
    if (!m || !m->getArchiveInfo) return -1;
    return m->getArchiveInfo(src, h);
  }
  int32_t GetFileInfo(uint32_t, const spi::Source&, uint32_t, const std::string&, SpiFileInfo&) override {
    return -1;
  }
  int32_t GetFile(uint32_t, const spi::Source&, uint32_t, const std::string&, SpiHandle&,
                  SpiProgressCallback) override {
    return -1;
  }
  int32_t ConfigurationDlg(uint32_t, intptr_t, int32_t) override { return -1; }

  size_t LoadedCount() const { return loaded_.size(); }

 private:
  // Null for an id that was never given out or has been freed.
  FakeModule* Find(uint32_t module) {
    auto it = loaded_.find(module);
    return it == loaded_.end() ? nullptr : &modules[it->second];
  }
  std::map<uint32_t, std::u16string> loaded_;
  uint32_t next_ = 1;
};

// A block of bytes as a new local-memory handle.
inline SpiHandle BlockOf(const void* data, size_t n) {
  // The caller owns the block. With n of 0 the copy is skipped, so data may be null then.
  const SpiHandle h = local::Alloc(0, n);
  if (n) std::memcpy(local::Lock(h), data, n);
  local::Unlock(h);
  return h;
}

}  // namespace tw::test
