// The wrapper of one script machine: loads a script through the include pre-pass, runs its top
// level, tells whether the script has suspended itself, gives natives typed access to their
// arguments and results, and owns the binding objects behind every native name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "squirrel/squirrel.h"

namespace LumoGameSDK4th::GameBase {

class CSquirrel;

// One bound native: the call behind a script function name.
class ISqFuncObj {
 public:
  virtual int Invoke() = 0;
  virtual ~ISqFuncObj() = default;
};

// Calls a member function of the target with the owning wrapper.
template <class T>
class CSqMemberFuncObj : public ISqFuncObj {
 public:
  using Func = int (T::*)(CSquirrel&);
  CSqMemberFuncObj(Func func, T* target, CSquirrel* owner) : func_(func), target_(target), owner_(owner) {}
  int Invoke() override { return (target_->*func_)(*owner_); }

 private:
  Func func_;
  T* target_;
  CSquirrel* owner_;
};

class CSquirrel {
 public:
  CSquirrel() = default;
  virtual ~CSquirrel();
  CSquirrel(const CSquirrel&) = delete;
  CSquirrel& operator=(const CSquirrel&) = delete;

  // Opens a machine the way the scene owners do: the stack size, the standard error handlers and
  // the print handler. Closes any machine first.
  void Open(SQInteger stackSize = 1024);
  // Takes over a machine the owner opened itself (closes any previous one).
  void Attach(HSQUIRRELVM vm);
  HSQUIRRELVM GetVM() const { return vm_; }
  bool IsOpen() const { return vm_ != nullptr; }

  void Close();
  bool LoadScript(const char* fileName);
  bool PreprocessFile(std::vector<std::string>& included, const char* fileName, std::vector<char>& output);
  bool IsSuspended() const;

  // Script argument n of the running native (stack slot n + 2); another type reads as the
  // neutral value, never converted.
  bool GetBool(int n) const;
  int GetInt(int n) const;
  float GetFloat(int n) const;
  std::string GetString(int n) const;
  void PushBool(bool b);
  void PushInt(int i);
  void PushFloat(float f);
  void PushString(const char* s);

  // Makes name a global function of the script that calls target->func(*this).
  template <class T>
  void RegisterNative(const char* name, typename CSqMemberFuncObj<T>::Func func, T* target) {
    if (!vm_) return;
    bindings_.push_back(std::make_unique<CSqMemberFuncObj<T>>(func, target, this));
    BindName(name, bindings_.back().get());
  }
  size_t GetBindingCount() const { return bindings_.size(); }

  static void SquirrelPrintHandler(HSQUIRRELVM vm, const SQChar* format, ...);
  static SQInteger SquirrelNativeDispatch(HSQUIRRELVM vm);

 private:
  void BindName(const char* name, ISqFuncObj* binding);
  bool PreprocessBytes(std::vector<std::string>& included, const std::string& full, const char* fileName,
                       std::vector<char>& output);

  HSQUIRRELVM vm_ = nullptr;
  std::vector<std::unique_ptr<ISqFuncObj>> bindings_;
  size_t depth_ = 0;  // include nesting of the running pre-pass
};

}  // namespace LumoGameSDK4th::GameBase
