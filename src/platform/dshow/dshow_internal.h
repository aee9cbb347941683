// Helpers shared by the movie stand-in's files.
#pragma once

#include <mutex>
#include <string>

#include "platform/dshow/dshow.h"

namespace platform::dshow {

// The id every object answers with its main interface.
inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const GUID& IidUnknown() { return kIidUnknown; }

// UTF-16 (null-terminated) to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(LPCWSTR text);

// The other end of a pin's connection (holding a reference), for pins of both kinds.
class PinPeer {
 public:
  PinPeer() = default;
  PinPeer(const PinPeer&) = delete;
  PinPeer& operator=(const PinPeer&) = delete;
  ~PinPeer() { Clear(); }

  // The peer with a reference for the caller, or VFW_E_NOT_CONNECTED.
  HRESULT Get(IPin** pin) {
    if (pin == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *pin = pin_;
    if (pin_ == nullptr) return VFW_E_NOT_CONNECTED;
    pin_->AddRef();
    return S_OK;
  }
  bool IsSet() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pin_ != nullptr;
  }
  // False when a peer is already set.
  bool Set(IPin* pin) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (pin_ != nullptr) return false;
    pin_ = pin;
    pin_->AddRef();
    return true;
  }
  // S_FALSE when there was none.
  HRESULT Clear() {
    IPin* old = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      old = pin_;
      pin_ = nullptr;
    }
    if (old == nullptr) return S_FALSE;
    old->Release();
    return S_OK;
  }

 private:
  std::mutex mutex_;
  IPin* pin_ = nullptr;
};

// The class behind CoCreateInstance(CLSID_FilterGraph); registered once by
// EnsureFilterGraphClass, which every file that a movie program links calls at start.
HRESULT CreateFilterGraph(REFIID iid, void** object);
bool EnsureFilterGraphClass();

// One line on the debug output: "movie: " + text + "\n".
void MovieDebugLine(const std::string& text);

}  // namespace platform::dshow
