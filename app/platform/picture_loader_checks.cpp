#include "platform/picture_loader_checks.h"

#include <array>
#include <cstring>

namespace tw::platform {
namespace {

constexpr const char* kTruncated = "picture file cut short";
constexpr const char* kCorrupt = "picture data damaged";

uint16_t U16(std::span<const uint8_t> f, size_t at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}
uint32_t U32(std::span<const uint8_t> f, size_t at) {
  return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 |
         uint32_t{f[at + 3]} << 24;
}

// ---------------------------------------------------------------- GIF

// The data sub-blocks of a GIF block, read one byte at a time; at() tells
// where the reader stands, false from next() at the zero-length end.
class SubBlocks {
 public:
  SubBlocks(std::span<const uint8_t> f, size_t at) : f_(f), at_(at) {}
  // The next data byte; false at the block's end or where the file ends
  // (then cut() is true).
  bool Next(uint8_t& byte) {
    while (left_ == 0) {
      if (ended_) return false;
      if (at_ >= f_.size()) return Cut();
      left_ = f_[at_++];
      if (left_ == 0) {
        ended_ = true;
        return false;
      }
    }
    if (at_ >= f_.size()) return Cut();
    byte = f_[at_++];
    --left_;
    return true;
  }
  // Skips to just past the terminator.
  void Finish() {
    uint8_t b;
    while (Next(b)) {
    }
  }
  bool cut() const { return cut_; }
  size_t at() const { return at_; }

