// The object, its figures, the device and its resources: what the SDK's wrappers rely on.
#include <cmath>
#include <cstring>

#include "platform/d3d8/d3dx8.h"
#include "test_support.h"

namespace d3d8test {
namespace {

// These exact comparisons hold with no override made in the test body. FiguresAreConfigurable
// changes several of the same figures, so a maintainer who alters a default has to update the
// numbers here as well.
TEST_F(DeviceTest, ObjectReportsTheProjectFigures) {
  D3DCAPS8 caps{};
  ASSERT_EQ(object_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
  // The high word of a Direct3D version figure is a marker that tells pixel from vertex shaders,
  // so the mask keeps only major and minor: 0x0104 is 1.4 and 0x0101 is 1.1.
  EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0104u);
  EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x0101u);
  EXPECT_EQ(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(caps.MaxTextureHeight, 2048u);
  EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY, 0u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_FLOAT_EQ(caps.MaxPixelShaderValue, 8.0f);
  // The record keeps the 32-bit layout: 53 four-byte fields.
  EXPECT_EQ(sizeof(D3DCAPS8), 53u * 4);
  // MaxPixelShaderValue is expected as the 53rd and last field, at byte 208 of 212. Checked
  // together with the size, this shows that no field before it was widened or padded.
  EXPECT_EQ(offsetof(D3DCAPS8, MaxPixelShaderValue), 52u * 4);

  D3DDISPLAYMODE mode{};
  ASSERT_EQ(object_->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.RefreshRate, 60u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(DeviceTest, AdapterModesListTheGameSizesInOrder) {
  UINT count = object_->GetAdapterModeCount(0);
  ASSERT_EQ(count, 7u);  // six window sizes and the 1920x1080 headless desktop
  std::vector<std::pair<UINT, UINT>> sizes;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE m{};
    ASSERT_EQ(object_->EnumAdapterModes(0, i, &m), D3D_OK);
    EXPECT_EQ(m.RefreshRate, 60u);
    EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
    sizes.emplace_back(m.Width, m.Height);
  }
  // Sizes rise by width and, within one width, by height. The whole vectors are compared, so a
  // missing, repeated or misplaced mode fails the test, not just a wrong count.
  std::vector<std::pair<UINT, UINT>> expected = {{800, 450},  {800, 600},   {1024, 576}, {1024, 768},
                                                 {1280, 720}, {1280, 960}, {1920, 1080}};
  EXPECT_EQ(sizes, expected);
  D3DDISPLAYMODE m{};
  // Valid indices run from 0 to count - 1, so count is the first one past the end. Failure codes
  // are negative HRESULTs; comparing with 0 accepts whichever code comes back, while the checks
  // that name a D3DERR value pin that one.
  EXPECT_LT(object_->EnumAdapterModes(0, count, &m), 0);
}

TEST_F(DeviceTest, FiguresAreConfigurable) {
  // The reference matters: edits to a copy would not reach the object. object_ already exists at
  // this point, so the new figures must be picked up by later queries and not only when an object
  // is created.
  auto& f = platform::D3D8Config();
  f.pixel_shader_version = 0;
  f.max_blend_stages = 2;
  f.max_texture_width = f.max_texture_height = 512;
  f.square_only = true;
  f.hardware_tnl = false;
  f.window_modes = {{800, 600}};
  D3DCAPS8 caps{};
  ASSERT_EQ(object_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.PixelShaderVersion, 0u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 2u);
  EXPECT_EQ(caps.MaxTextureWidth, 512u);
  EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY, 0u);
  EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  // One configured window size plus the desktop mode, which is still listed although window_modes
  // does not name it.
  EXPECT_EQ(object_->GetAdapterModeCount(0), 2u);
  // Without hardware T&L the first try of the SDK's creation chain fails, the second works.
  D3DPRESENT_PARAMETERS pp{0, 0, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
  IDirect3DDevice8* d = nullptr;
  // In Direct3D 8 creation flags, 0x40 asks for hardware vertex processing, 0x20 for software, and
  // 0x04 for multithreaded use. Only the vertex processing choice differs between the two calls,
  // so hardware_tnl decides the outcome.
  EXPECT_LT(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &d), 0);
  ASSERT_EQ(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x24, &pp, &d), D3D_OK);
  // Starting from FALSE makes the check meaningful: the query itself has to write TRUE, which
  // shows that a device created for software processing starts with the matching render state.
  DWORD software = FALSE;
  d->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
  EXPECT_EQ(software, static_cast<DWORD>(TRUE));
  d->Release();
}

TEST_F(DeviceTest, CheckDeviceFormatFollowsTheFormatLists) {
  struct Case {
    DWORD usage;
    D3DFORMAT format;
    bool ok;
  } cases[] = {{0, D3DFMT_A8R8G8B8, true},       {0, D3DFMT_A4R4G4B4, true},
               {0, D3DFMT_A8, false},            {0, D3DFMT_D16, false},
               {D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, true},
               {D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, false},
               {D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, false}};
  for (const Case& c : cases) {
    // Each case asks about a texture, which is why D16 is refused even with depth-stencil usage.
    // DepthSurfacesGoWithRenderTargets gets D3D_OK for the same format and usage when it asks
    // about a plain surface.
    HRESULT hr = object_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, D3DRTYPE_TEXTURE, c.format);
    EXPECT_EQ(SUCCEEDED(hr), c.ok) << c.format << " usage " << c.usage;
  }
  // Assigning the list replaces it, so A8R8G8B8, accepted in the table above, is now refused. In
  // the bare numbers below, 1 is D3DDEVTYPE_HAL and 22 is D3DFMT_X8R8G8B8.
  platform::D3D8Config().texture_formats = {D3DFMT_A4R4G4B4};
  EXPECT_LT(object_->CheckDeviceFormat(0, 1, 22, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), 0);
  // The third argument narrows the injected failure to one format. A4R4G4B4 is still on the list,
  // so the first refusal can only come from the injection, and the identical second call shows
  // that it is used up after one failure.
  platform::FailD3D8Call("CheckDeviceFormat", 1, D3DFMT_A4R4G4B4);
  EXPECT_LT(object_->CheckDeviceFormat(0, 1, 22, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), 0);
  EXPECT_EQ(object_->CheckDeviceFormat(0, 1, 22, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), D3D_OK);
}

