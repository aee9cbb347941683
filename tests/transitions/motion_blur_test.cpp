// The motion blur: the history laid over each new frame at its strength, the fade, the memory
// gate, and a device reset in the middle of a blur.
#include "gfx3d/d3d_device.h"
#include "trans_test_support.h"
#include "transitions/motion_blur_3d.h"

namespace transtest {
namespace {

using namespace g3;
using ::testing::Contains;
using ::testing::IsEmpty;

constexpr DWORD kBlurRed = 0xFF0000u, kBlurBlue = 0x0000FFu, kBlurGreen = 0x00FF00u;

class MotionBlurTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    // Made with the window current, as its owner is: it registers for the device's walks.
    blur_ = std::make_unique<CMotionBlur3D>();
    red_ = MakeSolid(0xFF000000u | kBlurRed);
    blue_ = MakeSolid(0xFF000000u | kBlurBlue);
    green_ = MakeSolid(0xFF000000u | kBlurGreen);
  }
  void TearDown() override {
    blur_.reset();
    red_.reset();
    blue_.reset();
    green_.reset();
    TransTest::TearDown();
  }
  // One frame of a scene with the blur applied at its end.
  DWORD Frame(ITexture* scene) {
    BeginFrame(scene);
    EXPECT_TRUE(blur_->Apply());
    EndFrame();
    return Pixel(kWidth / 2, kHeight / 2);
  }
  std::unique_ptr<CMotionBlur3D> blur_;
  std::unique_ptr<CTextureSingle> red_, blue_, green_;
};

TEST_F(MotionBlurTest, HistoryIsLaidOverEachFrame) {
  // Below 128: one layer at the strength; from 128: three layers at half of it.
  struct Case {
    int strength;
    DWORD second;
  };
  const DWORD three = Blend(kBlurRed, Blend(kBlurRed, Blend(kBlurRed, kBlurBlue, 64), 64), 64);
  for (const Case& c : {Case{127, Blend(kBlurRed, kBlurBlue, 127)}, Case{128, three}, Case{0, kBlurBlue}}) {
    blur_->Start(c.strength);
    ASSERT_TRUE(blur_->IsActive());
    EXPECT_TRUE(blur_->IsHistoryInvalid());
    EXPECT_EQ(Frame(red_.get()), kBlurRed) << "the first frame only fills the history";
    EXPECT_EQ(Frame(blue_.get()), c.second) << c.strength;
    // The blended frame is the next history.
    const int a = c.strength;
    const DWORD third = a < 128 ? Blend(c.second, kBlurGreen, a)
                                : Blend(c.second, Blend(c.second, Blend(c.second, kBlurGreen, a / 2), a / 2), a / 2);
    EXPECT_EQ(Frame(green_.get()), third) << c.strength;
  }
  blur_->Release();
  EXPECT_FALSE(blur_->IsActive());
  EXPECT_EQ(Frame(red_.get()), kBlurRed);
}

TEST_F(MotionBlurTest, FadeRunsTheStrengthDownAndEndsTheBlur) {
  blur_->Start(200);
  blur_->Fade(10);
  EXPECT_TRUE(blur_->IsFading());
  for (int i = 1; i <= 10; ++i) {
    EXPECT_TRUE(blur_->IsActive()) << i;
    blur_->UpdateFade();
    EXPECT_EQ(blur_->GetStrength(), i < 10 ? 200 - 20 * i : 0) << i;
  }
  EXPECT_FALSE(blur_->IsActive());
  EXPECT_FALSE(blur_->IsFading());
  blur_->Start(90);
  blur_->Fade(0);
  EXPECT_FALSE(blur_->IsActive());
}

TEST_F(MotionBlurTest, StaysOffWithoutTheTextureMemoryOrTheTexture) {
  DeviceFigures small;
  small.texture_memory = 0x2800000u;
  RemakeDevice(small);
  blur_ = std::make_unique<CMotionBlur3D>();
  blur_->Start(100);
  EXPECT_FALSE(blur_->IsActive());
  EXPECT_EQ(blur_->GetStrength(), 0);
  EXPECT_THAT(Lines(), IsEmpty());
  RemakeDevice(DeviceFigures{});
  blur_ = std::make_unique<CMotionBlur3D>();
  platform::FailD3D8Call("CreateTexture", -1);
  blur_->Start(100);
  platform::ClearD3D8Failures();
  EXPECT_FALSE(blur_->IsActive());
  EXPECT_THAT(Lines(), Contains("CMotionBlur3D::_Create() レンダリングテクスチャ作成失敗"));
}

TEST_F(MotionBlurTest, AfterADeviceResetTheNextFrameOnlyRefillsTheHistory) {
  blur_->Start(127);
  Frame(red_.get());
  Frame(red_.get());
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  EXPECT_TRUE(device_->IsLost());
  ASSERT_TRUE(device_->Reset());
  EXPECT_EQ(platform::D3D8DefaultPoolAliveAtLastReset(device_->GetDirect3DDevice8()), 0);
  EXPECT_TRUE(blur_->IsActive());
  EXPECT_EQ(blur_->GetStrength(), 127);
  FillSolid(blue_.get(), 0xFF000000u | kBlurBlue);
  FillSolid(green_.get(), 0xFF000000u | kBlurGreen);
  EXPECT_EQ(Frame(blue_.get()), kBlurBlue);
  EXPECT_EQ(Frame(green_.get()), Blend(kBlurBlue, kBlurGreen, 127));
}

}  // namespace
}  // namespace transtest
