// The runtime behind one script scene: the Squirrel machine, the natives scripts call, every
// object a script makes (kept by handle in one pool per kind and updated and drawn by its own
// task control under the handle), the script's counters, the mouse routing to its buttons, and
// the once-a-frame wake-up of the suspended script.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/input.h"
#include "core/counter.h"
#include "core/random.h"
#include "objects/squirrel.h"
#include "objects/task_control.h"
#include "objects/texture_pool.h"
#include "scriptscenes/script_particle_task.h"
#include "scriptscenes/script_sound_task.h"
#include "scriptscenes/script_sprite_task.h"
#include "scriptscenes/script_task_pool.h"
#include "talk/config_data.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CGameScript;

// One registered native: the function behind a script name, with the number of its calls.
class CGameScriptNative {
 public:
  using Function = int (*)(CGameScript&, GameBase::CSquirrel&);
  CGameScriptNative(CGameScript* owner, const char* name, Function function)
      : owner_(owner), name_(name), function_(function) {}
  int Call(GameBase::CSquirrel& squirrel) {
    ++calls_;
    return function_(*owner_, squirrel);
  }
  const char* GetName() const { return name_.c_str(); }
  long long GetCalls() const { return calls_; }

 private:
  CGameScript* owner_;
  std::string name_;
  Function function_;
  long long calls_ = 0;
};

// A native's one result: pushed, and the count of results returned.
inline int ReturnValue(GameBase::CSquirrel& sq, int value) {
  sq.PushInt(value);
  return 1;
}
inline int ReturnValue(GameBase::CSquirrel& sq, bool value) {
  sq.PushBool(value);
  return 1;
}
inline int ReturnValue(GameBase::CSquirrel& sq, float value) {
  sq.PushFloat(value);
  return 1;
}

// The generator of the script's random numbers, seeded from the clock when first used.
Base::Math::CRandom& ScriptRandom();

class CGameScript : public GameBase::ITask {
 public:
  // Sound tasks live under handle + this, apart from the pictures.
  static constexpr int kSoundKeyOffset = 100000;
  static constexpr int kNativeCount = 126;

  CGameScript() = default;
  ~CGameScript() override;
  CGameScript(const CGameScript&) = delete;
  CGameScript& operator=(const CGameScript&) = delete;

  void SetInputs(Base::Input::IKeyboard* keyboard, Base::Input::IMouse* mouse, Base::Input::CVirtualKey* keys,
                 GameLibrary::CConfigData* config, GameBase::CTexturePool* pool) {
    keyboard_ = keyboard;
    mouse_ = mouse;
    keys_ = keys;
    config_ = config;
    pool_ = pool;
  }
  // The owner of the script's message boxes; by default the window of the calling thread's
  // application.
  void SetWindow(HWND window) { window_ = window; }

  // Opens a fresh machine, registers the natives (then the caller's), loads the file and
  // calls the function with the root table as this. False when the machine could not be
  // opened; a script that fails to load or lacks the function leaves the machine idle.
  bool Start(const char* file, const char* function,
             const std::function<void(GameBase::CSquirrel&)>& moreNatives = nullptr);
  // Closes the machine; the binding objects go with it.
  void Close();
  GameBase::CSquirrel& Squirrel() { return squirrel_; }
  void RegisterNatives();
  // The natives of the open machine in registration order (one name twice).
  const std::vector<std::unique_ptr<CGameScriptNative>>& Natives() const { return natives_; }

  void Init() override {}
  void Update() override;
  void Draw() override { tasks_.Draw(); }
  void Restore() override { tasks_.Restore(); }
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  // Every sound of the group (0 music, 1 effects, 2 voice) takes the group volume (0..1000).
  void SetGroupVolume(int group, int volume);

  // Removes the task of the key from the task control and kills its entries in every pool.
  void ReleaseHandle(int key);
  void ReleaseAll();
  void AddCounter(int id, std::unique_ptr<Base::Math::ICounter> counter);
  void RemoveCounter(int id);
  Base::Math::ICounter* FindCounter(int id);

  // Adds a loaded task under the key: releases the key first, then pool and task control.
  template <class T>
  void AddObject(CGameScript_TaskPool<T>& pool, int key, std::unique_ptr<T> task) {
    ReleaseHandle(key);
    T* raw = task.get();
    pool.Add(std::make_unique<typename CGameScript_TaskPool<T>::Entry>(key, std::move(task)));
    tasks_.AddTask(raw, key, false);
  }
  // The sound key of a handle; false when it would pass the int range.
  static bool SoundKey(int handle, int* key);

  CGameScript_TaskPool<CGameScript_SpriteTask>& Sprites() { return sprites_; }
  CGameScript_TaskPool<CGameScript_DivideSpriteTask>& DivideSprites() { return divide_sprites_; }
  CGameScript_TaskPool<CGameScript_ButtonSpriteTask>& Buttons() { return buttons_; }
  CGameScript_TaskPool<CGameScript_ParticleSpriteTask>& Particles() { return particles_; }
  CGameScript_TaskPool<CGameScript_SoundTask>& Sounds() { return sounds_; }
  GameBase::CTaskControl& Tasks() { return tasks_; }

  Base::Input::IKeyboard* keyboard_ = nullptr;
  Base::Input::IMouse* mouse_ = nullptr;
  Base::Input::CVirtualKey* keys_ = nullptr;
  GameLibrary::CConfigData* config_ = nullptr;
  GameBase::CTexturePool* pool_ = nullptr;
  HWND window_ = nullptr;

  // Binds a name of the open machine to the function (nothing without a machine).
  void AddNative(const char* name, CGameScriptNative::Function function);

 private:
  void _RouteMouse();

  GameBase::CSquirrel squirrel_;
  GameBase::CTaskControl tasks_;
  CGameScript_TaskPool<CGameScript_SpriteTask> sprites_;
  CGameScript_TaskPool<CGameScript_DivideSpriteTask> divide_sprites_;
  CGameScript_TaskPool<CGameScript_ButtonSpriteTask> buttons_;
  CGameScript_TaskPool<CGameScript_ParticleSpriteTask> particles_;
  CGameScript_TaskPool<CGameScript_SoundTask> sounds_;
  std::vector<std::pair<int, std::unique_ptr<Base::Math::ICounter>>> counters_;
  std::vector<std::unique_ptr<CGameScriptNative>> natives_;
};

// Registers the natives of one group on the script object (each file of natives has one).
void RegisterVisualNatives(CGameScript& script);
void RegisterOtherNatives(CGameScript& script);

}  // namespace LumoGameSDK4th::GameFrameWithScript