TEST_F(DeviceTest, InjectedFailuresOfCreation) {
  // Direct3DCreate8 returns a pointer and not an HRESULT, so its injected failure shows as null.
  // The second object has its own reference; releasing it leaves object_ usable for the rest of
  // the test.
  platform::FailD3D8Call("Direct3DCreate8", 1);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  IDirect3D8* again = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(again, nullptr);
  again->Release();

  platform::FailD3D8Call("GetDeviceCaps", 1);
  D3DCAPS8 caps;
  EXPECT_LT(object_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), 0);

  // One try of the chain fails; the next succeeds.
  platform::FailD3D8Call("CreateDevice", 1);
  D3DPRESENT_PARAMETERS pp{0, 0, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
  IDirect3DDevice8* d = nullptr;
  EXPECT_LT(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &d), 0);
  EXPECT_EQ(d, nullptr);
  // The same flags and parameters as the failed try are passed again, so nothing but the spent
  // injection can explain the success. This call also writes the chosen size back into pp, which
  // the next checks read.
  ASSERT_EQ(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &d), D3D_OK);
  // Width and height 0 take the client size (the default figure when the window is unknown).
  EXPECT_EQ(pp.BackBufferWidth, 1280u);
  EXPECT_EQ(pp.BackBufferHeight, 720u);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  // The written-back parameters could be right while the buffer is not, so the size and format are
  // read from the back buffer itself too.
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 1280u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  bb->Release();
  d->Release();
}

TEST_F(DeviceTest, TexturesInEveryPool) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(300, 200, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(t->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Width, 300u);
  EXPECT_EQ(d.Height, 200u);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // 300 texels of 4 bytes give 1200 with no padding. The byte read next is at 1200 * 199 + 1199 =
  // 239999, the last one of the 240000-byte image.
  EXPECT_EQ(lr.Pitch, 1200);
  // New textures are zero-filled.
  EXPECT_EQ(static_cast<std::uint8_t*>(lr.pBits)[1200 * 199 + 1199], 0);
  // A nested lock fails and leaves the first intact.
  D3DLOCKED_RECT second{};
  EXPECT_EQ(t->LockRect(0, &second, nullptr, 0), D3DERR_INVALIDCALL);
  // Writing through the first pointer after the refused lock relies on that lock still being held.
  // The first UnlockRect then ends it, and the second fails because no lock remains.
  static_cast<std::uint8_t*>(lr.pBits)[0] = 7;
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_LT(t->UnlockRect(0), 0);
  t->Release();

  // Default pool: not lockable; render targets only there.
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(level->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  t->Release();  // the level surface keeps its texture alive
  // The texture's own reference is gone by now, so this call works only if the level holds on to
  // its parent. Releasing the level afterwards drops the last reference this test holds.
  ASSERT_EQ(level->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
  level->Release();
  IDirect3DTexture8* rt = nullptr;
  EXPECT_LT(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &rt), 0);

  // Limits and refused formats.
  EXPECT_LT(device_->CreateTexture(2049, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), 0);
  EXPECT_LT(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), 0);
  EXPECT_LT(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &t), 0);
  // The 2048 limit is inclusive, as 2049 was refused above, and a 2048x1 texture shows that
  // neither a square nor a larger height is required.
  EXPECT_EQ(device_->CreateTexture(2048, 1, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
  t->Release();

  // Injected failure per pool.
  platform::FailD3D8Call("CreateTexture", 1, D3DPOOL_DEFAULT);
  // For CreateTexture the filter argument is a pool, where CheckDeviceFormat took a format: what
  // the third argument of FailD3D8Call is matched against depends on the call named.
  EXPECT_LT(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), 0);
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->Release();
}

