// Arbitrary plug-in results through the plug-in object: the input is cut
// into a pattern answer (with its answer count), a BITMAPINFO block, a
// bits block and an archive-information block, which a fake entry table
// hands back. Registering, setting a file, reading the picture into an
// image and a picture box and listing the archive must stay clean.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/picture_box.h"
#include "plugins/LocalMemory.h"
#include "plugins/clsSusie.h"
#include "plugins/mdSPI.h"
#include "tests/app/plugins/fake_loader.h"

namespace {

// The next chunk: a 16-bit length, then that many bytes (fewer at the end).
std::string Chunk(const uint8_t*& p, size_t& n) {
  if (n < 2) {
    n = 0;
    return {};
  }
  size_t len = p[0] | (size_t{p[1]} << 8);
  p += 2;
  n -= 2;
  len = std::min(len, n);
  std::string out(reinterpret_cast<const char*>(p), len);
  p += len;
  n -= len;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t n = size;
  const std::string pattern = Chunk(p, n);
  const std::string info = Chunk(p, n);
  const std::string bits = Chunk(p, n);
  const std::string archive = Chunk(p, n);
  const int32_t answer = pattern.empty() ? 0 : static_cast<int8_t>(pattern[0]);

  tw::mdSPI::OpenSPISetting(u"");
  tw::test::FakeLoader loader;
  tw::test::FakeModule picture;
  picture.pluginInfo = [&](int32_t infono, std::string& text, int32_t buflen) {
    if (infono > 4) return 0;
    std::memcpy(text.data(), pattern.data(), std::min(pattern.size(), static_cast<size_t>(buflen)));
    return answer;
  };
  picture.getPicture = [&](const tw::spi::Source&, SpiHandle& a, SpiHandle& b) {
    a = tw::test::BlockOf(info.data(), info.size());
    b = tw::test::BlockOf(bits.data(), bits.size());
    return 0;
  };
  loader.modules[u"Z:\\p\\pic.spi"] = picture;
  tw::test::FakeModule arc = picture;
  arc.exports = (1u << tw::spi::kGetPluginInfo) | (1u << tw::spi::kIsSupported) |
                (1u << tw::spi::kGetArchiveInfo) | (1u << tw::spi::kGetFile) |
                (1u << tw::spi::kGetFileInfo);
  arc.getArchiveInfo = [&](const tw::spi::Source&, SpiHandle& h) {
    h = tw::test::BlockOf(archive.data(), archive.size());
    return 0;
  };
  loader.modules[u"Z:\\p\\arc.spi"] = arc;
  {
    tw::clsSusie s(loader);
    s.SetDllName(u"Z:\\p\\pic.spi");
    for (int16_t i = 0; i <= 33; ++i) s.FileType(i);
    s.SetFile(u"Z:\\tmp\\any.pic");
    std::unique_ptr<tw::CtwBBI> image;
    s.GetCtwBBI(image);
    int32_t ox = 0, oy = 0;
    tw::platform::PictureBox box(u"pic", nullptr, &ox, &oy);
    box.Move(0, 0, 17, 9);
    s.SetShowType(1);
    s.ShowPicture(box, 0, nullptr);
  }
  {
    tw::clsSusie s(loader);
    s.SetDllName(u"Z:\\p\\arc.spi");
    s.SetFile(u"Z:\\tmp\\any.arc");
    const int32_t count = s.FileNumber();
    for (int32_t i = 0; i <= std::min(count, 4) + 1; ++i) s.files(i);
    SpiFileInfo rec{};
    std::u16string name, path;
    s.GetEachFileInfo(u"1", rec, name, path);
  }
  tw::mdSPI::CloseSPISetting();
  if (tw::local::Count() != 0) __builtin_trap();
  return 0;
}
