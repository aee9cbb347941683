// Callable objects without arguments, and the shared handle that owns one. Thread bodies,
// interval-timer callbacks and the start-up's callbacks are held this way.
#pragma once

#include <atomic>
#include <utility>

namespace LumoGameSDK4th::Base::Template {

class function_callback {
 public:
  virtual void operator()() = 0;
  virtual ~function_callback() = default;
  // Rebinds the target object of a callable bound to an object.
  virtual void inner_bind(void* object);
};

// A callable bound to a global function; it has no object to rebind.
class function_callback_global : public function_callback {
 public:
  explicit function_callback_global(void (*function)()) : function_(function) {}
  void operator()() override {
    if (function_ != nullptr) function_();
  }

 private:
  void (*function_)();
};

// Any function object (a lambda); like a global function it has no target to rebind.
template <class F>
class function_callback_functor : public function_callback {
 public:
  explicit function_callback_functor(F f) : f_(std::move(f)) {}
  void operator()() override { f_(); }

 private:
  F f_;
};

template <class F>
function_callback* make_function_callback(F f) {
  return new function_callback_functor<F>(std::move(f));
}

// The base of callables bound to an object.
class function_callback_v : public function_callback {};

// A member function of T without arguments, bound to a target object.
template <class T>
class function_callback_vm0 : public function_callback_v {
 public:
  using member_type = void (T::*)();
  function_callback_vm0(T* target, member_type member) : target_(target), member_(member) {}
  void operator()() override {
    if (target_ != nullptr && member_ != nullptr) (target_->*member_)();
  }
  void inner_bind(void* object) override { target_ = static_cast<T*>(object); }
  T* target() const { return target_; }

 private:
  T* target_;
  member_type member_;
};

// A shared, reference-counted handle to one callable; the last handle deletes it.
template <class R = void>
class function_callback_obj {
 public:
  struct ref_object {
    explicit ref_object(function_callback* c) : callable(c) {}
    ~ref_object() { delete callable; }
    function_callback* callable;
    std::atomic<int> count{1};
  };

  function_callback_obj() : ref_(new ref_object(nullptr)) {}
  explicit function_callback_obj(function_callback* callable) : ref_(new ref_object(callable)) {}
  function_callback_obj(const function_callback_obj& other) : ref_(other.ref_) { ++ref_->count; }
  function_callback_obj& operator=(const function_callback_obj& other) {
    if (ref_ != other.ref_) {
      ++other.ref_->count;
      release();
      ref_ = other.ref_;
    }
    return *this;
  }
  ~function_callback_obj() { release(); }

  // Replaces the callable of the shared object (every handle that shares it sees the change).
  void set(function_callback* callable) {
    if (ref_->callable == callable) return;
    delete ref_->callable;
    ref_->callable = callable;
  }
  function_callback* get() const { return ref_->callable; }
  bool empty() const { return ref_->callable == nullptr; }
  int use_count() const { return ref_->count.load(); }
  void operator()() const {
    if (ref_->callable != nullptr) (*ref_->callable)();
  }

 private:
  void release() {
    if (--ref_->count == 0) delete ref_;
  }
  ref_object* ref_;
};

}  // namespace LumoGameSDK4th::Base::Template
