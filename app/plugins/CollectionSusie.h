// The ordered set of image plug-ins the editor reads pictures through:
// binds the loader, registers every *.spi of a folder, keeps its members
// ordered by their recorded fault totals, chooses the plug-in that opens a
// file, and builds the open-dialog filter text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/clsSusie.h"
#include "plugins/susiectl.h"

namespace tw {

class CollectionSusie {
 public:
  // Raises SusieError 0x80040000 when there is no loader.
  explicit CollectionSusie(std::unique_ptr<spi::Loader> loader);
  ~CollectionSusie();
  CollectionSusie(const CollectionSusie&) = delete;
  CollectionSusie& operator=(const CollectionSusie&) = delete;

  bool Add(std::u16string_view varDllName, std::u16string_view mvarTag, bool PicturePluginOnly);
  // Absent positions and keys raise tw::Error.
  void Remove(int32_t position);
  void Remove(std::u16string_view key);
  void RemoveAll();
  // 1-based position or module file name; nullptr when absent.
  clsSusie* Item(int32_t position) const;
  clsSusie* Item(std::u16string_view key) const;
  int32_t count() const { return static_cast<int32_t>(members_.size()); }
  bool AutoUnload() const { return auto_unload_; }
  void SetAutoUnload(bool v) { auto_unload_ = v; }
  bool ScanAllSPI() const { return scan_all_; }
  void SetScanAllSPI(bool v) { scan_all_ = v; }
  // The caption callback receives "登録中：" & each file name.
  int16_t AddSPI(std::u16string_view strSPIFolder, bool PicturePluginOnly,
                 const std::function<void(const std::u16string&)>& frmInfo,
                 std::u16string_view mvarTag);
  int16_t SetFile(std::u16string_view strFile, int32_t FileType, int32_t FirstIndex,
                  std::u16string_view strIsSupported);
  int16_t Compact();
  int16_t GetInMemorySPI();
  void UnloadFile();
  std::u16string GetCommonDialogString();

  // Why the last Add refused its module ("" after a success).
  const std::u16string& ErrorString() const { return error_string_; }
  int32_t LastHit() const { return last_hit_; }
  spi::Loader& Loader() { return *loader_; }

  // The module file's date and time as the log store keeps it.
  static std::u16string FileDateText(std::u16string_view path);
  // Counts an interrupted plug-in call found in the journal.
  static void RecoverInterruptedCall();

 private:
  int32_t Find(std::u16string_view key) const;
  std::unique_ptr<spi::Loader> loader_;
  std::vector<std::unique_ptr<clsSusie>> members_;
  bool scan_all_ = false;
  bool auto_unload_ = false;
  int32_t last_hit_ = 0;
  std::u16string error_string_;
};

}  // namespace tw
