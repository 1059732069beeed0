// The Japanese face names the editor asks for, mapped to fonts installed
// here (Noto CJK). Other names pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tw::platform {

// The installed family that stands for a face name.
std::u16string InstalledFace(std::u16string_view face);

}  // namespace tw::platform
