// The file viewer steps through a folder of PPM files that only the PPM
// plug-in reads: the program's plug-in read (collection, helper process,
// the 24-bit alpha rule) behind the main-window port.
#include <gtest/gtest.h>

#include "app/documents/bitem_fixture.h"
#include "plugin_fixture.h"
#include "plugins/CollectionSusie.h"
#include "plugins/SpiHostProcess.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// SPILoad as the main window has it: 0 and 24 succeed, 24 made opaque.
class PluginReadPort final : public MainWindowPort {
 public:
  // The collection is borrowed and must outlive the port.
  explicit PluginReadPort(CollectionSusie* c) : plugins(c) {}
  int32_t SPILoad(CtwBBI& image, std::u16string_view filename) override {
    std::unique_ptr<CtwBBI> read;
    const int32_t r = mdSPI::ReadPicture(plugins, read, filename);
    // Every failure becomes 1 and leaves the caller's image unchanged, including a good code that
    // comes without a picture.
    if ((r != 0 && r != 24) || !read) return 1;
    // Only alpha is given a value, so 0x112233 becomes 0xFF112233. A result of 0 keeps the alpha
    // it was read with.
    if (r == 24) read->ChooseColor(std::nullopt, std::nullopt, std::nullopt, 255);
    // Copied because the picture read is freed on return.
    image.CreateBBICopy(*read);
    return 0;
  }
  std::u16string SusieSupportedExt() override { return mdSPI::GetSupportedExt(plugins); }
  CollectionSusie* plugins;
};

class ViewerPluginRead : public test::BItemFixture {
 protected:
  void SetUp() override {
    dir_ = test::MakeScratchDir("tw_viewer_spi_");
    ASSERT_FALSE(dir_.empty());
    mdSPI::OpenSPISetting(u"");
    auto loader = std::make_unique<spi::IsolatedLoader>(TW_SPI_HOST);
    loader->SetAdmittedFolders({test::SpiDir().string()});
    plugins_ = std::make_unique<CollectionSusie>(std::move(loader));
    // At least one plug-in must have been added, or the viewer would have nothing to read PPM
    // files with.
    ASSERT_GT(plugins_->AddSPI(test::Sys(test::SpiDir()) + u"\\", true, nullptr, u""), 0);
  }
  void TearDown() override {
    // The test's port is a local that is gone by now, so the fixture's is put back first. The
    // plug-ins then go before the settings are closed.
    SetMainWindowPort(&app);
    plugins_.reset();
    mdSPI::CloseSPISetting();
    test::RemoveScratchDir(dir_);
  }
  void Ppm(const std::string& name, uint32_t colour) {
    std::ofstream(dir_ / name, std::ios::binary) << test::Ppm(4, 3, [colour](int, int) { return colour; });
  }
  fs::path dir_;
  std::unique_ptr<CollectionSusie> plugins_;
};

TEST_F(ViewerPluginRead, StepsThroughPpmFiles) {
  Ppm("a.ppm", 0x112233);
  std::ofstream(dir_ / "b.txt") << "not a picture";
  Ppm("c.ppm", 0x445566);
  PluginReadPort port(plugins_.get());
  EXPECT_NE(port.SusieSupportedExt().find(u"*.PPM"), std::u16string::npos);
  BItem& w = Open(kItemFileViewer);
  SetMainWindowPort(&port);
  w.FilePath = test::Sys(dir_ / "a.ppm");
  // A step of 0 loads the file FilePath already names.
  w.StepFile(0);
  ASSERT_EQ(w.g.Width(), 4);
  EXPECT_EQ(static_cast<uint32_t>(w.g.dwGetPixel(3, 2)), 0xFF112233u);
  // Passes over b.txt, which has no supported extension, and lands on c.ppm.
  w.StepFile(1);
  EXPECT_EQ(w.FilePath, test::Sys(dir_ / "c.ppm"));
  EXPECT_EQ(static_cast<uint32_t>(w.g.dwGetPixel(0, 0)), 0xFF445566u);
  // From the last picture the step wraps round to the first.
  w.StepFile(1);
  EXPECT_EQ(w.FilePath, test::Sys(dir_ / "a.ppm"));
  EXPECT_EQ(static_cast<uint32_t>(w.g.dwGetPixel(0, 0)), 0xFF112233u);
}

}  // namespace
}  // namespace tw
