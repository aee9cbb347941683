// The transiter with the real factory on the software device: the inner kind by texture size,
// captures by draw kind, probes of every family at the start, the middle and the end of a
// transition read from the presented frame, every transition number from a red to a blue scene,
// render targets and depth buffers around the captures, and lost devices.
#include <map>

#include "gfx3d/d3d_device.h"
#include "trans_test_support.h"
#include "transitions/trans3d_factory.h"

namespace transtest {
namespace {

using namespace g3;
using ::testing::Contains;

constexpr int kA = 40, kB = 200;  // picture ids of the outgoing and the incoming scene
DWORD A(int x, int y) { return Coded(kA, x, y); }
DWORD B(int x, int y) { return Coded(kB, x, y); }

DeviceFigures SmallTextures() {
  DeviceFigures f;
  f.max_texture = 512;
  return f;
}

class TransiterTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    from_ = MakeCoded(kA);
    to_ = MakeCoded(kB);
  }
  void TearDown() override {
    transiter_.reset();
    from_.reset();
    to_.reset();
    TransTest::TearDown();
  }
  // A device of the figures with fresh scenes (the old device's pictures went with it).
  void Remake(const DeviceFigures& figures) {
    transiter_.reset();
    from_.reset();
    to_.reset();
    RemakeDevice(figures);
    from_ = MakeCoded(kA);
    to_ = MakeCoded(kB);
  }
  // A transiter of the current device with the factory set.
  void MakeTransiter() {
    transiter_.reset();
    transiter_ = std::make_unique<CTransiter3D>();
    transiter_->SetFactory(&factory_);
  }
  // The scenes again (their texels go with a reset device).
  void RefillScenes() {
    FillCoded(from_.get(), kA);
    FillCoded(to_.get(), kB);
  }
  CTransiter3DInner2* Inner2() { return dynamic_cast<CTransiter3DInner2*>(transiter_->GetInner()); }
  CTransiter3DInner1* Inner1() { return dynamic_cast<CTransiter3DInner1*>(transiter_->GetInner()); }
  int PoolUse(CD3DTexture* t) { return device_->GetTexturePool()->GetUseCount(t); }

  CTrans3DFactory factory_;
  std::unique_ptr<CTransiter3D> transiter_;
  std::unique_ptr<CTextureSingle> from_, to_;
};

TEST_F(TransiterTest, InnerKindFollowsTheLargestTexture) {
  struct Case {
    DWORD width, height;
    bool renderTextures;
  };
  const Case cases[] = {{2048, 512, false}, {4096, 4096, true}, {1024, 1024, true}, {1024, 1023, false}, {512, 512, false}};
  for (const Case& c : cases) {
    DeviceFigures f;
    f.max_texture = c.width;
    f.max_texture_height = c.height;
    Remake(f);
    MakeTransiter();
    EXPECT_EQ(Inner2() != nullptr, c.renderTextures) << c.width << "x" << c.height;
    EXPECT_EQ(Inner1() != nullptr, !c.renderTextures) << c.width << "x" << c.height;
  }
}

