/*
 * Tests the bitmap-backed surface classes through their common interface: loading from files,
 * creation, row pitch, device contexts and Restore. The main test writes small bitmaps, loads each
 * through four surface kinds into the listed pixel formats, and compares every pixel with a value
 * computed from the fixture formulas. The rest covers single classes and how CSurface picks its
 * inner surface. Screen depth, the DirectDraw manager and the surface registry are shared by the
 * whole process, so tests that change them put them back.
 */
#include "gfx2d/dib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../files/temp_folder.h"
#include "bmp_fixture.h"
#include "gfx2d/dd_surface.h"
#include "gfx2d/generic_surface.h"
#include "gfx2d/surface_manager.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

HWND kDibWindow = reinterpret_cast<HWND>(0x5150);

// What a loaded pixel must hold: the file's pixel in its format (24-bit files and expanded
// 8-bit ones R8G8B8, 32-bit ones X8R8G8B8), copied when the formats agree, else converted.
DWORD Expected(D3DFORMAT dst, int file_bits, int x, int y) {
  BYTE c[4];
  FixtureColor(x, y, c);
  if (file_bits == 8) {
    const int i = FixtureIndex(x, y);
    // For example, pixel (2, 2) has index (2 + 4) mod 7 = 6 and so the colour 60, 120, 180.
    // Indexes stop at 6, so these products always fit a byte.
    c[0] = static_cast<BYTE>(10 * i), c[1] = static_cast<BYTE>(20 * i), c[2] = static_cast<BYTE>(30 * i);
  }
  const D3DFORMAT src = file_bits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R8G8B8;
  DWORD out = 0;
  // Equal formats are compared byte for byte. For a 32-bit file loaded as X8R8G8B8 this includes
  // the top byte, which has to survive although it carries no colour.
  if (src == dst) {
    std::memcpy(&out, c, PixelFormatBytes(dst));
    return out;
  }
  PackPixelAt(dst, reinterpret_cast<BYTE*>(&out), UnpackPixelAt(src, c));
  return out;
}

// Describes one surface class for the loading test. The factory is a std::function because the
// DirectDraw entry captures its device, which a plain function pointer could not do. The accepts
// function tells which formats must load; for the others the load must fail.
struct Loaded {
  const char* kind;
  std::function<ISurfaceImage*()> make;
  bool (*accepts)(D3DFORMAT);
};

bool Any(D3DFORMAT) { return true; }
bool SectionFormats(D3DFORMAT f) {
  return f == D3DFMT_R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 ||
         f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

class SurfaceLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    ASSERT_TRUE(CDirectDrawManager::GetInstance()->Initialize(kDibWindow));
  }
  // The unique_ptr and local surfaces of a test are gone by now, so no DirectDraw surface outlives
  // the object it was made on.
  void TearDown() override {
    CDirectDrawManager::GetInstance()->Uninitialize(kDibWindow);
    platform::SetDebugOutputEcho(true);
  }
  TempFolder dir_;
};