TEST_F(DeviceTest, SystemMemoryTexturesAreNotBindable) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t), D3D_OK);
  EXPECT_EQ(device_->SetTexture(0, t), D3DERR_INVALIDCALL);
  // Stages are numbered 0 to 7, so 8 is one too many. Null is a valid texture elsewhere, where it
  // unbinds a stage, so the refusal here is due to the index alone.
  EXPECT_EQ(device_->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  t->Release();
}

TEST_F(DeviceTest, CopyRectsBetweenEveryPoolPair) {
  std::vector<std::uint32_t> texels(16 * 8);
  // Every texel gets its own value, so a copy from the wrong place cannot pass by chance. The
  // largest product, for i = 127, is 0x7FFF7D; it stays within the 24 colour bits and leaves the
  // top byte at 0xFF.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
  D3DPOOL pools[] = {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM};
  for (D3DPOOL from : pools) {
    for (D3DPOOL to : pools) {
      IDirect3DTexture8* a = MakeTexture(16, 8, D3DFMT_X8R8G8B8, texels, from);
      IDirect3DTexture8* b = nullptr;
      ASSERT_EQ(device_->CreateTexture(16, 8, 1, 0, D3DFMT_X8R8G8B8, to, &b), D3D_OK);
      IDirect3DSurface8 *sa, *sb;
      a->GetSurfaceLevel(0, &sa);
      b->GetSurfaceLevel(0, &sb);
      // Right and bottom are exclusive, so this is 4 texels wide and 3 high. Placed at (10, 5), it
      // fills columns 10 to 13 and rows 5 to 7, reaching exactly the last row of the 8-row target.
      RECT r{2, 1, 6, 4};
      POINT p{10, 5};
      ASSERT_EQ(device_->CopyRects(sa, &r, 1, sb, &p), D3D_OK) << from << "->" << to;
      // The read-back hook is used instead of LockRect because default-pool textures cannot be
      // locked, and this loop has to inspect targets in all three pools.
      auto out = platform::ReadD3D8Surface(sb);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
          bool inside = x >= 10 && x < 14 && y >= 5 && y < 8;
          // The destination lies 8 columns and 4 rows from the source, so (10, 5) must hold the
          // texel of (2, 1), index 18. Elsewhere the new texture is zero, but X8R8G8B8 has no
          // alpha and is read back as opaque, hence 0xFF000000.
          std::uint32_t want = inside ? texels[(y - 4) * 16 + (x - 8)] : 0xFF000000u;
          ASSERT_EQ(out[y * 16 + x], want) << x << "," << y << " " << from << "->" << to;
        }
      }
      sa->Release();
      sb->Release();
      a->Release();
      b->Release();
    }
  }
}

TEST_F(DeviceTest, CopyRectsIsStrict) {
  IDirect3DSurface8 *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &a), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &b), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &c), D3D_OK);
  RECT r{0, 0, 4, 4};
  // A 4x4 rectangle placed at (4, 4) ends exactly at the 8x8 border and is accepted. At (5, 4) its
  // right edge would be 9, and the call must fail as a whole instead of clipping.
  POINT inside{4, 4}, outside{5, 4};
  EXPECT_EQ(device_->CopyRects(a, &r, 1, b, &inside), D3D_OK);
  EXPECT_LT(device_->CopyRects(a, &r, 1, b, &outside), 0);
  EXPECT_LT(device_->CopyRects(a, &r, 1, c, &inside), 0);  // no format conversion
  EXPECT_LT(device_->CopyRects(a, &r, 1, a, &inside), 0);  // source and destination differ
  // This rectangle is 3x3 and would fit in the destination at (4, 4), ending at 7. Only the source
  // side is out of range, since 9 is past the 8-texel edge.
  RECT beyond{6, 6, 9, 9};
  EXPECT_LT(device_->CopyRects(a, &beyond, 1, b, &inside), 0);
  platform::FailD3D8Call("CopyRects", 1);
  // The arguments are those of the first, successful copy, so only the injection can make this one
  // fail.
  EXPECT_LT(device_->CopyRects(a, &r, 1, b, &inside), 0);
  // The back buffer (a render target) copies into a texture level.
  IDirect3DSurface8* bb = nullptr;
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 0, 0);
  // No rectangles and a count of 0 mean the whole surface, so the sizes must agree: the texture is
  // 16x16 like the fixture's back buffer. Texel 37 is column 5 of row 2, well away from the first
  // row.
  EXPECT_EQ(device_->CopyRects(bb, nullptr, 0, level, nullptr), D3D_OK);
  EXPECT_EQ(platform::ReadD3D8Surface(level)[37], 0xFF336699u);
  for (IUnknown* u : std::initializer_list<IUnknown*>{a, b, c, bb, level, t}) u->Release();
}

