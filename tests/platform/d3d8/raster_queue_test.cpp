// Drawing waits for the next synchronisation point and is then done in row bands on every
// thread: the pixels must not depend on the thread count nor on when the work is done, and
// whatever reads or changes texels in between must see exactly the drawing before it.
#include <string>
#include <thread>

#include "platform/d3d8/d3dx8.h"
#include "test_support.h"

namespace d3d8test {
namespace {

constexpr int kW = 320;
constexpr int kH = 241;  // not a multiple of any band height

std::vector<std::uint32_t> Noise(int w, int h, std::uint32_t seed) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
  for (auto& p : v) {
    seed = seed * 1664525u + 1013904223u;
    std::uint32_t a = (seed >> 24) % 3 == 0 ? 255 : (seed >> 24) % 3 == 1 ? 0 : (seed >> 16) & 255;
    p = (a << 24) | (seed & 0xFFFFFF);
  }
  return v;
}

class RasterQueueTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice(kW, kH, D3DFMT_X8R8G8B8);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    platform::SetD3D8RasterThreads(0);
    DeviceTest::TearDown();
  }

  void Bind(DWORD stage, IDirect3DTexture8* t, DWORD filter, DWORD address) {
    device_->SetTexture(stage, t);
    device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
    device_->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, address);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, address);
  }

  struct Result {
    std::vector<std::uint32_t> presented, offscreen;
  };

  // A frame with every kind of work: fills, unscaled, magnified and minified draws with both
  // filters, the blend pairs, Gouraud colour, a pixel shader whose constant changes between
  // draws, a viewport, and a render-target texture drawn into and then drawn from. With
  // `each`, every call is finished before the next (a read-back of the target after it): the
  // order of work of a device without batches.
  Result Frame(bool each) {
    auto finish = [&] {
      if (each) Target();
    };
    IDirect3DTexture8* pic = MakeTexture(64, 32, D3DFMT_A8R8G8B8, Noise(64, 32, 1));
    IDirect3DTexture8* opaque = MakeTexture(50, 40, D3DFMT_X8R8G8B8, Noise(50, 40, 2));
    IDirect3DTexture8* rt = nullptr;
    EXPECT_EQ(device_->CreateTexture(200, 150, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt),
              D3D_OK);
    IDirect3DSurface8 *back = nullptr, *off = nullptr;
    device_->GetRenderTarget(&back);
    rt->GetSurfaceLevel(0, &off);

    device_->SetRenderTarget(off, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40102030u, 0, 0);
    finish();
    UseTextureStage0Modulate();
    Bind(0, pic, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
    SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawQuad(-7, 3, 190, 160, 0xC0FFE080u, -0.3f, 0.1f, 2.2f, 1.7f);  // magnified, wrapping
    finish();
    SetBlend(true, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
    DrawQuad(30, 20, 90, 70, 0xFFFFFFFFu);
    finish();
    device_->SetTexture(0, nullptr);
    SetBlend(true, D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
    ColoredVertex tri[3] = {{10, 140, 0, 1, 0xFF00FF00u}, {180, 10, 0, 1, 0x80FF0000u}, {195, 145, 0, 0.5f, 0x200000FFu}};
    device_->SetVertexShader(0x44);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColoredVertex));
    finish();

    device_->SetRenderTarget(back, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF302010u, 0, 0);
    finish();
    D3DRECT band{0, 100, kW, 130};
    device_->Clear(1, &band, D3DCLEAR_TARGET, 0xFF80C0E0u, 0, 0);
    finish();
    Bind(0, opaque, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
    DrawQuad(5, 5, 55, 45, 0xFFFFFFFFu);  // unscaled
    finish();
    Bind(0, rt, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);  // the texture just drawn into
    SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawQuad(20, 30, 310, 235, 0xE0FFFFFFu);
    finish();
    Bind(0, pic, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    DrawQuad(200, 10, 230, 25, 0xFF8080FFu);  // minified
    finish();
    SetBlend(true, D3DBLEND_ONE, D3DBLEND_ONE);
    D3DVIEWPORT8 vp{40, 50, 100, 120, 0, 1};
    device_->SetViewport(&vp);
    DrawQuad(0, 0, kW, kH, 0xFF404040u, 0, 0, 3, 3);
    finish();
    D3DVIEWPORT8 all{0, 0, kW, kH, 0, 1};
    device_->SetViewport(&all);

    std::vector<DWORD> tokens;
    LPD3DXBUFFER code = nullptr;
    const std::string ps = "ps.1.0\ntex t0\nmul r0, t0, c0\n";
    EXPECT_EQ(D3DXAssembleShader(ps.data(), static_cast<UINT>(ps.size()), 0, nullptr, &code, nullptr), D3D_OK);
    DWORD shader = 0;
    EXPECT_EQ(device_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
    code->Release();
    device_->SetPixelShader(shader);
    SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
    const float quarter[4] = {0.25f, 0.5f, 1, 1}, most[4] = {1, 0.75f, 0.5f, 1};
    device_->SetPixelShaderConstant(0, quarter, 1);
    DrawQuad(240, 140, 300, 200, 0xFFFFFFFFu, 0, 0, 1, 1);
    finish();
    device_->SetPixelShaderConstant(0, most, 1);
    DrawQuad(240, 200, 300, 240, 0xFFFFFFFFu, 0, 0, 1, 1);
    finish();
    device_->SetPixelShader(0);
    device_->DeletePixelShader(shader);

    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Result r;
    platform::PresentedFrame frame;
    EXPECT_TRUE(platform::GetLastPresentedFrame(&frame));
    r.presented = frame.pixels;
    r.offscreen = platform::ReadD3D8Surface(off);
    device_->SetTexture(0, nullptr);
    off->Release();
    back->Release();
    rt->Release();
    opaque->Release();
    pic->Release();
    return r;
  }
};

TEST_F(RasterQueueTest, FrameIsTheSameOnEveryThreadCountAndBatchedOrNot) {
  platform::SetD3D8RasterThreads(1);
  const Result reference = Frame(true);
  for (int threads : {1, 2, 3, 8}) {
    platform::SetD3D8RasterThreads(threads);
    const Result batched = Frame(false);
    ASSERT_EQ(batched.presented, reference.presented) << threads << " threads";
    ASSERT_EQ(batched.offscreen, reference.offscreen) << threads << " threads";
  }
  // The frame did draw: the render target's picture reached the screen.
  EXPECT_NE(reference.presented[150 * kW + 150], 0x302010u);
}

// Scaled draws of a batch reuse each other's texel columns where every input of them is the
// same; a narrower texture, another filter or another mapping must not.
TEST_F(RasterQueueTest, ScaledDrawsOfABatchDrawAsEachAlone) {
  UseTextureStage0Modulate();
  SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  IDirect3DTexture8* wide = MakeTexture(64, 16, D3DFMT_A8R8G8B8, Noise(64, 16, 3));
  IDirect3DTexture8* narrow = MakeTexture(32, 16, D3DFMT_A8R8G8B8, Noise(32, 16, 4));
  auto draw = [&](bool each) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
    struct Case {
      IDirect3DTexture8* texture;
      DWORD filter, address;
      float x0, x1, u0, u1, y0;
    };
    // Texel u = (x + 0.5) / 2 throughout, except the last, which runs the other way.
    const Case cases[] = {
        {wide, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 128, 0, 1, 0},
        {wide, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 32, 96, 0.25f, 0.75f, 30},        // columns inside the first
        {narrow, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 128, 0, 2, 60},              // the same texels, clamped sooner
        {narrow, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 0, 128, 0, 2, 90},               // and wrapped
        {wide, D3DTEXF_POINT, D3DTADDRESS_CLAMP, 0, 128, 0, 1, 120},
        {wide, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 128, 0, 1, 150},
        {wide, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 128, 1, 0, 180},
    };
    for (const Case& c : cases) {
      Bind(0, c.texture, c.filter, c.address);
      DrawQuad(c.x0, c.y0, c.x1, c.y0 + 40, 0xE0FFFFFFu, c.u0, 0, c.u1, 1);
      if (each) Target();
    }
    device_->SetTexture(0, nullptr);
    return Target();
  };
  platform::SetD3D8RasterThreads(1);
  const auto reference = draw(true);
  for (int threads : {1, 4}) {
    platform::SetD3D8RasterThreads(threads);
    EXPECT_EQ(draw(false), reference) << threads << " threads";
  }
  narrow->Release();
  wide->Release();
}

TEST_F(RasterQueueTest, ReadersAndWritersOfTexelsSeeTheDrawingBeforeThem) {
  platform::SetD3D8RasterThreads(4);
  UseTextureStage0Modulate();
  SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
  IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<std::uint32_t>(16, 0xFFFF0000u));
  Bind(0, t, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
  DrawQuad(0, 0, 100, kH, 0xFFFFFFFFu);
  // A loader thread rewrites the texture: the draw before keeps the old texels.
  std::thread([&] {
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch);
      std::fill(row, row + 4, 0xFF0000FFu);
    }
    t->UnlockRect(0);
  }).join();
  DrawQuad(100, 0, 200, kH, 0xFFFFFFFFu);
  // A texture released while its draw waits is drawn before it goes.
  IDirect3DTexture8* last = MakeTexture(4, 4, D3DFMT_X8R8G8B8, std::vector<std::uint32_t>(16, 0xFF00FF00u));
  Bind(0, last, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
  last->Release();
  DrawQuad(200, 0, kW, kH, 0xFFFFFFFFu);
  device_->SetTexture(0, nullptr);
  // A copy of the target sees every draw so far.
  IDirect3DSurface8 *back = nullptr, *copy = nullptr;
  device_->GetRenderTarget(&back);
  ASSERT_EQ(device_->CreateImageSurface(kW, kH, D3DFMT_X8R8G8B8, &copy), D3D_OK);
  ASSERT_EQ(device_->CopyRects(back, nullptr, 0, copy, nullptr), D3D_OK);
  auto copied = platform::ReadD3D8Surface(copy);
  for (int y : {0, 120, kH - 1}) {
    EXPECT_EQ(copied[y * kW + 50], 0xFFFF0000u) << y;
    EXPECT_EQ(copied[y * kW + 150], 0xFF0000FFu) << y;
    EXPECT_EQ(copied[y * kW + 250], 0xFF00FF00u) << y;
  }
  copy->Release();
  back->Release();
  t->Release();
}

}  // namespace
}  // namespace d3d8test

