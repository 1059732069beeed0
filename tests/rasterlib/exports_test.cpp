// The shared library exports exactly the names of the one export list.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cpu_p.h"
#include "tolvo.h"

namespace {

// Checks that three sources agree on the exported names: the list macro of the header, an index
// kept by hand in this test, and the shared library itself. The macro is expanded into an array of
// strings, which is compared with the index plus the bounded decoders, looked up name by name in
// the loaded library, and matched against the symbol table read from the library's file. The
// lookup can find a missing name but not a surplus one, which is why the file is parsed as well. A
// last test loads the library and calls one function through its looked-up address.
#define TOLVO_NAME(ret, name, params) #name,
// Each list entry becomes its name as a string literal with a comma; return type and parameters
// are dropped. The array thus follows the list without being edited.
const char* const kExports[] = {TOLVO_EXPORTS(TOLVO_NAME)};
#undef TOLVO_NAME

std::string LibraryPath() {
  char buf[PATH_MAX];
  // readlink writes no terminator and returns the length, so the string below is built from n.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // With a bare name dlopen uses the loader's search path, while the symbol parser opens it
  // relative to the working directory.
  if (n <= 0) return "libtolvo.so";
  std::string exe(buf, static_cast<size_t>(n));
  // Keeps everything up to the last slash, so /a/b/test gives /a/b/libtolvo.so. Without a slash,
  // npos + 1 wraps to 0 and the directory part is empty.
  return exe.substr(0, exe.rfind('/') + 1) + "libtolvo.so";
}

// Owns one dlopen handle for its scope. Addresses taken from it with dlsym must not be used after
// it is destroyed.
class Library {
 public:
  // RTLD_NOW makes an unresolved function fail here and not at its first call. On failure the
  // handle is null, which callers check before use.
  explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* handle() const { return handle_; }

 private:
  void* handle_;
};

// Names of the defined global and weak symbols in the dynamic symbol table
// of a 64-bit ELF file. Every offset is checked against the file's size;
// false with an error message on a malformed file.
bool DefinedDynamicSymbols(const std::string& path, std::set<std::string>& names,
                           std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Written with a subtraction because off + len could wrap: in a 100-byte file, offset 90 with
  // length 2^64 - 1 would add up to 89 and pass. The first test keeps the subtraction from going
  // below zero.
  auto fits = [&](uint64_t off, uint64_t len) { return off <= file.size() && len <= file.size() - off; };
  // The comma sets the message and then yields false. A file that cannot be opened reads as empty
  // and ends here too.
  if (!fits(0, sizeof(Elf64_Ehdr))) return error = "too short for an ELF header", false;
  Elf64_Ehdr eh;
  // Headers and symbols are copied out because a byte buffer at an offset from the file need not
  // be aligned for these structs.
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) {
    return error = "not a 64-bit ELF file", false;
  }
  // The entry size must match exactly, since section() steps through the table by the size of the
  // struct.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr))) {
    return error = "section table outside the file", false;
  }
  // Does no check of its own: i must be below e_shnum, which the loop bound and the sh_link test
  // below ensure.
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  bool found = false;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    found = true;
    // sh_link is the index of the string table that holds this table's names, so it is checked
    // before section() uses it.
    if (sym.sh_entsize != sizeof(Elf64_Sym) || !fits(sym.sh_offset, sym.sh_size) ||
        sym.sh_link >= eh.e_shnum) {
      return error = "bad dynamic symbol section", false;
    }
    const Elf64_Shdr str = section(sym.sh_link);
    if (!fits(str.sh_offset, str.sh_size)) return error = "bad string section", false;
    for (uint64_t k = 0; k < sym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s;
      std::memcpy(&s, file.data() + sym.sh_offset + k * sizeof s, sizeof s);
      const unsigned bind = ELF64_ST_BIND(s.st_info);
      // Undefined entries are the library's imports, and local ones cannot be linked to from
      // outside, so neither counts as an export.
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (s.st_name >= str.sh_size) return error = "symbol name outside its table", false;
      const char* name = file.data() + str.sh_offset + s.st_name;
      // The name may lack a terminator at the end of a damaged table, so its length is limited to
      // what is left of the string section.
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  // Also reached when the section table is empty. Without this an empty set would look like a
  // library that exports nothing.
  if (!found) return error = "no dynamic symbol table", false;
  return true;
}

