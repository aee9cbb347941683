// Lock order: a loading thread that creates, locks and fills textures while the drawing
// thread loses and resets the device. Every texture operation takes its locks in the order of
// the reset walk (device, restore manager, resource) through CD3DResourceLock, so neither can
// wait for the other. A hang fails the test through the watchdog.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/critical_section.h"
#include "gfx3d/d3d_resource_lock.h"
#include "gfx3d/restore_3d_resource.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using LumoGameSDK4th::Base::Thread::CCriticalLock;
using LumoGameSDK4th::Base::Thread::CCriticalSection;

// A texture with the lock discipline of the texture classes.
class LoaderTexture : public g3::IRestore3DResource {
 public:
  ~LoaderTexture() override { Release(); }

  bool Create() {
    g3::CD3DResourceLock order(g3::CD3DResourceLock::kDeviceAndRestore);
    g3::CD3DDevice* device = order.GetDevice();
    if (device == nullptr) return false;
    CCriticalLock own(section_);
    _Make(device);
    if (texture_ != nullptr) g3::RegisterRestore3DResource(this);
    return texture_ != nullptr;
  }

  // Locks level 0 and writes every texel; false while the texture is gone.
  bool Fill(DWORD value) {
    g3::CD3DResourceLock order(g3::CD3DResourceLock::kDevice);
    if (order.GetDevice() == nullptr) return false;
    CCriticalLock own(section_);
    if (texture_ == nullptr) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return false;
    for (int y = 0; y < kSize; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < kSize; ++x) row[x] = value;
    }
    texture_->UnlockRect(0);
    return true;
  }

  void Release() {
    g3::CD3DResourceLock order(g3::CD3DResourceLock::kDeviceAndRestore);
    CCriticalLock own(section_);
    _Drop();
  }

  void OnLostDevice() override {
    CCriticalLock own(section_);
    if (texture_ == nullptr) return;
    texture_->Release();
    texture_ = nullptr;
    lost_ = true;
  }
  void OnResetDevice() override {
    CCriticalLock own(section_);
    if (!lost_) return;
    lost_ = false;
    _Make(g3::CD3DDeviceReference::GetD3DDevice());
    restored_.fetch_add(1);
  }
  void OnDestroyDevice() override { OnLostDevice(); }

  static std::atomic<int> restored_;

 private:
  static constexpr int kSize = 32;
  void _Make(g3::CD3DDevice* device) {
    if (device != nullptr) texture_ = device->CreateTexture(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  }
  void _Drop() {
    g3::UnregisterRestore3DResource(this);
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    lost_ = false;
  }

  CCriticalSection section_;
  IDirect3DTexture8* texture_ = nullptr;
  bool lost_ = false;
};

std::atomic<int> LoaderTexture::restored_{0};

class LockOrderTest : public WindowTest {};

TEST_F(LockOrderTest, ResetsWhileALoaderFillsTexturesNeverDeadlock) {
  g3::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  LoaderTexture::restored_ = 0;
  std::atomic<bool> loader_done{false};
  std::atomic<int> fills{0};
  std::mutex mutex;
  std::condition_variable finished;
  bool all_done = false;

  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return all_done; })) {
      std::fprintf(stderr, "lock-order test hung: deadlock between the loader and the reset\n");
      std::abort();
    }
  });

  std::thread loader([&] {
    for (int i = 0; i < 300; ++i) {
      LoaderTexture texture;
      if (texture.Create()) {
        for (int k = 0; k < 3; ++k)
          if (texture.Fill(0xFF000000u | static_cast<DWORD>(i))) fills.fetch_add(1);
      }
      // A kept texture too, so that walks find textures mid-use.
      static LoaderTexture kept;
      if (i == 0) kept.Create();
      kept.Fill(static_cast<DWORD>(i));
      if (i == 299) kept.Release();
    }
    loader_done = true;
  });

  int resets = 0;
  while (!loader_done.load() || resets < 20) {
    platform::LoseD3D8Device(device->GetDirect3DDevice8(), 0);
    if (!device->Reset()) continue;
    ++resets;
    // Keep the device ready until the loader has filled once more: a loss right after every
    // reset could otherwise starve it, however the threads happen to be scheduled.
    const int seen = fills.load();
    while (!loader_done.load() && fills.load() == seen) std::this_thread::yield();
  }
  loader.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    all_done = true;
  }
  finished.notify_all();
  watchdog.join();

  EXPECT_GE(resets, 20);
  EXPECT_GT(fills.load(), 0);
  EXPECT_FALSE(device->IsLost());
  EXPECT_EQ(g3::CRestore3DResourceManager::GetInstance()->CountEntries(window_), 0);
}

}  // namespace
}  // namespace gfx3dtest