namespace d3d8test {
namespace {

// Draws that add weighted point samples of one texture over the whole viewport are summed in
// one go per band, with the pixels of drawing them one by one (by the span loops and by the
// per-pixel path): taps along x and along y, a first draw adding to what is there, weights
// below 0, weights that put sums on a half step, wrapped and clamped coordinates, an
// X8R8G8B8 target, one thread and three (without AVX2).
TEST_F(RasterQueueTest, RunsOfWeightedSampleDrawsGiveThePixelsOfEachDraw) {
  struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float t[3][2];
  };
  IDirect3DTexture8* pic = MakeTexture(29, 23, D3DFMT_A8R8G8B8, Noise(29, 23, 7));
  const std::string ps = "ps.1.1\ntex t0\ntex t1\ntex t2\nmul r0, t0, c0\nmad r0, t1, c1, r0\nmad r0, t2, c2, r0\n";
  LPD3DXBUFFER code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(ps.data(), static_cast<UINT>(ps.size()), 0, nullptr, &code, nullptr), D3D_OK);
  DWORD shader = 0;
  ASSERT_EQ(device_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
  code->Release();
  // Per draw, the weights of its three taps (r, g, b, a).
  const float weights[3][3][4] = {{{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                  {{0.2f, 0.3f, 0.1f, 0.25f}, {0.3f, -0.25f, 0.2f, 0.25f}, {0.1f, 0.3f, 0.6f, 0.5f}},
                                  {{1, 0.01f, 0.02f, 0}, {0.003f, 0.5f, 0.004f, 0}, {0.25f, 0.25f, 0.25f, 1}}};
  const auto draw = [&](bool along_x, int way) {
    platform::SetD3D8TapSumsFused(way < 2);
    platform::SetD3D8FastPathEnabled(way < 3);
    platform::SetD3D8RasterThreads(way == 1 ? 3 : 1);
    platform::SetD3D8WideVectorsAllowed(way != 1);
    const D3DVIEWPORT8 all{0, 0, kW, kH, 0, 1}, part{11, 7, 37, 29, 0, 1};
    device_->SetViewport(&all);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
    device_->SetViewport(&part);
    // The middle tap wraps along the taps' axis; every tap clamps along the other.
    for (DWORD s = 0; s < 3; ++s) {
      Bind(s, pic, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
      if (s == 1) device_->SetTextureStageState(s, along_x ? D3DTSS_ADDRESSU : D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
    device_->SetPixelShader(shader);
    SetBlend(true, D3DBLEND_ONE, D3DBLEND_ONE);
    for (int d = 0; d < 3; ++d) {
      device_->SetPixelShaderConstant(0, weights[d], 3);
      Vertex q[4];
      for (int corner = 0; corner < 4; ++corner) {
        const float fx = static_cast<float>(corner % 2), fy = static_cast<float>(corner / 2);
        q[corner] = {fx * kW - 0.5f, fy * kH - 0.5f, 0, 1, 0xFFFFFFFFu, {}};
        for (int s = 0; s < 3; ++s) {
          const float shift = static_cast<float>((s - 1) * (d + 1)) * 0.07f;
          q[corner].t[s][0] = -0.2f + 1.5f * fx + (along_x ? shift : 0.0f);
          q[corner].t[s][1] = -0.1f + 1.2f * fy + (along_x ? 0.0f : shift);
        }
      }
      ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | 0x300), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vertex)), D3D_OK);
    }
    device_->SetPixelShader(0);
  };
  for (bool along_x : {true, false}) {
    std::vector<std::uint32_t> pictures[4];
    for (int way = 0; way < 4; ++way) {
      const int runs = platform::D3D8TapSumRunsDrawn();
      draw(along_x, way);
      pictures[way] = Target();
      EXPECT_EQ(platform::D3D8TapSumRunsDrawn() > runs, way < 2) << "way " << way;
    }
    platform::SetD3D8TapSumsFused(true);
    platform::SetD3D8WideVectorsAllowed(true);
    for (int way = 1; way < 4; ++way) EXPECT_EQ(pictures[0], pictures[way]) << along_x << " way " << way;
    EXPECT_NE(pictures[0][20 * kW + 30] & 0xFFFFFFu, 0x204060u);
    EXPECT_EQ(pictures[0][6 * kW + 30] & 0xFFFFFFu, 0x204060u);
  }
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  device_->SetTexture(2, nullptr);
  device_->DeletePixelShader(shader);
  pic->Release();
}

}  // namespace
}  // namespace d3d8test