// The index of the library's exports, family by family, as the program
// and outside callers know it.
const char* const kIndex[] = {
    // frame: word access, shifts, colour blend, address, test exports
    "dwColorBlend", "SHR", "SAR", "SHL", "BBI", "Get_ptr", "TestBuffer", "SetDWORD", "GetDWORD",
    "SetInt", "SetWORD", "GetInt", "GetWORD", "dllAdd", "dllMethod1", "dllMethod4", "HitTestWall",
    // CPU level and MMX switch
    "GetCpuID", "MMX",
    // random numbers
    "GetRandom",
    // whole-buffer operations
    "BBICompare", "BBITrim", "BBIClear", "BBIClearRGB", "BBIClearMask", "BBIMirror", "BBIVMirror",
    "BBIRotation", "BBIFlipLineX", "BBIFlipLineY",
    // flood fill, colour edits and keying
    "BBIPaint", "BBIPaintChoose", "BBIKeying", "BBIKeyingFilter", "BBIKeyingEfect", "BBIAntiAreas",
    // pixel-format conversions and depth reduction
    "BBIBltTo32from1", "BBIBltTo32from8", "BBIBltTo32from24", "BBIBltTo32from32", "BBIBltToBBIGet",
    "BBIBltTo16As444", "BBIBltTo16As565", "BBIBltTo16As555", "BBIBltTo16As1555", "BBIBltTo24As888",
    "BBIBltTo8AsGray", "BBIBltTo1", "BBIBltToX", "BBIBltToF", "BBIColorCutDown1555",
    "BBIColorCutDown4444",
    // channel choice
    "BBIChooseCA", "BBIChooseRGBA", "BBIChooseCATR",
    // lookup mapping and stencils
    "BBIMapUC", "BBIMapUCVA", "BBIMapUDVA", "BBIMapMCUCVA", "BBIMapMCUDVA", "BBIMapUCVC",
    "BBIMapUDVC", "BBIMapUCVX", "BBIMapUCVY", "BBIStencilFlip", "BBIStencilFlipLE",
    "BBIStencilAddsigned",
    // compressors
    "Encoder", "Decoder", "iEncoder", "iDecoder", "ioEncoder", "ioDecoder",
    // two-buffer blits and raster operations
    "BBIBlt", "BBIBltColor", "BBIBltAlpha", "BBIBltAdd", "BBIBltSub", "BBIBltXor", "BBIBltNot",
    "BBIBltMin", "BBIBltMax", "BBIBltKeying", "BBIBltKeyingFX", "BBIBltHalfBlend",
    "BBIBltShiftAlpha", "BBIBltShiftBlock", "BBIBltTone", "BBIBltToneWB", "BBIBltBlend",
    "BBIBltTrueBlend", "BBIFlip", "BBIFlipBlend", "BBIDepth", "BBIDepthMask",
    // blurs, area scales, half size, auto level
    "BBIBltUBlur", "BBIBltVBlur", "BBIBltUScale", "BBIBltVScale", "BBIBltHalfSize",
    "BBIAutoLevelRGB", "BBIAutoLevelWB",
    // scaled blits
    "BBIExpandBlt", "BBIExpandBlendBlt", "BBIExpandColorBlt", "BBIExpandChooseBlt", "BBILinearBlt",
    "BBILinear",
    // drawing primitives
    "BBILineThick", "BBIDotThick", "BBIDrawLine", "BBIDrawTriangle", "BBIDrawTriangleA",
    "BBIDrawAlphaLine", "BBIDrawGradationLine", "BBIDrawBox", "BBIDrawColorFill",
    "BBIDrawColorTile", "BBIDrawGradationBox", "BBIDrawMultiplyLineBox", "BBIDrawExclusiveLineBox",
    "BBIDrawLineCircle", "BBIDrawPolaCircle",
    // surface records and 16-bit surface primitives
    "HiColorFill", "HiColorTile", "HiColorRect", "HiMov", "HiMovHalf", "HiCMP", "HiCMPHalf",
    "HiMovAdd", "HiMovSub", "HiFeed", "HiSted", "HiStencil", "HiColorStencil", "HiPalette",
    // 32-bit surface primitives and smoothing
    "TrColorFill", "TrColorTile", "TrColorRect", "TrMov", "TrMovHalf", "TrCMP", "TrCMPHalf",
    "TrMovAdd", "TrMovSub", "TrFeed", "TrSted", "TrStencil", "TrColorStencil", "TrPalette",
    "LibTrUAreas", "LibTrVAreas", "LibTrDoubleUAreas", "LibTrDoubleVAreas",
    // surface conversions and downsampling
    "CpColorDown16From32", "CpAlphaDown16From16", "CpAlphaDown16From32", "CpAlphaShift32From32",
    "CpBltTo32From24", "CpAlphaMask", "CpSwapTopAndBottom", "CpCreateAlphaPalette", "CpAntiAreas2",
    "CpAntiAreas4",
    // anti-aliased lines
    "CpTrueLine", "TrueLine", "TrueLines",
    // surface blends and alpha run lists
    "AuDDSWrite", "AuDDSBrend", "AuFormatMap", "AuFormatPixel", "AuFormatFromDIB",
    // saturating row and span blends
    "UsdXORSUB", "UsdSUB", "UsdXORADD", "UsdADD", "UsdBrendXORSUB", "UsdBrendSUB", "UsdBrendXORADD",
    "UsdBrendADD", "UsdBrendALTSUB", "UsdBrendALTADD", "RastaRizeBrendSUB", "RastaRizeBrendADD",
    "RastaRizeBrendALTSUB", "RastaRizeBrendALTADD",
    // audio samples
    "SetIntToByte", "GetIntByByte", "SeFormat", "CpRid", "CpLow", "CpZro", "CpMov", "CpAdd",
    "CpMusic",
    // surface blitter
    "GrLiBlt", "TrimRgn",
    // 32-bit surface blitter
    "GrLiBlt32",
    // span and row primitives
    "UsdPaletteBlt", "UsdColorDown", "UsdColorFill", "SuperBump", "UsdAlphaBump", "UsdAlpha",
    "UsdAlphaFast", "UsdRGBAlpha", "UsdSTDAlpha", "UsdCopy", "UsdCopyPentium", "ExpandAlphaSTDMMX",
    "ExpandAlphaMMXCluc", "ExpandAlphaMMX", "ExpandTableMMX", "RastaRizeSubMMX",
    "RastaRizeSubPentium", "RastaRizeAddMMX", "RastaRizeAddPentium", "RastaRizeCopyFour",
    "RastaRizeCopyMMX", "RastaRizeCopyPentium",
    // pixel effect primitives
    "UsdAntiAreas16", "UsdShiftXOR", "UsdXOR", "UsdSwapTopBottom", "UsdAreas", "UsdMosaic",
    "UsdMosaicBlt",
};

