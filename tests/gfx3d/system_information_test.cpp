// The system-information report written when the device capabilities are read.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"
#include "platform/kernel/system_status.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

// Sends the application data folder to a temporary one named after the process id, so that
// parallel runs do not share a report. The folder has to be set before MakeDevice, because the
// report is written while the device is being made; Report() then reads it back from disk.
class SystemInformationTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder_ = ::testing::TempDir() + "gfx3d_info_" + std::to_string(::getpid());
    std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'").c_str());
    std::string windows;
    ASSERT_TRUE(platform::HostPathToWindows(folder_, &windows));
    platform::SetAppDataFolderForTest(windows.c_str());
  }
  void TearDown() override {
    // The base TearDown resets neither of these two settings, so they are undone here before
    // another test can meet them.
    platform::SetAppDataFolderForTest(nullptr);
    platform::SetDisplayDeviceQueryFailsForTest(false);
    std::system(("rm -rf '" + folder_ + "'").c_str());
    WindowTest::TearDown();
  }
  // Splits the report at CR LF. A tail without its line end stops the loop with at short of the
  // text's size, and the check after it fails. A missing file gives an empty list without failing
  // here, which is why the tests check the number of lines before indexing.
  std::vector<std::string> Report() {
    std::ifstream in(folder_ + "/Tamsel/info.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    EXPECT_EQ(at, text.size()) << "every line ends in CR LF";
    return lines;
  }
  // Right-aligns the label in 40 bytes, not characters, so a label may have at most 40 bytes; a
  // longer one would wrap the unsigned subtraction.
  static std::string Label(const std::string& label) { return std::string(40 - label.size(), ' ') + label + " : "; }
  std::string folder_;
};

TEST_F(SystemInformationTest, ReportCarriesTheDeviceAndTheMachine) {
  // Total and free video memory in bytes: 0x5000000 is 80 MB and 0x4000000 is 64 MB, the figures
  // expected in the two VRAM lines.
  platform::SetDirectDrawVideoMemory(0x5000000u, 0x4000000u);
  ASSERT_NE(MakeDevice(), nullptr);
  auto lines = Report();
  ASSERT_GT(lines.size(), 83u);
  EXPECT_EQ(lines[0], "■■■■■システム情報■■■■■");
  EXPECT_EQ(lines[3], "----------System----------");
  EXPECT_EQ(lines[4], Label("OS名") + "WindowsVista Later ServicePack 0");
  // Pins the padding in bytes: 40 less the label's 4 leaves it starting at offset 36.
  EXPECT_EQ(lines[4].find("OS名"), 36u);
  // Finding the label at position 0 tests the start of the line only, since the rest depends on
  // the machine.
  EXPECT_EQ(lines[6].rfind(Label("CPUベンダID"), 0), 0u);
  EXPECT_NE(lines[7].find(" MHz ( "), std::string::npos);
  // The real machine's memory, in MB.
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  char total[64];
  std::snprintf(total, sizeof(total), "%6dMB", static_cast<int>(memory.dwTotalPhys >> 20));
  EXPECT_EQ(lines[9], Label("最大物理メモリ") + total);
  EXPECT_GT(memory.dwTotalPhys >> 20, 0u);
  EXPECT_EQ(lines[14], "----------Display----------");
  EXPECT_EQ(lines[15].rfind(Label("デバイス種類"), 0), 0u);
  EXPECT_EQ(lines[17], Label("最大VRAM量") + "    80 MB");
  EXPECT_EQ(lines[18], Label("空きVRAM量") + "    64 MB");
  EXPECT_EQ(lines[20], std::string(40 - std::string("○現在の画面構成").size(), ' ') + "○現在の画面構成");
  EXPECT_EQ(lines[23], Label("RefreshRate") + "60");
  EXPECT_EQ(lines[24], Label("Format") + "X8R8G8B8");
  EXPECT_EQ(lines[26], "----------Display Device Caps----------");
  EXPECT_EQ(lines[27], Label("DeviceType") + "HAL");
  EXPECT_EQ(lines[49], Label("MaxTextureWidth") + "0x00000800");
  EXPECT_EQ(lines[55].rfind(Label("MaxVertexW"), 0), 0u);
  EXPECT_NE(lines[55].find('.'), std::string::npos);  // printed with %f
  EXPECT_EQ(lines[79], Label("MaxPixelShaderValue") + "8.000000");
  EXPECT_EQ(lines[81], "----------Display Format----------");
  EXPECT_EQ(lines[82], "  800×  450 :  60Hz : X8R8G8B8");
}

TEST_F(SystemInformationTest, UnknownFormatAndMissingDisplayDevice) {
  platform::D3D8Config().adapter_format = D3DFMT_A8;
  platform::SetDisplayDeviceQueryFailsForTest(true);
  ASSERT_NE(MakeDevice(), nullptr);
  auto lines = Report();
  ASSERT_GT(lines.size(), 30u);
  // Two display-device lines fewer: the VRAM lines follow the rule at once.
  EXPECT_EQ(lines[15].rfind(Label("最大VRAM量"), 0), 0u);
  EXPECT_EQ(lines[22], "Format : 28(Unknown)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  800×  450 :  60Hz : Unknown"), lines.end());
}

TEST_F(SystemInformationTest, EachRunTruncatesTheReport) {
  ASSERT_NE(MakeDevice(), nullptr);
  const std::size_t first = Report().size();
  // Without Finalize the manager would still hold the first device. An appended report would show
  // up as a larger line count.
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  ASSERT_NE(MakeDevice(), nullptr);
  EXPECT_EQ(Report().size(), first);
}

}  // namespace
}  // namespace gfx3dtest
