// The Direct3D object, its capabilities and the device: creation chain, present decision,
// wrappers, failure messages and lost-device recovery.
#include <cstring>

#include "gfx3d/d3d_surface.h"
#include "gfx3d/matrix.h"
#include "gfx3d/restore_3d_resource.h"
#include "platform/kernel/system.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The fixture supplies window_ but no device; a test makes its own, so it can set up the simulated
// adapter first.
class DeviceTest : public WindowTest {};

TEST_F(DeviceTest, ManagerKeepsOneObjectPerWindow) {
  auto* manager = g3::CDirect3D8Manager::GetInstance();
  ASSERT_TRUE(manager->Initialize(window_));
  g3::CDirect3D8* first = manager->GetDirect3D8(window_);
  ASSERT_NE(first, nullptr);
  Lines();
  // The second call for the same window is refused with a message and leaves the first object in
  // place.
  EXPECT_FALSE(manager->Initialize(window_));
  EXPECT_THAT(Lines(), ElementsAre("CDirect3DManager::Initialize() hWndにDirect3Dが複数作成されようとしました"));
  EXPECT_EQ(manager->GetDirect3D8(window_), first);
  // A key never initialised: nothing happens.
  manager->Finalize(reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(manager->GetDirect3D8(window_), first);
  // The static lookup goes through the current window, so it must lead to the same device and
  // capabilities as the manager.
  EXPECT_EQ(g3::CD3DDeviceReference::GetD3DDevice(), first->GetDevice());
  EXPECT_EQ(g3::CD3DDeviceReference::GetD3DDeviceCaps(), first->GetDeviceCaps());
  manager->Finalize(window_);
  EXPECT_EQ(manager->GetDirect3D8(window_), nullptr);
  EXPECT_EQ(g3::CD3DDeviceReference::GetD3DDevice(), nullptr);
}

TEST_F(DeviceTest, NoApplicationWindowMeansNoDevice) {
  ASSERT_NE(MakeDevice(), nullptr);
  // The device still exists, but the lookup finds it through the application window. Without one,
  // resources get null and fail without a message.
  g3::SetCurrentWindowForTest(nullptr);
  EXPECT_EQ(g3::CD3DDeviceReference::GetD3DDevice(), nullptr);
  EXPECT_EQ(g3::CD3DDeviceReference::GetD3DDeviceCaps(), nullptr);
  g3::CD3DSurface surface;
  EXPECT_FALSE(surface.Create(D3DFMT_A8R8G8B8, 4, 4));
  EXPECT_THAT(Lines(), IsEmpty());
  // Puts the window back so that code running after this test finds the device again.
  g3::SetCurrentWindowForTest(window_);
}

TEST_F(DeviceTest, FailedDirect3DCreationShowsTheBoxAndListsNothing) {
  platform::ClearMessageBoxRecords();
  platform::FailD3D8Call("Direct3DCreate8", 1);
  EXPECT_FALSE(g3::CDirect3D8Manager::GetInstance()->Initialize(window_));
  // A failed creation leaves no half-made object in the list.
  EXPECT_EQ(g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window_), nullptr);
  EXPECT_THAT(Lines(), ElementsAre("CDirect3D8::CDirect3D8() Direct3D作成に失敗しました"));
  auto boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].caption, "error");
  EXPECT_EQ(boxes[0].text, "CDirect3D8::CDirect3D8() Direct3D作成に失敗しました\r\nDirectX8に対応したデバイスドライバが必要です。");
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
}