TEST_F(TransiterTest, CapturesFollowTheDrawKind) {
  // Render textures: kind 0 none, 1 the outgoing, 2 the incoming, 3 both.
  MakeTransiter();
  const int entries = device_->GetTexturePool()->GetEntryCount();
  for (int number : {0, -1, 56}) {
    ASSERT_TRUE(transiter_->Create(number));
    EXPECT_TRUE(transiter_->IsActive());
    EXPECT_EQ(Inner2()->GetCaptureFrom(), nullptr);
    EXPECT_EQ(Inner2()->GetCaptureTo(), nullptr);
    EXPECT_EQ(device_->GetTexturePool()->GetEntryCount(), entries);
  }
  const struct {
    int number;
    bool from, to;
  } kinds[] = {{1, true, false}, {18, false, true}, {7, true, true}};
  for (const auto& k : kinds) {
    ASSERT_TRUE(transiter_->Create(k.number));
    EXPECT_EQ(Inner2()->GetCaptureFrom() != nullptr, k.from) << k.number;
    EXPECT_EQ(Inner2()->GetCaptureTo() != nullptr, k.to) << k.number;
    if (k.from) {
      SIZE image{};
      Inner2()->GetCaptureFrom()->GetSize(&image);
      EXPECT_EQ(image.cx, kWidth);
      EXPECT_EQ(image.cy, kHeight);
      EXPECT_EQ(Inner2()->GetCaptureFrom()->GetFormat(), static_cast<D3DFORMAT>(D3DFMT_X8R8G8B8));
    }
  }
  CD3DTexture* a = Inner2()->GetCaptureFrom();
  CD3DTexture* b = Inner2()->GetCaptureTo();
  transiter_->Release();
  EXPECT_FALSE(transiter_->IsActive());
  EXPECT_EQ(PoolUse(a), 0);
  EXPECT_EQ(PoolUse(b), 0);

  // Tiled textures: kind 1 the outgoing, kinds 2 and 3 both.
  Remake(SmallTextures());
  MakeTransiter();
  const struct {
    int number;
    bool from, to;
  } tiled[] = {{0, false, false}, {56, false, false}, {12, true, false}, {13, true, true}, {14, true, true}};
  for (const auto& k : tiled) {
    ASSERT_TRUE(transiter_->Create(k.number));
    EXPECT_EQ(Inner1()->GetCaptureFrom()->IsCreated(), k.from) << k.number;
    EXPECT_EQ(Inner1()->GetCaptureTo()->IsCreated(), k.to) << k.number;
  }
  EXPECT_EQ(Inner1()->GetCaptureFrom()->GetSize().cx, kWidth);
  EXPECT_EQ(Inner1()->GetCaptureFrom()->GetTileCount().cy, 2);  // 192 rows: 128 + 64
}

struct Probe {
  int number;
  int level;
  int x, y;
  DWORD expected;
  DWORD mask;
};

std::vector<Probe> FamilyProbes() {
  const DWORD all = 0xFFFFFFu, id = 0xFFu;
  return {
      {0, 512, 10, 10, B(10, 10), all},
      {1, 512, 50, 60, Blend(A(50, 60), B(50, 60), 127), all},
      {-1, 512, 10, 10, 0xFFFFFFu, all},
      {56, 128, 10, 10, Blend(0xFFFFFFu, B(10, 10), 128), all},
      // Zooms: the centre texel on the centre pixel, the other scene around it.
      {18, 512, 128, 96, B(128, 96), all},
      {18, 512, 2, 2, A(2, 2), all},
      {20, 512, 128, 96, A(128, 96), all},
      {20, 512, 2, 2, B(2, 2), all},
      {22, 512, 128, 96, kB, id},
      {22, 512, 2, 2, A(2, 2), all},
      {26, 768, 128, 96, kB, id},
      {53, 512, 128, 96, Blend(kB, kA, 128), id},
      // Mosaics: block texels, the cross-fade of two block sizes.
      {6, 511, 10, 37, A(32, 37), all},
      {7, 512, 10, 37, Blend(B(16, 37), A(16, 37), 128), all},
      {10, 750, 100, 50, B(91, 57), all},
      // Waves.
      {12, 512, 200, 129, Blend(A(72, 129), B(200, 129), 127), all},
      {14, 512, 30, 2, Blend(B(30, 2), A(30, 2), 128), all},
      {14, 512, 30, 65, 0, all},
      {16, 768, 129, 40, Blend(B(129, 104), A(129, 40), 192), all},
      // Triangle breaks next to their places.
      // (Their corners land on pixel centres, so a texel edge may fall either way: the picture
      // is checked, not the texel.)
      {30, 1, 100, 50, kA, id},
      {36, 1022, 98, 36, kB, id},
      // Blinds: a slat of the incoming picture, the outgoing scene between slats.
      {41, 512, 50, 5, B(50, 5), all},
      {41, 512, 50, 20, A(50, 20), all},
      {45, 512, 50, 5, B(50, 5), all},
      {45, 512, 50, 94, A(50, 94), all},
      // Probes where every path of a family agrees (the families' own tests look closer): the
      // rule fade whole at 1 whatever the rule; the ordered dither with every cell at 1 and none
      // at 1022; the noise smear calm at 1022 (neutral noise, runs of two taking their odd
      // column); the blur's outgoing picture alone at 1.
      {2, 1, 50, 60, A(50, 60), all},
      {3, 1, 50, 60, A(50, 60), all},
      {3, 1022, 50, 60, B(50, 60), all},
      {54, 1022, 51, 60, B(51, 60), all},
      {38, 1, 50, 60, kA, id},
  };
}

