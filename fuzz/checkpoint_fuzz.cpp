// Change log checkpoint reader: arbitrary bytes never crash, overrun or
// allocate beyond what they hold; a refused file leaves an empty
// checkpoint, and one that reads writes bytes that read back the same.
// Seeds (fuzz/corpus/checkpoint_fuzz/): checkpoints written by
// CProjectLog itself, one cut short and one of another version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/CProjectLog.h"

namespace {

bool Same(const tw::ProjectCheckPoint& a, const tw::ProjectCheckPoint& b) {
  if (a.lineCount != b.lineCount || a.moduleCount != b.moduleCount || a.runCount != b.runCount)
    return false;
  if (a.lines != b.lines || a.declarations != b.declarations) return false;
  if (a.modules.size() != b.modules.size()) return false;
  for (size_t i = 0; i < a.modules.size(); ++i) {
    const tw::ProjectFileEntry& x = a.modules[i];
    const tw::ProjectFileEntry& y = b.modules[i];
    if (x.path != y.path || x.name != y.name || x.stamp != y.stamp || x.text != y.text ||
        x.changed != y.changed)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::ProjectCheckPoint cp;
  cp.runCount = 7;
  if (!tw::CProjectLog::ReadCheckPoint({data, size}, cp)) {
    if (!Same(cp, tw::ProjectCheckPoint())) abort();
    return 0;
  }
  const std::vector<uint8_t> bytes = tw::CProjectLog::CheckPointBytes(cp);
  if (bytes.empty()) abort();  // what was read can always be written
  tw::ProjectCheckPoint back;
  if (!tw::CProjectLog::ReadCheckPoint(bytes, back) || !Same(back, cp)) abort();
  return 0;
}
