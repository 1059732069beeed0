// The plug-in loader library: loads image plug-ins (*.spi shared objects)
// and calls their entry points for the plug-in classes, plus three file
// services (LoadFile, WriteToFile, GetFileInformation).
//
// Modules are named by 32-bit handles of the loader's own; a module is
// opened only by the absolute path of a regular file inside one of the
// folders the loader admits, when no other user can change it or those
// folders. A call gives the plug-in's own result; LastCall() tells whether
// the plug-in answered at all. When it did not, the result is 255 for a
// fault and -1 for a call not made (entry point missing, module unknown).
//
// Loader is the seam: DirectLoader calls plug-ins in this process,
// IsolatedLoader (SpiHostProcess.h) in a helper process of ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/spi_plugin.h"

namespace tw::spi {

enum Entry : int {
  kGetPluginInfo,
  kIsSupported,
  kGetPictureInfo,
  kGetPicture,
  kGetPreview,
  kGetArchiveInfo,
  kGetFileInfo,
  kGetFile,
  kConfigurationDlg,
  kEntryCount
};
inline constexpr const char* kEntryNames[kEntryCount] = {SPI_ENTRY_NAMES};

inline constexpr int32_t kFaulted = 255;
inline constexpr int32_t kNotCalled = -1;

// What became of the last plug-in call, apart from the plug-in's answer.
enum class CallStatus : int32_t {
  kAnswered,   // the result is the plug-in's own value
  kNotCalled,  // no such module or entry point (result -1)
  kNoHelper,   // the helper process could not be started (result 255)
  kCrashed,    // the plug-in took the helper down (result 255)
  kHung,       // no answer within the call limit (result 255)
  kBadAnswer,  // the helper's answer broke the message rules (result 255)
  kSetAside,   // the module faulted before in this session (result 255)
};
struct CallReport {
  CallStatus status = CallStatus::kAnswered;
  std::u16string reason;  // why the plug-in did not answer; "" when it did
  // The plug-in (not the host) is to blame.
  bool Fault() const {
    return status == CallStatus::kCrashed || status == CallStatus::kHung ||
           status == CallStatus::kBadAnswer || status == CallStatus::kSetAside;
  }
};

// Bytes of a file's head handed to IsSupported with a memory image.
inline constexpr size_t kHeadBytes = 2048;

// A plug-in's source: a file (UTF-8 file-system name and offset) or a
// memory block (address and size), as input flag bit 0 says.
struct Source {
  std::string file;
  int64_t offset = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool memory = false;
};

class Loader {
 public:
  virtual ~Loader() = default;

  // Folders (file-system names) whose *.spi files may be loaded; an
  // empty list admits none. A module is loaded only when it and every
  // folder from its own up to `top` (the base folder's parent; when empty,
  // the module folder's parent) belong to this user or the super-user and
  // no one else may write them (a sticky folder above the module's own, as
  // /tmp, passes). A symbolic link on the path, from `top` down, is
  // followed only when it belongs to this user or the super-user, and its
  // target is then checked the same way.
  void SetAdmittedFolders(std::vector<std::string> folders, std::string top = {});
  const std::vector<std::string>& AdmittedFolders() const { return folders_; }
  // Why the last SPILoadLibrary refused or failed ("" when it did not).
  const std::u16string& LastLoadError() const { return load_error_; }
  // How the last plug-in call or load ended.
  const CallReport& LastCall() const { return last_call_; }

  // A module handle, 0 on failure. `path` is the system's path text.
  virtual uint32_t SPILoadLibrary(std::u16string_view path) = 0;
  // Non-zero when released.
  virtual int32_t SPIFreeLibrary(uint32_t module) = 0;
  // The handle of the loaded module of that path, 0 when not loaded.
  virtual uint32_t GetModuleHandle(std::u16string_view path) = 0;
  // Non-zero when the module exports the entry point.
  virtual uintptr_t GetProcAddress(uint32_t module, Entry entry) = 0;

  // The plug-in calls. `text` receives buflen bytes.
  virtual int32_t GetPluginInfo(uint32_t module, int32_t infono, std::string& text,
                                int32_t buflen) = 0;
  // head: nullptr, or at least kHeadBytes bytes of the file's image.
  virtual int32_t IsSupported(uint32_t module, const std::string& file, const uint8_t* head) = 0;
  virtual int32_t GetPictureInfo(uint32_t module, const Source& src, uint32_t flag,
                                 SpiPictureInfo& info) = 0;
  virtual int32_t GetPicture(uint32_t module, bool preview, const Source& src, uint32_t flag,
                             SpiHandle& hInfo, SpiHandle& hBits,
                             SpiProgressCallback progress) = 0;
  virtual int32_t GetArchiveInfo(uint32_t module, const Source& src, uint32_t flag,
                                 SpiHandle& hInf) = 0;
  virtual int32_t GetFileInfo(uint32_t module, const Source& src, uint32_t flag,
                              const std::string& name, SpiFileInfo& info) = 0;
  // flag bits 8..10 = 1: hOut receives a handle; else dest is a folder.
  virtual int32_t GetFile(uint32_t module, const Source& src, uint32_t flag,
                          const std::string& dest, SpiHandle& hOut,
                          SpiProgressCallback progress) = 0;
  virtual int32_t ConfigurationDlg(uint32_t module, intptr_t parent, int32_t fnc) = 0;

 protected:
  // The resolved file-system name of a module that may be loaded, or ""
  // with load_error_ set.
  std::string Admit(std::u16string_view path);
  std::u16string load_error_;
  CallReport last_call_;

 private:
  std::vector<std::string> folders_;
  std::string top_;
};

// Calls plug-ins in this process.
class DirectLoader final : public Loader {
 public:
  DirectLoader();
  ~DirectLoader() override;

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

  // Opens a resolved file-system name without the folder check (the
  // helper process, whose parent checked it). 0 on failure.
  uint32_t OpenResolved(const std::string& native);

 private:
  struct Module;
  Module* Find(uint32_t module);
  // The module's entry point; nullptr, the call noted as not made, when
  // there is none.
  void* Reach(uint32_t module, Entry e);
  std::vector<std::unique_ptr<Module>> modules_;
  uint32_t next_ = 1;
};

// The three file services. LoadFile: the whole file in a new local-memory
// block, locked (its address), nullptr when it cannot be read. WriteToFile:
// writes size bytes through a temporary file renamed over the target; 0
// written, non-zero failed. GetFileInformation: 0 BMP, 1 PNG, 2 JPG, 3 GIF,
// 16 LZH, 17 ZIP from the file's first bytes, negative when not recognised.
void* LoadFile(std::u16string_view path);
int32_t WriteToFile(std::u16string_view path, const void* data, size_t size);
int32_t GetFileInformation(std::u16string_view path);
// The same detection on bytes.
int32_t DetectFormat(const uint8_t* head, size_t size);

}  // namespace tw::spi
