// Polls in real time until a state another thread or process brings about holds. Bounded
// generously, a minute unless told: a loaded machine can hold that thread off its processor for
// seconds; a state that never comes fails the test with its message instead of hanging it.
#pragma once

#include <functional>
#include <thread>

namespace testpoll {

inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::minutes(1)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testpoll