TEST_F(TransiterTest, EveryFamilyAtItsStartMiddleAndEnd) {
  for (const DeviceFigures& figures : {DeviceFigures{}, SmallTextures()}) {
    Remake(figures);
    MakeTransiter();
    const char* inner = Inner2() != nullptr ? "render textures" : "tiled textures";
    for (const Probe& p : FamilyProbes()) {
      ASSERT_TRUE(transiter_->Create(p.number)) << p.number;
      const int kind = Inner2() != nullptr ? Inner2()->GetTransition()->GetDrawKind()
                                           : Inner1()->GetTransition()->GetDrawKind();
      RefillScenes();
      const bool drawn = RunFrame(transiter_.get(), from_.get(), to_.get(), p.level);
      // The cascading blinds report whether every slat opened; that is no failure.
      if (p.number < 45 || p.number > 52) {
        EXPECT_TRUE(drawn) << p.number;
      }
      EXPECT_EQ(Pixel(p.x, p.y) & p.mask, p.expected & p.mask)
          << inner << ": number " << p.number << " at " << p.level << " (" << p.x << ", " << p.y << ")";
      Shot(std::string("family_") + std::to_string(p.number) + "_" + std::to_string(p.level));
      // The start shows the outgoing scene, the end the incoming one (the flash: its colour).
      RefillScenes();
      ASSERT_TRUE(RunFrame(transiter_.get(), from_.get(), to_.get(), 0));
      const DWORD start = p.number == -1 ? 0xFFFFFFu : kind == kTransDrawNone ? B(p.x, p.y) : A(p.x, p.y);
      EXPECT_EQ(Pixel(p.x, p.y), start) << inner << ": number " << p.number << " at 0";
      RefillScenes();
      ASSERT_TRUE(RunFrame(transiter_.get(), from_.get(), to_.get(), 1024));
      EXPECT_EQ(Pixel(p.x, p.y), p.number == -1 ? 0xFFFFFFu : B(p.x, p.y)) << inner << ": number " << p.number << " at 1024";
    }
  }
}

