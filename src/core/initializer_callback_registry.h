// The callbacks that run when the application initialiser is built and destroyed.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "core/function_callback.h"

namespace LumoGameSDK4th::Base::AppFrame {

class InitializerCallbackRegistry {
 public:
  InitializerCallbackRegistry() = default;
  virtual ~InitializerCallbackRegistry() = default;
  static InitializerCallbackRegistry* GetInstance();

  // The registry owns the callable from here on; a null callable is not added.
  void AddInitializeCallback(Template::function_callback* callable);
  void AddFinalizeCallback(Template::function_callback* callable);
  // Invoke every callable of the list in registration order, then empty the list.
  void InvokeInitializeCallbacks();
  void InvokeFinalizeCallbacks();
  std::size_t GetInitializeCount();
  std::size_t GetFinalizeCount();

 private:
  void InvokeAndClear(std::vector<Template::function_callback_obj<>>& list);

  std::vector<Template::function_callback_obj<>> initialize_;
  std::vector<Template::function_callback_obj<>> finalize_;
  Thread::CCriticalSection section_;
};

}  // namespace LumoGameSDK4th::Base::AppFrame
