// The texture pool: one texture per name and flag, reference counting, release at zero, the
// colour key of the flag, unloading and reloading, a lost device, and use from two threads.
#include <thread>

#include "../files/temp_folder.h"
#include "../gfx3d/texture_fixture.h"
#include "objects/texture_pool.h"

namespace objectstest {
namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using LumoGameSDK4th::GameBase::CTexturePool;

// Pure green at (0, 0): the key colour, transparent when the flag asks for the key.
DWORD Keyed(int x, int y) { return x == 0 && y == 0 ? 0xFF00FF00u : 0xFF603010u; }

class TexturePoolTest : public gfx3dtest::TextureTest {
 protected:
  void SetUp() override {
    gfx3dtest::TextureTest::SetUp();
    const gfx3dtest::Picture picture(4, 4, Keyed);
    dir_.Write("pic.bmp", picture.Bmp());
    dir_.Write("pic.alp", picture.Alp());
  }
  static DWORD At(g3::ITexture* t, int x, int y) { return g3::GetTexturePixel(POINT{x, y}, t); }

  TempFolder dir_;
  CTexturePool pool_;
};

TEST_F(TexturePoolTest, SharesOneTexturePerNameAndFlagAndFreesItAtTheLastRelease) {
  g3::CTextureMulti* keyed = pool_.GetTexture("pic.bmp", true);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(pool_.GetTexture("pic.bmp", true), keyed);
  EXPECT_EQ(pool_.GetReferenceCount(keyed), 2);
  // The flag is part of the key and switches the colour key; names compare with their case.
  g3::CTextureMulti* plain = pool_.GetTexture("pic.bmp", false);
  g3::CTextureMulti* upper = pool_.GetTexture("PIC.BMP", true);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(plain, keyed);
  EXPECT_NE(upper, keyed);
  EXPECT_EQ(pool_.GetEntryCount(), 3);
  EXPECT_EQ(keyed->GetColorKey(), CTexturePool::kColorKey);
  EXPECT_EQ(At(keyed, 0, 0) >> 24, 0u);
  EXPECT_EQ(At(plain, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(keyed, 1, 0), 0xFF603010u);
  // A file that does not load adds nothing.
  EXPECT_EQ(pool_.GetTexture("none.bmp", true), nullptr);
  EXPECT_EQ(pool_.GetEntryCount(), 3);

  pool_.ReleaseTexture(keyed);
  EXPECT_TRUE(keyed->IsCreated());
  EXPECT_EQ(pool_.GetReferenceCount(keyed), 1);
  pool_.ReleaseTexture(keyed);
  EXPECT_EQ(pool_.GetEntryCount(), 2);
  // Pointers the pool does not hold (any more) are ignored.
  pool_.ReleaseTexture(keyed);
  g3::CTextureMulti stranger;
  pool_.ReleaseTexture(&stranger);
  EXPECT_EQ(pool_.GetEntryCount(), 2);
  pool_.Clear();
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(TexturePoolTest, SurvivesALostDeviceAndAnUnloadAndReload) {
  g3::CTextureMulti* t = pool_.GetTexture("pic.bmp", false);
  ASSERT_NE(t, nullptr);
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  ASSERT_TRUE(t->IsCreated());
  EXPECT_EQ(At(t, 2, 2), 0xFF603010u);

  pool_.UnloadAll();
  EXPECT_FALSE(t->IsCreated());
  EXPECT_EQ(pool_.GetTexture("pic.bmp", false), t);
  EXPECT_EQ(pool_.GetReferenceCount(t), 2);
  EXPECT_FALSE(t->IsCreated());
  pool_.ReloadAll();
  ASSERT_TRUE(t->IsCreated());
  EXPECT_EQ(At(t, 2, 2), 0xFF603010u);
  // A file gone meanwhile leaves its texture empty, and the pool goes on.
  std::filesystem::remove(std::filesystem::path(dir_.host()) / "pic.bmp");
  pool_.UnloadAll();
  pool_.ReloadAll();
  EXPECT_FALSE(t->IsCreated());
  EXPECT_EQ(pool_.GetEntryCount(), 1);
}

TEST_F(TexturePoolTest, TwoThreadsShareTheEntry) {
  g3::CTextureMulti* held = pool_.GetTexture("pic.bmp", false);
  ASSERT_NE(held, nullptr);
  auto work = [&] {
    for (int i = 0; i < 40; ++i) {
      g3::CTextureMulti* t = pool_.GetTexture("pic.bmp", i % 2 == 0);
      if (t != nullptr) pool_.ReleaseTexture(t);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(pool_.GetReferenceCount(held), 1);
  EXPECT_EQ(pool_.GetEntryCount(), 1);
}

}  // namespace
}  // namespace objectstest
