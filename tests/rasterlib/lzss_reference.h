// A plain LZSS encoder after the 1989 reference, kept apart from the
// library so tests and fuzz targets can check its encoder byte for byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzss_reference {

// The encoder of the 1989 reference, plainly: zero-filled window, binary
// trees, byte-by-byte comparisons. The library's encoder must give the
// same bytes.
class RefLzssEncoder {
 public:
  // Returns 0 with the packed bytes in out, or 1 when the input has 48 bytes or fewer or the
  // output would reach n - 48. A refusal part way leaves the groups already written in out.
  int Encode(const std::vector<uint8_t>& src, std::vector<uint8_t>& out) {
    const size_t n = src.size();
    out.clear();
    if (n <= 48) return 1;
    const size_t limit = n - 48;
    for (int i = N + 1; i <= N + 256; ++i) rson_[i] = N;
    for (int i = 0; i < N; ++i) dad_[i] = N;
    std::fill(text_, text_ + N + F - 1, 0);
    // One flag byte and eight tokens of at most two bytes: 1 + 8 x 2 = 17.
    uint8_t code[17] = {0};
    int codeLen = 1;
    unsigned mask = 1;
    int s = 0, r = N - F, len = 0;
    size_t in = 0;
    for (; len < F && in < n; ++len) text_[r + len] = src[in++];
    // Enters the strings that start in the zeros before r, so leading zeros can match. Insert(r)
    // comes last because each Insert resets the match fields.
    for (int i = 1; i <= F; ++i) Insert(r - i);
    Insert(r);
    do {
      // Near the end of the input the window holds stale bytes past len, which must not count as
      // matched.
      if (matchLen_ > len) matchLen_ = len;
      if (matchLen_ <= 2) {
        matchLen_ = 1;
        code[0] = static_cast<uint8_t>(code[0] | mask);
        code[codeLen++] = text_[r];
      } else {
        code[codeLen++] = static_cast<uint8_t>(matchPos_);
        // Position 0xABC with length 5 gives the bytes 0xBC and 0xA2.
        code[codeLen++] = static_cast<uint8_t>(((matchPos_ >> 4) & 0xF0) | (matchLen_ - 3));
      }
      if ((mask <<= 1) == 0x100) {
        if (out.size() + codeLen >= limit) return 1;
        out.insert(out.end(), code, code + codeLen);
        code[0] = 0;
        codeLen = 1;
        mask = 1;
      }
      // Insert below overwrites matchLen_, so the number of bytes to advance is kept here.
      const int last = matchLen_;
      int i = 0;
      for (; i < last && in < n; ++i) {
        Delete(s);
        text_[s] = src[in++];
        // The first F - 1 bytes are repeated after the window so that comparisons need not wrap.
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
    // A root has only a right child, hence cmp starting at 1; the first byte is equal throughout
    // its tree.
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
    // All F bytes are equal, so r replaces p in the tree and later matches find the newer
    // position.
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
      // With two children, the rightmost node of the left subtree takes p's place, which keeps the
      // order.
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
  // N means no node; dad_[N] takes the writes made for absent children.
  int lson_[N + 1], rson_[N + 257], dad_[N + 1];
  int matchPos_ = 0, matchLen_ = 0;
};

}  // namespace lzss_reference
