#include "image/BBIFile.h"

#include <cstring>
#include <new>

#include "image/BlockCheck.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

// The largest block a header can describe.
constexpr int64_t kMaxBlockBytes =
    kBBIPictOffset + int64_t{kBBIMaxColumns} * 4 * int64_t{kBBIMaxRows};
// No coder gives more than 32 bytes per coded byte (the group coder's one
// bit for a repeated 4-byte group), plus its last group.
constexpr int64_t kMaxExpansion = 32;

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Removes the outer container; false, data unchanged, when data is not a
// container or its coded bytes do not decode to the length it states.
bool PeelLayer(std::vector<uint8_t>& data) {
  if (data.size() < 12 || Load32(data.data()) != kCoderMagic) return false;
  const uint32_t mode = Load32(data.data() + 4);
  const int64_t n = Load32(data.data() + 8);
  const int64_t coded = static_cast<int64_t>(data.size()) - 12;
  if (mode > 2 || n == 0 || n > kMaxBlockBytes || n > coded * kMaxExpansion + 8) return false;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto src = data.data() + 12;
  const auto len = static_cast<int32_t>(coded);
  const auto count = static_cast<int32_t>(n);
  int32_t r = 1;
  switch (mode) {
    case 0: r = Tolvo().DecoderBounded(src, len, out.data(), count); break;
    case 1: r = Tolvo().iDecoderBounded(src, len, out.data(), count); break;
    case 2: r = Tolvo().ioDecoderBounded(src, len, out.data(), count); break;
  }
  if (r != 0) return false;
  data.swap(out);
  return true;
}

// Adds one container with coder 0, 1 or 2; false, data unchanged, when the
// coder refuses (short input, no gain).
bool AddLayer(std::vector<uint8_t>& data, int32_t coder) {
  const size_t n = data.size();
  if (n > 0x7FFFFFFFu) return false;
  std::vector<uint8_t> work;
  try {
    work.resize(12 + n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  int32_t outLen = 0;
  const auto len = static_cast<uint32_t>(n);
  int32_t r = 1;
  switch (coder) {
    case 0: r = Tolvo().Encoder(data.data(), work.data() + 12, len, &outLen); break;
    case 1: r = Tolvo().iEncoder(data.data(), work.data() + 12, len, &outLen); break;
    case 2: r = Tolvo().ioEncoder(data.data(), work.data() + 12, len, &outLen); break;
  }
  if (r != 0 || outLen < 0 || static_cast<size_t>(outLen) > n) return false;
  Store32(work.data(), kCoderMagic);
  Store32(work.data() + 4, static_cast<uint32_t>(coder));
  Store32(work.data() + 8, len);
  work.resize(12 + static_cast<size_t>(outLen));
  data.swap(work);
  return true;
}

// A block the rest of the program can take: pixels of 32 bits, at least
// one of them, every row inside the block.
bool BlockReadable(std::span<const uint8_t> block) {
  if (!BlockFits(block)) return false;
  int16_t head, w[4];
  std::memcpy(&head, block.data(), 2);
  if (static_cast<size_t>(head) + kBBIPosXFormat + 2 > block.size()) return false;
  std::memcpy(w, block.data() + head, 8);  // width, height, bytes per row, bits
  return w[0] >= 1 && w[1] >= 1 && w[3] == kBBIBitsPerPixel;
}

}  // namespace

int32_t ReadBBIBytes(BBIBlock& bbi, std::span<const uint8_t> file) {
  if (file.size() < 8 || Load32(file.data()) != kBBIFileMagic) return 1;
  const uint64_t n = Load32(file.data() + 4);
  if (n == 0 || n > file.size() - 8) return 1;
  std::vector<uint8_t> block;
  try {
    block.assign(file.begin() + 8, file.begin() + 8 + static_cast<ptrdiff_t>(n));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  for (int layer = 0; layer < 3 && PeelLayer(block); ++layer) {
  }
  if (!BlockReadable(block)) return 1;
  BBIBlock out;
  try {
    out.assign(block.begin(), block.end());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  bbi.swap(out);
  return 0;
}

std::vector<uint8_t> EncodeBBI(std::span<const uint8_t> bbi, int32_t mode) {
  static constexpr int8_t kLayers[7][3] = {
      {-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {2, 0, -1}, {1, 0, -1}, {2, 1, 0}};
  std::vector<uint8_t> data(bbi.begin(), bbi.end());
  if (mode < 1 || mode > 6) return data;
  for (const int8_t coder : kLayers[mode]) {
    if (coder >= 0) AddLayer(data, coder);
  }
  return data;
}

int32_t ChooseBBIMode(std::span<const uint8_t> bbi) {
  size_t best = bbi.size();
  int32_t bestMode = -1;
  for (const int32_t mode : {1, 4, 5}) {
    const size_t size = EncodeBBI(bbi, mode).size();
    if (size < best) {
      best = size;
      bestMode = mode;
    }
  }
  return bestMode;
}

std::vector<uint8_t> BBIFileBytes(std::span<const uint8_t> bbi, int32_t mode) {
  if (mode == 0) mode = ChooseBBIMode(bbi);
  const std::vector<uint8_t> payload = EncodeBBI(bbi, mode);
  std::vector<uint8_t> file(8 + payload.size());
  Store32(file.data(), kBBIFileMagic);
  Store32(file.data() + 4, static_cast<uint32_t>(payload.size()));
  if (!payload.empty()) std::memcpy(file.data() + 8, payload.data(), payload.size());
  return file;
}

}  // namespace tw
