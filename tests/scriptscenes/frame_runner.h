// The script frame on the headless window: the frame with its real scene control, factory and
// talk managers, the window's draw frame, and a stand-in application that records the close
// request and the screen mode. Step() runs one frame as the host does (Update, then Draw into
// a presented frame).
//
//   class MyTest : public scripttest::FrameRunnerTest {};
//   TEST_F(MyTest, Something) {
//     WriteFile("pg/a.nut", "function scene() { ... }");
//     MakeFrame();
//     Frame().JumpScriptScene("pg\\a.nut", "scene", 0, 0);
//     Step();
//   }
#pragma once

#include <memory>
#include <string>

#include "gfx3d/direct3d_draw_frame.h"
#include "script_runner.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/game_frame_with_script.h"

namespace scripttest {

namespace G3 = talktest::G3;

// Records what the frame asks of the application.
class FrameTestApp : public LumoGameSDK4th::Base::AppFrame::IAppFrame {
 public:
  void Main() override {}
  void Run() override {}
  void Close() override {}
  void Quit() override { ++quits; }
  bool IsRunning() override { return quits == 0; }
  void RequestStop() override {}
  LumoGameSDK4th::Base::AppFrame::IAppBase* GetApp() override { return nullptr; }
  HWND GetWindowHandle() override { return nullptr; }
  bool SetFullScreen(int m) override {
    mode = m;
    return true;
  }
  bool IsColorDepthSupported(int) override { return true; }
  bool IsFullScreen() override { return mode != 0; }
  int GetFullScreenMode() override { return mode; }
  int quits = 0;
  int mode = 0;
};

class FrameRunnerTest : public ScriptRunnerTest {
 protected:
  void SetUp() override {
    ScriptRunnerTest::SetUp();
    // The frame draws through the window's draw frame, which owns the window's device.
    G3::CDirect3D8Manager::GetInstance()->Finalize(host_.GetWindowHandle());
    ASSERT_TRUE(draw_frame_.Initialize());
    device_ = draw_frame_.GetD3DDevice();
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    frame_.reset();
    ScriptRunnerTest::TearDown();
    draw_frame_.Finalize();
  }

  void WriteFile(const std::string& path, const std::string& text) { folder_.Write(path, text); }
  // Builds the frame over the files written so far, wired as the host wires it.
  SS::CGameFrameWithScript& MakeFrame() {
    frame_.reset();
    frame_ = std::make_unique<SS::CGameFrameWithScript>();
    frame_->SetApp(&app_);
    frame_->SetDrawFrame(&draw_frame_);
    frame_->SetKeyboard(&keyboard_);
    frame_->GetConfigData().SetScreenSize(kWidth, kHeight);
    frame_->SetMouse(&mouse_);
    frame_->SetVirtualKey(&keys_);
    return *frame_;
  }
  SS::CGameFrameWithScript& TheFrame() { return *frame_; }

  // One frame of the frame with the input lines given.
  void StepFrame(const std::string& input = "") {
    talktest::TalkWindowTest::Frame(input);
    frame_->Update();
    Present(0xFF000000u, [this] { frame_->Draw(); });
    ++frames_;
  }
  void StepFrames(int n) {
    for (int i = 0; i < n; ++i) StepFrame();
  }
  // The script scene running now, or null.
  SS::CExecuteScriptScene* RunningScript() {
    auto& control = frame_->GetSceneControl();
    if (!control.HasCurrentScene()) return nullptr;
    return dynamic_cast<SS::CExecuteScriptScene*>(
        control.GetTaskControl()->GetTask(control.GetCurrentScene()));
  }
  int CurrentKind() {
    auto& control = frame_->GetSceneControl();
    return control.HasCurrentScene() ? control.GetCurrentScene() : -1000;
  }
  // The value a running script left in its root table.
  int ScriptInt(const char* name) {
    SS::CExecuteScriptScene* scene = RunningScript();
    if (scene == nullptr) return -12345;
    HSQUIRRELVM vm = scene->GetScript().Squirrel().GetVM();
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    SQInteger value = -12345;
    if (SQ_SUCCEEDED(sq_get(vm, -2))) sq_getinteger(vm, -1, &value);
    sq_settop(vm, top);
    return static_cast<int>(value);
  }

  G3::CDirect3DDrawFrame draw_frame_;
  FrameTestApp app_;
  std::unique_ptr<SS::CGameFrameWithScript> frame_;
};

}  // namespace scripttest
