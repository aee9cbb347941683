/*
 * Keeps the layer tasks of the talk scene in id order and runs them each frame. master_ owns the
 * entries, while current_, next_ and removal_ only point to them: current_ is updated and drawn,
 * next_ waits, and removal_ marks entries to be dropped. StartTransition merges the unmarked
 * entries of both lists into current_, and _Purge then terminates whatever no list refers to any
 * more.
 */
#include "talk/layers/talk_cg_layer_task_control.h"

#include <algorithm>

namespace LumoGameSDK4th::GameLibrary {

namespace {

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void EraseFirst(std::vector<T*>* list, const T* item) {
  auto it = std::find(list->begin(), list->end(), item);
  if (it != list->end()) list->erase(it);
}

template <class T>
void SortById(std::vector<T*>* list) {
  // Highest id first, with equal ids in their earlier order: 1, 5, 3 becomes 5, 3, 1.
  std::stable_sort(list->begin(), list->end(), [](const T* a, const T* b) { return a->id > b->id; });
}

}  // namespace

CTalkCgLayerTaskControl::~CTalkCgLayerTaskControl() { Clear(); }

bool CTalkCgLayerTaskControl::_IsLive(const Entry* entry) const {
  return (Holds(current_, entry) || Holds(next_, entry)) && !Holds(removal_, entry);
}

void CTalkCgLayerTaskControl::Clear() {
  StopMotionBlur();
  EndTransition();
  current_.clear();
  next_.clear();
  removal_.clear();
  // With the lists emptied first, no entry is referenced and all are released here.
  _Purge();
}

bool CTalkCgLayerTaskControl::_Add(std::vector<Entry*>* list, GameBase::ITask* task, int id, bool owned) {
  if (task == nullptr) return false;
  for (const auto& e : master_) {
    // An id is taken only while its entry is live, so one marked for removal can be reused at
    // once. On false the caller still owns the task.
    if (e->id == id && _IsLive(e.get())) return false;
  }
  auto entry = std::make_unique<Entry>();
  entry->task = task;
  entry->id = id;
  entry->owned = owned;
  list->push_back(entry.get());
  master_.push_back(std::move(entry));
  SortById(list);
  task->Init();
  return true;
}

bool CTalkCgLayerTaskControl::AddTask(GameBase::ITask* task, int id, bool owned) {
  return _Add(&current_, task, id, owned);
}

bool CTalkCgLayerTaskControl::AddNextTask(GameBase::ITask* task, int id, bool owned) {
  return _Add(&next_, task, id, owned);
}

void CTalkCgLayerTaskControl::RemoveTaskById(int id) {
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) {
      if (e->id != id) continue;
      // Only marked: an entry in current_ keeps running and drawing until StartTransition leaves
      // it out.
      if (!Holds(removal_, e)) removal_.push_back(e);
      break;
    }
  }
}

void CTalkCgLayerTaskControl::EraseTaskById(int id) {
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) {
      if (e->id != id) continue;
      EraseFirst(list, e);
      // Erasing has invalidated the loop's iterators, so the loop must stop here.
      break;
    }
  }
}

bool CTalkCgLayerTaskControl::ChangeTaskId(int id, int newId) {
  for (const auto& e : master_) {
    if (e->id == id && _IsLive(e.get())) e->id = newId;
  }
  SortById(&current_);
  SortById(&next_);
  return true;
}

GameBase::ITask* CTalkCgLayerTaskControl::GetTask(int id) {
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) {
      if (e->id == id && !Holds(removal_, e)) return e->task;
    }
  }
  return nullptr;
}

int CTalkCgLayerTaskControl::GetTaskCount() {
  int count = 0;
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) count += Holds(removal_, e) ? 0 : 1;
  }
  return count;
}

// The index counts unmarked entries, current_ before next_, and shifts when entries are added,
// removed or renumbered; an index out of range gives kNoTaskId.
int CTalkCgLayerTaskControl::GetTaskIdAt(int index) {
  int i = 0;
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) {
      if (Holds(removal_, e)) continue;
      if (i++ == index) return e->id;
    }
  }
  return GameBase::kNoTaskId;
}

