// The scene frame of the scripted scenes: Squirrel scene scripts and the built-in screens (talk,
// configuration, galleries, save and load) run as scenes of one scene control under their kind.
// The frame owns what its scenes share (configuration, game data with the scene stack, texture
// pool, thumbnail, system sounds, the two talk managers) and keeps the scene stack in the game
// data, so a save slot knows where the player is. Every change of scene goes through one of the
// jump, call and return operations, which edit the stack and queue the scene command.
//
//   CGameFrameWithScript frame;          // reads cfg\init.ini, loads the configuration
//   frame.SetApp(app); frame.SetDrawFrame(&drawFrame); frame.SetKeyboard(&keyboard);
//   frame.SetMouse(&mouse); frame.SetVirtualKey(&keys);   // the pair makes the talk managers
//   frame.JumpScriptScene(frame.GetEntryScriptFile(), "scene", 0, 0);
//   each frame: frame.Update(); frame.Draw();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/game_window.h"
#include "app/input.h"
#include "audio/sound_ex.h"
#include "files/script_reader.h"
#include "gfx2d/dib.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "objects/scene_task_control.h"
#include "objects/squirrel.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/game_data.h"
#include "talk/talk_manager.h"
#include "transitions/trans3d_factory.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// The built-in scene kinds; a negative kind is a user scene made by the host factory.
enum SceneKind : int {
  SceneKind_Normal = 0,
  SceneKind_Talk = 1,
  SceneKind_TalkPlayView = 2,
  SceneKind_Config = 3,
  SceneKind_CgView = 4,
  SceneKind_PlayView = 5,
  SceneKind_SoundView = 6,
  SceneKind_Save = 7,
  SceneKind_Load = 8,
  SceneKind_CgViewInner = 9,
  SceneKind_ScriptTool = 10,
  SceneKind_ClearJumpInit = 11,
  SceneKind_ClearJumpTitle = 12,
  SceneKind_Count = 13,
};

// The kind of a built-in scene name (exact, case-sensitive), or -1.
int FindSceneKind(const std::string& name);
// The transition number of a name; 0 for a name not in the table.
int FindTransitionNumber(const std::string& name);

class CGameFrameWithScript;

// The frame's keys of "cfg\init.ini". A key matches a line whose first token begins with it;
// keys may repeat (the last wins); "#PhaseWinFilename" lists names up to a "##" line.
struct GameFrameInitSettings {
  static constexpr int kPhaseWindowCount = 200;
  // Used when init.ini gives no size (the save screen's picture frame).
  static constexpr int kDefaultThumbnailWidth = 154;
  static constexpr int kDefaultThumbnailHeight = 87;
  std::string entryFile, entryFunction;
  std::string titleFile, titleFunction;
  int thumbnailWidth = kDefaultThumbnailWidth;
  int thumbnailHeight = kDefaultThumbnailHeight;
  int phaseX = 0, phaseY = 0;
  std::vector<std::string> phaseWindows = std::vector<std::string>(kPhaseWindowCount);
  // Names past the 200th are dropped; true when some were.
  bool droppedPhaseWindows = false;
  void Read(Base::File::CScriptReader& reader);
};

// The frame's own factory: built-in kinds here, negative kinds through the host's factory.
class CGameFrameWithScript_InnerTaskFactory : public GameBase::ITaskFactory,
                                              public Base::AppFrame::mediator<CGameFrameWithScript> {
 public:
  explicit CGameFrameWithScript_InnerTaskFactory(CGameFrameWithScript* frame)
      : Base::AppFrame::mediator<CGameFrameWithScript>(frame) {}
  ~CGameFrameWithScript_InnerTaskFactory() override;
  GameBase::ITask* CreateTask(int kind) override;
  void DestroyTask(GameBase::ITask* task) override;
  size_t GetMadeCount() const { return made_.size(); }

 private:
  std::vector<GameBase::ITask*> made_;
};

class CGameFrameWithScript : public GameBase::ITask {
 public:
  static constexpr int kPhaseWindowCount = GameFrameInitSettings::kPhaseWindowCount;
  static constexpr int kNativeCount = 24;

  CGameFrameWithScript();
  ~CGameFrameWithScript() override;
  CGameFrameWithScript(const CGameFrameWithScript&) = delete;
  CGameFrameWithScript& operator=(const CGameFrameWithScript&) = delete;

