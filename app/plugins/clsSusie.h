// One image plug-in seen as an object: registering and classifying its
// module, the wrappers every plug-in call goes through (call journal and
// fault counts in the log store), the file it works on, picture reading
// into an image, a surface or a picture box, and archive reading.
//
// Every public member catches its own failures: ErrorString holds the
// text of the last failure, ErrorFunction the member call it happened in,
// and the member returns its failure value. Booleans of the interface are
// -1 for true.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBI.h"
#include "image/EnginePort.h"
#include "plugins/spi_plugin.h"
#include "plugins/susiectl.h"

namespace tw {

namespace platform {
class PictureBox;
}

namespace spierr {
inline constexpr uint32_t kNoLoader = 0x80040000;
inline constexpr uint32_t kNotRegistered = 0x80040010;
inline constexpr uint32_t kCannotLoad = 0x80040011;
inline constexpr uint32_t kNoFile = 0x80040020;
inline constexpr uint32_t kUnsupported = 0x80040022;
inline constexpr uint32_t kDecodeFailed = 0x80040023;
inline constexpr uint32_t kSaveFailed = 0x80040025;
inline constexpr uint32_t kBadIndex = 0x80040026;
inline constexpr uint32_t kMethodUnsupported = 0x80040030;
inline constexpr uint32_t kPropertyUnsupported = 0x80040031;
inline constexpr uint32_t kBadParameter = 0x80040034;
inline constexpr uint32_t kBadHandle = 0x80040040;
inline constexpr uint32_t kBadSize = 0x80040041;
inline constexpr uint32_t kNoFileName = 0x80040081;
inline constexpr uint32_t kShowFailed = 0x80040082;
inline constexpr uint32_t kNotPlugin = 0x8003FFFF;
// The text of a class error number ("" for others).
std::u16string Text(uint32_t number);
}  // namespace spierr

// A failure inside the plug-in classes: a number and its description.
struct SusieError {
  uint32_t number;
  std::u16string description;
};

class clsSusie {
 public:
  explicit clsSusie(spi::Loader& loader);
  ~clsSusie();
  clsSusie(const clsSusie&) = delete;
  clsSusie& operator=(const clsSusie&) = delete;

  std::u16string IsSupportedFileName;
  std::u16string Tag;

  bool AutoUnload() const { return auto_unload_; }
  void SetAutoUnload(bool v);
  void UnloadDLL();
  int32_t ErrorCount(std::u16string_view strErrorFunction);
  void SpiSEHError(std::u16string_view strErrorFunction);
  const std::u16string& ErrorString() const { return error_string_; }
  const std::u16string& ErrorFunction() const { return error_function_; }
  int32_t FileSupported(std::u16string_view dFile, int32_t mvarFileMode);
  bool SupportConfigurationDialog() const { return !dll_name_.empty() && support_config_; }
  int32_t ShowConfigurationDialog(int32_t hwnd);
  std::u16string ProductName() const { return dll_name_.empty() ? u"" : product_name_; }
  int32_t DllStyle() const { return dll_style_; }
  const std::u16string& DllName() const { return dll_name_; }
  void SetDllName(std::u16string_view v);
  int32_t FileMode() const { return file_mode_; }
  void SetFileMode(int32_t v) { file_mode_ = v; }
  std::u16string file() const;
  void SetFile(std::u16string_view v);
  std::u16string FileType(int16_t Index);
  int32_t ShowType() const { return show_type_; }
  void SetShowType(int32_t v) { show_type_ = v; }
  int16_t Width();
  int16_t Height();
  int16_t ColorDepth();
  int32_t DecodePicture(int32_t mode, int32_t flag, SpiProgressCallback callback,
                        std::u16string_view FileName, uint32_t& hInfo, uint32_t& hBits);
  int32_t GetCtwBBI(std::unique_ptr<CtwBBI>& cg);
  int32_t GetDirectDrawSurface(DDS& dds, int32_t& ResultBitCount);
  int32_t ShowPicture(platform::PictureBox& ctlData, int32_t Flag, SpiProgressCallback fpCallback);
  int32_t FileNumber();
  int32_t DecodeArchive(std::u16string_view key, int32_t mode, int32_t output,
                        SpiProgressCallback callback, bool usePath, std::u16string_view folder);
  int32_t GetExpandFileList(std::vector<std::u16string>& FileList);
  int16_t GetEachFileInfo(std::u16string_view key, SpiFileInfo& FileInfoRet,
                          std::u16string& name, std::u16string& path);
  std::u16string files(int32_t Index);

  // The bit count of the last picture GetCtwBBI read (0 before any).
  int32_t LastBitCount() const { return last_bits_; }
  // The module is loaded (for the collection).
  bool ModuleLoaded() const { return module_ != 0; }
  // Never unloaded: a fault was recorded while unloading it.
  bool Pinned() const { return no_unload_; }
  // The module's file name (after the last backslash).
  std::u16string ModuleFile() const;

 private:
  struct Decoded;

  void Record(const SusieError& e, std::u16string function);
  void Release();
  uint32_t hDll();
  void Resolve(uint32_t module);
  bool Classify(int32_t& style) const;
  void ForgetEntries() { entries_.fill(0); }
  void ResetCache();
  void LoadPictureInfo();
  void CheckPictureState();
  // A picture property: the field of the loaded picture information, -1
  // with the error recorded under `property` when there is none.
  int16_t PictureField(std::u16string_view property, int16_t (*field)(const SpiPictureInfo&));
  void FreeArchive();
  void RequireFile();

  // Wrappers.
  uint32_t CallLoad();
  int32_t CallFree(uint32_t module);
  int32_t CallInfo(int32_t infono, std::string& text);
  int32_t Call(std::u16string_view journal, std::u16string_view function,
               const std::function<int32_t()>& f);
  // Keeps in the module's log section why the last call under `function`
  // faulted (r: the plug-in's result when it answered itself).
  void NoteFault(std::u16string_view function, int32_t r);
  // A plug-in's answer as the wrappers give it: a fault or a missing entry
  // recorded and turned into the wrapper's number.
  int32_t Outcome(int32_t r);

  spi::Source FileSource(int64_t offset) const;
  // Decodes and checks the picture blocks (the shared first steps).
  void Decode(int32_t flag, SpiProgressCallback cb, Decoded& d);
  static std::unique_ptr<CtwBBI> ImageOf(const Decoded& d);
  int64_t ArchiveBlockSize() const;
  const uint8_t* ArchiveRecord(int32_t index) const;

  spi::Loader& loader_;
  std::array<uintptr_t, spi::kEntryCount> entries_{};
  uint32_t module_ = 0;
  std::u16string dll_name_;
  int32_t dll_style_ = 0;
  std::u16string file_;
  uint32_t memory_handle_ = 0;
  int32_t show_type_ = 0;
  SpiPictureInfo info_{};
  bool info_loaded_ = false;
  uint32_t archive_handle_ = 0;
  uint8_t* archive_address_ = nullptr;
  std::u16string error_string_, error_function_;
  std::array<std::u16string, 33> patterns_;
  std::u16string product_name_;
  int32_t file_number_ = 0;
  bool no_unload_ = false;
  bool auto_unload_ = false;
  bool support_config_ = false;
  int32_t file_mode_ = 0;
  int32_t last_bits_ = 0;
};

}  // namespace tw
