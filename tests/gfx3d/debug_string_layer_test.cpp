// The debug overlay: its labels and values, the refresh every 16th draw, the frame-time ring,
// and the keys that switch it.
#include "gfx3d/debug_string_layer_3d.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/process.h"
#include "platform/window/backend.h"
#include "texture_fixture.h"

namespace gfx3dtest {
namespace {

using LumoGameSDK4th::Base::Auxiliary::CDebugStringLayer3D;

class DebugLayerTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    CDebugStringLayer3D::ResetRefreshCounter();
  }
  void TearDown() override {
    platform::UseRealClock();
    TextureTest::TearDown();
  }
  // Delivers the scripted key events of this frame.
  void Keys(const std::string& script) {
    platform::QueueInputScript(script);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // How many pixels of the frame's overlay area are lit.
  int Lit() {
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) lit += Pixel(x, y) != 0;
    return lit;
  }
  int DrawFrame(CDebugStringLayer3D* layer) {
    BeginFrame();
    EXPECT_TRUE(layer->Draw());
    EndFrame();
    return Lit();
  }
};

TEST_F(DebugLayerTest, LabelsValuesAndTheRefresh) {
  CDebugStringLayer3D layer;
  for (int slot = 0; slot < 14; ++slot) {
    ASSERT_NE(layer.GetLabel(slot), nullptr) << slot;
    EXPECT_TRUE(layer.GetLabel(slot)->IsCreated()) << slot;
  }
  EXPECT_EQ(layer.GetLabel(14), nullptr);
  EXPECT_EQ(layer.GetLabel(0)->GetText(), "FPS                        :");
  EXPECT_EQ(layer.GetLabel(13)->GetText(), "D3DTexture Total Size[MB]  :");

  // The first draw refreshes: an empty ring gives 1000 frames a second.
  EXPECT_EQ(layer.GetAlpha(), 0);
  layer.Draw();
  EXPECT_EQ(layer.GetValue(0), 1000);
  EXPECT_EQ(layer.GetValue(11), static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)));
  EXPECT_GE(layer.GetValue(12), 1);
  EXPECT_EQ(layer.GetValue(13), AllocatedBytes() >> 20);
  for (int slot = 1; slot <= 10; ++slot) EXPECT_EQ(layer.GetValue(slot), 0);

  // Frames of 20 ms fill the ring; the values change only at the 16th draw.
  platform::UseManualClock(1000);
  for (int i = 0; i < 15; ++i) {
    layer.GetStopwatch().Start();
    platform::AdvanceManualClock(20);
    layer.CountFrame();
  }
  EXPECT_EQ(layer.GetInstantRate(), 50);
  g3::CTextureMulti held;
  ASSERT_TRUE(held.Create(1024, 1024, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  for (int i = 1; i < 16; ++i) layer.Draw();
  EXPECT_EQ(layer.GetValue(0), 1000);
  layer.Draw();
  EXPECT_EQ(layer.GetValue(0), 50);
  EXPECT_EQ(layer.GetValue(13), AllocatedBytes() >> 20);
  EXPECT_GE(layer.GetValue(13), 4);
}

TEST_F(DebugLayerTest, F6F7AndF8SwitchTheOverlay) {
  CDebugStringLayer3D layer;
  EXPECT_EQ(DrawFrame(&layer), 0);  // invisible at first
  Keys("0 key_down VK_F8\n");
  const int full = DrawFrame(&layer);
  EXPECT_EQ(layer.GetAlpha(), 255);
  EXPECT_GT(full, 100);
  // The first label starts at (10, 10): its outline and text light pixels there.
  int label = 0;
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < kWidth; ++x) label += Pixel(x, y) != 0;
  EXPECT_GT(label, 20);
  EXPECT_EQ(Pixel(5, 5), 0u);
  Keys("0 key_up VK_F8\n0 key_down VK_F7\n");
  DrawFrame(&layer);
  EXPECT_EQ(layer.GetAlpha(), 128);
  // F6 and F8 together: the last of the three wins.
  Keys("0 key_up VK_F7\n0 key_down VK_F6\n0 key_down VK_F8\n");
  DrawFrame(&layer);
  EXPECT_EQ(layer.GetAlpha(), 255);
  Keys("0 key_up VK_F8\n");
  EXPECT_EQ(DrawFrame(&layer), 0);
  EXPECT_EQ(layer.GetAlpha(), 0);
}

// Held text textures survive a lost device like any other.
TEST_F(DebugLayerTest, LabelsComeBackAfterALostDevice) {
  CDebugStringLayer3D layer;
  Keys("0 key_down VK_F8\n");
  const int before = DrawFrame(&layer);
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  EXPECT_EQ(DrawFrame(&layer), before);
  Keys("0 key_up VK_F8\n");
}

}  // namespace
}  // namespace gfx3dtest
