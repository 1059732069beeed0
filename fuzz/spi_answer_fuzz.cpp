// Arbitrary answers of the plug-in helper through the program's answer
// readers. The first byte picks the call, as the loader sets its limits
// for it (a load, a call with no block, a record, the plug-in's text, the
// picture calls that may use shared memory); the second the descriptors
// that came along; the next two a text call's buffer length; the rest is
// the answer, within the cap its frame head is checked against. A read
// that succeeds must keep to those limits.
#include <cstdint>
#include <cstdlib>

#include "plugins/LocalMemory.h"
#include "plugins/SpiHostProcess.h"
#include "plugins/SpiWire.h"
#include "plugins/spi_plugin.h"

namespace wire = tw::spi::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t call = data[0] % 6;
  const size_t descriptors = data[1] % 5;
  const uint64_t buflen = data[2] | (uint64_t{data[3]} << 8);
  const uint8_t* body = data + 4;
  const uint64_t n = size - 4;
  if (n > wire::kMaxAnswer) return 0;

  if (call == 5) {
    wire::OpenAnswer open;
    if (wire::ReadOpenAnswer(body, n, open) && open.why.size() > n) abort();
    return 0;
  }
  wire::Carry carry;
  switch (call) {
    case 1: carry.maxRaw = sizeof(SpiPictureInfo); break;
    case 2: carry.maxRaw = sizeof(SpiFileInfo); break;
    case 3: carry.maxRaw = buflen; break;
    case 4:
      carry.maxRaw = tw::spi::kMaxRawBlock;
      carry.shared = true;
      break;
    default: break;
  }
  carry.maxShared = tw::local::kMaxBlock;
  carry.descriptors = descriptors;
  wire::CallAnswer answer;
  uint64_t tooLarge = 0;
  const wire::Verdict v = wire::ReadCallAnswer(body, n, carry, answer, tooLarge);
  // Too large only for a block neither raw nor shared memory could bring
  // (a shared block is too large for a call that takes none).
  if (v == wire::Verdict::kTooLarge && carry.shared && tooLarge <= carry.maxRaw) abort();
  if (v != wire::Verdict::kOk) return 0;
  if (answer.result < INT32_MIN || answer.result > INT32_MAX || answer.called > wire::kNotCalled ||
      answer.blocks.size() > wire::kMaxBlocks)
    abort();
  size_t shared = 0;
  for (const wire::BlockNote& b : answer.blocks) {
    if (b.kind == wire::kRawBlock && b.size > carry.maxRaw) abort();
    if (b.kind == wire::kSharedBlock && (!carry.shared || b.size > carry.maxShared)) abort();
    if (b.kind > wire::kSharedBlock) abort();
    shared += b.kind == wire::kSharedBlock;
  }
  if (shared > descriptors) abort();
  return 0;
}