TEST_F(DeviceTest, CreationFallsBackThroughTheFourDeviceKinds) {
  const std::string api = "CDirect3D8::CreateDevice() CreateDevice()に失敗[APIReturnValue:D3DERR_NOTAVAILABLE]";
  const std::string hal_hw = "CD3DDevice::CreateDevice() D3D_HAL/HardwareVertex での作成に失敗";
  const std::string hal_sw = "CD3DDevice::CreateDevice() D3D_HAL/SoftwareVertex での作成に失敗";
  const std::string sw = "CD3DDevice::CreateDevice() D3D_SW/SoftwareVertex での作成に失敗";
  const std::string ref = "CD3DDevice::CreateDevice() D3D_REF/SoftwareVertex での作成に失敗";
  const std::string gone = "CD3DDevice::CreateDevice() 以降Direct3Dを使用することができません";
  struct Case {
    // 1 fails HAL with hardware vertex processing, 2 also HAL with software vertex processing. The
    // software device and then the reference device follow.
    int hal_failures;  // failures of the HAL device type
    bool sw_fails, ref_fails;
    bool created;
    DWORD software_vertex;
    // Each failed attempt prints the API message and then its own, in the order tried. With two
    // HAL failures that makes four lines; when the reference device fails as well, a closing line
    // follows.
    std::vector<std::string> lines;
  } cases[] = {
      {0, false, false, true, FALSE, {}},
      {1, false, false, true, TRUE, {api, hal_hw}},
      {2, false, false, true, TRUE, {api, hal_hw, api, hal_sw}},
      {2, true, false, true, TRUE, {api, hal_hw, api, hal_sw, api, sw}},
      {2, true, true, false, 0, {api, hal_hw, api, hal_sw, api, sw, api, ref, gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    // Every row starts with no failure armed.
    platform::ClearD3D8Failures();
    if (c.hal_failures) platform::FailD3D8Call("CreateDevice", c.hal_failures, D3DDEVTYPE_HAL);
    if (c.sw_fails) platform::FailD3D8Call("CreateDevice", 1, D3DDEVTYPE_SW);
    if (c.ref_fails) platform::FailD3D8Call("CreateDevice", 1, D3DDEVTYPE_REF);
    Lines();
    g3::CD3DDevice* device = MakeDevice();
    // The wrapper object exists even when all four attempts fail; just the Direct3D device inside
    // it is null.
    ASSERT_NE(device, nullptr);
    EXPECT_THAT(Lines(), ElementsAreArray(c.lines));
    EXPECT_EQ(device->GetDirect3DDevice8() != nullptr, c.created);
    if (c.created) {
      DWORD software = 0;
      device->GetDirect3DDevice8()->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
      // Only the first attempt uses hardware vertex processing, so any fallback must report TRUE
      // here.
      EXPECT_EQ(software, c.software_vertex);
      EXPECT_TRUE(device->IsReady());
    } else {
      // Without a device every operation fails quietly.
      EXPECT_TRUE(device->IsLost());
      EXPECT_FALSE(device->ClearTarget(0));
      EXPECT_FALSE(device->BeginScene());
      EXPECT_EQ(device->CreateTexture(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false), nullptr);
      EXPECT_THAT(Lines(), IsEmpty());
    }
    // Removes the object, so the next row goes through creation again.
    g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  }
}

TEST_F(DeviceTest, PresentIsSynchronisedOnlyAt60HzWith80MB) {
  // A row states the conditions and whether the present waits for the vertical sync. 0x5000000
  // bytes is exactly 80 MB and one byte less already fails. 59 and 75 Hz fail with ample memory,
  // and Windows 6.0 qualifies while 5.1 does not.
  struct Case {
    UINT refresh;
    DWORD memory;
    DWORD major, minor;  // Windows version
    bool synchronised;
  } cases[] = {
      {60, 0x5000000u, 10, 0, true},   {60, 0x4FFFFFFu, 10, 0, false}, {59, 0x10000000u, 10, 0, false},
      {75, 0x10000000u, 10, 0, false}, {60, 0x10000000u, 6, 0, true},  {60, 0x10000000u, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    // The three settings come before MakeDevice, since the decision is expected to stand on the
    // finished device.
    platform::D3D8Config().refresh_rate = c.refresh;
    platform::SetDirectDrawVideoMemory(c.memory, c.memory);
    platform::SetVersionForTest(VER_PLATFORM_WIN32_NT, c.major, c.minor, "", 0);
    g3::CD3DDevice* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->IsPresentSynchronized(), c.synchronised);
    platform::ClearPresentedFrames();
    ASSERT_TRUE(device->Present());
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::GetLastPresentedFrame(&frame));
    // Checks the frame that was really presented, not just the flag the device reports.
    EXPECT_EQ(frame.swap_effect, c.synchronised ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_COPY);
    g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  }
  // The version override outlives the test body unless it is taken back.
  platform::ResetVersionForTest();
}

TEST_F(DeviceTest, CapabilitiesAndMemoryFigures) {
  platform::SetDirectDrawVideoMemory(0x5000000u, 0x4000000u);
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  g3::CD3DDeviceCaps* caps = device->GetDeviceCaps();
  EXPECT_EQ(caps->GetTotalTextureMemory(), 0x5000000u);
  EXPECT_EQ(caps->GetFreeTextureMemory(), 0x4000000u);
  EXPECT_EQ(caps->GetCaps().MaxTextureWidth, 2048u);
  // The pool limit is 24 MB (0x1800000) for this 80 MB adapter.
  EXPECT_EQ(device->GetTexturePoolByteLimit(), 0x1800000);
  EXPECT_TRUE(caps->IsTextureFormat(D3DFMT_A8R8G8B8, false, false));
  EXPECT_TRUE(caps->IsTextureFormat(D3DFMT_A8R8G8B8, true, false));
  Lines();
  // An unsupported format yields false and also a message, so callers that probe formats leave
  // lines in the log.
  EXPECT_FALSE(caps->IsTextureFormat(D3DFMT_A8, false, false));
  EXPECT_THAT(Lines(),
              ElementsAre("CD3DDeviceCaps::IsTextureFormat() CheckDeviceFormat()に失敗[APIReturnValue:D3DERR_NOTAVAILABLE]"));
  // The counter takes signed amounts: 16384 bytes added and taken away again end at 0.
  caps->AddAllocatedTextureBytes(64 * 64 * 4);
  caps->AddAllocatedTextureBytes(-64 * 64 * 4);
  EXPECT_EQ(caps->GetAllocatedTextureBytes(), 0);
  // Display modes of any format and refresh rate.
  g3::CDirect3D8* d = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window_);
  EXPECT_TRUE(d->FindDisplayMode(800, 600));
  EXPECT_TRUE(d->FindDisplayMode(1280, 720));
  // The match is exact: a width one pixel off finds no mode.
  EXPECT_FALSE(d->FindDisplayMode(801, 600));
}