bool CTalkCgLayerTaskControl::StartTransition(int /*kind*/, int frames) {
  EndTransition();
  std::vector<Entry*> incoming;
  for (std::vector<Entry*>* list : {&current_, &next_}) {
    for (Entry* e : *list) {
      if (!Holds(removal_, e)) incoming.push_back(e);
    }
  }
  current_ = std::move(incoming);
  SortById(&current_);
  next_.clear();
  // Marked entries are now in no list, so the next _Purge releases them.
  removal_.clear();
  in_transition_ = true;
  // At least one frame, so the countdown in Update ends the transition.
  transition_left_ = frames <= 0 ? 1 : frames;
  return true;
}

bool CTalkCgLayerTaskControl::StartFadeTransition(int kind, int /*frames*/, int fadeOutFrames, int holdFrames,
                                                  int fadeInFrames) {
  // Negative parts count as zero: 10, -5 and 20 give 30 frames.
  const int total = std::max(0, fadeOutFrames) + std::max(0, holdFrames) + std::max(0, fadeInFrames);
  return StartTransition(kind, total);
}

void CTalkCgLayerTaskControl::EndTransition() {
  in_transition_ = false;
  transition_left_ = 0;
}

bool CTalkCgLayerTaskControl::StartMotionBlur(int /*strength*/) {
  blur_active_ = true;
  // Cancels a running fade, which would otherwise switch the blur off later.
  blur_fade_left_ = 0;
  return true;
}

void CTalkCgLayerTaskControl::FadeMotionBlur(int frames) {
  if (!blur_active_) return;
  if (frames <= 0) {
    StopMotionBlur();
    return;
  }
  blur_fade_left_ = frames;
}

void CTalkCgLayerTaskControl::StopMotionBlur() {
  blur_active_ = false;
  blur_fade_left_ = 0;
}

void CTalkCgLayerTaskControl::_Purge() {
  for (std::size_t i = 0; i < master_.size();) {
    Entry* e = master_[i].get();
    if (Holds(current_, e) || Holds(next_, e) || Holds(removal_, e)) {
      ++i;
      continue;
    }
    // The entry leaves master_ before Terminate runs, so a call back into this class no longer
    // finds it. The index stays put because the next entry moves into its place.
    std::unique_ptr<Entry> gone = std::move(master_[i]);
    master_.erase(master_.begin() + static_cast<std::ptrdiff_t>(i));
    gone->task->Terminate();
    // A task that is not owned is still terminated above, so it must outlive its entry.
    if (gone->owned) delete gone->task;
  }
}

std::vector<CTalkCgLayerTaskControl::Entry*> CTalkCgLayerTaskControl::_Running() const {
  // A copy, so that tasks can change current_ while the caller loops.
  std::vector<Entry*> running = current_;
  SortById(&running);
  return running;
}

void CTalkCgLayerTaskControl::Update() {
  _Purge();
  if (blur_fade_left_ > 0 && --blur_fade_left_ == 0) StopMotionBlur();
  for (Entry* e : _Running()) {
    // An earlier task may have removed this entry; Holds compares only the pointer, so the entry
    // is not read unless it is still listed.
    if (Holds(current_, e)) e->task->Update();
  }
  if (in_transition_ && --transition_left_ <= 0) EndTransition();
  _Purge();
}

void CTalkCgLayerTaskControl::Draw() {
  _Purge();
  std::vector<Entry*> running = _Running();
  // Backwards through the descending list, so the highest id is drawn last and ends up on top.
  for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->task->Draw();
}

void CTalkCgLayerTaskControl::DrawCapture() {
  _Purge();
  std::vector<Entry*> running = _Running();
  for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->task->DrawCapture();
}

void CTalkCgLayerTaskControl::Restore() {
  // Goes through master_ so that entries waiting in next_ are restored too, as Suspend and Resume
  // also do.
  for (const auto& e : master_) e->task->Restore();
}

void CTalkCgLayerTaskControl::Suspend() {
  for (const auto& e : master_) e->task->Suspend();
}

void CTalkCgLayerTaskControl::Resume() {
  for (const auto& e : master_) e->task->Resume();
}

}  // namespace LumoGameSDK4th::GameLibrary