TEST_F(TransiterTest, EveryNumberFromARedToABlueScene) {
  const POINT points[] = {{0, 0}, {kWidth - 1, 0}, {kWidth / 2, kHeight / 2}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
  for (const DeviceFigures& figures : {DeviceFigures{}, SmallTextures()}) {
    Remake(figures);
    MakeTransiter();
    auto red = MakeSolid(0xFFFF0000u);
    auto blue = MakeSolid(0xFF0000FFu);
    for (int number = -1; number <= 56; ++number) {
      ASSERT_TRUE(transiter_->Create(number)) << number;
      for (int level : {0, 1, 256, 512, 768, 1023, 1024}) {
        const bool drawn = RunFrame(transiter_.get(), red.get(), blue.get(), level);
        // The cascading blinds report whether every slat opened; that is no failure.
        if (number < 45 || number > 52) {
          EXPECT_TRUE(drawn) << number << " at " << level;
        }
        Shot("number_" + std::to_string(number) + "_" + std::to_string(level));
        if (level != 0 && level != 1024) continue;
        const DWORD want = number == -1 ? 0xFFFFFFu : level == 1024 || number == 0 || number == 56 ? 0x0000FFu : 0xFF0000u;
        for (const POINT& p : points) EXPECT_EQ(Pixel(p.x, p.y), want) << number << " at " << level;
      }
    }
    transiter_->Release();
    EXPECT_THAT(Lines(), ::testing::IsEmpty());
  }
}

TEST_F(TransiterTest, ReleaseInsideACaptureGivesTheTargetBack) {
  MakeTransiter();
  const CD3DViewport custom(8, 4, 100, 80);
  IDirect3DSurface8* backBuffer = device_->GetBackBuffer();
  for (int number : {1, 7}) {
    ASSERT_TRUE(transiter_->Create(number));
    CD3DTexture* a = Inner2()->GetCaptureFrom();
    device_->SetViewport(&custom);
    ASSERT_TRUE(transiter_->BeginFrom());
    IDirect3DSurface8* target = device_->GetRenderTargetSurface();
    EXPECT_NE(target, backBuffer);
    target->Release();
    // Kind 3 keeps the captures from EndFrom until EndTo: a release there gives the target back
    // as well.
    if (number == 7) {
      ASSERT_TRUE(transiter_->EndFrom());
    }
    transiter_->Release();
    target = device_->GetRenderTargetSurface();
    EXPECT_EQ(target, backBuffer) << number;
    target->Release();
    const CD3DViewport now = device_->GetViewport();
    EXPECT_EQ(now.X, 8u);
    EXPECT_EQ(now.Width, 100u);
    EXPECT_EQ(now.Height, 80u);
    EXPECT_EQ(PoolUse(a), 0);
    device_->DefaultViewport();
  }
  backBuffer->Release();
}

TEST_F(TransiterTest, OwnDepthBufferGoesWithTheCaptures) {
  DeviceFigures figures;
  figures.depth_buffer = true;
  Remake(figures);
  MakeTransiter();
  ASSERT_TRUE(transiter_->Create(18));  // kind 2: sized by the incoming capture
  ASSERT_TRUE(Inner2()->GetDepthBuffer()->IsCreated());
  SIZE size{};
  Inner2()->GetDepthBuffer()->GetSize(&size);
  EXPECT_EQ(size.cx, 256);
  EXPECT_EQ(size.cy, 256);
  EXPECT_EQ(Inner2()->GetDepthBuffer()->GetFormat(), static_cast<D3DFORMAT>(D3DFMT_D16));

  ASSERT_TRUE(transiter_->Create(7));
  IDirect3DSurface8* deviceDepth = device_->GetRenderZBufferSurface();
  ASSERT_NE(deviceDepth, nullptr);
  ASSERT_TRUE(transiter_->BeginFrom());
  IDirect3DSurface8* depth = device_->GetRenderZBufferSurface();
  EXPECT_EQ(depth, Inner2()->GetDepthBuffer()->GetD3DSurface());
  depth->Release();
  transiter_->EndFrom();
  transiter_->BeginTo();
  transiter_->EndTo();
  depth = device_->GetRenderZBufferSurface();
  EXPECT_EQ(depth, deviceDepth);
  depth->Release();
  deviceDepth->Release();
  // The frames come out as without a depth buffer.
  RefillScenes();
  ASSERT_TRUE(RunFrame(transiter_.get(), from_.get(), to_.get(), 512));
  EXPECT_EQ(Pixel(10, 37), Blend(B(16, 37), A(16, 37), 128));

  // A depth buffer that cannot be made ends the transition with the captures back in the pool.
  CD3DTexture* a = Inner2()->GetCaptureFrom();
  CD3DTexture* b = Inner2()->GetCaptureTo();
  Lines();
  platform::FailD3D8Call("CreateDepthStencilSurface", 1);
  EXPECT_FALSE(transiter_->Create(7));
  EXPECT_FALSE(transiter_->IsActive());
  EXPECT_THAT(Lines(), Contains("CTransiter3DInner2::Create() ZBuffer作成に失敗"));
  EXPECT_EQ(PoolUse(a), 0);
  EXPECT_EQ(PoolUse(b), 0);
}

TEST_F(TransiterTest, CreateFailuresLeaveTheTransiterIdle) {
  for (const DeviceFigures& figures : {DeviceFigures{}, SmallTextures()}) {
    Remake(figures);
    MakeTransiter();
    const char* message = Inner2() != nullptr ? "CTransiter3DInner2::Create() レンダリングテクスチャ作成失敗"
                                              : "CTransiter3DInner1::Create() レンダリングテクスチャ作成失敗";
    platform::FailD3D8Call("CreateTexture", -1);
    EXPECT_FALSE(transiter_->Create(7));
    platform::ClearD3D8Failures();
    EXPECT_FALSE(transiter_->IsActive());
    EXPECT_THAT(Lines(), Contains(message));
    EXPECT_TRUE(transiter_->Draw(512));  // nothing to draw
    EXPECT_FALSE(transiter_->BeginFrom());
    // A kind without captures needs no texture.
    platform::FailD3D8Call("CreateTexture", -1);
    EXPECT_TRUE(transiter_->Create(-1));
    platform::ClearD3D8Failures();
  }
  // Without a factory, and with a factory that makes nothing.
  CTransiter3D bare;
  EXPECT_FALSE(bare.Create(1));
  class NoFactory : public ITrans3DFactory {
   public:
    ITrans3DBase* Create(int) override { return nullptr; }
    void Release(ITrans3DBase*) override {}
  } none;
  bare.SetFactory(&none);
  EXPECT_FALSE(bare.Create(1));
  EXPECT_FALSE(bare.IsActive());
}

TEST_F(TransiterTest, LostDeviceRecreatesTheSameTransition) {
  for (const DeviceFigures& figures : {DeviceFigures{}, SmallTextures()}) {
    Remake(figures);
    MakeTransiter();
    RefillScenes();
    ASSERT_TRUE(transiter_->Create(7));
    ASSERT_TRUE(RunFrame(transiter_.get(), from_.get(), to_.get(), 512));
    platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 1);
    // A frame while the device is lost draws nothing and fails cleanly.
    transiter_->BeginFrom();
    transiter_->EndFrom();
    transiter_->BeginTo();
    transiter_->EndTo();
    transiter_->Draw(600);
    ASSERT_TRUE(device_->IsLost());
    ASSERT_TRUE(device_->Reset());
    // Nothing of the device's memory was held across the reset, and the same number came back.
    EXPECT_EQ(platform::D3D8DefaultPoolAliveAtLastReset(device_->GetDirect3DDevice8()), 0);
    ASSERT_TRUE(transiter_->IsActive());
    if (Inner2() != nullptr) {
      EXPECT_EQ(Inner2()->GetNumber(), 7);
      ASSERT_NE(Inner2()->GetCaptureTo(), nullptr);
      EXPECT_TRUE(Inner2()->GetCaptureTo()->IsCreated());
    } else {
      EXPECT_EQ(Inner1()->GetNumber(), 7);
      EXPECT_TRUE(Inner1()->GetCaptureTo()->IsCreated());
    }
    RefillScenes();
    ASSERT_TRUE(RunFrame(transiter_.get(), from_.get(), to_.get(), 512));
    EXPECT_EQ(Pixel(10, 37), Blend(B(16, 37), A(16, 37), 128));
  }
}

TEST_F(TransiterTest, LostDeviceWithoutVideoMemoryAfterTheReset) {
  for (const DeviceFigures& figures : {DeviceFigures{}, SmallTextures()}) {
    Remake(figures);
    MakeTransiter();
    ASSERT_TRUE(transiter_->Create(14));
    platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
    // The reset walk cannot make anything in video memory again.
    platform::FailD3D8Call("CreateTexture", -1, D3DPOOL_DEFAULT);
    ASSERT_TRUE(device_->Reset());
    platform::ClearD3D8Failures();
    RefillScenes();
    const bool drawn = RunFrame(transiter_.get(), from_.get(), to_.get(), 512);
    EXPECT_TRUE(drawn);
    if (Inner2() != nullptr) {
      // No render texture: the transition ends, the frame shows the incoming scene as drawn.
      EXPECT_FALSE(transiter_->IsActive());
      EXPECT_EQ(Pixel(30, 65), B(30, 65));
    } else {
      // Tiled captures fall back to managed textures: the transition goes on (the strip at
      // y = 64 is shifted out of the screen).
      EXPECT_TRUE(transiter_->IsActive());
      EXPECT_EQ(Pixel(30, 65), 0u);
    }
  }
}

}  // namespace
}  // namespace transtest
