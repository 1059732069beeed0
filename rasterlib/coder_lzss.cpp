// LZSS coder: 4096-byte ring window (zero-filled, first byte at 4078),
// matches of 3..18 bytes at absolute window positions, eight units per
// flag byte. Binary search trees over the window as in the 1989 reference.
#include <cstring>

#include "coder_p.h"
#include "cpu_p.h"

namespace tolvo {
namespace {

constexpr int kN = 4096;        // window size
constexpr int kF = 18;          // longest match
constexpr int kThreshold = 2;   // longer than this is coded as a match
constexpr int kNil = kN;        // empty link
constexpr int kStart = kN - kF; // 4078, where the first byte goes

// The process-wide work area. The 17 bytes past 4095 mirror positions
// 0..16 so that 18-byte comparisons never wrap.
struct LzssWork {
  uint8_t text[kN + kF - 1];
  // son[p][0] is the left child, son[p][1] the right one; kN + 1 + c is
  // the root for first byte c (its right link holds the tree).
  uint16_t son[kN + 257][2];
  uint16_t dad[kN + 1];
};
LzssWork g_work;

inline uint64_t LoadBe(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

struct Match {
  int position = 0;
  int length = 0;
};

// Replaces node p by r, which holds the same string.
inline void ReplaceNode(LzssWork& w, int p, int r) {
  const int d = w.dad[p];
  const int l = w.son[p][0], g = w.son[p][1];
  w.dad[r] = static_cast<uint16_t>(d);
  w.son[r][0] = static_cast<uint16_t>(l);
  w.son[r][1] = static_cast<uint16_t>(g);
  w.dad[l] = static_cast<uint16_t>(r);
  w.dad[g] = static_cast<uint16_t>(r);
  w.son[d][w.son[d][1] == p] = static_cast<uint16_t>(r);
  w.dad[p] = kNil;
}

inline bool SameString(const uint8_t* a, const uint8_t* b) {
  uint64_t x, y, u, v;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  std::memcpy(&u, a + 8, 8);
  std::memcpy(&v, b + 8, 8);
  return ((x ^ y) | (u ^ v)) == 0 && a[16] == b[16] && a[17] == b[17];
}

// Inserts the string at r into its first byte's tree and returns the
// longest match met on the way (the first one found among equals). An
// 18-byte match replaces the old node by the new one.
template <bool kFlat>
Match WalkInsert(LzssWork& w, int r);

// A run of repeats: the string at r equals the one dist bytes back, step
// after step. Each step replaces that node by r; the replacements are
// kept here and applied together when the run ends. Only the run's own
// labels differ meanwhile: the node identities, their links and the
// window text are the same, so deletions in between act on the same
// nodes. That holds while a deletion cannot reach a label the run has
// left, which limits a run to cap steps before it is applied.
struct PendingRun {
  int from = 0;   // label replaced at the first step
  int to = 0;     // label inserted at the first step
  int dist = 0;   // to - from, modulo 4096
  int steps = 0;  // 0: nothing pending
  int cap = 0;
};

// Each chain of replacements from + j -> to + j -> to + j + dist -> ...
// ends at its last label.
// (By value, so that the caller's run can stay in registers.)
__attribute__((noinline)) void ApplyRun(LzssWork& w, const PendingRun run) {
  const int chains = run.steps < run.dist ? run.steps : run.dist;
  for (int j = 0; j < chains; ++j) {
    const int last = j + run.dist * ((run.steps - 1 - j) / run.dist);
    ReplaceNode(w, (run.from + j) & (kN - 1), (run.to + last) & (kN - 1));
  }
}

// A string is in a tree at most once (an equal one replaces it), and the
// search for a string that is in the tree ends at its node. So when the
// node after the last 18-byte match holds the same string, that node is
// the result and the walk is not needed. After an 18-byte match at prev
// for r - 1, the strings at prev + 1 and r already agree in bytes 0..16.
// tail is the byte at r + 17 (the caller has it at hand).
__attribute__((always_inline)) inline Match InsertNode(LzssWork& w, int r, uint8_t tail,
                                                     const Match& last, PendingRun& run,
                                                     bool flat) {
  const int guess = (last.position + 1) & (kN - 1);
  if (run.steps > 0) {
    // guess and r are from + steps and to + steps. Labels the run has
    // made stand for nodes in the tree; earlier ones are checked as usual.
    if (last.length == kF && run.steps < run.cap &&
        (run.steps >= run.dist || w.dad[guess] != kNil) &&
        w.text[(guess + kF - 1) & (kN - 1)] == tail) {
      ++run.steps;
      return Match{guess, kF};
    }
    ApplyRun(w, run);
    run.steps = 0;
  }
  // After a group of literals the shortcut rarely pays; the walk finds
  // the same node anyway.
  if (!flat && guess != r && w.dad[guess] != kNil) {
    const bool same = last.length == kF
                          ? w.text[(guess + kF - 1) & (kN - 1)] == tail
                          : SameString(&w.text[r], &w.text[guess]);
    if (same) {
      const int dist = (r - guess) & (kN - 1);
      // The cap: see the encoder's invariants (above LzssEncode).
      const int cap = dist < 3053 ? 1024 : 4077 - dist;
      if (cap > 1) {
        run = PendingRun{guess, r, dist, 1, cap};
      } else {
        ReplaceNode(w, guess, r);
      }
      return Match{guess, kF};
    }
  }
  return flat ? WalkInsert<true>(w, r) : WalkInsert<false>(w, r);
}

// Compares the key (bytes 1..16 of the new string as two big-endian
// words, with byte 17 at key17) with the string at t: returns the match
// length and whether the key is not below it.
__attribute__((always_inline)) inline int Compare(uint64_t k1, uint64_t k2, uint8_t key17,
                                                  const uint8_t* t, int& dir) {
  const uint64_t t1 = LoadBe(t + 1);
  if (k1 != t1) [[likely]] {
    dir = k1 > t1;
    return 1 + (__builtin_clzll(k1 ^ t1) >> 3);
  }
  const uint64_t t2 = LoadBe(t + 9);
  if (k2 != t2) {
    dir = k2 > t2;
    return 9 + (__builtin_clzll(k2 ^ t2) >> 3);
  }
  dir = key17 >= t[17];
  return key17 != t[17] ? 17 : kF;
}

// The walk below the first node. The match length is worked out only
// when it can beat the best so far: when the first word differs after
// byte m.length, that is its XOR is at most limit. kFlat picks the next
// node with a conditional move on the comparison's flags (the way down
// is a coin toss on unstructured data); otherwise a branch lets the next
// node be read before the comparison is known, which pays where the way
// is predictable.
template <bool kFlat>
Match WalkBelow(LzssWork& w, int r, int first, const uint64_t k1, const uint64_t k2,
                const uint8_t key17) {
  int dir;
  Match m;
  m.length = Compare(k1, k2, key17, &w.text[first], dir);
  m.position = first;
  if (m.length >= kF) {
    ReplaceNode(w, first, r);
    return m;
  }
  uint64_t limit = m.length >= 8 ? 0 : ~uint64_t{0} >> (8 * m.length);
  uint32_t p = static_cast<uint32_t>(first);
  uint32_t q = w.son[p][dir];
  const uint8_t* const text1 = w.text + 1;
  while (q != kNil) {
    p = q;
    const uint64_t t1 = LoadBe(text1 + p);
    const uint32_t lo = w.son[p][0], hi = w.son[p][1];
    if (kFlat) {
      dir = k1 > t1;
#if TOLVO_X86_64
      q = lo;
      asm("cmp %[t], %[k]\n\tcmova %[h], %[q]" : [q] "+r"(q) : [t] "r"(t1), [k] "r"(k1), [h] "r"(hi) : "cc");
#else
      q = dir ? hi : lo;
#endif
    } else if (k1 > t1) {
      asm volatile("");
      dir = 1;
      q = hi;
    } else {
      dir = 0;
      q = lo;
    }
    if ((k1 ^ t1) <= limit) [[unlikely]] {
      const int i = Compare(k1, k2, key17, &w.text[p], dir);
      q = dir ? hi : lo;
      if (i > m.length) {
        m.position = static_cast<int>(p);
        m.length = i;
        if (i >= kF) {
          ReplaceNode(w, static_cast<int>(p), r);
          return m;
        }
        limit = i >= 8 ? 0 : ~uint64_t{0} >> (8 * i);
      }
    }
  }
  w.son[p][dir] = static_cast<uint16_t>(r);
  w.dad[r] = static_cast<uint16_t>(p);
  return m;
}

template <bool kFlat>
Match WalkInsert(LzssWork& w, int r) {
  const uint8_t* key = &w.text[r];
  const int root = kN + 1 + key[0];
  const int first = w.son[root][1];
  w.son[r][0] = w.son[r][1] = kNil;
  if (first == kNil) {
    w.son[root][1] = static_cast<uint16_t>(r);
    w.dad[r] = static_cast<uint16_t>(root);
    return Match{};
  }
  return WalkBelow<kFlat>(w, r, first, LoadBe(key + 1), LoadBe(key + 9), key[17]);
}

void UnlinkNode(LzssWork& w, int p);

// Whether the next 18 steps of a run all take the shortcut in
// InsertNode: each new byte equals the one dist back (the input itself,
// once that far in), the cap leaves room, and the labels the steps meet
// while the run is younger than dist are in the tree. Those labels lie
// behind r, the deletions of the 18 steps ahead of it, so checking them
// now gives what each step would see.
inline bool RunGoesOn(const LzssWork& w, const uint8_t* src, size_t in, int position,
                      const PendingRun& run) {
  if (run.steps + kF > run.cap || in < static_cast<size_t>(run.dist)) return false;
  const uint8_t* a = src + in;
  const uint8_t* b = a - run.dist;
  uint64_t x, y, u, v;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  std::memcpy(&u, a + 8, 8);
  std::memcpy(&v, b + 8, 8);
  if (((x ^ y) | (u ^ v)) != 0 || a[16] != b[16] || a[17] != b[17]) return false;
  for (int k = 0; run.steps + k < run.dist && k < kF; ++k) {
    if (w.dad[(position + 1 + k) & (kN - 1)] == kNil) return false;
  }
  return true;
}

// Stores 18 new bytes from window position s on, with the mirror.
inline void StoreBytes(LzssWork& w, int s, const uint8_t* from) {
  if (s + kF <= kN) {
    std::memcpy(&w.text[s], from, kF);
    if (s < kF - 1) std::memcpy(&w.text[kN + s], from, static_cast<size_t>(kF - 1 - s));
    return;
  }
  for (int k = 0; k < kF; ++k) {
    const int p = (s + k) & (kN - 1);
    w.text[p] = from[k];
    if (p < kF - 1) w.text[p + kN] = from[k];
  }
}



inline void DeleteNode(LzssWork& w, int p) {
  if (w.dad[p] != kNil) UnlinkNode(w, p);
}

void UnlinkNode(LzssWork& w, int p) {
  const int l = w.son[p][0], g = w.son[p][1];
  const int d = w.dad[p];
  int q;
  if (l != kNil && g != kNil) {
    // The largest node on the left takes p's place. When that is l
    // itself, the moves below leave l's left side as it is (the writes to
    // p's links and to l's parent are overwritten or unused).
    // Mostly l or its right child (kNil's links are kNil).
    const int a = w.son[l][1];
    q = a != kNil ? a : l;
    if (w.son[a][1] != kNil) [[unlikely]] {
      do {
        q = w.son[q][1];
      } while (w.son[q][1] != kNil);
    }
    const bool deep = q != l;
    const int dq = deep ? w.dad[q] : p, lq = w.son[q][0];
    w.son[dq][1] = static_cast<uint16_t>(lq);
    w.dad[lq] = static_cast<uint16_t>(deep ? dq : q);
    w.son[q][0] = static_cast<uint16_t>(deep ? l : lq);
    w.dad[l] = static_cast<uint16_t>(q);
    w.son[q][1] = static_cast<uint16_t>(g);
    w.dad[g] = static_cast<uint16_t>(q);
  } else {
    q = l ^ g ^ kNil;  // the one child, or nil
  }
  w.dad[q] = static_cast<uint16_t>(d);
  w.son[d][w.son[d][1] == p] = static_cast<uint16_t>(q);
  w.dad[p] = kNil;
}

// Slides the window one byte on: the string at s, the oldest, leaves its
// tree, the next input byte src[in] takes its place, and s, r and in move
// on. Returns that byte. (It is read after the deletion, which keeps it
// out of the registers the deletion's call must save.)
__attribute__((always_inline)) inline uint8_t SlideIn(LzssWork& w, int& s, int& r,
                                                      const uint8_t* src, size_t& in) {
  DeleteNode(w, s);
  const uint8_t c = src[in++];
  w.text[s] = c;
  if (s < kF - 1) w.text[s + kN] = c;
  s = (s + 1) & (kN - 1);
  r = (r + 1) & (kN - 1);
  return c;
}

// The same once the input has run out: the byte at s stays as it is.
__attribute__((always_inline)) inline void Slide(LzssWork& w, int& s, int& r) {
  DeleteNode(w, s);
  s = (s + 1) & (kN - 1);
  r = (r + 1) & (kN - 1);
}

// The coded output, one whole group at a time.
class GroupWriter {
 public:
  GroupWriter(uint8_t* dst, uint64_t limit) : dst_(dst), limit_(limit) {}

  // Appends a group of len bytes; false, writing nothing, when the output
  // would reach the limit (the coding does not pay).
  bool Put(const uint8_t* code, int len) {
    if (out_ + static_cast<uint64_t>(len) >= limit_) return false;
    std::memcpy(dst_ + out_, code, static_cast<size_t>(len));
    out_ += static_cast<uint64_t>(len);
    return true;
  }

  uint64_t size() const { return out_; }

 private:
  uint8_t* dst_;
  uint64_t limit_;
  uint64_t out_ = 0;
};

// Copies a match of len bytes whose window position lies dist bytes back
// (1..4096) to dst[op]. Bytes before the start of the output are the
// window's initial zeros. With room, copies in 8-byte steps and may write
// up to 24 bytes.
inline void CopyMatch(uint8_t* dst, size_t op, size_t dist, int len, bool room) {
  uint8_t* out = dst + op;
  if (dist <= op) {
    const uint8_t* from = out - dist;
    if (room) {
      if (dist >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + 8, from + 8, 8);
        std::memcpy(out + 16, from + 16, 8);
        return;
      }
      if (dist == 1) {
        std::memset(out, *from, 24);
        return;
      }
    }
    for (int i = 0; i < len; ++i) out[i] = from[i];
    return;
  }
  for (int i = 0; i < len; ++i) {
    const ptrdiff_t from = static_cast<ptrdiff_t>(op + static_cast<size_t>(i)) -
                           static_cast<ptrdiff_t>(dist);
    out[i] = from < 0 ? 0 : dst[from];
  }
}

template <bool kBounded>
int LzssDecodeT(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t n) {
  // The output itself serves as the window: window position p holds the
  // output byte (p - 4078) mod 4096 back, or 0 before the first byte.
  size_t ip = 0, op = 0;
  for (;;) {
    // A whole group with room to spare: no checks inside.
    if (n - op >= 8 * kF + 8 && (!kBounded || srcLen - ip >= 17)) {
      uint32_t flags = src[ip++];
      if (flags == 0xFF) {
        std::memcpy(dst + op, src + ip, 8);
        ip += 8;
        op += 8;
        continue;
      }
      for (int u = 0; u < 8; ++u, flags >>= 1) {
        if (flags & 1) {
          dst[op++] = src[ip++];
        } else {
          const uint32_t b0 = src[ip], b1 = src[ip + 1];
          ip += 2;
          const size_t pos = b0 | ((b1 & 0xF0) << 4);
          const int len = static_cast<int>(b1 & 0x0F) + kThreshold + 1;
          const size_t dist = ((kStart + op - pos - 1) & (kN - 1)) + 1;
          CopyMatch(dst, op, dist, len, true);
          op += static_cast<size_t>(len);
        }
      }
      continue;
    }
    // Near either end: one group with every step checked.
    if (kBounded && ip >= srcLen) return 1;
    uint32_t flags = src[ip++];
    for (int u = 0; u < 8; ++u, flags >>= 1) {
      if (flags & 1) {
        if (kBounded && ip >= srcLen) return 1;
        dst[op++] = src[ip++];
        if (op == n) return 0;
      } else {
        if (kBounded && srcLen - ip < 2) return 1;
        const uint32_t b0 = src[ip], b1 = src[ip + 1];
        ip += 2;
        const size_t pos = b0 | ((b1 & 0xF0) << 4);
        size_t len = (b1 & 0x0F) + kThreshold + 1;
        const size_t dist = ((kStart + op - pos - 1) & (kN - 1)) + 1;
        bool done = false;
        if (len >= n - op) {
          len = n - op;
          done = true;
        }
        CopyMatch(dst, op, dist, static_cast<int>(len), false);
        op += len;
        if (done) return 0;
      }
    }
  }
}

}  // namespace

// The encoder. Between steps:
//  - Window: w.text is a ring of 4096 bytes; input byte k goes to 4078 + k
//    and positions not yet written hold 0. Bytes 0..16 repeat past 4095,
//    so an 18-byte string read at any position never wraps.
//  - r is the position of the string being coded and s = r + 18 (mod
//    4096) the oldest one, whose string leaves its tree when the window
//    slides on (a deletion 17 bytes ahead of the new r). Of the 18 bytes
//    at r, len are input: 18 until the input runs out, then fewer.
//  - Trees: each string inserted and not yet deleted or replaced is in the
//    tree of its first byte, ordered by its 18 bytes; a string is in a
//    tree at most once, an equal one replacing it.
//  - m is the longest match the insertion of r met (the first among
//    equals), cut to len before it is coded; a literal codes as length 1.
//  - Output: units gather in code behind the flag byte (a set bit marks a
//    literal) and go out a whole group at a time. The output never
//    reaches n - 48: the group that would reach it refuses the coding
//    (status 1), and *outLen is the length written before it.
//  - Flat: after a group of eight literals the data looks unstructured.
//    While 8 x 18 input bytes remain (the look-ahead stays full, so
//    nothing is cut), whole groups are coded by plain walks in one tight
//    loop; no run is pending and none starts. A group with a match ends it.
//  - Runs: a pending run (PendingRun) holds replacements not yet made in
//    the trees; the labels from + j (from = to - dist) it has left still
//    stand in them. The deletion of the next step would reach the first
//    of them, from, once 4079 - dist steps are pending. So the cap is
//    4077 - dist steps, one fewer than the most that is safe (and 1024 for
//    nearer repeats), and a run that reaches it is applied before its next
//    step. Under a cap of 2 the node is replaced at once. RunGoesOn lets
//    18 steps of a run go at once when each would take the shortcut, all
//    within the cap.
int LzssEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen) {
  if (EncoderRefuses(n, 48, outLen)) return 1;
  LzssWork& w = g_work;
  for (int i = kN + 1; i <= kN + 256; ++i) w.son[i][1] = kNil;
  for (int i = 0; i < kN; ++i) w.dad[i] = kNil;
  w.son[kNil][0] = w.son[kNil][1] = kNil;
  // Zero the window and its mirror, so nothing carries over from the last call.
  std::memset(w.text, 0, kStart);
  std::memset(w.text + kN, 0, kF - 1);
  GroupWriter out(dst, static_cast<uint64_t>(n) - 48);
  const auto finish = [&](int status) {
    *outLen = static_cast<int32_t>(out.size());
    return status;
  };

  uint8_t code[17];
  code[0] = 0;
  int codeLen = 1;
  uint32_t mask = 1;

  int s = 0, r = kStart;
  size_t in = 0;
  int len = 0;
  for (; len < kF && in < n; ++len) w.text[r + len] = src[in++];
  for (int i = 1; i <= kF; ++i) WalkInsert<false>(w, r - i);
  Match m = WalkInsert<false>(w, r);
  PendingRun run;
  bool flat = false;
  do {
    // Whole groups on unstructured data. The group is written after its
    // last unit's steps rather than before: the same bytes and the same
    // refusal.
    if (flat && mask == 1 && run.steps == 0) {
      while (n - in >= 8 * kF) {
        uint32_t flags = 0;
        int cl = 1;
        for (int u = 0; u < 8; ++u) {
          int last = m.length;
          if (last <= kThreshold) {
            last = 1;
            flags |= 1u << u;
            code[cl++] = w.text[r];
          } else {
            code[cl++] = static_cast<uint8_t>(m.position);
            code[cl++] = static_cast<uint8_t>(((m.position >> 4) & 0xF0) | (last - (kThreshold + 1)));
          }
          for (int k = 0; k < last; ++k) {
            SlideIn(w, s, r, src, in);
            m = WalkInsert<true>(w, r);
          }
        }
        code[0] = static_cast<uint8_t>(flags);
        if (!out.Put(code, cl)) return finish(1);
        if (flags != 0xFF) {
          flat = false;
          break;
        }
      }
      code[0] = 0;
    }
    if (m.length > len) m.length = len;
    if (m.length <= kThreshold) {
      m.length = 1;
      code[0] |= static_cast<uint8_t>(mask);
      code[codeLen++] = w.text[r];
    } else {
      code[codeLen++] = static_cast<uint8_t>(m.position);
      code[codeLen++] = static_cast<uint8_t>(((m.position >> 4) & 0xF0) |
                                             (m.length - (kThreshold + 1)));
    }
    if ((mask <<= 1) == 0x100) {
      if (!out.Put(code, codeLen)) return finish(1);
      // A group of literals only: the data looks unstructured.
      flat = code[0] == 0xFF;
      code[0] = 0;
      codeLen = 1;
      mask = 1;
    }
    const int last = m.length;
    if (last == kF && run.steps > 0 && n - in >= kF && RunGoesOn(w, src, in, m.position, run)) {
      // The next 18 steps all extend the run: only the deletions and the
      // new bytes remain to be done.
      for (int k = 0; k < kF; ++k) DeleteNode(w, (s + k) & (kN - 1));
      StoreBytes(w, s, src + in);
      in += kF;
      s = (s + kF) & (kN - 1);
      r = (r + kF) & (kN - 1);
      m.position = (m.position + kF) & (kN - 1);
      run.steps += kF;
      continue;
    }
    int i = 0;
    for (; i < last && in < n; ++i) {
      const uint8_t c = SlideIn(w, s, r, src, in);
      m = InsertNode(w, r, c, m, run, flat);
    }
    while (i++ < last) {
      Slide(w, s, r);
      if (--len) m = InsertNode(w, r, w.text[r + kF - 1], m, run, flat);
    }
  } while (len > 0);

  if (codeLen > 1 && !out.Put(code, codeLen)) return finish(1);
  return finish(0);
}

int LzssDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n) {
  if (n <= 0) return 1;
  if (bounded) return LzssDecodeT<true>(src, srcLen, dst, static_cast<size_t>(n));
  return LzssDecodeT<false>(src, 0, dst, static_cast<size_t>(n));
}

}  // namespace tolvo

extern "C" {

int32_t Encoder(const void* src, void* dst, uint32_t n, int32_t* outLen) {
  return tolvo::LzssEncode(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), n,
                           outLen);
}

int32_t Decoder(const void* src, void* dst, int32_t n) {
  return tolvo::LzssDecode(static_cast<const uint8_t*>(src), 0, false,
                           static_cast<uint8_t*>(dst), n);
}

int32_t DecoderBounded(const void* src, int32_t srcLen, void* dst, int32_t n) {
  if (srcLen < 0) srcLen = 0;
  return tolvo::LzssDecode(static_cast<const uint8_t*>(src), static_cast<size_t>(srcLen), true,
                           static_cast<uint8_t*>(dst), n);
}

}  // extern "C"
