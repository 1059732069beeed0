/*
 * Lists folders and creates, copies, moves and deletes files and folders, turning UTF-16 paths
 * into native ones with NativePath first. The listing methods join a base and a relative part in
 * PrepareListing, read one folder in ListFolder and put the relative part before each name; the
 * recursive ones pass the grown relative part on as the next curPath. Folder moves and copies must
 * pass FolderGuard before they touch the disk. An existing folder that cannot be opened raises an
 * error, while the operations that change the disk return nothing, so a caller has to look at the
 * disk to learn the outcome.
 */
#include "util/ApiFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/user_folders.h"
#include "util/ApiStrings.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Builds the bits that ListFolder tests against its mask. Only the owner's write bit counts, so
// mode 0444 gives 1, and the same mode on ".x" gives 3.
int32_t Attributes(const std::string& name, const struct stat& st) {
  int32_t a = 0;
  if ((st.st_mode & S_IWUSR) == 0) a |= 1;
  if (!name.empty() && name[0] == '.') a |= 2;
  return a;
}

void SortNoCase(std::vector<std::u16string>& names) { ApiStrings::sortStr(names, false, 1, false); }

// The sum is cut to the tick of the system clock, so digits finer than that are lost.
std::optional<ApiFolders::FileTime> FromTimespec(const timespec& t) {
  using namespace std::chrono;
  return ApiFolders::FileTime(duration_cast<system_clock::duration>(seconds(t.tv_sec) +
                                                                  nanoseconds(t.tv_nsec)));
}

bool EndsWithSeparator(std::u16string_view p) { return !p.empty() && p.back() == u'\\'; }

}  // namespace

bool ApiFolders::ListFolder(std::u16string_view path, int32_t kind, int32_t mask,
                            std::u16string_view ExtOption, std::vector<std::u16string>& names,
                            bool followLinks) {
  // Cleared before the first return, so a vector reused by the caller never keeps names of an
  // earlier listing.
  names.clear();
  const std::string dir = NativePath(path);
  if (!NativeIsFolder(dir)) return false;
  DIR* d = opendir(dir.c_str());
  // The folder was just seen to exist, so a failed open is reported as denied whatever errno
  // holds.
  if (d == nullptr) RaiseError(kErrPermissionDenied);
  // Entries are looked up relative to the open folder, without joining paths. The descriptor
  // belongs to d and is closed by closedir.
  const int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    // With a mask that keeps hidden names, these two would otherwise send the recursive listings
    // round in circles.
    if (n == "." || n == "..") continue;
    struct stat st{};
    // The link itself is examined first, or it could not be told from its target. An entry that
    // vanished since readdir is skipped.
    if (fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      struct stat target{};
      if (fstatat(dfd, n.c_str(), &target, 0) != 0) continue;  // dangling
      // This keeps the recursive listings out of cycles, such as a link to a parent folder. Links
      // to files are still taken.
      if (S_ISDIR(target.st_mode) && !followLinks) continue;
      // From here on the target decides type and attributes, while the listed name stays the
      // link's own.
      st = target;
    }
    // Sockets, pipes and devices are neither, so they are never listed.
    const bool wanted = kind == 0 ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    // One shared bit is enough to drop an entry: mask 3 drops read-only and hidden ones alike,
    // mask 0 drops none.
    if (!wanted || (Attributes(n, st) & mask) != 0) continue;
    const std::u16string name = FromUtf8(n);
    if (kind == 1 && !ExtMatches(name, ExtOption)) continue;
    names.push_back(name);
  }
  closedir(d);
  // An empty folder and a missing one look the same to the caller.
  if (names.empty()) return false;
  SortNoCase(names);
  return true;
}

// Gives each non-empty part its closing backslash, so that s + cur + name can be joined without
// further checks. A part that is still empty stays so, which keeps a stray backslash from the
// front of the results.
void ApiFolders::PrepareListing(std::u16string_view sPath, std::u16string_view curPath,
                                std::u16string& s, std::u16string& cur) {
  s = sPath;
  cur = curPath;
  ExepathAddition(s);
  ExepathAddition(cur);
  if (!s.empty()) RightAdd(s, u"\\");
  if (!cur.empty()) RightAdd(cur, u"\\");
}

std::vector<std::u16string> ApiFolders::GetFiles(std::u16string_view sPath,
                                                 std::u16string_view ExtOption,
                                                 int32_t lRemovePattern,
                                                 std::u16string_view curPath,
                                                 bool withPackageFile) {
  std::u16string s, cur;
  PrepareListing(sPath, curPath, s, cur);
  std::vector<std::u16string> out, names;
  // The folder read is s + cur, but only cur goes before the names: with cur "b\", the file x.txt
  // becomes "b\x.txt".
  if (ListFolder(s + cur, 1, lRemovePattern, ExtOption, names))
    for (const std::u16string& n : names) out.push_back(cur + n);
  // The pack listing gets no attribute mask, so lRemovePattern acts on disk files only. The two
  // lists are simply joined, without a search for names present in both.
  if (withPackageFile && ListPakFolder(s + cur, 1, ExtOption, names))
    for (const std::u16string& n : names) out.push_back(cur + n);
  return out;
}