TEST_F(DeviceTest, PixelShaderVersionComparesTheMinorByteAlone) {
  struct Case {
    DWORD version;
    int minor;
    bool expected;
  } cases[] = {
      {D3DPS_VERSION(1, 3), 4, false}, {D3DPS_VERSION(1, 4), 4, true}, {D3DPS_VERSION(2, 0), 0, true},
      {D3DPS_VERSION(2, 0), 2, false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    platform::D3D8Config().pixel_shader_version = c.version;
    g3::CD3DDevice* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceCaps()->IsPixelShaderVersion(c.minor), c.expected) << std::hex << c.version;
    g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  }
}

TEST_F(DeviceTest, DeviceWithoutPixelShadersReportsAlmostNoTextureMemory) {
  platform::D3D8Config().pixel_shader_version = 0;
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Both figures drop to 32 bytes, whatever was measured. The pool limit still gets 8 MB
  // (0x800000), and the present is not synchronised because 32 bytes is far below 80 MB.
  EXPECT_EQ(device->GetDeviceCaps()->GetTotalTextureMemory(), 32u);
  EXPECT_EQ(device->GetDeviceCaps()->GetFreeTextureMemory(), 32u);
  EXPECT_EQ(device->GetTexturePoolByteLimit(), 0x800000);
  EXPECT_FALSE(device->IsPresentSynchronized());
}

