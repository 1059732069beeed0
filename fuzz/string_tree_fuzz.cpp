// String tree file reader: arbitrary bytes never crash, overrun or hang;
// a tree that reads writes a file that reads back to the same tree.
// Seeds (fuzz/corpus/string_tree_fuzz/): files written by PSSData itself,
// plain and scrambled, one cut short and one with a changed sum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/PSSData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::PSSData tree;
  const int32_t r = tree.ReadBytes({data, size});
  if (r < 0 || r > 2 || tree.GetDataCount() < 1) abort();
  if (r != 0) return 0;
  const bool scrambled = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
  const std::vector<uint8_t> again = tree.FileBytes(scrambled ? 1 : 0);
  if (again.empty()) abort();  // what was read can always be written
  tw::PSSData back;
  if (back.ReadBytes(again) != 0) abort();
  if (back.DataTest(back, tree) != 0) abort();
  return 0;
}
