// The PNG and JPEG codec module: writes an image as a JPEG or PNG file
// and reads a PNG file into an image, through the image codec library.
// The image travels through a 24-bit surface whose device context the
// library draws from or into, so files hold red, green and blue only and
// an image read back has alpha 0 in every pixel. With the linked codec,
// which reads and writes exactly those bytes, the image's own rows serve
// as the context (same files, same pixels, no copies); a read keeps the
// block of the picture it replaced for the next read of that size.
//
// Statuses: 1 arguments refused or no surface made, -1 codec library
// missing, otherwise the library's own (0 success). Nothing is raised.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/CtwBBI.h"

namespace tw::SaveJPEG {

// The codec library's file name, as the module looks for it.
inline constexpr std::u16string_view kCodecLibrary = u"TransG32.DLL";

// Quality 1 to 100. A failed save leaves an existing file as it was.
int16_t SaveToJPEG(CtwBBI& image, std::u16string_view FileName, int32_t Quality);
// Level 1 to 100 (1 fastest, 100 smallest).
int16_t SaveToPNG(CtwBBI& image, std::u16string_view FileName, int32_t Level);
// The image becomes the picture (resized to it) only when the whole file
// was read; on any failure it is left untouched. Pictures wider than 8191
// or taller than 32767 pixels are refused with 1.
int16_t ReadPNG(CtwBBI& image, std::u16string_view FileName);
// The codec library is linked in, so there is no folder to search: 0 when
// the name is the codec library's and the codec is there, else -1; with
// Restore, 0. The current folder never changes.
int16_t FindDLL(std::u16string_view FileName, bool Restore);
// The picture size from a PNG file's header: the signature, then an IHDR
// chunk of length 13 first. True when both numbers are above 0; the
// numbers are reported as the header holds them.
bool GetPNGSize(std::u16string_view FileName, int32_t& Width, int32_t& Height);

}  // namespace tw::SaveJPEG
