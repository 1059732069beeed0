// Arbitrary bytes to the LZSS coder: the bounded decoder stays inside
// both blocks, the encoder gives the bytes of the plain reference encoder,
// and whatever it accepts decodes back unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tolvo.h"

namespace {

// The encoder of the 1989 reference, plainly: zero-filled window, binary
// trees, byte-by-byte comparisons. The library's encoder must give the
// same bytes.
class RefLzssEncoder {
 public:
  int Encode(const std::vector<uint8_t>& src, std::vector<uint8_t>& out) {
    const size_t n = src.size();
    out.clear();
    if (n <= 48) return 1;
    const size_t limit = n - 48;
    for (int i = N + 1; i <= N + 256; ++i) rson_[i] = N;
    for (int i = 0; i < N; ++i) dad_[i] = N;
    std::fill(text_, text_ + N + F - 1, 0);
    uint8_t code[17] = {0};
    int codeLen = 1;
    unsigned mask = 1;
    int s = 0, r = N - F, len = 0;
    size_t in = 0;
    for (; len < F && in < n; ++len) text_[r + len] = src[in++];
    for (int i = 1; i <= F; ++i) Insert(r - i);
    Insert(r);
    do {
      if (matchLen_ > len) matchLen_ = len;
      if (matchLen_ <= 2) {
        matchLen_ = 1;
        code[0] = static_cast<uint8_t>(code[0] | mask);
        code[codeLen++] = text_[r];
      } else {
        code[codeLen++] = static_cast<uint8_t>(matchPos_);
        code[codeLen++] = static_cast<uint8_t>(((matchPos_ >> 4) & 0xF0) | (matchLen_ - 3));
      }
      if ((mask <<= 1) == 0x100) {
        if (out.size() + codeLen >= limit) return 1;
        out.insert(out.end(), code, code + codeLen);
        code[0] = 0;
        codeLen = 1;
        mask = 1;
      }
      const int last = matchLen_;
      int i = 0;
      for (; i < last && in < n; ++i) {
        Delete(s);
        text_[s] = src[in++];
        if (s < F - 1) text_[s + N] = text_[s];
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        Insert(r);
      }
      while (i++ < last) {
        Delete(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) Insert(r);
      }
    } while (len > 0);
    if (codeLen > 1) {
      if (out.size() + codeLen >= limit) return 1;
      out.insert(out.end(), code, code + codeLen);
    }
    return 0;
  }

 private:
  static constexpr int N = 4096, F = 18;

  void Insert(int r) {
    int cmp = 1;
    const uint8_t* key = &text_[r];
    int p = N + 1 + key[0];
    rson_[r] = lson_[r] = N;
    matchLen_ = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson_[p] != N) {
          p = rson_[p];
        } else {
          rson_[p] = r;
          dad_[r] = p;
          return;
        }
      } else {
        if (lson_[p] != N) {
          p = lson_[p];
        } else {
          lson_[p] = r;
          dad_[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < F; ++i) {
        if ((cmp = key[i] - text_[p + i]) != 0) break;
      }
      if (i > matchLen_) {
        matchPos_ = p;
        if ((matchLen_ = i) >= F) break;
      }
    }
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = r;
    } else {
      lson_[dad_[p]] = r;
    }
    dad_[p] = N;
  }

  void Delete(int p) {
    if (dad_[p] == N) return;
    int q;
    if (rson_[p] == N) {
      q = lson_[p];
    } else if (lson_[p] == N) {
      q = rson_[p];
    } else {
      q = lson_[p];
      if (rson_[q] != N) {
        do {
          q = rson_[q];
        } while (rson_[q] != N);
        rson_[dad_[q]] = lson_[q];
        dad_[lson_[q]] = dad_[q];
        lson_[q] = lson_[p];
        dad_[lson_[p]] = q;
      }
      rson_[q] = rson_[p];
      dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = q;
    } else {
      lson_[dad_[p]] = q;
    }
    dad_[p] = N;
  }

  uint8_t text_[N + F - 1];
  int lson_[N + 1], rson_[N + 257], dad_[N + 1];
  int matchPos_ = 0, matchLen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the decoded length; the rest is coded data.
  const int32_t n = 1 + ((data[0] | (data[1] << 8)) & 0x3FFF);
  {
    const std::vector<uint8_t> coded(data + 2, data + size);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    const int32_t status = DecoderBounded(coded.data(), static_cast<int32_t>(coded.size()), out.data(), n);
    if (status != 0 && status != 1) abort();
  }
  // Round trip of the whole input through an output block of its own size.
  const uint32_t len = static_cast<uint32_t>(size);
  std::vector<uint8_t> coded(size);
  int32_t codedLen = -1;
  static RefLzssEncoder ref;
  std::vector<uint8_t> expect;
  const int refStatus = ref.Encode(std::vector<uint8_t>(data, data + size), expect);
  const int32_t status = Encoder(data, coded.data(), len, &codedLen);
  if (status != refStatus) abort();
  if (status != 0) return 0;
  if (static_cast<size_t>(codedLen) != expect.size() ||
      !std::equal(expect.begin(), expect.end(), coded.begin())) {
    abort();
  }
  if (codedLen < 0 || static_cast<uint64_t>(codedLen) + 49 > size) abort();
  const std::vector<uint8_t> exact(coded.begin(), coded.begin() + codedLen);
  std::vector<uint8_t> back(size);
  if (DecoderBounded(exact.data(), codedLen, back.data(), static_cast<int32_t>(len)) != 0) abort();
  if (std::memcmp(back.data(), data, size) != 0) abort();
  std::vector<uint8_t> again(size);
  if (Decoder(exact.data(), again.data(), static_cast<int32_t>(len)) != 0) abort();
  if (std::memcmp(again.data(), data, size) != 0) abort();
  return 0;
}
