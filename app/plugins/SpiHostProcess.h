// Plug-ins in a helper process of ours: IsolatedLoader sends each
// plug-in call to the helper program (the same loader running there) and
// copies the blocks that come back, their sizes checked, into this
// process's local memory. A plug-in that crashes the helper, does not
// answer within the call limit or makes the helper answer beyond what the
// call can carry gives 255: the helper is ended (with whatever it started)
// and started again at the next call, and the module is set aside for the
// rest of the session (its calls answer 255 at once, LastCall() says why).
// Nothing a plug-in does reaches the editor's memory. Large blocks come
// back as shared memory (sealed against shrinking and checked for size
// before they are mapped). Progress callbacks do not cross into the helper.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plugins/LocalMemory.h"
#include "plugins/susiectl.h"

namespace tw::spi {

// The helper program's file name, beside the program.
inline constexpr const char* kSpiHostProgram = "tintwick-spihost";
// How long one plug-in call may take.
inline constexpr int32_t kDefaultCallLimitMs = 10000;
// Raw blocks of an answer stay below the size that goes through shared
// memory.
inline constexpr uint64_t kMaxRawBlock = local::kSharedMin - 1;

class IsolatedLoader final : public Loader {
 public:
  explicit IsolatedLoader(std::string helperProgram);
  ~IsolatedLoader() override;

  void SetCallLimitMs(int32_t ms) { limit_ms_ = ms; }
  // The helper's process id, 0 when none is running.
  pid_t HelperPid() const { return pid_; }

  uint32_t SPILoadLibrary(std::u16string_view path) override;
  int32_t SPIFreeLibrary(uint32_t module) override;
  uint32_t GetModuleHandle(std::u16string_view path) override;
  uintptr_t GetProcAddress(uint32_t module, Entry entry) override;
  int32_t GetPluginInfo(uint32_t module, int32_t infono, std::string& text,
                        int32_t buflen) override;
  int32_t IsSupported(uint32_t module, const std::string& file, const uint8_t* head) override;
  int32_t GetPictureInfo(uint32_t module, const Source& src, uint32_t flag,
                         SpiPictureInfo& info) override;
  int32_t GetPicture(uint32_t module, bool preview, const Source& src, uint32_t flag,
                     SpiHandle& hInfo, SpiHandle& hBits, SpiProgressCallback progress) override;
  int32_t GetArchiveInfo(uint32_t module, const Source& src, uint32_t flag,
                         SpiHandle& hInf) override;
  int32_t GetFileInfo(uint32_t module, const Source& src, uint32_t flag, const std::string& name,
                      SpiFileInfo& info) override;
  int32_t GetFile(uint32_t module, const Source& src, uint32_t flag, const std::string& dest,
                  SpiHandle& hOut, SpiProgressCallback progress) override;
  int32_t ConfigurationDlg(uint32_t module, intptr_t parent, int32_t fnc) override;

 private:
  struct Module {
    uint32_t id;
    std::string path;
    uint32_t exports;
  };
  // A module that faulted: why, and its entry points when it was open.
  struct Aside {
    std::u16string reason;
    uint32_t exports = 0;
    bool opened = false;
  };
  // A plug-in's answer: its result and the blocks it handed back, as
  // local-memory handles of this process (0 for none).
  struct Answer {
    int64_t result = -1;
    std::vector<SpiHandle> handles;
    ~Answer() { Release(); }
    void Release();
    SpiHandle Take(size_t i);
    // Copies at most n bytes of block i out.
    void CopyOut(size_t i, void* out, size_t n);
  };
  Module* Find(uint32_t module);
  uint32_t Add(const std::string& path, uint32_t exports);
  bool Start();
  // Ends the helper and what it started; its wait status, -1 for none.
  int Stop();
  // The helper answered; false (last_call_ says why, the helper is ended)
  // when it could not be started, died, hung or answered beyond the cap.
  bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer);
  // The same, keeping the descriptors of shared blocks that came along.
  bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer,
                std::vector<int>& fds);
  // Ends the helper after a broken answer; always false.
  bool Broken(std::u16string why);
  // Blames the module of `path` for the fault last_call_ holds.
  void SetAside(const std::string& path, uint32_t exports, bool opened);
  // Raw blocks of the answer hold at most maxRaw bytes; shared ones come
  // only when allowed.
  int32_t CallEntry(uint32_t module, Entry entry, const std::vector<uint8_t>& args, Answer& a,
                    uint64_t maxRaw, bool shared = false);

  std::string program_;
  int32_t limit_ms_ = kDefaultCallLimitMs;
  pid_t pid_ = 0;
  int pidfd_ = -1;
  int fd_ = -1;
  std::vector<Module> modules_;
  std::map<std::string, Aside> aside_;
  uint32_t next_ = 1;
};

// The helper program's loop on a connected socket: answers requests until
// the socket closes. Returns the process's exit status.
int RunSpiHost(int fd);

}  // namespace tw::spi
