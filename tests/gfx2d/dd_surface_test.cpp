/*
 * Tests the DirectDraw wrappers: the manager that holds one object per window, the surfaces
 * created on that object, and the file-backed surface on top. The platform layer is steered from
 * here: it can be told to fail a chosen call or lose surfaces, and it reports live objects and
 * debug lines. That state is global, so the fixture resets it around each of its tests. Several
 * checks look for the logged message as well as the return value, because the message shows which
 * branch was taken.
 */
#include "gfx2d/dd_surface.h"

#include <gtest/gtest.h>

#include <string>

#include "../files/temp_folder.h"
#include "bmp_fixture.h"
#include "debug_lines.h"
#include "gfx2d/direct_draw.h"
#include "platform/ddraw/ddraw.h"
#include "platform/kernel/com.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

// An arbitrary nonzero handle, used as the key for the manager. Values just above it serve as
// windows that have no DirectDraw object yet.
const HWND kWindow = reinterpret_cast<HWND>(0x7070);


class DirectDrawLayer : public ::testing::Test {
 protected:
  // The debug lines are cleared before anything is created, so a message found later comes from
  // this test. If an ASSERT fails here, the test body is skipped but TearDown still runs.
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    platform::ResetDirectDrawForTest();
    ASSERT_TRUE(manager()->Initialize(kWindow));
    dd_ = manager()->GetDirectDraw(kWindow);
    ASSERT_NE(dd_, nullptr);
  }
  // Surfaces local to a test body are already destroyed at this point, so after Uninitialize no
  // DirectDraw object may remain. A count above zero means a reference was leaked.
  void TearDown() override {
    manager()->Uninitialize(kWindow);
    platform::ResetDirectDrawForTest();
    platform::SetDebugOutputEcho(true);
    EXPECT_EQ(platform::LiveDirectDrawObjectCount(), 0);
  }
  static CDirectDrawManager* manager() { return CDirectDrawManager::GetInstance(); }
  // Borrowed from the manager and valid until TearDown; tests must not delete it.
  CDirectDraw* dd_ = nullptr;
};

TEST_F(DirectDrawLayer, OneObjectPerWindow) {
  EXPECT_FALSE(manager()->Initialize(kWindow));
  EXPECT_TRUE(DebugSaid("hWndにDirectDrawが複数作成されようとしました"));
  EXPECT_EQ(manager()->GetDirectDraw(kWindow), dd_) << "the first stays";
  EXPECT_EQ(manager()->GetDirectDraw(reinterpret_cast<HWND>(0x7071)), nullptr);
  EXPECT_NE(dd_->GetClipper()->GetInterface(), nullptr);
  EXPECT_FALSE(dd_->IsExclusive());
  DWORD total = 0, free = 0;
  DDSCAPS2 caps{DDSCAPS_TEXTURE, 0, 0, 0};
  EXPECT_EQ(dd_->m_pDirectDraw->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(total, 268435456u);
}

TEST_F(DirectDrawLayer, CreationFailuresAreReported) {
  const HWND other = reinterpret_cast<HWND>(0x7072);
  const int com_depth = platform::ComInitializeDepth();
  // A single hardware failure is not fatal: Initialize logs it and still succeeds through
  // emulation. Only when both attempts fail, as in the next step, does it return false.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kInitializeHardware, 1);
  EXPECT_TRUE(manager()->Initialize(other));
  EXPECT_TRUE(DebugSaid("HALでのInitializeに失敗しました"));
  // Needed before the next attempt, because a second Initialize for a window that already has an
  // object is refused as a duplicate. The failing attempts further down need no such call, as they
  // must leave no entry behind.
  manager()->Uninitialize(other);

  platform::FailDirectDrawCall(platform::DirectDrawCall::kInitializeHardware, 1);
  platform::FailDirectDrawCall(platform::DirectDrawCall::kInitializeEmulation, 1);
  EXPECT_FALSE(manager()->Initialize(other));
  EXPECT_TRUE(DebugSaid("HELでのInitializeに失敗しました"));
  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreate, 1);
  EXPECT_FALSE(manager()->Initialize(other));
  EXPECT_TRUE(DebugSaid("CoCreateInstanceに失敗しました"));
  EXPECT_TRUE(DebugSaid("DirectDraw作成に失敗しました"));
  EXPECT_EQ(manager()->GetDirectDraw(other), nullptr);
  EXPECT_EQ(platform::ComInitializeDepth(), com_depth) << "COM released after each failure";
}