  // Wiring by the host. The call that completes mouse and key map makes the talk managers.
  void SetApp(Base::AppFrame::IAppFrame* app) { app_ = app; }
  void SetDrawFrame(Base::Graphics::Graphics3D::CDirect3DDrawFrame* frame) { draw_frame_ = frame; }
  void SetKeyboard(Base::Input::IKeyboard* keyboard) { keyboard_ = keyboard; }
  void SetMouse(Base::Input::IMouse* mouse);
  void SetVirtualKey(Base::Input::CVirtualKey* keys);
  void SetHostFactory(GameBase::ITaskFactory* factory) { host_factory_ = factory; }
  GameBase::ITaskFactory* GetHostFactory() const { return host_factory_; }
  void SetFirstScene(const std::string& file, const std::string& function) {
    first_file_ = file;
    first_function_ = function;
  }

  void Init() override {}
  void Update() override;
  void Draw() override { scene_control_->Draw(); }
  void Restore() override { scene_control_->Restore(); }
  void Suspend() override { scene_control_->Suspend(); }
  void Resume() override { scene_control_->Resume(); }
  void Terminate() override {}
  void DrawCapture() override { scene_control_->DrawCapture(); }

  std::string GetEntryScriptFile() const { return init_.entryFile; }
  std::string GetEntryScriptFunction() const { return init_.entryFunction; }
  std::string GetTitleScriptFile() const { return init_.titleFile; }
  std::string GetTitleScriptFunction() const { return init_.titleFunction; }
  std::string GetCurrentScriptFile() const { return current_file_; }
  std::string GetCurrentScriptFunction() const { return current_function_; }
  std::string GetFirstScriptFile() const { return first_file_; }
  std::string GetFirstScriptFunction() const { return first_function_; }
  int GetThumbnailWidth() const { return init_.thumbnailWidth; }
  int GetThumbnailHeight() const { return init_.thumbnailHeight; }
  int GetPhaseWinPosX() const { return init_.phaseX; }
  int GetPhaseWinPosY() const { return init_.phaseY; }
  // The phase-window name of an index; empty outside the list.
  std::string GetPhaseWindowName(int index) const;

  GameLibrary::CConfigData& GetConfigData() { return config_; }
  GameLibrary::CGameData& GetGameData() { return game_data_; }
  GameBase::CTexturePool& GetTexturePool() { return texture_pool_; }
  Base::Graphics::Graphics2D::CDIB& GetThumbnail() { return thumbnail_; }
  Base::Input::IKeyboard* GetKeyboard() const { return keyboard_; }
  Base::Input::IMouse* GetMouse() const { return mouse_; }
  Base::Input::CVirtualKey* GetVirtualKey() const { return keys_; }
  Base::Graphics::Graphics3D::CDirect3DDrawFrame* GetDrawFrame() const { return draw_frame_; }
  Base::AppFrame::IAppFrame* GetApp() const { return app_; }
  GameLibrary::CTalkManager* GetTalkManager() const { return talk_.get(); }
  GameLibrary::CTalkManager* GetSecondTalkManager() const { return second_talk_.get(); }
  GameLibrary::CTalkManager* GetTalkManager(bool second) const { return second ? second_talk_.get() : talk_.get(); }
  GameBase::CSceneTaskControl& GetSceneControl() { return *scene_control_; }
  CGameFrameWithScript_InnerTaskFactory& GetInnerFactory() { return *inner_factory_; }
  Base::Sound::CSoundEx& GetCursorSound() { return cursor_sound_; }
  Base::Sound::CSoundEx& GetDecideSound() { return decide_sound_; }
  Base::Sound::CSoundEx& GetCancelSound() { return cancel_sound_; }
  // The window's size in the configuration (the scenes' screen size).
  int GetWindowWidth() const { return config_.GetScreenWidth(); }
  int GetWindowHeight() const { return config_.GetScreenHeight(); }
  // Clears the draw frame (when there is one) to a colour.
  void ClearScreen(DWORD color);
  // Asks the application to close (nothing without one).
  void RequestClose();

  void JumpScriptScene(const std::string& file, const std::string& function, int mode, int time);
  void JumpBuiltinScene(int kind, int mode, int time);
  void JumpUserScene(int number, int mode, int time);
  void CallScriptScene(const std::string& file, const std::string& function, int mode, int time);
  void CallBuiltinScene(int kind, int mode, int time);
  void CallUserScene(int number, int mode, int time);
  void CallTalkScene(const std::string& file, bool second, int mode, int time);
  void CallFastScriptScene(const std::string& file, const std::string& function, int mode, int time);
  void CallFastBuiltinScene(int kind, int mode, int time);
  void CallFastUserScene(int number, int mode, int time);
  void CallFastTalkScene(const std::string& file, bool second, int mode, int time);
  void ReturnScene(int mode, int time);