// Memory of released surfaces is used again; a new surface must still read as zero wherever
// nothing was written, however it is first touched.
TEST_F(DeviceTest, NewSurfacesReadAsZeroOverReusedMemory) {
  constexpr int kW = 129, kH = 300;  // R5G6B5: 258 bytes a row, two bytes of row padding
  // Leaves a freed block full of 0xA5, row padding included, with the size and format of the
  // surface made next, so that the block is a likely candidate for reuse. An ASSERT in here leaves
  // only the lambda, not the test.
  auto dirty = [&] {
    IDirect3DSurface8* s = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(kW, kH, D3DFMT_R5G6B5, &s), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    std::memset(lr.pBits, 0xA5, static_cast<std::size_t>(lr.Pitch) * kH);
    s->UnlockRect();
    s->Release();
  };
  // Counts the non-zero bytes outside the given rectangle, padding included. It uses EXPECT
  // because a failing ASSERT returns without a value, which a lambda returning int cannot do.
  auto all_zero_but = [&](IDirect3DSurface8* s, const RECT& except) {
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(lr.pBits);
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < lr.Pitch; ++x) {
        // The rectangle is in texels and x counts bytes, two per texel. A full-width rectangle
        // ends at 129 * 2 = 258, so bytes 258 and 259 of each 260-byte row are still checked.
        const bool inside = y >= except.top && y < except.bottom && x >= except.left * 2 && x < except.right * 2;
        if (!inside && bytes[y * lr.Pitch + x] != 0) ++wrong;
      }
    }
    s->UnlockRect();
    return wrong;
  };
  IDirect3DSurface8 *source = nullptr, *s = nullptr;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &source), D3D_OK);
  const RECT none{0, 0, 0, 0}, copied{100, 50, 108, 58};
  const RECT from{0, 0, 8, 8};
  const POINT to{100, 50};
  // A plain lock, a copy into part of it, and a discarding lock that writes every texel.
  for (int first_touch = 0; first_touch < 3; ++first_touch) {
    // Each pass needs its own dirtying, because the surface of the previous pass may have left the
    // block zeroed or holding other bytes.
    dirty();
    ASSERT_EQ(device_->CreateImageSurface(kW, kH, D3DFMT_R5G6B5, &s), D3D_OK);
    if (first_touch == 0) {
      EXPECT_EQ(all_zero_but(s, none), 0);
    } else if (first_touch == 1) {
      // A copy that covers only part of the surface must not leave the rest unset. Columns 100 to
      // 107 of rows 50 to 57 are then excluded from the check; everything around them has to be
      // zero.
      ASSERT_EQ(device_->CopyRects(source, &from, 1, s, &to), D3D_OK);
      EXPECT_EQ(all_zero_but(s, copied), 0);
    } else {
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_DISCARD), D3D_OK);
      // Writes 258 of each row's 260 bytes, as a caller filling every texel would. The padding is
      // never touched from here, so it must already be zero even though a discarding lock gives no
      // promise about old contents.
      for (int y = 0; y < kH; ++y) std::memset(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, 0x5A, kW * 2);
      s->UnlockRect();
      EXPECT_EQ(all_zero_but(s, RECT{0, 0, kW, kH}), 0) << "row padding";
    }
    s->Release();
  }
  source->Release();
}

TEST_F(DeviceTest, ImageSurfacesLockWholeOrPart) {
  IDirect3DSurface8* s = nullptr;
  platform::FailD3D8Call("CreateImageSurface", 1, D3DFMT_R8G8B8);
  EXPECT_LT(device_->CreateImageSurface(5, 3, D3DFMT_R8G8B8, &s), 0);
  ASSERT_EQ(device_->CreateImageSurface(5, 3, D3DFMT_R8G8B8, &s), D3D_OK);
  D3DLOCKED_RECT lr{};
  RECT r{1, 2, 3, 3};
  ASSERT_EQ(s->LockRect(&lr, &r, 0), D3D_OK);
  // The pitch describes the whole 5-texel row of 3-byte texels, although only two columns were
  // locked. A lock on a part also blocks the full lock tried next: locks are held per surface, not
  // per region.
  EXPECT_EQ(lr.Pitch, 16);  // 15 bytes rounded to 4
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  s->UnlockRect();
  platform::FailD3D8Call("LockRect", 1);
  EXPECT_LT(s->LockRect(&lr, nullptr, 0), 0);
  // The injected failure must not leave the surface marked as locked, or this call would be
  // refused as a nested lock.
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
  s->UnlockRect();
  s->Release();
}

