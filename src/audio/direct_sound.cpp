/*
 * Opens a DirectSound device for a window and keeps it in a manager that owns at most one device
 * per window. Initialising a device starts COM, creates the interface, records whether hardware
 * mixing is worth using, then tries for a primary buffer at priority level and falls back to
 * normal level. Static initialisation installs hooks, through which the application frame opens
 * and finalises its device. Teardown runs in reverse: sounds, primary buffer, interface, COM.
 */
#include "audio/direct_sound.h"

#include <algorithm>
#include <cstring>

#include "app/app_base.h"
#include "audio/wave_sound_ds.h"
#include "core/com_initialize.h"
#include "core/debug_print.h"
#include "core/singleton.h"
#include "platform/kernel/com_classes.h"

namespace LumoGameSDK4th::Base::Sound {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {
// Keeps the sound-device class (and its registration with CoCreateInstance) in every program
// that opens a device: the linker takes the stand-in's object file from its archive only for a
// symbol that is referenced, and an unused constant would be dropped without "used".
[[gnu::used]] const auto kDeviceClass = &platform::CreateDirectSoundInstance;
}  // namespace

CDirectSoundConfig::_InnerConfig& CDirectSoundConfig::GetInnerConfig() {
  return *Thread::GetSingleton<_InnerConfig>();
}

CDirectSound::CDirectSound(HWND window) : window_(window) {}

CDirectSound::~CDirectSound() { _Release(); }

bool CDirectSound::_Initialize() {
  if (!Thread::CountedCoInitialize()) return false;
  com_initialised_ = true;
  void* object = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &object))) {
    DebugPrint("CDirectSound::_Initialize() CoCreateInstanceに失敗しました");
    Thread::CountedCoUninitialize();
    com_initialised_ = false;
    return false;
  }
  direct_sound_ = static_cast<IDirectSound*>(object);
  // An object made by CoCreateInstance must be initialised before other use; null picks the
  // default device.
  if (FAILED(direct_sound_->Initialize(nullptr))) {
    DebugPrint("CDirectSound::_Initialize() Initializeに失敗しました");
    direct_sound_->Release();
    direct_sound_ = nullptr;
    Thread::CountedCoUninitialize();
    com_initialised_ = false;
    return false;
  }
  std::memset(&caps_, 0, sizeof(caps_));
  caps_.dwSize = 96;
  // Zeroed caps make the test below choose software mixing when the query fails.
  if (FAILED(direct_sound_->GetCaps(&caps_))) std::memset(&caps_, 0, sizeof(caps_));
  bool hardware = (caps_.dwFlags & DSCAPS_SECONDARY16BIT) && (caps_.dwFlags & DSCAPS_SECONDARYSTEREO) &&
                  caps_.dwMaxHwMixingAllBuffers > 16;
  // The setting is shared by the whole process, so the device initialised last decides it. More
  // than 16 hardware buffers are needed: 16 still means software, 17 hardware.
  CDirectSoundConfig::GetInnerConfig().hardware_mixing = hardware ? 1 : 0;

  // DirectSound lets a program set the primary buffer's format only from priority level upwards,
  // so this comes before _CreatePrimaryBuffer.
  if (SUCCEEDED(direct_sound_->SetCooperativeLevel(window_, DSSCL_PRIORITY))) {
    if (_CreatePrimaryBuffer()) return true;
    DebugPrint("CDirectSound::_Initialize() PrimaryBuffer作成に失敗しました");
  } else {
    DebugPrint("CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_PRIORITY)に失敗しました");
  }
  // Without the priority level the device still plays, with no primary buffer of its own.
  if (SUCCEEDED(direct_sound_->SetCooperativeLevel(window_, DSSCL_NORMAL))) return true;
  DebugPrint("CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_NORMAL)に失敗しました");
  _Release();
  return false;
}

