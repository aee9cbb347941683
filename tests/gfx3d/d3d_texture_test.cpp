// Direct3D textures as resources: creation with its size and format rules and fallbacks,
// loading pictures, locking, fills, copies, the byte counter, the restore after a lost device,
// and the render-texture pool.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "gfx2d/generic_surface.h"
#include "gfx3d/d3d_texture_pool.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/texture_multi.h"
#include "gfx3d/texture_single.h"
#include "texture_fixture.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The empty subclass gives these tests a suite name of their own while keeping the fixture's
// set-up.
class D3DTextureTest : public TextureTest {};

// Encodes the position in the colour, so a texel copied to the wrong place shows up: (3, 2) gives
// 0xFF030240. Coordinates must stay below 256 to fit their byte.
DWORD Gradient(int x, int y) { return 0xFF000000u | (static_cast<DWORD>(x) << 16) | (static_cast<DWORD>(y) << 8) | 0x40; }

TEST_F(D3DTextureTest, SizesRoundUpToPowersOfTwoAndAreCounted) {
  struct Case {
    int w, h;
    bool square_only;
    int tw, th;
  };
  // Each side rounds up on its own, 300 x 200 to 512 x 256, unless the device takes square
  // textures only; then both sides take the larger result, 512 x 512. Sizes that are already
  // powers of two stay as they are.
  const Case cases[] = {{300, 200, false, 512, 256}, {300, 200, true, 512, 512}, {1, 1, false, 1, 1},
                        {2048, 3, false, 2048, 4}};
  for (const Case& c : cases) {
    platform::D3D8Config().square_only = c.square_only;
    // The capabilities are read when the device is made.
    g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
    ASSERT_NE(MakeDevice(), nullptr);
    const int before = AllocatedBytes();
    {
      // The inner scope destroys the texture before the counter is read again, so the check after
      // it covers the destructor's release.
      g3::CD3DTexture texture;
      ASSERT_TRUE(texture.Create(c.w, c.h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) << c.w;
      SIZE image{}, allocated{};
      // Two sizes are kept apart: GetSize gives the picture size asked for, GetTextureSize what
      // was really allocated.
      texture.GetSize(&image);
      texture.GetTextureSize(&allocated);
      EXPECT_EQ(image.cx, c.w);
      EXPECT_EQ(image.cy, c.h);
      EXPECT_EQ(allocated.cx, c.tw);
      EXPECT_EQ(allocated.cy, c.th);
      EXPECT_EQ(texture.GetFormat(), D3DFMT_A8R8G8B8);
      EXPECT_EQ(texture.GetPool(), D3DPOOL_MANAGED);
      EXPECT_EQ(texture.GetKind(), 6);
      // The counter follows the allocation, not the request: 300 x 200 at four bytes a texel adds
      // 512 * 256 * 4 = 524288 bytes.
      EXPECT_EQ(AllocatedBytes() - before, c.tw * c.th * 4);
    }
    EXPECT_EQ(AllocatedBytes(), before);
  }
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(D3DTextureTest, RefusedSizesAndFormats) {
  g3::CD3DTexture texture;
  // An empty size is refused without a message, while one past the device's limit of 2048 prints
  // both the size and the limit.
  EXPECT_FALSE(texture.Create(0, 5, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Lines(), IsEmpty());
  EXPECT_FALSE(texture.Create(2049, 10, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Lines(), ElementsAre("CD3DTexture::Create() テクスチャサイズオーバー [作成サイズ:2049,10][最大サイズ:2048,2048]"));
  EXPECT_FALSE(texture.IsCreated());

  // The adapter no longer offers X8R8G8B8 textures (the back buffer's format).
  platform::D3D8Config().texture_formats = {21, 23, 24, 25, 26};
  // An explicit X8R8G8B8 request is not refused when the adapter lacks the format: the texture is
  // made as A4R4G4B4, and GetFormat reports the format in use rather than the one requested.
  ASSERT_TRUE(texture.Create(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(texture.GetFormat(), D3DFMT_A4R4G4B4);
  // Drains the messages so far, so that the check below sees those of the next call.
  Lines();
  // The back buffer's format has no such fallback, and creation fails. Just the last message is
  // compared, because others may come before it.
  EXPECT_FALSE(texture.Create(16, 16, g3::kBackBufferFormat, D3DPOOL_MANAGED, false));
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "CD3DTexture::Create() 対応しないテクスチャフォーマット[103]");
}

TEST_F(D3DTextureTest, AFailedDefaultPoolCreationIsRetriedManaged) {
  g3::CD3DTexture texture;
  // Arms one failure, and for the default pool alone, so the managed retry inside Create is not
  // affected and succeeds.
  platform::FailD3D8Call("CreateTexture", 1, D3DPOOL_DEFAULT);
  ASSERT_TRUE(texture.Create(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false));
  // GetPool tells where the texture ended up, which here differs from the pool passed in.
  EXPECT_EQ(texture.GetPool(), D3DPOOL_MANAGED);
  EXPECT_THAT(Lines(), ElementsAre("CD3DDevice::CreateTexture() CreateTexture()に失敗[APIReturnValue:D3DERR_OUTOFVIDEOMEMORY]"));
  // A render target cannot live in the managed pool: the retry fails too.
  platform::FailD3D8Call("CreateTexture", 1, D3DPOOL_DEFAULT);
  EXPECT_FALSE(texture.Create(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true));
  // One message for the default-pool attempt and one for the managed retry.
  EXPECT_EQ(Lines().size(), 2u);
  // The 8 x 8 texture from the first Create must be gone from the counter too, although the second
  // Create failed.
  EXPECT_EQ(AllocatedBytes(), 0);
}

TEST_F(D3DTextureTest, LockRules) {
  g3::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  texture.Unlock();  // not locked: nothing
  ASSERT_TRUE(texture.Lock());
  EXPECT_TRUE(texture.IsLocked());
  // A second Lock is refused but leaves the first one in force; locks do not nest, and a single
  // Unlock ends it.
  EXPECT_FALSE(texture.Lock());
  EXPECT_TRUE(texture.IsLocked());
  texture.Unlock();
  EXPECT_FALSE(texture.IsLocked());
  EXPECT_EQ(texture.GetBits(), nullptr);
  EXPECT_THAT(Lines(), IsEmpty());

  // Default-pool texels belong to the device.
  ASSERT_TRUE(texture.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false));
  // The refusal comes from Direct3D's LockRect, so it is printed, unlike the refused second lock
  // above.
  EXPECT_FALSE(texture.Lock());
  EXPECT_THAT(Lines(), ElementsAre("CD3DTexture::Lock() LockRect()に失敗[APIReturnValue：" +
                                   std::to_string(static_cast<int>(D3DERR_INVALIDCALL)) + "]"));
}

TEST_F(D3DTextureTest, FillsReachEveryTexelOfADefaultPoolTexture) {
  g3::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(300, 200, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false));
  ASSERT_TRUE(texture.Fill(0x80112233u));
  std::vector<uint32_t> texels = ReadTexels(&texture);
  // The read-back covers the whole 512 x 256 allocation, not just the 300 x 200 picture, so a fill
  // limited to the picture would fail the next check.
  ASSERT_EQ(texels.size(), 512u * 256u);
  EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint32_t t) { return t == 0x80112233u; }));
  // The rectangle is the bottom right corner of the allocation, outside the picture. Right and
  // bottom are exclusive, so (511, 255) is the last texel, and Clear must bring this area back to
  // 0 as well.
  ASSERT_TRUE(texture.FillRect(0xFF0000FFu, RECT{510, 250, 512, 256}));
  ASSERT_TRUE(texture.Clear());
  texels = ReadTexels(&texture);
  EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint32_t t) { return t == 0; }));
}

