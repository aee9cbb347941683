// Reference counting shared by the stand-in's objects: the object goes at count 0, and no
// other interface is offered through QueryInterface.
#pragma once

#include <atomic>

#include "platform/kernel/win_types.h"

namespace platform::d3d8 {

template <class Interface>
class RefCounted : public Interface {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform::d3d8
