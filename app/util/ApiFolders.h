// Utility object family: folder and file listings (with pack entries),
// file dates, and deleting, moving, copying and creating files and
// folders. Failures give neutral results; a listing of a missing folder is
// empty. Paths are taken as given: expand base-relative ones first.
//
// Attributes of the mask: 1 read-only (no write permission for the owner),
// 2 hidden (the name begins with a dot), 4 system (never set here).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/ApiPak.h"

namespace tw {

class ApiFolders : public ApiPak {
 public:
  using FileTime = std::chrono::system_clock::time_point;

  // The files of sPath & curPath, each with curPath in front: the disk's
  // sorted ignoring case, then (withPackageFile) the pack's. Throws
  // tw::Error when a folder that exists cannot be read.
  std::vector<std::u16string> GetFiles(std::u16string_view sPath, std::u16string_view ExtOption,
                                       int32_t lRemovePattern, std::u16string_view curPath,
                                       bool withPackageFile);
  std::vector<std::u16string> GetFolders(std::u16string_view sPath, int32_t lRemovePattern,
                                         std::u16string_view curPath, bool withPackageFile);
  // Files at any depth as paths relative to sPath, a folder's own files
  // before its subfolders'. Symbolic links to folders are not followed.
  std::vector<std::u16string> GetFilesWithSubFolder(std::u16string_view sPath,
                                                    std::u16string_view ExtOption,
                                                    int32_t lRemoveFilePattern,
                                                    int32_t lRemoveFolderPattern,
                                                    std::u16string_view curPath);
  std::vector<std::u16string> GetFoldersWithSubFolder(std::u16string_view sPath,
                                                      int32_t lRemovePattern,
                                                      std::u16string_view curPath);

  static std::optional<FileTime> GetFileVersion(std::u16string_view FullPath);
  // The creation time where the file system keeps one, else the last
  // modification time.
  static std::optional<FileTime> GetFileCreated(std::u16string_view FullPath);

  static void FileDelete(std::u16string_view FullPath);
  // Deletes a folder tree when it lies inside CheckPath (empty: anywhere)
  // and its path does not end with a backslash.
  void FolderDelete(std::u16string_view FullPath, std::u16string_view CheckPath);
  // Both paths inside CheckPath (when given), neither ending with a
  // backslash, the target missing and not inside the source.
  void FolderMove(std::u16string_view SrcPath, std::u16string_view DstPath,
                  std::u16string_view CheckPath);
  void FolderCopy(std::u16string_view SrcPath, std::u16string_view DstPath,
                  std::u16string_view CheckPath);
  // Moves Src to Dst when Dst does not exist.
  static void FileMove(std::u16string_view Dst, std::u16string_view Src);
  // Copies Src over Dst; Dst is replaced only by a complete copy.
  static void FileCopy(std::u16string_view Dst, std::u16string_view Src);
  static void MakeDir(std::u16string_view DirectoryName);
  // One entry per drive: type digit, ":", drive ("2:Z:").
  static std::vector<std::u16string> GetDrives();
  // 0 system's programs, 1 system libraries, 2 temporary folder, 3 desktop,
  // 4 documents, 5 programs menu, 6 start menu, 7 send-to; with a trailing
  // backslash. Above 7 "\", below 0 empty.
  static std::u16string GetSpecialFolder(int32_t frg);

 protected:
  // The sorted names of a folder's subfolders (kind 0) or files (kind 1)
  // without any of the mask's attributes and, for files, matching
  // ExtOption. False when the folder is missing or nothing is taken.
  // Symbolic links to folders count as folders only with followLinks.
  static bool ListFolder(std::u16string_view path, int32_t kind, int32_t mask,
                         std::u16string_view ExtOption, std::vector<std::u16string>& names,
                         bool followLinks = true);

 private:
  void PrepareListing(std::u16string_view sPath, std::u16string_view curPath, std::u16string& s,
                      std::u16string& cur);
  bool FolderGuard(std::u16string_view SrcPath, std::u16string_view DstPath,
                   std::u16string_view CheckPath);
};

}  // namespace tw
