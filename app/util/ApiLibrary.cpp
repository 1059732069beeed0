/*
 * Wraps the library reached through Tolvo() and the compression container, turning errors into
 * result codes. Encoder writes a header and the coded bytes behind it; Decoder rests on
 * DecoderByProg, which hands DecodeContainer one bounded decoder per coding mode. The shifts catch
 * nothing, so an Error raised there reaches their caller.
 */
#include "util/ApiLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <new>

#include "util/coder_container.h"

#include "util/error.h"
#include "util/numbers.h"
#include "util/tolvo_binding.h"

namespace tw {

int32_t ApiLibrary::CpuID() {
  try {
    return Tolvo().GetCpuID();
  } catch (const Error&) {
    return -1;
  }
}

int32_t ApiLibrary::CpuIDFrom(const std::vector<std::string>& folders) {
  // The handle is owned here, and the function pointer is valid only until dlclose.
  void* lib = OpenTolvoFrom(folders);
  if (lib == nullptr) return -1;
  const auto get = reinterpret_cast<int32_t (*)()>(dlsym(lib, "GetCpuID"));
  const int32_t level = get != nullptr ? get() : -1;
  dlclose(lib);
  return level;
}

int32_t ApiLibrary::Encoder(std::vector<uint8_t>& buf, int32_t CodingMode) {
  if (CodingMode < 0 || CodingMode > 2) return 1;
  if (buf.size() > static_cast<size_t>(INT32_MAX)) return 1;
  const auto n = static_cast<uint32_t>(buf.size());
  try {
    std::vector<uint8_t> work(kCoderHeaderSize + n);
    int32_t coded = 0;
    const uint8_t* src = buf.data();
    // The coder writes behind the space kept for the header, which saves moving the result
    // afterwards.
    uint8_t* dst = work.data() + kCoderHeaderSize;
    const int32_t status = CodingMode == 0   ? Tolvo().Encoder(src, dst, n, &coded)
                           : CodingMode == 1 ? Tolvo().iEncoder(src, dst, n, &coded)
                                             : Tolvo().ioEncoder(src, dst, n, &coded);
    if (status != 0) return status;
    // The room behind the header is n bytes, so a larger count cannot be true.
    if (coded < 0 || static_cast<uint32_t>(coded) > n) return 1;
    const uint32_t header[3] = {kCoderMagic, static_cast<uint32_t>(CodingMode), n};
    // Stored low byte first on any machine: 0x00012345 becomes 45 23 01 00.
    for (int i = 0; i < 3; ++i)
      for (int b = 0; b < 4; ++b) work[4 * i + b] = static_cast<uint8_t>(header[i] >> (8 * b));
    work.resize(kCoderHeaderSize + static_cast<size_t>(coded));
    // Replaced as the last step, so each failure above leaves buf as it was.
    buf = std::move(work);
    return 0;
  } catch (const Error&) {
    return 1;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int32_t ApiLibrary::DecoderByProg(std::vector<uint8_t>& DstBuf, const std::vector<uint8_t>& SrcBuf) {
  // The order must match CodingMode 0, 1 and 2 in Encoder.
  static const ContainerDecoders decoders = {
      [](const void* s, int32_t sl, void* d, int32_t n) { return Tolvo().DecoderBounded(s, sl, d, n); },
      [](const void* s, int32_t sl, void* d, int32_t n) { return Tolvo().iDecoderBounded(s, sl, d, n); },
      [](const void* s, int32_t sl, void* d, int32_t n) { return Tolvo().ioDecoderBounded(s, sl, d, n); },
  };
  try {
    return DecodeContainer(SrcBuf, DstBuf, decoders);
  } catch (const Error&) {
    return 1;
  }
}

int32_t ApiLibrary::Decoder(std::vector<uint8_t>& buf) {
  std::vector<uint8_t> out;
  if (DecoderByProg(out, buf) != 0) return 1;
  buf = std::move(out);
  return 0;
}

int32_t ApiLibrary::Rnd(int32_t Min, int32_t Max) {
  try {
    // Rnd(1, 6) asks for bound 6. The full 32-bit range wraps to bound 0 without signed overflow.
    const uint32_t bound = static_cast<uint32_t>(WrapAdd(WrapSub(Max, Min), 1));
    return WrapAdd(Min, static_cast<int32_t>(Tolvo().GetRandom(bound)));
  } catch (const Error&) {
    return 0;
  }
}

int32_t ApiLibrary::SHR(const int32_t& value, int32_t shiftRight) {
  // The unsigned cast keeps the sign bit from being treated as a sign.
  return static_cast<int32_t>(Tolvo().SHR(static_cast<uint32_t>(value), shiftRight));
}

int32_t ApiLibrary::SHL(const int32_t& value, int32_t shiftLeft) {
  return static_cast<int32_t>(Tolvo().SHL(static_cast<uint32_t>(value), shiftLeft));
}

}  // namespace tw