TEST_F(DeviceTest, DepthSurfacesGoWithRenderTargets) {
  IDirect3DSurface8 *depth = nullptr, *small = nullptr;
  EXPECT_LT(device_->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, &depth), 0);
  platform::FailD3D8Call("CreateDepthStencilSurface", 1);
  EXPECT_LT(device_->CreateDepthStencilSurface(32, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), 0);
  ASSERT_EQ(device_->CreateDepthStencilSurface(32, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  ASSERT_EQ(device_->CreateDepthStencilSurface(16, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &small), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_LT(depth->LockRect(&lr, nullptr, 0), 0);
  IDirect3D8* object = nullptr;
  // GetDirect3D hands out a reference of its own, which is why the object is released after the
  // two queries.
  device_->GetDirect3D(&object);
  EXPECT_EQ(object->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                      D3DFMT_D16), D3D_OK);
  EXPECT_LT(object->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                      D3DFMT_D16), 0);
  object->Release();

  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  // The depth surface must cover the target, and a colour surface is no depth surface.
  EXPECT_EQ(device_->SetRenderTarget(level, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderTarget(level, level), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetRenderTarget(level, depth), D3D_OK);
  IDirect3DSurface8* bound = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&bound), D3D_OK);
  EXPECT_EQ(bound, depth);
  bound->Release();

  // Clear writes the depth within the viewport; colour draws ignore the depth.
  D3DVIEWPORT8 part{4, 2, 8, 4, 0, 1};
  // This viewport covers columns 4 to 11 and rows 2 to 5. The depth checks below take its first
  // texel (4, 2), then (12, 2) just right of it and (4, 1) just above, which keep the zero of a
  // new surface.
  device_->SetViewport(&part);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 0.25f, 0), D3D_OK);
  std::vector<float> z = platform::ReadD3D8Depth(depth);
  ASSERT_EQ(z.size(), 32u * 16u);
  // D16 stores depth in steps of 1/65535, so 0.25 is not exact: 0.25 * 65535 = 16383.75 rounds to
  // 16384, which reads back as about 0.250004.
  EXPECT_FLOAT_EQ(z[2 * 32 + 4], std::round(0.25 * 65535) / 65535);
  EXPECT_EQ(z[2 * 32 + 12], 0.0f);
  EXPECT_EQ(z[1 * 32 + 4], 0.0f);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Pixel centres lie on whole coordinates in Direct3D 8, so edges at 3.5 and 11.5 cover columns 4
  // to 11, and 1.5 to 5.5 cover rows 2 to 5. Depth 0.9 is behind the stored 0.25, so a working
  // depth test with the default comparison would reject the quad.
  ColoredVertex q[4] = {{3.5f, 1.5f, 0.9f, 1, 0xFFFF0000u}, {11.5f, 1.5f, 0.9f, 1, 0xFFFF0000u},
                        {3.5f, 5.5f, 0.9f, 1, 0xFFFF0000u}, {11.5f, 5.5f, 0.9f, 1, 0xFFFF0000u}};
  device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ColoredVertex)), D3D_OK);
  EXPECT_EQ(platform::ReadD3D8Surface(level)[3 * 32 + 5], 0xFFFF0000u);
  EXPECT_EQ(platform::ReadD3D8Depth(depth)[3 * 32 + 5], z[3 * 32 + 5]);

  // No depth surface: the target alone; a depth clear then fails.
  ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
  EXPECT_EQ(device_->GetDepthStencilSurface(&bound), D3DERR_NOTFOUND);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
  level->Release();
  t->Release();
  // A stencil clear leaves the depth of a D24S8 surface alone.
  ASSERT_EQ(device_->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  t->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->SetRenderTarget(level, small), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  // The depth argument is deliberately different from the stored 1.0: without the ZBUFFER flag it
  // must be ignored, and a clear that wrote it would show as 0 in the next check.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 0xFF), D3D_OK);
  EXPECT_EQ(platform::ReadD3D8Depth(small)[9], 1.0f);
  level->Release();
  t->Release();
  small->Release();
  depth->Release();  // the device's binding keeps it alive
  IDirect3DSurface8* bb = nullptr;
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // Going back to the back buffer with no depth surface makes the device drop its bindings to the
  // texture level and the small depth surface, whose own references were released above.
  EXPECT_EQ(device_->SetRenderTarget(bb, nullptr), D3D_OK);
  bb->Release();
}

TEST_F(DeviceTest, AutomaticDepthSurfaceFollowsTheBackBuffer) {
  device_->Release();
  // The pointer is cleared so that it does not refer to the released device while the next
  // creation fails on purpose: a colour format cannot serve as the automatic depth format.
  device_ = nullptr;
  D3DPRESENT_PARAMETERS pp{16, 8, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE, TRUE, D3DFMT_A8R8G8B8};
  EXPECT_LT(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_), 0);
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC d{};
  depth->GetDesc(&d);
  EXPECT_EQ(d.Width, 16u);
  EXPECT_EQ(d.Format, D3DFMT_D16);
  EXPECT_EQ(d.Usage, D3DUSAGE_DEPTHSTENCIL);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(platform::ReadD3D8Depth(depth)[7], 1.0f);
  // The device's own surfaces are not counted as the caller's.
  EXPECT_EQ(platform::D3D8DefaultPoolAlive(device_), 0);
  depth->Release();

  // A reset binds a new automatic surface of the new size, also after a target change.
  IDirect3DTexture8* t = nullptr;
  device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t);
  IDirect3DSurface8* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  // Passing null drops the automatic depth surface, and the level becomes the target. Once the
  // caller's references are released only the device's binding is left, so Reset has to replace
  // both the target and the missing depth surface.
  device_->SetRenderTarget(level, nullptr);
  level->Release();
  t->Release();
  pp.BackBufferWidth = 24;
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
  depth->GetDesc(&d);
  EXPECT_EQ(d.Width, 24u);
  depth->Release();
}

