// The scenes of the script frame. Each is made and deleted by the frame's factory, reaches the
// frame through its mediator, clears the screen to black when it draws the whole screen, and
// changes scene only through the frame's jump, call and return operations.
#pragma once

#include <string>

#include "core/counter.h"
#include "files/archive.h"
#include "scriptscenes/exit_fade.h"
#include "scriptscenes/game_frame_with_script.h"
#include "scriptscenes/game_script.h"
#include "scriptscenes/script_message_box.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class IExecuteScene : public GameBase::ITask,
                      public Base::AppFrame::mediator<CGameFrameWithScript>,
                      public Base::File::ISerialize {
 public:
  IExecuteScene() : Base::AppFrame::mediator<CGameFrameWithScript>(nullptr) {}
  void Serialize(Base::File::IArchive&) override {}
};

// Kind 0: runs a function of a Squirrel scene script, resumed once a frame after each Suspend.
class CExecuteScriptScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  CExecuteScriptScene(const std::string& file, const std::string& function) : file_(file), function_(function) {}
  ~CExecuteScriptScene() override;
  void Init() override;
  void Update() override { script_.Update(); }
  void Draw() override;
  void Restore() override { script_.Restore(); }
  void Suspend() override { script_.Suspend(); }
  void Resume() override { script_.Resume(); }
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData& config) override;
  CGameScript& GetScript() { return script_; }
  const std::string& GetFile() const { return file_; }
  const std::string& GetFunction() const { return function_; }

 private:
  bool _HasFunction();
  CGameScript script_;
  std::string file_, function_;
  bool listening_ = false;
};

// Kinds 11 and 12: black while the sounds fade, then on the 70th update a fresh play at the
// entry (11) or title (12) script.
class CExecuteClearAndJumpScene : public IExecuteScene {
 public:
  static constexpr int kJumpFrame = 70;
  explicit CExecuteClearAndJumpScene(bool title) : title_(title) {}
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}
  int GetFrameCount() const { return frames_; }

 private:
  bool title_;
  int frames_ = 0;
};
class CExecuteClearAndJumpInitScene : public CExecuteClearAndJumpScene {
 public:
  CExecuteClearAndJumpInitScene() : CExecuteClearAndJumpScene(false) {}
};
class CExecuteClearAndJumpTitleScene : public CExecuteClearAndJumpScene {
 public:
  CExecuteClearAndJumpTitleScene() : CExecuteClearAndJumpScene(true) {}
};

// Kind 10: plays the ADV scripts the external script tool names, one after another, then
// closes the application.
class CExecuteScriptToolScene : public IExecuteScene {
 public:
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

 private:
  void _Play(const std::string& file);
  bool file_list_ = false;
  int next_ = 0;
};

// Kinds 1 and 2: the ADV script loaded into the main or second talk manager, with the message
// window's buttons turned into their actions and a confirmation box for title and exit.
class CExecuteTalkScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  explicit CExecuteTalkScene(bool second) : second_(second) {}
  ~CExecuteTalkScene() override;
  void Init() override;
  void Update() override;
  void Draw() override;
  void DrawCapture() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData&) override {}
  bool IsExiting() const { return exit_fade_.IsOn(); }
  bool HasReturned() const { return returned_; }
  CGameScript_MessageBoxTask* GetBox() { return box_.get(); }

 private:
  GameLibrary::CTalkManager* _Talk() const;
  void _StopVoices();
  void _GoToTitle();
  void _Exit();
  void _OpenBox(int kind);
  void _ButtonsOff();
  void _ButtonActions();

  bool second_;
  bool returned_ = false;
  std::unique_ptr<CGameScript_MessageBoxTask> box_;
  CScriptExitFade exit_fade_;
  bool listening_ = false;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