 private:
  bool Cut() {
    cut_ = ended_ = true;
    return false;
  }
  std::span<const uint8_t> f_;
  size_t at_;
  size_t left_ = 0;
  bool ended_ = false;
  bool cut_ = false;
};

// Runs the LZW codes of one picture without keeping pixels: the reason
// they are damaged, "" when they give at least `pixels` pixels.
std::string CheckLzw(SubBlocks& data, int min_code_size, uint64_t pixels) {
  const int clear = 1 << min_code_size, end = clear + 1;
  // Length of each code's string; enough to count the pixels.
  std::array<uint32_t, 4096> length{};
  for (int i = 0; i < clear; ++i) length[i] = 1;
  int width = min_code_size + 1, next = clear + 2, prev = -1;
  uint64_t count = 0;
  uint32_t bits = 0;
  int have = 0;
  for (;;) {
    while (have < width) {
      uint8_t byte = 0;
      if (!data.Next(byte)) {
        // No end code: whole when the picture is complete.
        if (data.cut()) return kTruncated;
        return count >= pixels ? "" : kTruncated;
      }
      bits |= uint32_t{byte} << have;
      have += 8;
    }
    const int code = static_cast<int>(bits & ((1u << width) - 1));
    bits >>= width;
    have -= width;
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) {
      data.Finish();
      if (data.cut()) return kTruncated;
      return count >= pixels ? "" : kTruncated;
    }
    uint32_t len = 0;
    if (prev < 0) {
      if (code >= clear) return kCorrupt;
      len = 1;
    } else {
      if (code < next) {
        len = length[code];
      } else if (code == next && next < 4096) {
        len = length[prev] + 1;
      } else {
        return kCorrupt;
      }
      if (next < 4096) {
        length[next] = length[prev] + 1;
        ++next;
        if (next == (1 << width) && width < 12) ++width;
      }
    }
    count += len;
    prev = code;
  }
}

std::string GifDamage(std::span<const uint8_t> f) {
  if (f.size() < 13) return kTruncated;
  size_t at = 13;
  const uint8_t screen_flags = f[10];
  if (screen_flags & 0x80) at += size_t{3} << ((screen_flags & 7) + 1);
  bool first = true;
  for (;;) {
    if (at >= f.size()) return first ? kTruncated : "";  // no trailer after a whole picture
    const uint8_t kind = f[at++];
    if (kind == 0x3B) return first ? kCorrupt : "";
    if (kind == 0x21) {
      if (at >= f.size()) return kTruncated;
      SubBlocks blocks(f, at + 1);
      blocks.Finish();
      if (blocks.cut()) return kTruncated;
      at = blocks.at();
    } else if (kind == 0x2C) {
      if (at + 10 > f.size()) return kTruncated;
      const uint64_t pixels = uint64_t{U16(f, at + 4)} * U16(f, at + 6);
      const uint8_t flags = f[at + 8];
      at += 9;
      if (flags & 0x80) at += size_t{3} << ((flags & 7) + 1);
      if (at >= f.size()) return kTruncated;
      const int min_code_size = f[at];
      if (min_code_size < 2 || min_code_size > 8) return kCorrupt;
      SubBlocks data(f, at + 1);
      if (first) {
        if (std::string damage = CheckLzw(data, min_code_size, pixels); !damage.empty())
          return damage;
        first = false;
      } else {
        data.Finish();
        if (data.cut()) return kTruncated;
      }
      at = data.at();
    } else {
      return kCorrupt;
    }
  }
}

// ---------------------------------------------------------------- bitmaps

constexpr uint32_t kRle8 = 1, kRle4 = 2;

// A run-length stream: whole when it reaches its end-of-picture mark, or
// has ended every row, inside the file.
std::string CheckRle(std::span<const uint8_t> f, size_t at, uint32_t compression, uint64_t rows) {
  uint64_t row = 0;
  while (at + 2 <= f.size()) {
    const uint8_t count = f[at], second = f[at + 1];
    at += 2;
    if (count != 0) continue;  // a run of one value
    if (second == 0) {
      ++row;
    } else if (second == 1) {
      return "";
    } else if (second == 2) {
      if (at + 2 > f.size()) return kTruncated;
      row += f[at + 1];
      at += 2;
    } else {
      const size_t bytes = compression == kRle8 ? second : (size_t{second} + 1) / 2;
      at += bytes + (bytes & 1);
      if (at > f.size()) return kTruncated;
    }
  }
  return row >= rows ? "" : kTruncated;
}

std::string BitmapDamage(std::span<const uint8_t> f) {
  if (f.size() < 18) return kTruncated;
  const uint32_t info = U32(f, 14);
  // A header longer than the file: a reader that takes it for another
  // kind of header would size the picture from bytes that are not there.
  if (info > f.size() - 14) return kTruncated;
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (info == 12) {
    if (f.size() < 26) return kTruncated;
    width = U16(f, 18);
    height = static_cast<int16_t>(U16(f, 20));
    bits = U16(f, 24);
  } else if (info >= 40) {
    if (f.size() < 54) return kTruncated;
    width = static_cast<int32_t>(U32(f, 18));
    height = static_cast<int32_t>(U32(f, 22));
    bits = U16(f, 28);
    compression = U32(f, 30);
  } else {
    return kCorrupt;
  }
  const uint64_t off = U32(f, 10);
  if (off > f.size()) return kTruncated;
  const uint64_t rows = height < 0 ? static_cast<uint64_t>(-height) : static_cast<uint64_t>(height);
  if (compression == kRle8 || compression == kRle4) return CheckRle(f, off, compression, rows);
  if (compression != 0 && compression != 3 && compression != 6) return "";  // left to the reader
  if (width < 0 || bits == 0 || bits > 32) return kCorrupt;
  const uint64_t row_bytes = ((uint64_t{bits} * static_cast<uint64_t>(width) + 31) / 32) * 4;
  if (rows != 0 && row_bytes > (f.size() - off) / rows) return kTruncated;
  return "";
}

bool IsGif(std::span<const uint8_t> file) {
  return file.size() >= 6 &&
         (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0);
}

}  // namespace

GifScreenSize GifScreen(std::span<const uint8_t> file) {
  if (!IsGif(file) || file.size() < 10) return {};
  return {file[6] | file[7] << 8, file[8] | file[9] << 8};
}

std::string PictureDamage(std::span<const uint8_t> file) {
  if (IsGif(file)) return GifDamage(file);
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return BitmapDamage(file);
  return "";
}

bool IsJpeg(std::span<const uint8_t> file) {
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

}  // namespace tw::platform
