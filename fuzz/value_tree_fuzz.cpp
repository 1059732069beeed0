// Value tree text reader: arbitrary text never crashes, overruns or hangs;
// a tree that reads writes a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/input_text.h"
#include "util/PVAData.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::InputText(data, size);

  tw::PVAData tree;
  try {
    tree.strData(text);
  } catch (const tw::Error& e) {
    if (e.Number() != 6 && e.Number() != 7) abort();
    // A failed read leaves the node as it was: empty.
    if (tree.strData() != u"\\e\r\n") abort();
    return 0;
  }
  const std::u16string once = tree.strData();
  tw::PVAData again;
  again.strData(once);  // must not throw: written counts are always backed
  if (again.strData() != once) abort();
  return 0;
}
