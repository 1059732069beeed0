// Conversions between the system's UTF-16 strings, UTF-8 (file names and
// the OS) and the Japanese system code page CP932.
#pragma once

#include <string>
#include <string_view>

namespace tw {

std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);

// CP932 bytes of s; characters CP932 cannot hold become '?'.
std::string ToCp932(std::u16string_view s);
// Text of CP932 bytes; an invalid or cut-off sequence becomes '?'.
std::u16string FromCp932(std::string_view bytes);

}  // namespace tw