TEST_F(DeviceTest, FailedCapabilityQueryLeavesTheRecordZero) {
  // Fails the first capability query, the one made while the capability record is built.
  platform::FailD3D8Call("GetDeviceCaps", 1);
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "CD3DDeviceCaps::CD3DDeviceCaps() GetDeviceCaps()に失敗[APIReturnValue:D3DERR_INVALIDDEVICE]");
  g3::CD3DDeviceCaps* caps = device->GetDeviceCaps();
  // A zeroed record also reads as pixel shader version 0, yet the 32-byte figure is not applied
  // here.
  EXPECT_EQ(caps->GetCaps().MaxTextureWidth, 0u);
  // No clamp without a record: the measured figures stay.
  EXPECT_EQ(caps->GetTotalTextureMemory(), 256u * 1024 * 1024);
}

TEST_F(DeviceTest, DefaultStatesAndCaches) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  IDirect3DDevice8* raw = device->GetDirect3DDevice8();
  auto rs = [&](D3DRENDERSTATETYPE s) {
    // The odd start value keeps a failed query from looking like a state of 0.
    DWORD v = 0xDEAD;
    raw->GetRenderState(s, &v);
    return v;
  };
  EXPECT_EQ(rs(D3DRS_CULLMODE), D3DCULL_CCW);
  EXPECT_EQ(rs(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_EQ(rs(D3DRS_DESTBLEND), D3DBLEND_ZERO);
  EXPECT_EQ(rs(D3DRS_ALPHAFUNC), D3DCMP_ALWAYS);
  EXPECT_EQ(rs(D3DRS_FOGCOLOR), 0xFF000000u);
  // Despite its general name this returns the cull mode.
  EXPECT_EQ(device->GetRenderState(), D3DCULL_CCW);
  D3DMATRIX view{};
  raw->GetTransform(D3DTS_VIEW, &view);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
  DWORD filter = 0;
  // Stage 7 is the last of the eight stages, so the defaults have reached them all the way to the
  // end; stage 8 is refused further down.
  raw->GetTextureStageState(7, D3DTSS_MINFILTER, &filter);
  EXPECT_EQ(filter, D3DTEXF_POINT);

  // No depth buffer in this system.
  EXPECT_FALSE(device->HasZBuffer());
  EXPECT_FALSE(device->ClearZBuffer(1.0f));
  EXPECT_FALSE(device->SetZBufferFunc());
  EXPECT_EQ(device->GetRenderZBufferSurface(), nullptr);
  EXPECT_EQ(device->CreateStencilSurface(8, 8, D3DFMT_D16), nullptr);
  // Without a depth buffer the call still succeeds, but it turns nothing on: both flags and the
  // device state stay off.
  EXPECT_TRUE(device->EnableZBuffer(true, true));
  EXPECT_FALSE(device->IsZBufferEnabled());
  EXPECT_FALSE(device->IsZBufferWriteEnabled());
  EXPECT_EQ(rs(D3DRS_ZENABLE), 0u);

  g3::SetLinearTextureFilter();
  raw->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
  EXPECT_EQ(filter, D3DTEXF_LINEAR);

  EXPECT_FALSE(device->SetTexture(nullptr, 8));
  EXPECT_FALSE(device->SetTextureFilter(8, D3DTEXF_LINEAR, D3DTEXF_LINEAR));
  EXPECT_TRUE(device->SetVertexShader(0));
  EXPECT_FALSE(device->DrawPrimitive());  // no vertex buffer bound
  EXPECT_TRUE(device->EnableAlphaBlend(true));
  EXPECT_TRUE(device->IsAlphaBlendEnabled());
  EXPECT_TRUE(device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA));
  // Read from the Direct3D device itself, so it shows that the wrapper passed the mode on and did
  // not merely remember it.
  EXPECT_EQ(rs(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  EXPECT_THAT(Lines(), IsEmpty());

  EXPECT_EQ(device->GetBackBufferFormat(), D3DFMT_X8R8G8B8);
  RECT client{};
  GetClientRect(window_, &client);
  // The back buffer and the default viewport take the client area, not the outer window size.
  EXPECT_EQ(device->GetBackBufferSize().cx, client.right);
  EXPECT_EQ(device->GetBackBufferSize().cy, client.bottom);
  g3::CD3DViewport vp = device->GetViewport();
  EXPECT_EQ(vp.Width, static_cast<DWORD>(client.right));
  EXPECT_EQ(vp.Height, static_cast<DWORD>(client.bottom));
}

TEST_F(DeviceTest, FailedCallsPrintTheirMessageAndReturnNothing) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  Lines();
  // Arms a single failure of the named call, used up by the wrapper call that follows; the next
  // one is armed just before its turn.
  platform::FailD3D8Call("CreateTexture", 1);
  EXPECT_EQ(device->CreateTexture(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false), nullptr);
  platform::FailD3D8Call("CreateImageSurface", 1);
  EXPECT_EQ(device->CreateSurface(8, 8, D3DFMT_A8R8G8B8), nullptr);
  platform::FailD3D8Call("CreateVertexBuffer", 1);
  EXPECT_EQ(device->CreateVertexBuffer(112, 0, 0x144, D3DPOOL_MANAGED), nullptr);
  platform::FailD3D8Call("CreatePixelShader", 1);
  // The shortest token stream: a version token and the end token, with no instructions between.
  const DWORD tokens[] = {D3DPS_VERSION(1, 1), 0x0000FFFFu};
  EXPECT_EQ(device->CreatePixelShader(tokens), 0u);
  platform::FailD3D8Call("CopyRects", 1);
  EXPECT_FALSE(device->CopyRects(nullptr, nullptr, nullptr, nullptr));
  // EndScene clears the in-scene flag also when Direct3D refuses it.
  ASSERT_TRUE(device->BeginScene());
  EXPECT_TRUE(device->IsInScene());
  // Ends the scene on the raw device, past the wrapper. The wrapper still believes it is in a
  // scene, and its own EndScene is the second one, which Direct3D refuses.
  device->GetDirect3DDevice8()->EndScene();
  EXPECT_FALSE(device->EndScene());
  EXPECT_FALSE(device->IsInScene());
  EXPECT_THAT(Lines(), ElementsAre("CD3DDevice::CreateTexture() CreateTexture()に失敗[APIReturnValue:D3DERR_OUTOFVIDEOMEMORY]",
                                   "CD3DDevice::CreateSurface() CreateImageSurface()に失敗[APIReturnValue:D3DERR_OUTOFVIDEOMEMORY]",
                                   "CD3DDevice::CreateVertexBuffer() CreateVertexBuffer()に失敗[APIReturnValue:D3DERR_OUTOFVIDEOMEMORY]",
                                   "CD3DDevice::CreatePixelShader() CreatePixelShader()に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
                                   "CD3DDevice::CopyRects() CopyRects()に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
                                   "CD3DDevice::EndScene() EndScene()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
}

TEST_F(DeviceTest, LostDeviceIsQuietAndResetRestoresEveryResource) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  std::vector<std::string> log;
  // The recorders write their calls to log in order. The third is registered under another window,
  // so the walks for window_ must not reach it and its name must not appear.
  RecordingResource a(&log, "a"), b(&log, "b"), other(&log, "other");
  g3::RegisterRestore3DResource(&a);
  g3::RegisterRestore3DResource(&b);
  g3::CRestore3DResourceManager::GetInstance()->Add(&other, reinterpret_cast<HWND>(0x77));
  IDirect3DDevice8* raw = device->GetDirect3DDevice8();
  // -1 keeps the device lost until EndD3D8DeviceLoss, which leaves time to look at the state in
  // between.
  platform::LoseD3D8Device(raw, -1);
  Lines();
  EXPECT_TRUE(device->IsLost());
  EXPECT_FALSE(device->ClearTarget(0));
  g3::CD3DViewport vp = device->GetViewport();
  // A lost device hands out an empty viewport with the full depth range instead of failing.
  EXPECT_EQ(vp.Width, 0u);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  EXPECT_THAT(Lines(), IsEmpty());
  // Still reporting the loss: the reset is not tried, the lost walk ran once.
  EXPECT_FALSE(device->Reset());
  EXPECT_TRUE(device->IsResetFailed());
  EXPECT_THAT(log, ElementsAre("a:lost", "b:lost"));
  EXPECT_TRUE(device->IsLost());
  platform::EndD3D8DeviceLoss(raw);
  // Now it can be reset: no second lost walk, one reset walk; the other window is untouched.
  EXPECT_TRUE(device->Reset());
  EXPECT_FALSE(device->IsLost());
  EXPECT_THAT(log, ElementsAre("a:lost", "b:lost", "a:reset", "b:reset"));
  EXPECT_TRUE(device->ClearTarget(0xFF123456u));
  // The recorders are locals and must leave the list before they are destroyed.
  g3::UnregisterRestore3DResource(&a);
  g3::UnregisterRestore3DResource(&b);
  g3::UnregisterRestore3DResource(&other);
}

TEST_F(DeviceTest, ResetIsRefusedWhileTheWindowCannotTakeIt) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  platform::LoseD3D8Device(device->GetDirect3DDevice8(), 0);
  // The loss alone would allow a reset; the false flag for the window is what refuses it, in both
  // ResetDevice and Reset, and the device stays lost until the flag is back.
  g3::SetCurrentWindowForTest(window_, false);
  EXPECT_FALSE(device->ResetDevice(0, 0, 0));
  EXPECT_FALSE(device->Reset());
  EXPECT_TRUE(device->IsLost());
  g3::SetCurrentWindowForTest(window_, true);
  EXPECT_TRUE(device->Reset());
}

TEST_F(DeviceTest, FailedResetFallsBackToANewDevice) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  IDirect3DDevice8* before = device->GetDirect3DDevice8();
  platform::LoseD3D8Device(before, 0);
  // One Reset is refused although the device is ready for it. The wrapper then makes a new device,
  // so Reset still returns true, with one message for the refused call.
  platform::FailD3D8Call("Reset", 1);
  Lines();
  EXPECT_TRUE(device->Reset());
  EXPECT_THAT(Lines(), ElementsAre("CD3DDevice::ResetDevice() Reset()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
  // Callers keep the same CD3DDevice pointer, while a raw device pointer taken earlier must not be
  // used after such a fallback.
  EXPECT_TRUE(device->IsReady());
  EXPECT_TRUE(device->ClearTarget(0));
}

TEST_F(DeviceTest, BackBufferSizeKeepsTheCreationSizeAcrossAReset) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  SIZE created = device->GetBackBufferSize();
  SetWindowPos(window_, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
  platform::LoseD3D8Device(device->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device->Reset());
  // The wrapper goes on reporting the size from creation although the window is now 100 x 80; the
  // real buffer, checked below, follows the new client width. Code that needs the current size has
  // to ask the surface.
  EXPECT_EQ(device->GetBackBufferSize().cx, created.cx);
  EXPECT_EQ(device->GetBackBufferSize().cy, created.cy);
  IDirect3DSurface8* bb = device->GetBackBuffer();
  ASSERT_NE(bb, nullptr);
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  // GetBackBuffer hands over a reference. Held any longer, it would keep the back buffer alive and
  // block a later reset.
  bb->Release();
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(static_cast<LONG>(desc.Width), client.right);
}

TEST_F(DeviceTest, DeviceAt24BitsEndsTheProcess) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // The third argument is the colour depth. The call ends the process with code 0, so it runs as a
  // death test and the test program itself carries on.
  EXPECT_EXIT(device->CreateDevice(640, 480, 24), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gfx3dtest
