/*
 * Opens the Squirrel machine of a script scene, binds the natives, and calls the entry function.
 * From then on, Update drives everything once a frame: buttons get the mouse, a suspended script
 * is woken, the tasks run, and the pools are reaped last. Objects are owned by the pools, while
 * the task control holds raw pointers under the same keys, so a release takes the task out of the
 * control before its pool entry is marked dead.
 */
#include "scriptscenes/game_script.h"

#include <climits>

#include "app/app_base.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// The function-local static is shared by every script, so the random sequence runs on from scene
// to scene.
Base::Math::CRandom& ScriptRandom() {
  static Base::Math::CRandom random;
  return random;
}

CGameScript::~CGameScript() {
  Close();
  ReleaseAll();
  counters_.clear();
  sprites_.Clear();
  divide_sprites_.Clear();
  buttons_.Clear();
  particles_.Clear();
  sounds_.Clear();
}

// Handle 5 becomes key 100005; a handle above 2147383647 is refused and leaves *key untouched.
bool CGameScript::SoundKey(int handle, int* key) {
  if (handle > INT_MAX - kSoundKeyOffset) return false;
  *key = handle + kSoundKeyOffset;
  return true;
}

void CGameScript::Close() {
  // The machine goes first because its bindings hold raw pointers into natives_.
  squirrel_.Close();
  natives_.clear();
}

bool CGameScript::Start(const char* file, const char* function,
                        const std::function<void(GameBase::CSquirrel&)>& moreNatives) {
  // Closed twice as the scenes do: the second finds nothing.
  Close();
  Close();
  squirrel_.Open(1024);
  if (!squirrel_.IsOpen()) return false;
  RegisterNatives();
  // Both sets of natives are bound before the script loads, so its code can already use them.
  if (moreNatives) moreNatives(squirrel_);
  squirrel_.LoadScript(file);
  HSQUIRRELVM vm = squirrel_.GetVM();
  // The root table and the entry closure stay on the stack for the life of the machine.
  sq_pushroottable(vm);
  sq_pushstring(vm, function != nullptr ? function : "", -1);
  if (SQ_SUCCEEDED(sq_get(vm, -2))) {
    sq_pushroottable(vm);
    sq_call(vm, 1, SQFalse, SQTrue);
  }
  return true;
}

void CGameScript::AddNative(const char* name, CGameScriptNative::Function function) {
  if (!squirrel_.IsOpen()) return;
  // Each binding has its own heap object, so the pointer given to the machine stays valid when the
  // vector grows.
  natives_.push_back(std::make_unique<CGameScriptNative>(this, name, function));
  squirrel_.RegisterNative<CGameScriptNative>(name, &CGameScriptNative::Call, natives_.back().get());
}

void CGameScript::RegisterNatives() {
  if (!squirrel_.IsOpen()) return;
  RegisterVisualNatives(*this);
  RegisterOtherNatives(*this);
}

void CGameScript::_RouteMouse() {
  int x = -9999, y = -9999;
  if (mouse_ != nullptr) mouse_->GetPosition(x, y);
  // Key 0 of the key map is the one scripts call GK_OK.
  const bool click = keys_ != nullptr && keys_->IsPressed(0);
  // Of overlapping buttons only the earliest loaded sees the mouse; dead entries take part.
  bool taken = false;
  for (const auto& entry : buttons_.Entries()) {
    CGameScript_ButtonSpriteTask* button = entry->task.get();
    if (!taken) {
      button->UpdateInput(click, x, y);
    } else {
      button->UpdateInput(false, -9999, -9999);
    }
    if (button->HitRectContains(x, y)) taken = true;
  }
}

void CGameScript::Update() {
  // Routing comes first, so the woken script and the button tasks work with this frame's mouse.
  _RouteMouse();
  if (squirrel_.IsSuspended()) sq_wakeupvm(squirrel_.GetVM(), SQTrue, SQTrue, SQTrue);
  tasks_.Update();
  sprites_.Reap();
  divide_sprites_.Reap();
  buttons_.Reap();
  particles_.Reap();
  sounds_.Reap();
}

void CGameScript::Suspend() {
  if (pool_ != nullptr) pool_->UnloadAll();
  tasks_.Suspend();
}

void CGameScript::Resume() {
  if (pool_ != nullptr) pool_->ReloadAll();
  tasks_.Resume();
}

void CGameScript::SetGroupVolume(int group, int volume) {
  for (const auto& entry : sounds_.Entries()) {
    CGameScript_SoundTask* sound = entry->task.get();
    if (sound->group_ == group && group >= 0 && group <= 2) sound->SetGroupVolume(volume);
  }
}

void CGameScript::ReleaseHandle(int key) {
  tasks_.RemoveTaskById(key);
  sprites_.MarkDead(key);
  divide_sprites_.MarkDead(key);
  buttons_.MarkDead(key);
  particles_.MarkDead(key);
  sounds_.MarkDead(key);
}

void CGameScript::ReleaseAll() {
  tasks_.RemoveAllTasks();
  sprites_.MarkAllDead();
  divide_sprites_.MarkAllDead();
  buttons_.MarkAllDead();
  particles_.MarkAllDead();
  sounds_.MarkAllDead();
}

void CGameScript::AddCounter(int id, std::unique_ptr<Base::Math::ICounter> counter) {
  // Dropping an earlier counter of the same id keeps ids unique, so the searches can stop at the
  // first match.
  RemoveCounter(id);
  counters_.emplace_back(id, std::move(counter));
}

void CGameScript::RemoveCounter(int id) {
  for (auto it = counters_.begin(); it != counters_.end(); ++it) {
    if (it->first == id) {
      counters_.erase(it);
      return;
    }
  }
}

Base::Math::ICounter* CGameScript::FindCounter(int id) {
  for (auto& pair : counters_) {
    if (pair.first == id) return pair.second.get();
  }
  return nullptr;
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
