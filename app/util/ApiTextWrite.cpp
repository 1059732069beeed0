/*
 * Saves whole texts as files and opens numbered files for callers to read or write themselves.
 * Both save methods turn the text into bytes first and hand them to WriteWhole, which opens, fills
 * and closes a file number within one call. The two open methods leave the number open on success,
 * so the caller has to close it.
 */
#include "util/ApiTextWrite.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "util/ApiScrambledText.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {

int32_t ApiTextWrite::WriteWhole(std::u16string_view Filename, std::string_view bytes) {
  if (Filename.empty()) return 1;
  std::u16string name(Filename);
  ExepathAddition(name);
  const std::string native = NativePath(name);
  if (native.empty() || NativeIsFolder(native)) return 1;
  const int16_t n = FileNumbers::FreeFile();
  try {
    FileNumbers::OpenWrite(n, native);
  } catch (const Error&) {
    return 1;
  }
  // The number is given up on either outcome: Abandon drops the unfinished file, while Close below
  // completes it and can still report a failure.
  if (!FileNumbers::Put(n, 1, bytes.data(), bytes.size())) {
    FileNumbers::Abandon(n);
    return 1;
  }
  return FileNumbers::Close(n) ? 0 : 1;
}

int32_t ApiTextWrite::SaveText(std::u16string_view Filename, std::u16string_view TextData) {
  return WriteWhole(Filename, ToCp932(TextData));
}

int32_t ApiTextWrite::SaveTextEncode(std::u16string_view Filename, std::u16string_view TextData) {
  const std::vector<uint8_t> file = ApiScrambledText::DataTextEncode(TextData);
  // No bytes counts as a failed encoding, so an existing file is not replaced by an empty one.
  if (file.empty()) return 1;
  return WriteWhole(Filename,
                    std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

int32_t ApiTextWrite::FileOpenWrite(std::u16string_view Filename, int16_t FileNumber,
                                    bool DeleteOldFile) {
  const std::u16string P = GetAbolutePath(Filename);
  if (GetFilePathTest(P) == 4) return 1;
  const std::string native = NativePath(P);
  if (NativeIsFile(native)) {
    if (!DeleteOldFile) return 1;
    // The old file goes when the new one is complete; a folder that does
    // not let it go refuses here. The writer replaces a link's target, so
    // the target's folder is the one that must let it go.
    char* resolved = realpath(native.c_str(), nullptr);
    if (resolved == nullptr) return 1;
    const std::string target(resolved);
    free(resolved);
    const size_t slash = target.rfind('/');
    const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    if (access(dir.c_str(), W_OK) != 0) return 1;
  }
  // No try here: unlike in WriteWhole, an Error reaches the caller.
  FileNumbers::OpenWrite(FileNumber, native);
  return 0;
}

int32_t ApiTextWrite::FileOpenRead(std::u16string_view Filename, int16_t FileNumber) {
  const std::u16string P = GetAbolutePath(Filename);
  if (GetFilePathTest(P) == 4) return 1;
  const std::string native = NativePath(P);
  if (!NativeIsFile(native)) return 1;
  FileNumbers::OpenRead(FileNumber, native);
  return 0;
}

}  // namespace tw