std::vector<std::u16string> ApiFolders::GetFolders(std::u16string_view sPath,
                                                   int32_t lRemovePattern,
                                                   std::u16string_view curPath,
                                                   bool withPackageFile) {
  std::u16string s, cur;
  PrepareListing(sPath, curPath, s, cur);
  std::vector<std::u16string> out, names;
  // The default followLinks applies, so links to folders appear here although the recursive
  // listings leave them out.
  if (ListFolder(s + cur, 0, lRemovePattern, u"", names))
    for (const std::u16string& n : names) out.push_back(cur + n);
  if (withPackageFile && ListPakFolder(s + cur, 0, u"", names))
    for (const std::u16string& n : names) out.push_back(cur + n);
  return out;
}

std::vector<std::u16string> ApiFolders::GetFilesWithSubFolder(std::u16string_view sPath,
                                                              std::u16string_view ExtOption,
                                                              int32_t lRemoveFilePattern,
                                                              int32_t lRemoveFolderPattern,
                                                              std::u16string_view curPath) {
  std::u16string s, cur;
  PrepareListing(sPath, curPath, s, cur);
  std::vector<std::u16string> out, names;
  if (ListFolder(s + cur, 1, lRemoveFilePattern, ExtOption, names))
    for (const std::u16string& n : names) out.push_back(cur + n);
  std::vector<std::u16string> folders;
  // A folder dropped by lRemoveFolderPattern takes its whole branch with it, whatever
  // lRemoveFilePattern would allow inside.
  if (ListFolder(s + cur, 0, lRemoveFolderPattern, u"", folders, false)) {
    for (const std::u16string& f : folders) {
      // The base stays the same at each level and only curPath grows, as "a" and then "a\b", so
      // the results stay relative to the first sPath. An unreadable subfolder raises and ends the
      // whole listing.
      const std::vector<std::u16string> sub =
          GetFilesWithSubFolder(s, ExtOption, lRemoveFilePattern, lRemoveFolderPattern, cur + f);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}

std::vector<std::u16string> ApiFolders::GetFoldersWithSubFolder(std::u16string_view sPath,
                                                                int32_t lRemovePattern,
                                                                std::u16string_view curPath) {
  std::u16string s, cur;
  PrepareListing(sPath, curPath, s, cur);
  std::vector<std::u16string> out, folders;
  if (!ListFolder(s + cur, 0, lRemovePattern, u"", folders, false)) return out;
  // One level is completed before going deeper: folders a and b, with x inside a, come out as a,
  // b, a\x.
  for (const std::u16string& f : folders) out.push_back(cur + f);
  for (const std::u16string& f : folders) {
    const std::vector<std::u16string> sub = GetFoldersWithSubFolder(s, lRemovePattern, cur + f);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

std::optional<ApiFolders::FileTime> ApiFolders::GetFileVersion(std::u16string_view FullPath) {
  const std::string p = NativePath(FullPath);
  struct stat st{};
  // stat follows links, so the date is the target's. Folders give a date as well.
  if (p.empty() || stat(p.c_str(), &st) != 0) return std::nullopt;
  return FromTimespec(st.st_mtim);
}

std::optional<ApiFolders::FileTime> ApiFolders::GetFileCreated(std::u16string_view FullPath) {
  const std::string p = NativePath(FullPath);
  if (p.empty()) return std::nullopt;
  struct statx sx{};
  if (statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return std::nullopt;
  // The mask passed in is only a request; stx_mask tells which times the file system really
  // supplied.
  const statx_timestamp t = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_mtime;
  return FromTimespec(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

void ApiFolders::FileDelete(std::u16string_view FullPath) {
  const std::string p = NativePath(FullPath);
  if (!p.empty() && NativeIsFile(p)) unlink(p.c_str());
}

void ApiFolders::FolderDelete(std::u16string_view FullPath, std::u16string_view CheckPath) {
  if (!CheckPath.empty() && !PathWithin(FullPath, CheckPath)) return;
  // A folder joined with an empty name ends in a backslash; refusing it keeps such a path from
  // deleting the parent folder.
  if (EndsWithSeparator(FullPath)) return;
  const std::string p = NativePath(FullPath);
  if (!NativeIsFolder(p)) return;
  // With an error code nothing is thrown for a failed removal, and a tree may then be left partly
  // deleted.
  std::error_code ec;
  // A link to a folder is removed itself; what it points to is left alone.
  fs::remove_all(p, ec);
}

bool ApiFolders::FolderGuard(std::u16string_view SrcPath, std::u16string_view DstPath,
                             std::u16string_view CheckPath) {
  if (!CheckPath.empty() && (!PathWithin(SrcPath, CheckPath) || !PathWithin(DstPath, CheckPath)))
    return false;
  if (EndsWithSeparator(SrcPath) || EndsWithSeparator(DstPath)) return false;
  // The target must be free both as a folder and as a file, so the callers never merge into
  // something that exists.
  if (!DirFolder(SrcPath) || DirFolder(DstPath) || DirFile(DstPath)) return false;
  // Into itself would never end.
  const std::u16string src = GetAbolutePath(SrcPath);
  if (!src.empty() && PathWithin(DstPath, src)) return false;
  return true;
}

void ApiFolders::FolderMove(std::u16string_view SrcPath, std::u16string_view DstPath,
                            std::u16string_view CheckPath) {
  if (!FolderGuard(SrcPath, DstPath, CheckPath)) return;
  const std::string src = NativePath(SrcPath), dst = NativePath(DstPath);
  std::error_code ec;
  fs::rename(src, dst, ec);
  // A rename cannot cross file systems, so this one error switches to copy and delete. Any other
  // error ends the move.
  if (ec == std::errc::cross_device_link) {
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    // The source goes only after a copy without error. A failed copy leaves the source whole and
    // perhaps part of the target, which makes FolderGuard refuse a second try.
    if (!ec) fs::remove_all(src, ec);
  }
}

void ApiFolders::FolderCopy(std::u16string_view SrcPath, std::u16string_view DstPath,
                            std::u16string_view CheckPath) {
  if (!FolderGuard(SrcPath, DstPath, CheckPath)) return;
  std::error_code ec;
  // Links are copied as links, so the copy does not descend through them. Since FolderGuard wants
  // a missing target, skip_existing matters only for entries that turn up meanwhile.
  fs::copy(NativePath(SrcPath), NativePath(DstPath),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks |
               fs::copy_options::skip_existing,
           ec);
}

// The target comes first here and in FileCopy, the reverse of FolderMove and FolderCopy.
void ApiFolders::FileMove(std::u16string_view Dst, std::u16string_view Src) {
  const std::string src = NativePath(Src), dst = NativePath(Dst);
  if (!NativeIsFile(src) || dst.empty()) return;
  struct stat st{};
  // lstat also sees a dangling link at the target, which rename would silently replace.
  if (lstat(dst.c_str(), &st) == 0) return;  // never over an existing file
  std::error_code ec;
  fs::rename(src, dst, ec);
  if (ec == std::errc::cross_device_link) {
    FileCopy(Dst, Src);
    // FileCopy returns no status, so a file at dst, where there was none before, is taken as the
    // sign of success. This relies on an abandoned copy leaving nothing there.
    if (NativeIsFile(dst)) unlink(src.c_str());
  }
}

void ApiFolders::FileCopy(std::u16string_view Dst, std::u16string_view Src) {
  const std::string src = NativePath(Src), dst = NativePath(Dst);
  if (!NativeIsFile(src) || dst.empty() || NativeIsFolder(dst)) return;
  const int16_t in = FileNumbers::FreeFile();
  try {
    FileNumbers::OpenRead(in, src);
  } catch (const Error&) {
    return;
  }
  // Asked for only after the first file is open, so that its number is already in use.
  const int16_t out = FileNumbers::FreeFile();
  try {
    FileNumbers::OpenWrite(out, dst);
  } catch (const Error&) {
    FileNumbers::Close(in);
    return;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  // Positions count from 1, so pos - 1 is the number of bytes copied. With full reads, 100000
  // bytes move pos from 1 to 65537 and then 100001.
  int64_t pos = 1;
  for (;;) {
    const size_t n = FileNumbers::Get(in, pos, buf.data(), buf.size());
    if (n == 0) break;
    if (!FileNumbers::Put(out, pos, buf.data(), n)) {
      ok = false;
      break;
    }
    pos += static_cast<int64_t>(n);
  }
  // A read of 0 bytes ends the loop whatever its cause, so the total is compared with the length,
  // and this must happen before in is closed.
  ok = ok && pos - 1 == FileNumbers::Length(in);
  FileNumbers::Close(in);
  if (ok) {
    FileNumbers::Close(out);
  } else {
    FileNumbers::Abandon(out);
  }
}

// Creates one level only: with a missing parent mkdir fails. The process umask narrows the 0777.
void ApiFolders::MakeDir(std::u16string_view DirectoryName) {
  const std::string p = NativePath(DirectoryName);
  if (p.empty() || NativeIsFolder(p)) return;
  mkdir(p.c_str(), 0777);
}

std::vector<std::u16string> ApiFolders::GetDrives() {
  return {u"2:" + std::u16string{kRootDrive, u':'}};
}

std::u16string ApiFolders::GetSpecialFolder(int32_t frg) {
  using platform::UserFolder;
  if (frg < 0) return {};
  std::u16string out;
  if (frg <= 7) {
    static constexpr UserFolder kinds[] = {
        UserFolder::Windows,  UserFolder::System,   UserFolder::Temp,      UserFolder::Desktop,
        UserFolder::Documents, UserFolder::Programs, UserFolder::StartMenu, UserFolder::SendTo};
    const std::string folder = platform::CurrentUserFolders().Folder(kinds[frg]);
    // Returning here keeps an unknown folder from turning into a bare "\".
    if (folder.empty()) return {};
    out = FromNativePath(folder);
  }
  RightAdd(out, u"\\");
  return out;
}

}  // namespace tw