TEST_F(DirectDrawLayer, SurfacesFallBackToSystemMemoryAndRefuseOtherFormats) {
  // A count of -1 keeps the call failing until it is set to 0 below, while 1 stands for a single
  // failure. With video memory refused, Create must still succeed in system memory.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreateVideoSurface, -1);
  CDirectDrawSurface s(dd_);
  ASSERT_TRUE(s.Create(8, 4, D3DFMT_X1R5G5B5, false));
  EXPECT_TRUE(s.IsSystemMemory());
  EXPECT_FALSE(s.IsLost());
  EXPECT_EQ(s.GetFormat(), D3DFMT_X1R5G5B5);
  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreateVideoSurface, 0);
  ASSERT_TRUE(s.Create(8, 4, D3DFMT_R5G6B5, false));
  EXPECT_FALSE(s.IsSystemMemory());
  EXPECT_EQ(s.GetFormat(), D3DFMT_R5G6B5);
  platform::LoseDirectDrawSurfaces();
  EXPECT_TRUE(s.IsLost());
  EXPECT_TRUE(s.Restore());

  // The surface s is still alive, so the count is compared with this value and not with zero.
  const int before = platform::LiveDirectDrawSurfaceCount();
  CDirectDrawSurface bad(dd_);
  EXPECT_FALSE(bad.Create(8, 4, D3DFMT_A4R4G4B4, false));
  EXPECT_FALSE(bad.IsCreated());
  EXPECT_EQ(platform::LiveDirectDrawSurfaceCount(), before);

  // The description cannot be read: the bit count comes from the format asked for.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kGetSurfaceDesc, 1);
  ASSERT_TRUE(s.Create(2, 2, D3DFMT_A1R5G5B5, false));
  EXPECT_TRUE(DebugSaid("GetSurfaceDescに失敗しました"));
  // 15 is 5 + 5 + 5 colour bits; the alpha bit that fills up the 16-bit pixel is not counted.
  EXPECT_EQ(s.GetBitCount(), 15);
}

TEST_F(DirectDrawLayer, LockAndDeviceContextConflicts) {
  CDirectDrawSurface s(dd_);
  ASSERT_TRUE(s.Create(4, 4, D3DFMT_X8R8G8B8, false));
  EXPECT_EQ(s.GetBits(), nullptr);
  EXPECT_EQ(s.GetPitch(), 0);
  ASSERT_TRUE(s.Lock());
  EXPECT_NE(s.GetBits(), nullptr);
  // Four pixels of 4 bytes need 16 bytes; a row may be longer, so pixel access has to go by the
  // pitch.
  EXPECT_GE(s.GetPitch(), 16);
  EXPECT_FALSE(s.Lock());
  EXPECT_TRUE(DebugSaid("Lock中に再度lockしようとしました"));
  EXPECT_EQ(s.GetDC(), nullptr);
  EXPECT_TRUE(DebugSaid("Lock中にデバイスコンテキストを取得できません"));
  EXPECT_TRUE(s.Unlock());
  HDC dc = s.GetDC();
  ASSERT_NE(dc, nullptr);
  // Asking again hands back the open context and does not count up, which is why one ReleaseDC is
  // enough below and the second one fails.
  EXPECT_EQ(s.GetDC(), dc);
  EXPECT_FALSE(s.Lock());
  EXPECT_TRUE(DebugSaid("デバイスコンテキスト取得中にLockはできません"));
  EXPECT_TRUE(s.ReleaseDC());
  EXPECT_FALSE(s.ReleaseDC());
}

TEST_F(DirectDrawLayer, BlitsBetweenWrappers) {
  CDirectDrawSurface a(dd_), b(dd_);
  ASSERT_TRUE(a.Create(2, 2, D3DFMT_X8R8G8B8, false));
  ASSERT_TRUE(b.Create(2, 2, D3DFMT_X8R8G8B8, false));
  ASSERT_TRUE(a.Lock());
  reinterpret_cast<DWORD*>(a.GetBits())[0] = 0x123456;
  // The lock has to end before the blits that read this surface.
  a.Unlock();
  EXPECT_TRUE(b.BltFast(&a, 0, 0, nullptr, false));
  EXPECT_TRUE(b.Blt(&a, nullptr, nullptr, false));
  ASSERT_TRUE(b.Lock());
  EXPECT_EQ(reinterpret_cast<DWORD*>(b.GetBits())[0], 0x123456u);
  b.Unlock();
  CDirectDrawSurface empty(dd_);
  EXPECT_FALSE(b.Blt(&empty, nullptr, nullptr, false));
}