TEST_F(SurfaceLoadTest, EveryBitmapKindLoadsIntoEveryFormat) {
  CDirectDraw* dd = CDirectDrawManager::GetInstance()->GetDirectDraw(kDibWindow);
  const Loaded kinds[] = {
      {"CDIB", [] { return new CDIB; }, Any},
      {"CDIBSection", [] { return new CDIBSection; }, SectionFormats},
      {"CSurface", [] { return new CSurface; }, Any},
      {"CDDSurface", [dd] { return new CDDSurface(dd); }, SectionFormats},
  };
  constexpr int kW = 5, kH = 3;
  for (int bits : {8, 24, 32}) {
    for (bool plane : {false, true}) {
      BmpLayout desc;
      desc.width = kW;
      desc.height = kH;
      desc.bits = bits;
      dir_.Write("pic.bmp", MakeBmp(desc));
      if (plane) {
        dir_.Write("pic.alp", MakeAlp(kW, kH));
      } else {
        // Removes the plane file left by the previous bit depth, which would otherwise be loaded
        // again. In the first round there is none, and remove then just returns false.
        std::filesystem::remove(dir_.host() + "/pic.alp");
      }
      for (const Loaded& k : kinds) {
        for (D3DFORMAT f : kPixelFormats) {
          std::unique_ptr<ISurfaceImage> s(k.make());
          const bool ok = s->LoadFromFile("pic.bmp", false, f, false);
          ASSERT_EQ(ok, k.accepts(f)) << k.kind << " format " << f;
          if (!ok) {
            EXPECT_FALSE(s->IsCreated());
            continue;
          }
          EXPECT_EQ(s->GetFormat(), f);
          EXPECT_EQ(s->HasAlphaPlane(), plane);
          SIZE size;
          s->GetSize(&size);
          EXPECT_EQ(size.cx, kW);
          // Pixels may be read only under a lock, since a DirectDraw surface has no bits
          // otherwise. Being declared after s, the locker is destroyed first and unlocks before
          // the surface is deleted.
          CSurfaceLocker lock(s.get());
          ASSERT_TRUE(lock.IsLocked());
          for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
              DWORD got = 0;
              // Copying just the pixel's own bytes into a zeroed DWORD handles 1 to 4 byte formats
              // alike and avoids unaligned reads. Row 0 is the top of the picture, although the
              // file stores its rows bottom-up.
              std::memcpy(&got, s->GetBits() + y * s->GetPitch() + x * PixelFormatBytes(f),
                          PixelFormatBytes(f));
              ASSERT_EQ(got, Expected(f, bits, x, y))
                  << k.kind << " " << bits << "-bit into " << f << " at " << x << "," << y;
              if (plane) {
                ASSERT_EQ(s->GetAlphaBits()[y * s->GetAlphaPitch() + x], MakeAlp(kW, kH)[y * kW + x]);
              }
            }
          }
          // Plane rows are not padded: the pitch is exactly the width, 5 here.
          EXPECT_EQ(s->GetAlphaPitch(), plane ? kW : 0);
        }
      }
    }
  }
}

TEST(Dib, PitchesAndTheDesktopFormat) {
  // Rows are padded to a multiple of 4 bytes: 3 * 3 = 9 becomes 12, 3 * 2 = 6 becomes 8, 3 * 4 =
  // 12 stays, and 5 * 1 = 5 becomes 8.
  const struct {
    int w, h;
    D3DFORMAT f;
    int pitch;
  } cases[] = {{3, 2, D3DFMT_R8G8B8, 12}, {3, 2, D3DFMT_R5G6B5, 8}, {3, 2, D3DFMT_X8R8G8B8, 12},
               {5, 1, D3DFMT_R3G3B2, 8}};
  for (const auto& c : cases) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(c.w, c.h, false, false, c.f, false));
    EXPECT_EQ(dib.GetPitch(), c.pitch);
    EXPECT_EQ(dib.GetKind(), 0);
  }
  CDIB dib;
  EXPECT_FALSE(dib.Create(-1, 2, false, false, D3DFMT_R8G8B8, false)) << "negative sizes refused";
  EXPECT_FALSE(dib.IsCreated());

  ASSERT_TRUE(dib.Create(4, 2, true, true, kDisplayPixelFormat, false));
  EXPECT_EQ(dib.GetFormat(), D3DFMT_X8R8G8B8);
  platform::SetScreenBitsPerPixel(16);
  // EXPECT and not ASSERT, so that the screen depth is set back on the next line even if this
  // fails; later tests rely on 32.
  EXPECT_TRUE(dib.Restore());  // asks for the desktop's format again
  platform::SetScreenBitsPerPixel(32);
  EXPECT_EQ(dib.GetFormat(), D3DFMT_R5G6B5);
  EXPECT_TRUE(dib.HasAlphaPlane());
  EXPECT_TRUE(dib.IsColorKeyEnabled());
  SIZE size;
  dib.GetSize(&size);
  EXPECT_EQ(size.cx, 4);
  EXPECT_TRUE(CSurfaceManager::GetInstance()->IsRegistered(&dib));
  dib.Release();
  EXPECT_FALSE(CSurfaceManager::GetInstance()->IsRegistered(&dib));
  // Release also forgets how the surface was made, so there is nothing left to restore.
  EXPECT_FALSE(dib.Restore());
}

