// The window-size change broadcast. A size change destroys and re-creates the Direct3D object
// and the main talk system (CApp::ChangeWindowMode), so whatever holds device resources or talk
// state listens: it parks its state before and rebuilds after.
//
//   class CMyScene : public IGameTask, public IChangeWindow {
//     void Init() override { CChangeWindowManager::GetInstance()->AddListener(this); }
//     ~CMyScene() override { CChangeWindowManager::GetInstance()->RemoveListener(this); }
//     void OnBeforeChangeWindow() override { /* store, release */ }
//     void OnAfterChangeWindow() override { /* rebuild */ }
//   };
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "game/game_common.h"
#include "talk/config_data.h"

class IChangeWindow {
 public:
  // Before the device and the talk systems are destroyed.
  virtual void OnBeforeChangeWindow() = 0;
  // After the new device and main talk system exist.
  virtual void OnAfterChangeWindow() = 0;
  // After every listener has had OnAfterChangeWindow.
  virtual void OnAfterChangeWindowLate() { EmptyMethod(); }
  virtual ~IChangeWindow();
};

class CChangeWindowManager {
 public:
  static CChangeWindowManager* GetInstance();
  CChangeWindowManager() = default;
  ~CChangeWindowManager();
  CChangeWindowManager(const CChangeWindowManager&) = delete;
  CChangeWindowManager& operator=(const CChangeWindowManager&) = delete;

  // Both are ignored while a broadcast runs; a listener is listed once.
  void AddListener(IChangeWindow* listener);
  void RemoveListener(IChangeWindow* listener);
  // Each tells every listener, first added first.
  void NotifyBeforeChange();
  void NotifyAfterChange();
  void NotifyAfterChangeLate();

  std::size_t GetListenerCount();

 private:
  void Broadcast(void (IChangeWindow::*call)());

  std::vector<IChangeWindow*> listeners_;
  bool broadcasting_ = false;
  GameSdk::Thread::CCriticalSection section_;
};

// The window sizes by index: 0 1280x720, 1 1024x576, 2 800x450, 3 1280x960, 4 1024x768,
// 5 800x600.
struct WindowSize {
  int width;
  int height;
};
inline constexpr WindowSize kWindowSizes[6] = {{1280, 720}, {1024, 576}, {800, 450},
                                               {1280, 960}, {1024, 768}, {800, 600}};
// True when a screen of width x height holds size `index` (0-5).
bool IsScreenLargeEnough(int width, int index, int height);
// The client size of a window-size mode (0, 1, 2, 10, 11, 12); false for a mode without one.
bool GetWindowModeSize(int mode, int& width, int& height);

// The saved configuration, read before the application's own exists (window creation).
class CChangeWindowType {
 public:
  CChangeWindowType();
  int32_t GetSetting(int index) const { return config_.GetSetting(index); }

 private:
  GameSdk::Talk::CConfigData config_;
};