TEST_F(DeviceTest, VertexBuffersLockWhole) {
  IDirect3DVertexBuffer8* vb = nullptr;
  // XYZ takes 12 bytes and one texture coordinate pair 8, so 80 bytes hold four vertices of the
  // 20-byte stride given to SetStreamSource below. Offset 0 with size 0 in Lock means the entire
  // buffer.
  ASSERT_EQ(device_->CreateVertexBuffer(80, D3DUSAGE_DYNAMIC, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  ASSERT_NE(data, nullptr);
  BYTE* again = nullptr;
  EXPECT_LT(vb->Lock(0, 0, &again, 0), 0);
  vb->Unlock();
  platform::FailD3D8Call("VertexBufferLock", 1);
  EXPECT_LT(vb->Lock(0, 0, &data, 0), 0);
  platform::FailD3D8Call("CreateVertexBuffer", 1);
  IDirect3DVertexBuffer8* other = nullptr;
  EXPECT_LT(device_->CreateVertexBuffer(80, 0, 0, D3DPOOL_MANAGED, &other), 0);
  EXPECT_EQ(device_->SetStreamSource(0, vb, 20), D3D_OK);
  vb->Release();  // the device's binding keeps it
  // With the caller's reference already released, unbinding the stream gives up the last one, so
  // vb must not be used after this.
  EXPECT_EQ(device_->SetStreamSource(0, nullptr, 0), D3D_OK);
}

TEST_F(DeviceTest, RenderTargetsAndViewport) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(32, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  // A small viewport is set first so that the 32x8 found later can only come from the target
  // change and not from a viewport that already matched.
  D3DVIEWPORT8 small{1, 1, 2, 2, 0, 1};
  device_->SetViewport(&small);
  ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
  D3DVIEWPORT8 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);  // the viewport becomes the whole new target
  EXPECT_EQ(vp.Height, 8u);
  // Clear fills the viewport only.
  D3DVIEWPORT8 part{4, 2, 3, 2, 0, 1};
  device_->SetViewport(&part);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000u, 0, 0);
  auto px = platform::ReadD3D8Surface(level);
  // The viewport covers columns 4 to 6 and rows 2 to 3. These checks take its first and last
  // texel, then (7, 2) and (4, 4), each one step outside. Untouched texels read as 0 here because
  // A8R8G8B8 keeps its alpha.
  EXPECT_EQ(px[2 * 32 + 4], 0x80FF0000u);
  EXPECT_EQ(px[3 * 32 + 6], 0x80FF0000u);
  EXPECT_EQ(px[2 * 32 + 7], 0u);
  EXPECT_EQ(px[4 * 32 + 4], 0u);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);

  // Only the back buffer and render-target levels can be targets.
  IDirect3DSurface8* image = nullptr;
  device_->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image);
  EXPECT_EQ(device_->SetRenderTarget(image, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderTarget(nullptr, nullptr), D3DERR_INVALIDCALL);
  IDirect3DSurface8* depth = nullptr;
  EXPECT_EQ(device_->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  IDirect3DSurface8* current = nullptr;
  device_->GetRenderTarget(&current);
  // The refused SetRenderTarget calls, including the one with null, must have left the current
  // target in place.
  EXPECT_EQ(current, level);
  current->Release();
  IDirect3DSurface8* bb = nullptr;
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  EXPECT_EQ(device_->SetRenderTarget(bb, nullptr), D3D_OK);
  bb->Release();
  image->Release();
  level->Release();
  t->Release();
}

TEST_F(DeviceTest, LostDeviceUntilReset) {
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // The 2 is spent by TestCooperativeLevel alone: its first two calls report a lost device and the
  // third says it can be reset. Present, BeginScene and Reset in between also report the loss but
  // do not bring its end closer.
  platform::LoseD3D8Device(device_, 2);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->BeginScene(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp{24, 10, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
  EXPECT_EQ(device_->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // A default-pool texture still alive at Reset is counted; a failed Reset keeps the state.
  IDirect3DTexture8* rt = nullptr;
  device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt);
  IDirect3DTexture8* managed = nullptr;
  device_->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed);
  // The texture is bound as well as held by the test. Reset has to drop the device's binding,
  // otherwise the count would not reach 0 when the test releases its own reference later.
  device_->SetTexture(0, rt);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  platform::FailD3D8Call("Reset", 1);
  // The failed Reset leaves the device waiting for another one, so the same parameters can simply
  // be tried again. The retry succeeds even though a default-pool texture is alive; that is
  // recorded in a count and not refused.
  EXPECT_LT(device_->Reset(&pp), 0);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&pp), D3D_OK);
  EXPECT_EQ(platform::D3D8DefaultPoolAliveAtLastReset(device_), 1);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  rt->Release();
  EXPECT_EQ(platform::D3D8DefaultPoolAlive(device_), 0);

  // States are back at their initial values; the back buffer has the new size.
  DWORD blend = 1;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
  IDirect3DBaseTexture8* bound = nullptr;
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(Width(), 24);
  D3DSURFACE_DESC d{};
  EXPECT_EQ(managed->GetLevelDesc(0, &d), D3D_OK);  // managed resources survive
  managed->Release();

  // Held until released by the hook.
  platform::LoseD3D8Device(nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  platform::EndD3D8DeviceLoss(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(DeviceTest, PresentKeepsTheFrame) {
  // Frames presented earlier would otherwise be included in the count of 2 checked at the end.
  platform::ClearPresentedFrames();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 0, 0);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  platform::PresentedFrame frame;
  ASSERT_TRUE(platform::GetLastPresentedFrame(&frame));
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 16);
  EXPECT_EQ(frame.swap_effect, D3DSWAPEFFECT_COPY);
  // Presented pixels carry no alpha, so 0xFF102030 in the back buffer appears as 0x102030 in the
  // frame.
  EXPECT_EQ(frame.pixels[5], 0x102030u);
  // A rectangle present changes only the rectangle; the back buffer keeps its content.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 0, 0);
  // Two columns by one row: pixels 0 and 1 turn white, while pixel 2 must keep the colour of the
  // previous frame. The back buffer was cleared as a whole, so (9, 9) is white there although it
  // was never shown.
  RECT r{0, 0, 2, 1};
  ASSERT_EQ(device_->Present(&r, &r, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(platform::GetLastPresentedFrame(&frame));
  EXPECT_EQ(frame.pixels[1], 0xFFFFFFu);
  EXPECT_EQ(frame.pixels[2], 0x102030u);
  EXPECT_EQ(Pixel(9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(platform::PresentedFrameCount(), 2u);
}

TEST_F(DeviceTest, DrawLogRecordsEachAcceptedDraw) {
  std::vector<std::uint32_t> texels(4, 0xFF808080u);
  IDirect3DTexture8* t = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels);
  device_->SetTexture(1, t);
  // Stage 1 gets a texture and an operation while stage 0 stays without a texture, so the record
  // can show that each slot is stored under its own index.
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  platform::SetD3D8DrawLog(false);
  DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);  // log off: nothing kept
  platform::SetD3D8DrawLog(true);
  // Starts the log empty, so that the size of 2 counts only the buffer triangle and the later
  // quad.
  platform::ClearD3D8DrawLog();

  // An untransformed triangle from a vertex buffer: the log holds it after the vertex stage.
  struct V {
    float x, y, z;
    DWORD c;
  } tri[3] = {{0, 0, 0.5f, 0x80FF0000u}, {1, 0, 0.5f, 0x8000FF00u}, {0, -1, 0.5f, 0x800000FFu}};
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(sizeof(tri), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, tri, sizeof(tri));
  vb->Unlock();
  // The stride has to match the FVF layout: 12 bytes of position and 4 of colour make the 16 bytes
  // of V. The buffer stays bound until the end of the test, where it is unbound before its
  // release.
  device_->SetStreamSource(0, vb, sizeof(V));
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  device_->SetVertexShader(0);
  EXPECT_LT(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), 0);  // refused draws are not logged
  DrawQuad(2, 3, 6, 7, 0xC0102030u, 0, 0, 1, 1);

  // A local copy, so the references a and b stay valid when the log itself is trimmed and cleared
  // further down.
  std::vector<platform::DrawRecord> log = platform::D3D8DrawLog();
  ASSERT_EQ(log.size(), 2u);
  const platform::DrawRecord& a = log[0];
  EXPECT_EQ(a.device, device_);
  EXPECT_EQ(a.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(a.primitive_count, 1u);
  EXPECT_EQ(a.vertex_shader, D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(a.pixel_shader, 0u);
  EXPECT_EQ(a.stride, sizeof(V));
  // The record holds the input twice: the raw buffer bytes as supplied, and the vertices after
  // transformation, which the checks below compare with viewport coordinates.
  ASSERT_EQ(a.vertex_bytes.size(), sizeof(tri));
  EXPECT_EQ(std::memcmp(a.vertex_bytes.data(), tri, sizeof(tri)), 0);
  ASSERT_EQ(a.vertices.size(), 3u);
  // Identity transforms on a 16x16 viewport: x = (x + 1) * 8, y = (1 - y) * 8.
  EXPECT_FLOAT_EQ(a.vertices[0].x, 8);
  // The vertex (0, 0) lands in the middle at (8, 8). The one with x = 1 reaches 16 on the right
  // edge, and y = -1 reaches 16 at the bottom because screen rows grow downwards.
  EXPECT_FLOAT_EQ(a.vertices[0].y, 8);
  EXPECT_FLOAT_EQ(a.vertices[1].x, 16);
  EXPECT_FLOAT_EQ(a.vertices[2].y, 16);
  EXPECT_FLOAT_EQ(a.vertices[2].z, 0.5f);
  EXPECT_EQ(a.vertices[1].diffuse, 0x8000FF00u);
  EXPECT_EQ(a.render_states[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
  EXPECT_EQ(a.render_states[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(a.stage_states[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(a.textures[0], nullptr);
  EXPECT_EQ(a.textures[1], t);
  IDirect3DSurface8* rt = nullptr;
  device_->GetRenderTarget(&rt);
  EXPECT_EQ(a.render_target, rt);
  rt->Release();
  EXPECT_EQ(a.viewport.Width, 16u);

  const platform::DrawRecord& b = log[1];
  EXPECT_EQ(b.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(b.primitive_count, 2u);
  // 0x144 combines the FVF bits for a pre-transformed position (0x004), a diffuse colour (0x040)
  // and one texture coordinate set (0x100), which is why coord_sets is 1.
  EXPECT_EQ(b.vertex_shader, 0x144u);
  EXPECT_EQ(b.coord_sets, 1);
  ASSERT_EQ(b.vertices.size(), 4u);
  // DrawQuad was given (6, 7) as its far corner, but the vertex is recorded at (5.5, 6.5): the
  // half-pixel shift lines the edges up with pixels whose centres are on whole coordinates.
  EXPECT_FLOAT_EQ(b.vertices[3].x, 5.5f);
  EXPECT_FLOAT_EQ(b.vertices[3].y, 6.5f);
  EXPECT_FLOAT_EQ(b.vertices[3].tex[0][0], 1);
  EXPECT_EQ(b.vertices[0].diffuse, 0xC0102030u);

  // Only the newest records are kept.
  platform::SetD3D8DrawLog(true, 1);
  // Lowering the limit trims the existing log at once, without waiting for another draw. Of the
  // two records the strip drawn last remains.
  EXPECT_EQ(platform::D3D8DrawLog().size(), 1u);
  EXPECT_EQ(platform::D3D8DrawLog()[0].type, D3DPT_TRIANGLESTRIP);
  platform::SetD3D8DrawLog(false);
  platform::ClearD3D8DrawLog();
  EXPECT_TRUE(platform::D3D8DrawLog().empty());
  device_->SetStreamSource(0, nullptr, 0);
  vb->Release();
  device_->SetTexture(1, nullptr);
  t->Release();
}

TEST_F(DeviceTest, ErrorStringsAndMatrices) {
  char text[2048];
  ASSERT_EQ(D3DXGetErrorString(D3DERR_INVALIDCALL, text, 2047), D3D_OK);
  EXPECT_STREQ(text, "D3DERR_INVALIDCALL");
  D3DXGetErrorString(D3DERR_DEVICELOST, text, 2047);
  EXPECT_STREQ(text, "D3DERR_DEVICELOST");
  D3DXGetErrorString(static_cast<HRESULT>(0x80001234u), text, 2047);
  EXPECT_STREQ(text, "Unknown error 0x80001234");
  char tiny[4];
  // The size includes the terminating zero, so a 4-byte buffer receives three letters and the text
  // is cut short, not overrun.
  D3DXGetErrorString(D3DERR_INVALIDCALL, tiny, 4);
  EXPECT_STREQ(tiny, "D3D");

  // +pi/2 about z about the centre of a 100x50 picture takes (100, 25) to (50, 75).
  D3DXMATRIX rot;
  D3DXMatrixRotationYawPitchRoll(&rot, 0, 0, 1.5707963f);
  // Rotation is about the origin, so the centre (50, 25) is taken off first and added back after.
  // (100, 25) becomes (50, 0), turns into (0, 50), and ends at (50, 75).
  D3DXVECTOR3 p{100 - 50, 25 - 25, 0}, out;
  D3DXVec3TransformCoord(&out, &p, &rot);
  EXPECT_NEAR(out.x + 50, 50, 1e-4);
  EXPECT_NEAR(out.y + 25, 75, 1e-4);
  // Order: roll, then pitch, then yaw. A yaw of pi/2 takes x to -z; a pitch of pi/2 takes y to z.
  D3DXMatrixRotationYawPitchRoll(&rot, 1.5707963f, 0, 0);
  D3DXVECTOR3 x{1, 0, 0};
  D3DXVec3TransformCoord(&out, &x, &rot);
  EXPECT_NEAR(out.z, -1, 1e-6);
  D3DXMatrixRotationYawPitchRoll(&rot, 0, 1.5707963f, 0);
  D3DXVECTOR3 y{0, 1, 0};
  D3DXVec3TransformCoord(&out, &y, &rot);
  EXPECT_NEAR(out.z, 1, 1e-6);
  D3DXMatrixRotationYawPitchRoll(&rot, 1.5707963f, 1.5707963f, 0);
  D3DXVec3TransformCoord(&out, &y, &rot);  // y -> z (pitch) -> x (yaw)
  EXPECT_NEAR(out.x, 1, 1e-6);
  // The coordinate is divided by w.
  D3DXMATRIX proj{};
  // The remaining entries are zero, including _44, so w comes from z alone. For (4, 6, 2) w is 2,
  // and the division gives (2, 3, 1).
  proj._11 = proj._22 = proj._33 = 1;
  proj._34 = 1;  // w = z
  D3DXVECTOR3 q{4, 6, 2};
  D3DXVec3TransformCoord(&out, &q, &proj);
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.y, 3);
  EXPECT_FLOAT_EQ(out.z, 1);
}

}  // namespace
}  // namespace d3d8test
