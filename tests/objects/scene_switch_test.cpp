// Runs the scene-switch harness headless as a process of its own and reads the frames its
// input script asked for: the first scene, a frame mixed by the cross-fade, the second scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 24-bit BMP as the shot hook writes it (bottom-up rows padded to 4 bytes).
struct Shot {
  std::string bytes;
  int width = 0;
  int height = 0;

  bool Load(const std::string& path) {
    bytes = ReadAll(path);
    if (bytes.size() < 54) return false;
    std::memcpy(&width, bytes.data() + 18, 4);
    std::memcpy(&height, bytes.data() + 22, 4);
    return width > 0 && height > 0 && bytes.size() >= 54 + static_cast<std::size_t>(Stride()) * height;
  }
  int Stride() const { return (width * 3 + 3) & ~3; }
  // 0xRRGGBB at (x, y) from the top.
  std::uint32_t Pixel(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 54 +
                    static_cast<std::size_t>(height - 1 - y) * Stride() + static_cast<std::size_t>(x) * 3;
    return (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
  }
};

TEST(SceneSwitch, TheShotsShowTheFirstSceneAMixedFrameAndTheSecondScene) {
  const std::string root = ::testing::TempDir() + "scene_switch_" + std::to_string(::getpid());
  ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "/shots' '" + root + "/data' && mkdir -m 700 '" +
                         root + "/run'")
                            .c_str()),
            0);
  // Scene 1 asks for the change at its tenth update; the cross-fade takes 20 frames.
  std::ofstream(root + "/input.txt") << "5 shot\n20 shot\n45 shot\n50 close\n";
  const std::string command = "cd '" + root + "' && TAMSEL_BACKEND=headless TAMSEL_CLOCK=fixed TAMSEL_INPUT='" + root +
                              "/input.txt' TAMSEL_SHOTS='" + root + "/shots' XDG_DATA_HOME='" + root +
                              "/data' XDG_RUNTIME_DIR='" + root + "/run' timeout 120 '" TAMSEL_SCENE_SWITCH_HARNESS
                              "' 2> '" + root + "/stderr.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(root + "/stderr.txt");

  const int xs[] = {0, 160, 319};
  const int ys[] = {0, 120, 239};
  Shot first, mixed, second;
  ASSERT_TRUE(first.Load(root + "/shots/000005.bmp")) << ReadAll(root + "/stderr.txt");
  ASSERT_TRUE(mixed.Load(root + "/shots/000020.bmp"));
  ASSERT_TRUE(second.Load(root + "/shots/000045.bmp"));
  EXPECT_EQ(first.width, 320);
  EXPECT_EQ(first.height, 240);
  for (int y : ys) {
    for (int x : xs) {
      EXPECT_EQ(first.Pixel(x, y), 0xFF0000u) << x << "," << y;
      EXPECT_EQ(second.Pixel(x, y), 0x0000FFu) << x << "," << y;
      // Red over blue at a level well inside the fade: both present, summing to full.
      const std::uint32_t p = mixed.Pixel(x, y);
      const int red = static_cast<int>(p >> 16), green = static_cast<int>((p >> 8) & 0xFF),
                blue = static_cast<int>(p & 0xFF);
      EXPECT_GT(red, 40) << x << "," << y;
      EXPECT_GT(blue, 40) << x << "," << y;
      EXPECT_EQ(green, 0);
      EXPECT_NEAR(red + blue, 255, 2) << x << "," << y;
    }
  }
  EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

}  // namespace