  void ClearSceneStack();
  bool IsTransition();
  bool LoadTalkScript(bool second, const std::string& file);
  void StopTalkSounds();
  void JumpTitleClearScene() { JumpBuiltinScene(SceneKind_ClearJumpTitle, 1, 60); }
  void PlayCursorSound() { _PlaySystemSound(cursor_sound_); }
  void PlayDecideSound() { _PlaySystemSound(decide_sound_); }
  void PlayCancelSound() { _PlaySystemSound(cancel_sound_); }
  void AddConfigListener(GameLibrary::INotifyUpdateConfig* listener) { config_.AddListener(listener); }
  void RemoveConfigListener(GameLibrary::INotifyUpdateConfig* listener) { config_.RemoveListener(listener); }
  void ApplyScreenMode();
  void ApplyPhaseWindow();
  // A failed load changes nothing: the play, the talk state and the scenes stay.
  bool LoadGameData(const char* path);
  bool SaveGameData(const char* path);
  bool CaptureThumbnail();
  void RegisterNatives(GameBase::CSquirrel& squirrel);

  // The frame's natives (bound by RegisterNatives).
  int NativeJumpScene(GameBase::CSquirrel& sq);
  int NativeJumpUserScene(GameBase::CSquirrel& sq);
  int NativeCallScene(GameBase::CSquirrel& sq);
  int NativeCallUserScene(GameBase::CSquirrel& sq);
  int NativeCallTalkScene(GameBase::CSquirrel& sq);
  int NativeCallFastScene(GameBase::CSquirrel& sq);
  int NativeCallFastUserScene(GameBase::CSquirrel& sq);
  int NativeCallFastTalkScene(GameBase::CSquirrel& sq);
  int NativeReturnScene(GameBase::CSquirrel& sq);
  int NativeIsTransition(GameBase::CSquirrel& sq);
  int NativeSetGlobalData(GameBase::CSquirrel& sq);
  int NativeGetGlobalData(GameBase::CSquirrel& sq);
  int NativeSetGlobalString(GameBase::CSquirrel& sq);
  int NativeGetGlobalString(GameBase::CSquirrel& sq);
  int NativeSetConfigData(GameBase::CSquirrel& sq);
  int NativeGetConfigData(GameBase::CSquirrel& sq);
  int NativeSetLocalSystemData(GameBase::CSquirrel& sq);
  int NativeGetLocalSystemData(GameBase::CSquirrel& sq);
  int NativeSetLocalSenarioData(GameBase::CSquirrel& sq);
  int NativeGetLocalSenarioData(GameBase::CSquirrel& sq);
  int NativeSetLocalSystemString(GameBase::CSquirrel& sq);
  int NativeGetLocalSystemString(GameBase::CSquirrel& sq);
  int NativeSetLocalSenarioString(GameBase::CSquirrel& sq);
  int NativeGetLocalSenarioString(GameBase::CSquirrel& sq);

 private:
  enum class CallForm { kJump, kCall, kCallFast };
  void _Scene(CallForm form, int kind, const std::string& file, const std::string& function, int mode, int time);
  void _ReplaceTop(int kind, const std::string& file, const std::string& function);
  void _CaptureBeforeMenu(int kind);
  void _PlaySystemSound(Base::Sound::CSoundEx& sound);
  void _MakeTalkManagers();
  void _ReadInitFile();

  std::string first_file_, first_function_;
  std::string current_file_, current_function_;
  GameFrameInitSettings init_;
  std::unique_ptr<CGameFrameWithScript_InnerTaskFactory> inner_factory_;
  GameBase::ITaskFactory* host_factory_ = nullptr;
  std::unique_ptr<GameBase::CSceneTaskControl> scene_control_;
  std::unique_ptr<Base::Graphics::Graphics3D::CTrans3DFactory> trans_factory_;
  GameLibrary::CConfigData config_;
  GameLibrary::CGameData game_data_;
  Base::AppFrame::IAppFrame* app_ = nullptr;
  Base::Graphics::Graphics3D::CDirect3DDrawFrame* draw_frame_ = nullptr;
  Base::Input::IKeyboard* keyboard_ = nullptr;
  Base::Input::IMouse* mouse_ = nullptr;
  Base::Input::CVirtualKey* keys_ = nullptr;
  GameBase::CTexturePool texture_pool_;
  Base::Graphics::Graphics2D::CDIB thumbnail_;
  Base::Sound::CSoundEx cursor_sound_, decide_sound_, cancel_sound_;
  std::unique_ptr<GameLibrary::CTalkManager> talk_, second_talk_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