// A wrapper whose release deletes another one, as a surface torn down in a callback would.
class ChainSurface : public CDirectDrawSurface {
 public:
  ChainSurface(CDirectDraw* dd, CDirectDrawSurface** victim) : CDirectDrawSurface(dd), victim_(victim) {}
  bool armed = false;
  // The victim goes first, so its destructor runs while the DirectDraw object is still working
  // through its surfaces. A loop there that kept a stale pointer to the victim would touch freed
  // memory.
  void Release() override {
    if (armed && *victim_ != nullptr) {
      delete *victim_;
      *victim_ = nullptr;
    }
    CDirectDrawSurface::Release();
  }

 private:
  // Points at the test's own variable, so that clearing it both prevents a second delete and lets
  // the test see that the deletion happened.
  CDirectDrawSurface** victim_;
};

TEST(DirectDrawObject, DestroyingItReleasesItsSurfacesFirst) {
  platform::SetDebugOutputEcho(false);
  CDirectDrawSurfaceManager* registry = CDirectDrawSurfaceManager::GetInstance();
  const int registered = registry->GetCount();
  // Created directly and not through the manager, so the test decides when it dies. The wrappers
  // first and second outlive it: they must end up released but still exist and stay registered.
  auto* dd = new CDirectDraw(kWindow);
  ASSERT_TRUE(dd->_Initialize());
  CDirectDrawSurface* victim = new CDirectDrawSurface(dd);
  ChainSurface first(dd, &victim);
  CDirectDrawSurface second(dd);
  ASSERT_TRUE(first.Create(2, 2, D3DFMT_R5G6B5, false));
  ASSERT_TRUE(second.Create(2, 2, D3DFMT_R5G6B5, false));
  ASSERT_TRUE(victim->Create(2, 2, D3DFMT_R5G6B5, false));
  EXPECT_EQ(platform::LiveDirectDrawSurfaceCount(), 3);
  // Armed only once all three surfaces exist, so that a release during setup cannot delete the
  // victim early.
  first.armed = true;
  delete dd;
  EXPECT_EQ(platform::LiveDirectDrawSurfaceCount(), 0);
  EXPECT_FALSE(first.IsCreated());
  EXPECT_FALSE(second.IsCreated());
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(registry->GetCount(), registered + 2) << "the deleted wrapper is gone afterwards";
  platform::SetDebugOutputEcho(true);
}

TEST_F(DirectDrawLayer, DDSurfaceLoadsAndRestoresFromItsFile) {
  TempFolder dir;
  dir.Write("p.bmp", MakeBmp(BmpLayout{}));
  CDDSurface s(dd_);
  EXPECT_EQ(s.GetKind(), 2);
  ASSERT_TRUE(s.LoadFromFile("p.bmp", false, D3DFMT_R5G6B5, false));
  EXPECT_EQ(s.GetFileName(), "p.bmp");
  EXPECT_EQ(s.GetBits(), nullptr) << "pixels exist only while locked";
  BmpLayout wider;
  wider.width = 9;
  dir.Write("p.bmp", MakeBmp(wider));
  // The file now holds a picture 9 wide in place of 4, so the new width proves that Restore reads
  // the file again.
  ASSERT_TRUE(s.Restore());
  SIZE size;
  s.GetSize(&size);
  EXPECT_EQ(size.cx, 9);
  // The display format is resolved to a concrete one at creation, while IsDesktopFormat still
  // tells that the desktop's format was asked for.
  ASSERT_TRUE(s.Create(3, 3, true, false, kDisplayPixelFormat, false));
  EXPECT_EQ(s.GetFormat(), D3DFMT_X8R8G8B8);
  EXPECT_TRUE(s.HasAlphaPlane());
  EXPECT_TRUE(s.IsDesktopFormat());
}

}  // namespace