bool CDirectSound::_CreatePrimaryBuffer() {
  _ReleasePrimaryBuffer();
  primary_ = new CDirectSoundPrimaryBuffer(this);
  // 16-bit stereo at 44100 Hz: 4 bytes per frame, 4 * 44100 = 176400 bytes per second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 18};
  if (!primary_->CreatePrimary(&format)) {
    _ReleasePrimaryBuffer();
    return false;
  }
  // A primary buffer that will not play is only logged; the device keeps it and stays at priority
  // level.
  if (primary_->Play(true) != 1) DebugPrint("CDirectSound::_CreatePrimaryBuffer() プライマリバッファ再生失敗");
  return true;
}

void CDirectSound::_ReleasePrimaryBuffer() {
  if (primary_ == nullptr) return;
  primary_->Stop();
  primary_->Release();
  delete primary_;
  primary_ = nullptr;
}

// Serves both the destructor and a failed _Initialize, so each step checks or resets its state and
// a second call does nothing. The primary buffer goes while the interface still exists, and COM is
// given back last.
void CDirectSound::_Release() {
  _ReleasePrimaryBuffer();
  if (direct_sound_ != nullptr) {
    direct_sound_->SetCooperativeLevel(window_, DSSCL_NORMAL);
    direct_sound_->Release();
  }
  direct_sound_ = nullptr;
  if (com_initialised_) {
    Thread::CountedCoUninitialize();
    com_initialised_ = false;
  }
}

CDirectSoundManager* CDirectSoundManager::GetInstance() { return Thread::GetSingleton<CDirectSoundManager>(); }

CDirectSoundManager::~CDirectSoundManager() {
  CCriticalLock lock(lock_);
  if (!devices_.empty()) {
    DebugPrint("CDirectSoundManager::~CDirectSoundManager() DirectSoundが解放されずにいるものがあります");
  }
  for (CDirectSound* device : devices_) delete device;
  devices_.clear();
}

bool CDirectSoundManager::Initialize(HWND window) {
  // Held through creation, so two threads cannot both find the window free and open a device for
  // it.
  CCriticalLock lock(lock_);
  for (CDirectSound* device : devices_) {
    if (device->GetWindow() == window) {
      DebugPrint("CDirectSoundManager::Initialize() hWndにDirectSoundが複数作成されようとしました");
      return false;
    }
  }
  auto* device = new CDirectSound(window);
  if (!device->_Initialize()) DebugPrint("CDirectSound::CDirectSound() DirectSound作成に失敗しました");
  // The interface pointer decides success: every failure path in _Initialize leaves it null.
  if (device->GetInterface() == nullptr) {
    delete device;
    return false;
  }
  devices_.push_back(device);
  return true;
}

void CDirectSoundManager::Finalize(HWND window) {
  // An unknown window is ignored. The lock stays held while the sounds are released, so that work
  // must not wait for a thread that needs this manager.
  CCriticalLock lock(lock_);
  auto it = std::find_if(devices_.begin(), devices_.end(), [&](CDirectSound* d) { return d->GetWindow() == window; });
  if (it == devices_.end()) return;
  CDirectSound* device = *it;
  // The device's sounds close first: their buffers must go before the device does.
  CWaveSoundDSManager::GetInstance()->ReleaseDevice(device);
  devices_.erase(it);
  delete device;
}

// The manager keeps ownership; the pointer is valid until Finalize for that window or the
// manager's destruction.
CDirectSound* CDirectSoundManager::Find(HWND window) {
  CCriticalLock lock(lock_);
  for (CDirectSound* device : devices_) {
    if (device->GetWindow() == window) return device;
  }
  return nullptr;
}

namespace {
// The result is dropped, so a frame without a working device shows up later as a null from Find.
void OpenFrameDevice(HWND window) { CDirectSoundManager::GetInstance()->Initialize(window); }
void CloseFrameDevice(HWND window) { CDirectSoundManager::GetInstance()->Finalize(window); }

// The hooks are plain pointers, constant-initialised in the base library, so setting them
// during static initialisation is safe in any order.
[[maybe_unused]] const bool kFrameHooked =
    (AppFrame::CDirectSoundFrame::SetHooks(&OpenFrameDevice, &CloseFrameDevice), true);
}  // namespace

}  // namespace LumoGameSDK4th::Base::Sound
