// The plug-in module: the plug-in log store (a keyed text store in
// memory, optionally loaded from and saved to a file), the builder of the
// program's one plug-in collection, the joined pattern list, and small
// routines for local-memory handles and backslash paths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/susiectl.h"

namespace tw {

class CollectionSusie;
class CtwBBI;

namespace mdSPI {

// The application name the plug-in classes pass (ignored by the store).
inline constexpr std::u16string_view kAppName = u"Orvane_Susie_SPI";

// ---- Log store ----
void OpenSPISetting(std::u16string_view FileName);
void CloseSPISetting();
std::u16string GetSPISetting(std::u16string_view AppName, std::u16string_view Section,
                             std::u16string_view Key,
                             std::optional<std::u16string_view> Default = std::nullopt);
void SaveSPISetting(std::u16string_view AppName, std::u16string_view Section,
                    std::u16string_view Key, std::u16string_view Value);
void DeleteSPISetting(std::u16string_view AppName,
                      std::optional<std::u16string_view> Section = std::nullopt,
                      std::optional<std::u16string_view> Key = std::nullopt);
// The store's strings (for tests): one entry per slot, "" for a free one.
std::vector<std::u16string> SettingSlots();

// ---- The collection ----
// Makes the loader the collection binds; nullptr means the loader library
// is not there. The default starts the plug-in helper process found beside
// the program.
using LoaderFactory = std::function<std::unique_ptr<spi::Loader>()>;
void SetLoaderFactory(LoaderFactory factory);
std::unique_ptr<spi::Loader> MakeLoader();
// The plug-in helper program's file-system name, "" when it is missing.
std::string HelperProgram();

// Scans the base folder B, B\spi\ and B\..\spi\ for picture plug-ins;
// nullptr when the loader cannot be had. A module another user could
// change, or whose folders up to B's parent another user could change, is
// passed over (spi::Loader::SetAdmittedFolders).
std::unique_ptr<CollectionSusie> CreateSusieCollection();
// The same from another base folder (ending with a backslash).
std::unique_ptr<CollectionSusie> CreateSusieCollection(std::u16string_view base);
// Every member's FileType(0) joined with ";".
std::u16string GetSupportedExt(CollectionSusie* collection);
void DebugTrace(int32_t count);
// Reads a picture file through the member the collection chooses: 0 with
// a 32-bit image (none for other depths), 24 with a 24-bit one (alpha 0),
// else 1 (no member takes it) or the member's error number.
int32_t ReadPicture(CollectionSusie* collection, std::unique_ptr<CtwBBI>& image,
                    std::u16string_view filename);

// ---- Local memory ----
bool IsLocalHandle(int64_t handle);
int64_t LockLocal(int64_t handle);  // the address, -1 when invalid
int32_t UnlockLocal(int64_t handle);
int64_t SizeLocal(int64_t handle);
int32_t FreeLocal(uint32_t& handle);

// ---- Paths ----
bool MakePath(std::u16string_view path);
std::u16string AddPathSeparator(std::u16string_view path);
std::u16string GetFileName(std::u16string_view path);
std::u16string GetFolderName(std::u16string_view path);
std::u16string GetFileTitle(std::u16string_view path);
std::u16string TrimNull(std::u16string_view text);

// ---- Texts shared by the plug-in classes ----
// ASCII and Latin letters upper-cased.
std::u16string UCase(std::u16string_view s);
// A whole decimal number (blanks around, an optional sign).
bool IsNumeric(std::u16string_view s);
int64_t NumberOf(std::u16string_view s);
// Wildcard match: * ? # [list] [!list], letter case significant.
bool Like(std::u16string_view text, std::u16string_view pattern);
// Plug-in bytes as text: cut at the first NUL and at `limit` bytes without
// splitting a UTF-8 sequence; invalid bytes read as '?'.
std::u16string PluginText(const char* bytes, size_t size, size_t limit);

}  // namespace mdSPI
}  // namespace tw