TEST(DibSection, ZeroMasksFailAndDeviceContextsDrawIntoThePixels) {
  for (D3DFORMAT f : kPixelFormats) {
    CDIBSection s;
    EXPECT_EQ(s.Create(3, 2, false, false, f, false), SectionFormats(f)) << f;
    EXPECT_EQ(s.IsCreated(), SectionFormats(f));
  }
  CDIBSection s;
  ASSERT_TRUE(s.Create(4, 3, false, false, D3DFMT_X8R8G8B8, false));
  EXPECT_EQ(s.GetKind(), 1);
  EXPECT_NE(s.GetBitmapHandle(), nullptr);
  HDC first = s.GetDC();
  HDC second = s.GetDC();
  ASSERT_NE(second, nullptr);
  // A second GetDC closes the first context, and a closed one reports 0 bits per pixel. If both
  // calls return the same handle value, null is queried in its place.
  EXPECT_EQ(GetDeviceCaps(first == second ? nullptr : first, BITSPIXEL), 0) << "first one closed";
  // Right and bottom are exclusive, so this fills the single pixel (1, 1).
  RECT r{1, 1, 2, 2};
  FillRect(second, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  s.ReleaseDC();
  CSurfaceLocker lock(&s);
  // The mask drops the top byte, which is unused in X8R8G8B8 and need not be set by drawing.
  EXPECT_EQ(s.GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s.GetPixel(0, 0) & 0xFFFFFF, 0u);
}

TEST_F(SurfaceLoadTest, MissingFilesRestoreAndTheInnerSurfaceChoice) {
  CDIB dib;
  EXPECT_FALSE(dib.LoadFromFile("missing.bmp", false, D3DFMT_R8G8B8, false));
  EXPECT_FALSE(dib.IsCreated());

  // Restore of a loaded surface reads the file again.
  dir_.Write("r.bmp", MakeBmp(BmpLayout{}));
  CSurface surface;
  ASSERT_TRUE(surface.LoadFromFile("r.bmp", false, D3DFMT_A8R8G8B8, true));
  // The last argument of the load selects the inner class: true gives a CDIBSection, kind 1, where
  // false gives a plain CDIB, kind 0.
  EXPECT_EQ(surface.GetInnerSurface()->GetKind(), 1);
  BmpLayout other;
  other.width = 7;
  dir_.Write("r.bmp", MakeBmp(other));
  ASSERT_TRUE(surface.Restore());
  SIZE size;
  surface.GetSize(&size);
  EXPECT_EQ(size.cx, 7);

  // The DirectDraw wish: only when the owner window has DirectDraw.
  CSurface dd_wanted;
  dd_wanted.SetUseDirectDraw(true);
  ASSERT_TRUE(dd_wanted.Create(4, 4, false, false, D3DFMT_R5G6B5, false));
  EXPECT_EQ(dd_wanted.GetInnerSurface()->GetKind(), 0) << "no DirectDraw for this owner";
  // Setting the owner alone is not enough: the inner surface is chosen during Create, so the
  // surface is created again. GetKind of the outer object stays 3 whatever it holds inside.
  dd_wanted.SetOwner(kDibWindow);
  ASSERT_TRUE(dd_wanted.Create(4, 4, false, false, D3DFMT_R5G6B5, false));
  EXPECT_EQ(dd_wanted.GetInnerSurface()->GetKind(), 2);
  EXPECT_EQ(dd_wanted.GetKind(), 3);
}

}  // namespace