// Not in the index: the decoders bounded by the coded length, the only
// ones for outside data.
const char* const kAdditions[] = {"DecoderBounded", "iDecoderBounded", "ioDecoderBounded"};

TEST(Exports, ListIsTheIndexAndTheBoundedDecoders) {
  std::set<std::string> index(std::begin(kIndex), std::end(kIndex));
  // A set drops repeats, so a smaller size than the array's means that a name occurs twice.
  EXPECT_EQ(index.size(), std::size(kIndex)) << "a name twice in the index";
  std::set<std::string> expected = index;
  expected.insert(std::begin(kAdditions), std::end(kAdditions));
  const std::set<std::string> listed(std::begin(kExports), std::end(kExports));
  // Two one-way loops instead of one comparison of the sets, so that a failure prints each name
  // and the side it is missing from.
  for (const std::string& name : expected) EXPECT_TRUE(listed.count(name)) << "not exported: " << name;
  for (const std::string& name : listed) EXPECT_TRUE(expected.count(name)) << "not in the index: " << name;
}

TEST(Exports, ListHasNoDuplicates) {
  std::set<std::string> seen;
  // insert reports false for a name already present. The other tests put the list into sets or
  // look up each name alone, so a repeat would pass them unnoticed.
  for (const char* name : kExports) EXPECT_TRUE(seen.insert(name).second) << name;
  EXPECT_GT(seen.size(), 0u);
}

TEST(Exports, EveryNameResolvesInTheSharedLibrary) {
  const std::string path = LibraryPath();
  Library lib(path);
  ASSERT_NE(lib.handle(), nullptr) << path << ": " << dlerror();
  for (const char* name : kExports) {
    SCOPED_TRACE(name);
    void* f = dlsym(lib.handle(), name);
    ASSERT_NE(f, nullptr) << dlerror();
    // dlsym on a handle also searches the libraries it depends on, so a non-null address alone
    // does not prove that this library defines the name. dladdr tells which loaded file the
    // address belongs to.
    Dl_info info{};
    ASSERT_NE(dladdr(f, &info), 0);
    // A std::string must not be built from a null pointer, so a missing file name becomes an empty
    // string and fails the comparison.
    const std::string where = info.dli_fname != nullptr ? info.dli_fname : "";
    // Just the last path component is compared, since the directory depends on where the test
    // runs.
    EXPECT_EQ(where.substr(where.rfind('/') + 1), "libtolvo.so") << where;
  }
}

TEST(Exports, LibraryExportsNothingElse) {
  std::set<std::string> names;
  std::string error;
  // The parser may have added some names before it fails, so the test stops here and does not
  // compare a partial set.
  ASSERT_TRUE(DefinedDynamicSymbols(LibraryPath(), names, error)) << error;
  const std::set<std::string> expected(std::begin(kExports), std::end(kExports));
  for (const std::string& name : names) EXPECT_TRUE(expected.count(name)) << "extra export " << name;
  for (const std::string& name : expected) EXPECT_TRUE(names.count(name)) << "missing export " << name;
}

TEST(Exports, LoadingRunsTheEntryPoint) {
  Library lib(LibraryPath());
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  // dlsym returns an untyped pointer, so the signature in this cast has to match the exported
  // function; nothing checks it.
  auto get_cpu_id = reinterpret_cast<int32_t (*)()>(dlsym(lib.handle(), "GetCpuID"));
  ASSERT_NE(get_cpu_id, nullptr);
  // No set-up call comes between loading and this one, so the library must arrive at the detected
  // level by itself. The expected value comes from the test's own call to the detection.
  EXPECT_EQ(get_cpu_id(), tolvo::DetectCpuLevel());
}

}  // namespace
