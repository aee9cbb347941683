// A small program for the scene-switch test: the application frame and its loop as the player
// runs them, with a scene controller of two scenes in place of the game. Scene 1 fills the
// screen with red; at its tenth update it changes to scene 2 (blue) under a cross-fade of 20
// frames. Driven headless by an input script whose shot events write the presented frames.
#include <memory>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "core/thread_manager.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "gfx3d/texture.h"
#include "objects/scene_task_control.h"
#include "platform/kernel/process.h"
#include "transitions/trans3d_factory.h"

using namespace LumoGameSDK4th;
using namespace LumoGameSDK4th::Base;
using GameBase::CSceneTaskControl;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kCrossFade = 1;  // the transition number of the plain cross-fade
constexpr int kFadeFrames = 20;
constexpr int kChangeAtUpdate = 10;

class ColourScene : public GameBase::ITask {
 public:
  ColourScene(CSceneTaskControl* scenes, DWORD colour, int next) : scenes_(scenes), colour_(colour), next_(next) {}
  void Init() override {}
  void Update() override {
    if (next_ != 0 && ++updates_ == kChangeAtUpdate) {
      scenes_->ChangeScene(next_);
      scenes_->StartTransition(kCrossFade, kFadeFrames);
    }
  }
  void Draw() override {
    Graphics::Graphics3D::DrawColorRect(Graphics::Graphics3D::CD3DDeviceReference::GetD3DDevice(), colour_, 0, 0,
                                        kWidth, kHeight);
  }
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

 private:
  CSceneTaskControl* scenes_;
  DWORD colour_;
  int next_;
  int updates_ = 0;
};

class SceneFactory : public GameBase::ITaskFactory {
 public:
  explicit SceneFactory(CSceneTaskControl* scenes) : scenes_(scenes) {}
  GameBase::ITask* CreateTask(int kind) override {
    if (kind == 1) return new ColourScene(scenes_, 0xFFFF0000u, 2);
    if (kind == 2) return new ColourScene(scenes_, 0xFF0000FFu, 0);
    return nullptr;
  }
  void DestroyTask(GameBase::ITask* task) override { delete task; }

 private:
  CSceneTaskControl* scenes_;
};

class HarnessFrame : public AppFrame::CAppFrame {
 public:
  void Main() override {
    Graphics::Graphics3D::CDirect3DDrawFrame draw;
    draw.Initialize();
    Graphics::Graphics3D::CTrans3DFactory transitions;
    // Made once the window's device exists: its transiter registers with that window.
    auto scenes = std::make_unique<CSceneTaskControl>();
    SceneFactory factory(scenes.get());
    scenes->SetSceneFactory(&factory);
    scenes->GetTaskControl()->SetTransFactory(&transitions);
    scenes->ChangeScene(1);
    scenes->StartTransition(0, 0);
    while (IsRunning()) {
      if (draw.IsLost()) draw.Reset();
      scenes->Update();
      if (!draw.IsLost() && draw.BeginScene()) {
        scenes->Draw();
        draw.EndScene();
        draw.Present();
      }
    }
    scenes.reset();
  }
};

class HarnessApp : public AppFrame::CGameAppBase {
 public:
  ~HarnessApp() override {
    RequestStop();
    Stop();
  }
  void GetWindowInfo(AppFrame::CWindowInfo& info) override {
    info.width = kWidth;
    info.height = kHeight;
    info.title = "scene switch";
  }
  void RunLoop() override {
    HarnessFrame frame;
    frame.Run();
  }
};

}  // namespace

int main(int argc, char** argv) {
  platform::SetCommandLineFromArgs(argc, argv);
  char none[] = "";
  auto* initializer = new AppFrame::CAppInitializer(nullptr, nullptr, none, SW_SHOWNORMAL);
  {
    auto* app = new HarnessApp;
    app->Run();
    Thread::CThreadManager::GetInstance()->WaitAll();
    delete app;
  }
  delete initializer;
  return 0;
}