TEST_F(D3DTextureTest, PicturesLoadWithAlphaFromThePlaneOrTheColourKey) {
  // The alpha differs from texel to texel, so a lost or shifted alpha plane is noticed: (3, 2) has
  // alpha 40 * 3 + 10 * 2 = 140 (0x8C) and the value 0x8C132030. Column 4 holds the key colour
  // throughout.
  Picture picture(5, 3, [](int x, int y) {
    if (x == 4) return 0xFF00FF00u;  // the default colour key
    return (static_cast<DWORD>(40 * x + 10 * y) << 24) | 0x00102030u | static_cast<DWORD>(x << 16);
  });
  MemoryImage image(picture, true, "pic.bmp");
  g3::CD3DTexture texture;
  ASSERT_TRUE(texture.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, true));
  EXPECT_EQ(texture.GetFileName(), "pic.bmp");
  EXPECT_TRUE(texture.IsColorKeyLoaded());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(texture.GetPixel(x, y), x == 4 ? 0x0000FF00u : picture.At(x, y)) << x << "," << y;
  // Without the key the keyed colour keeps the plane's alpha.
  ASSERT_TRUE(texture.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(texture.GetPixel(4, 1), picture.At(4, 1));
  EXPECT_FALSE(texture.IsColorKeyLoaded());

  // An alpha mask: only the alpha, from the blue channel.
  Picture mask(2, 1, [](int x, int) { return x == 0 ? 0xFF000010u : 0xFF0000F0u; });
  MemoryImage mask_image(mask, false);
  ASSERT_TRUE(texture.Create(2, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(texture.CreateFromAlphaImage(&mask_image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_TRUE(texture.IsAlphaLoaded());
  // Both mask texels are opaque in the source, so 0x10 and 0xF0 can come only from their blue
  // bytes.
  EXPECT_EQ(texture.GetPixel(0, 0) >> 24, 0x10u);
  EXPECT_EQ(texture.GetPixel(1, 0) >> 24, 0xF0u);

  EXPECT_FALSE(texture.CreateFromImage(nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_FALSE(texture.CreateFromFile("missing.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // A failed load does not leave the former contents behind: the texture that held the mask is now
  // empty.
  EXPECT_FALSE(texture.IsCreated());
}

TEST_F(D3DTextureTest, CopiesBetweenSurfacesAndTextures) {
  Picture picture(8, 6, Gradient);
  MemoryImage image(picture, false);
  g3::CD3DTexture source;
  ASSERT_TRUE(source.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));

  g3::CD3DTexture target;
  ASSERT_TRUE(target.Create(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(target.Fill(0));
  // The arguments are the target corner (2, 1), the source corner (3, 2) and the size 4 x 3.
  // Target (x, y) therefore receives source (x + 1, y + 1), and texels outside the rectangle keep
  // the 0 of the fill.
  ASSERT_TRUE(target.CopyFromD3DTexture(&source, 2, 1, 3, 2, 4, 3));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(target.GetPixel(x, y), inside ? picture.At(x + 1, y + 1) : 0u) << x << "," << y;
    }

  // A software surface in another format converts through a temporary surface.
  LumoGameSDK4th::Base::Graphics::Graphics2D::CSurface soft;
  ASSERT_TRUE(soft.Create(4, 4, false, false, D3DFMT_R5G6B5, false));
  // Red 0xF8 uses just the top five bits, so it passes through R5G6B5 without loss and must come
  // back as exactly 0xF8, not widened to 0xFF.
  ASSERT_TRUE(soft.Fill(0xFFF80000u));
  ASSERT_TRUE(target.CopyFromSurface(&soft, 0, 0, 0, 0, 2, 2));
  EXPECT_EQ(target.GetPixel(1, 1), 0xFFF80000u);
  // (2, 2) is the first texel outside the 2 x 2 copy and still shows the earlier one, which put
  // picture texel (3, 3) there.
  EXPECT_EQ(target.GetPixel(2, 2), picture.At(3, 3));
  EXPECT_FALSE(target.CopyFromSurface(nullptr, 0, 0, 0, 0, 2, 2));
  EXPECT_FALSE(target.CopyFromD3DSurface(nullptr, 0, 0, 0, 0, 2, 2));
}

// A loss releases every registered texture; the reset makes them again from their recipes.
TEST_F(D3DTextureTest, TexturesComeBackAfterALostDevice) {
  // Declared before the textures and so destroyed after them; the picture files stay in place
  // while the device is reset.
  TempFolder dir;
  Picture picture(6, 4, [](int x, int y) { return (static_cast<DWORD>(200 + x) << 24) | Gradient(x, y); });
  dir.Write("pics/bg.bmp", picture.Bmp());
  dir.Write("pics/bg.alp", picture.Alp());

  // Four recipes: a picture file, the same file with the colour key, an empty render target, and a
  // texture whose owner handles loss and reset itself.
  g3::CD3DTexture loaded, keyed, sized, owned;
  ASSERT_TRUE(loaded.CreateFromFile("pics\\bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(keyed.CreateFromFile("pics\\bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, true));
  // A default-pool render target is the critical case, because Direct3D 8 refuses to reset a
  // device while such resources exist.
  ASSERT_TRUE(sized.Create(300, 20, g3::kBackBufferFormat, D3DPOOL_DEFAULT, true));
  ASSERT_TRUE(owned.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // Taken with the four textures alive. The same figure at the end shows that the round trip
  // counted nothing twice and dropped nothing.
  const int bytes = AllocatedBytes();

  owned.OnLostDeviceByOwner();
  EXPECT_FALSE(owned.IsCreated());
  // With 0 the device can be reset at once; -1 would keep it lost until the loss is ended
  // explicitly.
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());

  EXPECT_TRUE(loaded.IsCreated());
  EXPECT_EQ(loaded.GetFileName(), "pics\\bg.bmp");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(loaded.GetPixel(x, y), picture.At(x, y));
  EXPECT_TRUE(keyed.IsColorKeyLoaded());
  SIZE size{}, allocated{};
  sized.GetSize(&size);
  sized.GetTextureSize(&allocated);
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(allocated.cx, 512);
  // The back-buffer placeholder has been resolved to a real format, while the picture size of 300
  // and the allocated 512 both survive.
  EXPECT_EQ(sized.GetFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(sized.GetPool(), D3DPOOL_DEFAULT);
  EXPECT_TRUE(sized.IsRenderTarget());
  // The owner's texture is left to its owner.
  EXPECT_FALSE(owned.IsCreated());
  owned.OnResetDeviceByOwner();
  EXPECT_TRUE(owned.IsCreated());
  EXPECT_EQ(AllocatedBytes(), bytes);
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(D3DTextureTest, ReleaseUnbindsTheTextureFromTheDevice) {
  g3::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // Stage 3 now refers to the texture. Release has to clear the stage and the restore entry,
  // otherwise both would keep a pointer to an object that may soon be gone.
  ASSERT_TRUE(device_->SetTexture(&texture, 3));
  texture.Release();
  EXPECT_EQ(device_->GetTexture(3), nullptr);
  EXPECT_EQ(g3::CRestore3DResourceManager::GetInstance()->CountEntries(window_), 0);
}

// A texture never made is not bound, so that its release needs no device; one the restore walk
// released while calling it stays listed until its own release, which then takes it off the list
// (a texture gone but listed would be called by the next walk).
TEST_F(D3DTextureTest, ReleasesLeaveNoTextureBoundOrListedThatIsGone) {
  g3::CD3DTexture empty;
  // The call reports success although nothing gets bound.
  ASSERT_TRUE(device_->SetTexture(&empty, 2));
  EXPECT_EQ(device_->GetTexture(2), nullptr);
  empty.Release();

  g3::CRestore3DResourceManager* manager = g3::CRestore3DResourceManager::GetInstance();
  const int before = manager->CountEntries(window_);
  {
    // The scope makes the destructors run after the walk, and the last count shows that they
    // removed the entries.
    g3::CD3DTexture texture;
    g3::CTextureSingle single;
    g3::CTextureMulti multi;
    ASSERT_TRUE(texture.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_TRUE(single.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_TRUE(multi.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_EQ(manager->CountEntries(window_), before + 3);
    // Runs the release walk over the window's resources. The objects lose their textures but stay
    // registered, so the count is still before + 3.
    manager->DestroyDevice(window_);
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_FALSE(multi.IsCreated());
    EXPECT_EQ(manager->CountEntries(window_), before + 3);
  }
  EXPECT_EQ(manager->CountEntries(window_), before);
}

class TexturePoolTest : public TextureTest {
 protected:
  // Asks the device each time instead of keeping a pointer, because the pool belongs to the device
  // and goes with it.
  g3::CD3DTexturePool* pool() { return device_->GetTexturePool(); }
};

TEST_F(TexturePoolTest, KeptEntriesAreHandedOutAgain) {
  g3::CD3DTexture* a = pool()->CreateTexture(g3::kBackBufferFormat, true, 100, 50);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsRenderTarget());
  EXPECT_EQ(a->GetPool(), D3DPOOL_DEFAULT);
  // The pool counts allocated sizes: 100 x 50 rounds up to 128 x 64, at four bytes a texel 32768
  // bytes.
  EXPECT_EQ(pool()->GetBytesInUse(), 128 * 64 * 4);
  device_->ReleasePoolTexture(a);
  EXPECT_EQ(pool()->GetEntryCount(), 1);
  // The idle entry matches in format, flag and size, so the same object comes back instead of a
  // new one.
  EXPECT_EQ(pool()->CreateTexture(g3::kBackBufferFormat, true, 100, 50), a);
  // Another size is another entry; an entry not kept goes at its last release.
  g3::CD3DTexture* b = pool()->CreateTexture(D3DFMT_A8R8G8B8, false, 10, 10);
  ASSERT_NE(b, a);
  device_->ReleasePoolTexture(b);
  EXPECT_EQ(pool()->GetEntryCount(), 1);
  EXPECT_THAT(Lines(), IsEmpty());

  // While it is in use a request of the same shape gets its own entry.
  g3::CD3DTexture* twin = pool()->CreateTexture(g3::kBackBufferFormat, true, 100, 50);
  EXPECT_NE(twin, a);
  device_->ReleasePoolTexture(twin);
  device_->ReleasePoolTexture(a);
  EXPECT_THAT(Lines(), IsEmpty());
  // One release too many: count -1, never handed out again.
  device_->ReleasePoolTexture(a);
  EXPECT_THAT(Lines(), ElementsAre("CD3DTexturePool::CreateTexture() 2重解放された"));
  // A count below zero retires the entry: it stays in the pool, but a request of its shape passes
  // it over.
  EXPECT_EQ(pool()->GetUseCount(a), -1);
  g3::CD3DTexture* c = pool()->CreateTexture(g3::kBackBufferFormat, true, 100, 50);
  // The twin is idle and has the right shape, so it is chosen ahead of a.
  EXPECT_EQ(c, twin);
  g3::CD3DTexture* d = pool()->CreateTexture(g3::kBackBufferFormat, true, 100, 50);
  EXPECT_NE(d, a);
  // With a retired and the twin in use, d had to be made new: a, twin and d are the three entries.
  EXPECT_EQ(pool()->GetEntryCount(), 3);
  device_->ReleasePoolTexture(d);

  g3::CD3DTexture stranger;
  // A texture the pool did not hand out is refused with a message and changes no entry.
  device_->ReleasePoolTexture(&stranger);
  EXPECT_THAT(Lines(), ElementsAre("CD3DTexturePool::ReleaseTexture() 2重解放されようとしている"));
  device_->ReleasePoolTexture(c);
}

TEST_F(TexturePoolTest, ThePoolStopsAtItsLimitAndEmptiesWithTheDevice) {
  // 256 MB of texture memory gives a 24 MB pool: six 2048 x 512 textures (4 MB each).
  for (int i = 0; i < 6; ++i) ASSERT_NE(pool()->CreateTexture(D3DFMT_A8R8G8B8, true, 2048, 512), nullptr) << i;
  // The six textures, all still in use, fill the 24 MB exactly; a seventh would need 4 MB more, so
  // the request returns null.
  EXPECT_EQ(pool()->CreateTexture(D3DFMT_A8R8G8B8, true, 2048, 512), nullptr);
  EXPECT_THAT(Lines(), ElementsAre("CD3DTexturePool::CreateTexture() プールサイズオーバー"));
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  const std::vector<std::string> lines = Lines();
  // Finalize takes down the pool with the device, and each of the six textures not given back
  // prints one message.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "CD3DTexturePool::_ReleaseAllTexture() まだ解放されていないテクスチャが存在する"),
            6);
}

TEST_F(TexturePoolTest, PooledTexturesSurviveALostDeviceInPlace) {
  g3::CD3DTexture* a = pool()->CreateTexture(g3::kBackBufferFormat, true, 64, 32);
  ASSERT_NE(a, nullptr);
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  // The caller's pointer stays valid across the reset; the texture is made again inside the same
  // object, and its use count is untouched.
  EXPECT_TRUE(a->IsCreated());
  EXPECT_TRUE(a->IsRenderTarget());
  EXPECT_EQ(pool()->GetUseCount(a), 1);
  // Measured at the moment of the reset: the pool had already let go of its default-pool textures,
  // which Direct3D 8 requires for the reset to succeed.
  EXPECT_EQ(platform::D3D8DefaultPoolAliveAtLastReset(device_->GetDirect3DDevice8()), 0);
  device_->ReleasePoolTexture(a);
}

// A loading thread creates, fills and releases textures while the drawing thread keeps losing
// and resetting the device; both take the device lock first, so neither waits for the other.
TEST_F(D3DTextureTest, LoadingWhileTheDeviceResetsDoesNotDeadlock) {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  // A deadlock would hang the joins below for good, so this thread ends the process after 60
  // seconds without the done flag.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested under the mutex, so a wake-up without cause does not end the wait
    // and a notification sent before the wait began is not missed.
    if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
      std::fprintf(stderr, "texture lock order: the loader and the reset wait for each other\n");
      std::abort();
    }
  });
  std::atomic<int> made{0};
  std::thread loader([&] {
    while (!stop.load()) {
      g3::CD3DTexture texture;
      // Creation may fail while the device is lost; that is no error here, and only successes are
      // counted.
      if (texture.Create(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
        texture.Fill(0xFF336699u);
        texture.GetPixel(1, 1);
        made.fetch_add(1);
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
    if (!device_->Reset()) {
      ADD_FAILURE() << "reset " << i << " failed";
      // Leaves the loop instead of asserting: an early return would destroy threads that are still
      // joinable, which terminates the program.
      break;
    }
    // The loader gets a ready device for at least one texture between two losses.
    const int seen = made.load();
    while (made.load() == seen) std::this_thread::yield();
  }
  stop.store(true);
  loader.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  // Each of the 200 rounds waits until the counter has moved on by at least one, which gives the
  // lower bound.
  EXPECT_GE(made.load(), 200);
  EXPECT_EQ(AllocatedBytes(), 0);
}

}  // namespace
}  // namespace gfx3dtest
