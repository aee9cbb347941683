/*
 * Keeps two lists of owned callables, one for start-up and one for shutdown, and empties each as
 * it is run. Adding wraps the raw pointer in a reference-counted handle under section_; invoking
 * takes the whole list out under the same lock, so no registration runs twice.
 */
#include "core/initializer_callback_registry.h"

#include "core/singleton.h"

namespace LumoGameSDK4th::Base::AppFrame {

using Thread::CCriticalLock;

InitializerCallbackRegistry* InitializerCallbackRegistry::GetInstance() {
  return Thread::GetSingleton<InitializerCallbackRegistry>();
}

void InitializerCallbackRegistry::AddInitializeCallback(Template::function_callback* callable) {
  if (callable == nullptr) return;
  CCriticalLock lock(section_);
  initialize_.emplace_back(callable);
}

void InitializerCallbackRegistry::AddFinalizeCallback(Template::function_callback* callable) {
  if (callable == nullptr) return;
  CCriticalLock lock(section_);
  finalize_.emplace_back(callable);
}

void InitializerCallbackRegistry::InvokeAndClear(std::vector<Template::function_callback_obj<>>& list) {
  // Holds the handles until return, so callables with no other handle are deleted only after the
  // whole list has run.
  std::vector<Template::function_callback_obj<>> taken;
  {
    CCriticalLock lock(section_);
    // The swap leaves the member list empty: a callback registered during the run waits there for
    // the next Invoke call.
    taken.swap(list);
  }
  // Invoked without the lock: a callback may register further callbacks.
  for (const auto& callback : taken) {
    if (!callback.empty()) callback();
  }
}

void InitializerCallbackRegistry::InvokeInitializeCallbacks() { InvokeAndClear(initialize_); }
void InitializerCallbackRegistry::InvokeFinalizeCallbacks() { InvokeAndClear(finalize_); }

std::size_t InitializerCallbackRegistry::GetInitializeCount() {
  CCriticalLock lock(section_);
  return initialize_.size();
}

std::size_t InitializerCallbackRegistry::GetFinalizeCount() {
  CCriticalLock lock(section_);
  return finalize_.size();
}

}  // namespace LumoGameSDK4th::Base::AppFrame
