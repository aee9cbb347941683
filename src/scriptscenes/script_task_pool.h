// The pools that own the objects a scene script makes, one pool per kind, each object under
// the script's key. A key may occur several times in the list, but at most one of its entries
// is live: adding marks the older ones dead. Dead entries stay in the list (the button routing
// still walks them) until the frame's reap deletes them. A live-key index answers Find without
// walking the list, so a native costs the same among five hundred objects as among five.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace LumoGameSDK4th::GameFrameWithScript {

template <class T>
class CGameScript_TaskPool {
 public:
  struct Entry {
    Entry(int k, std::unique_ptr<T> t) : key(k), task(std::move(t)) {}
    int key;
    std::unique_ptr<T> task;
    bool dead = false;
  };

  CGameScript_TaskPool() = default;
  virtual ~CGameScript_TaskPool() { Clear(); }
  CGameScript_TaskPool(const CGameScript_TaskPool&) = delete;
  CGameScript_TaskPool& operator=(const CGameScript_TaskPool&) = delete;

  // Null: nothing. Otherwise the older entries of the key die and the entry is appended.
  void Add(std::unique_ptr<Entry> entry) {
    if (!entry) return;
    MarkDead(entry->key);
    entry->dead = false;
    _SetLive(entry->key, entry.get());
    entries_.push_back(std::move(entry));
  }
  // The task of the live entry of the key; null when there is none.
  T* Find(int key) const {
    Entry* e = _Live(key);
    return e == nullptr ? nullptr : e->task.get();
  }
  // Every entry of the key dies; the tasks stay until the next reap.
  void MarkDead(int key) {
    Entry* e = _Live(key);
    if (e == nullptr) return;
    e->dead = true;
    _SetLive(key, nullptr);
    ++dead_;
  }
  void MarkAllDead() {
    for (auto& e : entries_) {
      if (!e->dead) {
        e->dead = true;
        ++dead_;
      }
    }
    live_.clear();
    dense_.clear();
    live_count_ = 0;
  }
  // Deletes the dead entries and their tasks, in list order.
  void Reap() {
    if (dead_ == 0) return;
    dead_ = 0;
    auto keep = std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
    // Deleted front to back: the order the list had.
    for (auto it = keep; it != entries_.end(); ++it) it->reset();
    entries_.erase(keep, entries_.end());
  }
  void Clear() {
    live_.clear();
    dense_.clear();
    live_count_ = 0;
    dead_ = 0;
    for (auto& e : entries_) e.reset();
    entries_.clear();
  }

  // Every entry in insertion order, dead ones included.
  const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }
  size_t LiveCount() const { return live_count_; }

 private:
  // Scripts number their objects from 0 up: those keys index a table directly, the rest (and
  // sound keys, from 100000) go through the hash map.
  static constexpr int kDenseKeys = 1 << 16;

  Entry* _Live(int key) const {
    if (key >= 0 && key < kDenseKeys) return static_cast<size_t>(key) < dense_.size() ? dense_[key] : nullptr;
    auto it = live_.find(key);
    return it == live_.end() ? nullptr : it->second;
  }
  void _SetLive(int key, Entry* entry) {
    if (_Live(key) != nullptr) --live_count_;
    if (entry != nullptr) ++live_count_;
    if (key >= 0 && key < kDenseKeys) {
      if (static_cast<size_t>(key) >= dense_.size()) {
        if (entry == nullptr) return;
        dense_.resize(static_cast<size_t>(key) + 1, nullptr);
      }
      dense_[key] = entry;
    } else if (entry != nullptr) {
      live_[key] = entry;
    } else {
      live_.erase(key);
    }
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Entry*> dense_;
  std::unordered_map<int, Entry*> live_;
  size_t live_count_ = 0;
  size_t dead_ = 0;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
