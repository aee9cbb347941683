/*
 * Runs the game's scenes: it reads the start-up settings, makes scenes by kind, and owns the two
 * talk managers, the configuration and the play data. A jump, call or return changes two stacks
 * together, the entries in game_data_ that go into save slots and the live scenes in the scene
 * control, and then starts a transition. Script scenes get their file and function through
 * current_file_ and current_function_, which must be set before the factory makes the scene. The
 * talk managers exist only after both mouse and keys have been set, so talk operations test for
 * null.
 */
#include "scriptscenes/game_frame_with_script.h"

#include <cstring>

#include "core/debug_print.h"
#include "gfx2d/surface_blit.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_surface.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/d3d_texture_pool.h"
#include "gfx3d/frame_capture.h"
#include "scriptscenes/config_scene.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/cg_gallery_scene.h"
#include "scriptscenes/cg_viewer_scene.h"
#include "scriptscenes/data_scene_script.h"
#include "scriptscenes/sound_gallery_scene.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

namespace G3 = Base::Graphics::Graphics3D;

// The position is the kind: FindSceneKind returns the index, so the order has to follow the
// SceneKind values.
const char* const kFrameSceneNames[SceneKind_Count] = {
    "Normal",   "Talk",          "Talk_PlayView", "Config",      "CgView",
    "PlayView", "SoundView",     "Save",          "Load",        "CgView_Inner",
    "ScriptTool", "Clear_JumpInitScene", "Clear_JumpTitleScene",
};

// Tests a prefix, not equality, so a token with more text after the key matches too. A new key
// that begins with an existing one must be tested before it.
bool FrameKeyMatches(const std::string& token, const char* key) {
  const size_t n = std::strlen(key);
  return token.size() >= n && token.compare(0, n, key) == 0;
}

// Reads as far as the digits go: "160px" gives 160, and text without a leading number gives 0.
int FrameParseInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// Rests on the order of the kinds. By the table above the range is Config to CgView_Inner, 3 to 9;
// user scenes are negative and fall outside.
bool IsMenuKind(int kind) { return kind >= SceneKind_Config && kind <= SceneKind_CgViewInner; }

}  // namespace

// The match is exact, capitals included. -1 is not an error to the natives, which then take the
// name as a script file.
int FindSceneKind(const std::string& name) {
  for (int i = 0; i < SceneKind_Count; ++i) {
    if (name == kFrameSceneNames[i]) return i;
  }
  return -1;
}

int FindTransitionNumber(const std::string& name) { return G3::GetTransitionNumber(name.c_str()); }

// ---- The inner factory ----

CGameFrameWithScript_InnerTaskFactory::~CGameFrameWithScript_InnerTaskFactory() {
  // Deletes the factory's own scenes that were not given back. Tasks from the host factory are not
  // in made_ and are left to the host.
  for (GameBase::ITask* task : made_) delete task;
}

// The sign selects the maker: -5 asks the host factory for its scene 5, while 0 and above are
// built-in kinds. User scene numbers must therefore be positive. The result is null when there is
// no maker for the kind.
GameBase::ITask* CGameFrameWithScript_InnerTaskFactory::CreateTask(int kind) {
  CGameFrameWithScript* frame = GetMediator();
  if (kind < 0) {
    if (frame->GetHostFactory() != nullptr) return frame->GetHostFactory()->CreateTask(-kind);
    Base::Auxiliary::DebugPrint("CGameFrameWithScript: no host factory for user scene %d", -kind);
    return nullptr;
  }
  IExecuteScene* scene = nullptr;
  switch (kind) {
    case SceneKind_Normal:
      // The file and function are read at this moment, so whoever asks for a script scene has to
      // set them first.
      scene = new CExecuteScriptScene(frame->GetCurrentScriptFile(), frame->GetCurrentScriptFunction());
      break;
    case SceneKind_Talk: scene = new CExecuteTalkScene(false); break;
    case SceneKind_TalkPlayView: scene = new CExecuteTalkScene(true); break;
    case SceneKind_Config: scene = new CExecuteConfigScene; break;
    case SceneKind_ScriptTool: scene = new CExecuteScriptToolScene; break;
    case SceneKind_ClearJumpInit: scene = new CExecuteClearAndJumpInitScene; break;
    case SceneKind_ClearJumpTitle: scene = new CExecuteClearAndJumpTitleScene; break;
    case SceneKind_Save: scene = new CExecuteDataScene(false); break;
    case SceneKind_Load: scene = new CExecuteDataScene(true); break;
    case SceneKind_CgView: scene = new CExecuteCgViewScene; break;
    case SceneKind_PlayView: scene = new CExecutePlayViewScene; break;
    case SceneKind_CgViewInner: scene = new CExecuteCgViewInnerScene; break;
    case SceneKind_SoundView: scene = new CExecuteSoundViewScene; break;
    default: break;
  }
  if (scene == nullptr) {
    Base::Auxiliary::DebugPrint("CGameFrameWithScript: no scene of kind %d", kind);
    return nullptr;
  }
  // Scenes reach the frame only through their mediator, so it is set before the scene is handed
  // out. The entry in made_ marks the scene as this factory's to delete.
  scene->SetMediator(frame);
  made_.push_back(scene);
  return scene;
}

// Finding the task in made_ proves it was made here. Other tasks came from the host factory and go
// back to it, since their maker must free them.
void CGameFrameWithScript_InnerTaskFactory::DestroyTask(GameBase::ITask* task) {
  for (auto it = made_.begin(); it != made_.end(); ++it) {
    if (*it == task) {
      made_.erase(it);
      delete task;
      return;
    }
  }
  if (GetMediator()->GetHostFactory() != nullptr) GetMediator()->GetHostFactory()->DestroyTask(task);
}

// ---- Construction ----

CGameFrameWithScript::CGameFrameWithScript() {
  _ReadInitFile();
  // Without init.ini the frame still runs, as with an empty file.
  inner_factory_ = std::make_unique<CGameFrameWithScript_InnerTaskFactory>(this);
  scene_control_ = std::make_unique<GameBase::CSceneTaskControl>();
  trans_factory_ = std::make_unique<G3::CTrans3DFactory>();
  // The scene control gets plain pointers while the frame keeps ownership, which is why the
  // destructor drops the control before the factories.
  scene_control_->SetSceneFactory(inner_factory_.get());
  scene_control_->GetTaskControl()->SetTransFactory(trans_factory_.get());
  first_file_ = "scene\\main.txt";
  first_function_ = "main";
  config_.Load();
}

CGameFrameWithScript::~CGameFrameWithScript() {
  config_.Save();
  // The scenes go before what they use.
  scene_control_.reset();
  // Destroys the scenes that remain, and a talk scene's destructor still calls the frame to
  // unregister itself. The order is spelled out here instead of being left to the order of the
  // members.
  inner_factory_.reset();
  trans_factory_.reset();
  talk_.reset();
  second_talk_.reset();
}

void CGameFrameWithScript::_ReadInitFile() {
  Base::File::CScriptReader reader;
  if (!reader.Load("cfg\\init.ini")) {
    Base::Auxiliary::DebugPrint("CGameFrameWithScript: cfg\\init.ini cannot be read; defaults used");
    return;
  }
  init_.Read(reader);
  // One message covers the whole file, however many names were dropped.
  if (init_.droppedPhaseWindows) {
    Base::Auxiliary::DebugPrint("CGameFrameWithScript: phase windows past %d ignored", kPhaseWindowCount);
  }
}

// Takes key and value as two tokens at a time until the reader has no more. Unknown keys are
// skipped, and a key that appears twice keeps its last value.
void GameFrameInitSettings::Read(Base::File::CScriptReader& reader) {
  std::string tokens[2];
  while (true) {
    // Emptied each time so that a line with fewer tokens cannot inherit text from the line before.
    tokens[0].clear();
    tokens[1].clear();
    if (!reader.ReadTokens(tokens, 2)) break;
    const std::string& key = tokens[0];
    if (FrameKeyMatches(key, "EntryPointScriptFilename")) {
      entryFile = tokens[1];
      // The file names only the script; the function is fixed to "scene", unlike the built-in
      // start, which uses "main".
      entryFunction = "scene";
    } else if (FrameKeyMatches(key, "TitleSceneScriptFilename")) {
      titleFile = tokens[1];
      titleFunction = "scene";
    } else if (FrameKeyMatches(key, "SaveSmallImageSizeW")) {
      thumbnailWidth = FrameParseInt(tokens[1]);
    } else if (FrameKeyMatches(key, "SaveSmallImageSizeH")) {
      thumbnailHeight = FrameParseInt(tokens[1]);
    } else if (FrameKeyMatches(key, "PhaseWinPosX")) {
      phaseX = FrameParseInt(tokens[1]);
    } else if (FrameKeyMatches(key, "PhaseWinPosY")) {
      phaseY = FrameParseInt(tokens[1]);
    } else if (FrameKeyMatches(key, "#PhaseWinFilename")) {
      // The names follow one per line until "##" or the end of the input. Lines beyond the last
      // slot are still read, so that the block's end is found and their names are not taken for
      // keys. A second block starts at slot 0 again and overwrites the first.
      size_t slot = 0;
      while (true) {
        tokens[0].clear();
        tokens[1].clear();
        if (!reader.ReadTokens(tokens, 2) || FrameKeyMatches(tokens[0], "##")) break;
        if (slot < phaseWindows.size()) {
          phaseWindows[slot++] = tokens[0];
        } else {
          droppedPhaseWindows = true;
        }
      }
    }
  }
}

// The index comes from play data that scripts can write, so it may be anything. Outside the list
// the name is empty.
std::string CGameFrameWithScript::GetPhaseWindowName(int index) const {
  if (index < 0 || index >= static_cast<int>(init_.phaseWindows.size())) return std::string();
  return init_.phaseWindows[static_cast<size_t>(index)];
}

// The mouse and the keys may arrive in either order; the later of the two brings the talk managers
// into being.
void CGameFrameWithScript::SetMouse(Base::Input::IMouse* mouse) {
  mouse_ = mouse;
  _MakeTalkManagers();
}

void CGameFrameWithScript::SetVirtualKey(Base::Input::CVirtualKey* keys) {
  keys_ = keys;
  _MakeTalkManagers();
}

// Runs its body once, when both devices are there. The managers take the device pointers at that
// point, and a device set afterwards does not rebuild them.
void CGameFrameWithScript::_MakeTalkManagers() {
  if (mouse_ == nullptr || keys_ == nullptr || talk_ != nullptr) return;
  talk_ = std::make_unique<GameLibrary::CTalkManager>(&config_, &texture_pool_, keys_, mouse_, false);
  second_talk_ = std::make_unique<GameLibrary::CTalkManager>(&config_, &texture_pool_, keys_, mouse_, true);
  ApplyPhaseWindow();
}

// ---- Each frame ----

void CGameFrameWithScript::Update() {
  scene_control_->Update();
  // The window's real mode wins over the setting, as when the mode was changed from outside the
  // settings. Code that changes the setting must call ApplyScreenMode before this test, or the
  // setting is put back.
  if (app_ != nullptr && config_.GetSetting(GameLibrary::kConfigDisplayMode) != app_->GetFullScreenMode()) {
    config_.SetSetting(GameLibrary::kConfigDisplayMode, app_->GetFullScreenMode());
    // Both modes are equal by now, so this call only notifies the configuration's listeners.
    ApplyScreenMode();
  }
}

void CGameFrameWithScript::ApplyScreenMode() {
  const int mode = config_.GetSetting(GameLibrary::kConfigDisplayMode);
  if (app_ != nullptr && mode != app_->GetFullScreenMode()) app_->SetFullScreen(mode);
  config_.NotifyUpdate();
}

void CGameFrameWithScript::ClearScreen(DWORD color) {
  if (draw_frame_ != nullptr) draw_frame_->Clear(color);
}

void CGameFrameWithScript::RequestClose() {
  if (app_ != nullptr) app_->Quit();
}

// ---- Scene operations ----

void CGameFrameWithScript::_ReplaceTop(int kind, const std::string& file, const std::string& function) {
  // Pop then push: on an empty stack this is a push.
  game_data_.PopScene();
  game_data_.PushScene(kind, file, function);
}

// Must run before the scene changes, while the play is still on screen. Going from talk to Save
// takes a picture; going from Config to Save takes none, so the thumbnail keeps showing the play
// and not a menu.
void CGameFrameWithScript::_CaptureBeforeMenu(int kind) {
  if (!IsMenuKind(kind)) return;
  if (scene_control_->HasCurrentScene() && IsMenuKind(scene_control_->GetCurrentScene())) return;
  CaptureThumbnail();
}

// All jumps and calls pass through here so that both stacks stay in step. A jump replaces the top
// entry, a call adds one. If only one stack changed, a saved slot would bring back other scenes
// than those that were running.
void CGameFrameWithScript::_Scene(CallForm form, int kind, const std::string& file, const std::string& function,
                                  int mode, int time) {
  if (form == CallForm::kJump) {
    _ReplaceTop(kind, file, function);
  } else {
    game_data_.PushScene(kind, file, function);
  }
  switch (form) {
    case CallForm::kJump: scene_control_->ChangeScene(kind); break;
    case CallForm::kCall: scene_control_->CallScene(kind); break;
    case CallForm::kCallFast: scene_control_->CallSceneKeepAlive(kind); break;
  }
  scene_control_->StartTransition(mode, time);
}

void CGameFrameWithScript::JumpScriptScene(const std::string& file, const std::string& function, int mode,
                                           int time) {
  // Set before the change is asked for, because the factory reads both when it makes the scene.
  current_file_ = file;
  current_function_ = function;
  _Scene(CallForm::kJump, SceneKind_Normal, file, function, mode, time);
}

void CGameFrameWithScript::JumpBuiltinScene(int kind, int mode, int time) {
  _CaptureBeforeMenu(kind);
  _Scene(CallForm::kJump, kind, "", "", mode, time);
}

// The number travels negated, 3 as -3, so that user and built-in scenes share one int; CreateTask
// turns it back.
void CGameFrameWithScript::JumpUserScene(int number, int mode, int time) {
  _CaptureBeforeMenu(-number);
  _Scene(CallForm::kJump, -number, "", "", mode, time);
}

void CGameFrameWithScript::CallScriptScene(const std::string& file, const std::string& function, int mode,
                                           int time) {
  current_file_ = file;
  current_function_ = function;
  _Scene(CallForm::kCall, SceneKind_Normal, file, function, mode, time);
}

void CGameFrameWithScript::CallBuiltinScene(int kind, int mode, int time) {
  _CaptureBeforeMenu(kind);
  _Scene(CallForm::kCall, kind, "", "", mode, time);
}

void CGameFrameWithScript::CallUserScene(int number, int mode, int time) {
  _CaptureBeforeMenu(-number);
  _Scene(CallForm::kCall, -number, "", "", mode, time);
}

void CGameFrameWithScript::CallTalkScene(const std::string& file, bool second, int mode, int time) {
  // The script is handed to the talk manager first, so the scene finds it in place when it starts.
  LoadTalkScript(second, file);
  _Scene(CallForm::kCall, second ? SceneKind_TalkPlayView : SceneKind_Talk, "", "", mode, time);
}

void CGameFrameWithScript::CallFastScriptScene(const std::string& file, const std::string& function, int mode,
                                               int time) {
  current_file_ = file;
  current_function_ = function;
  _Scene(CallForm::kCallFast, SceneKind_Normal, file, function, mode, time);
}

void CGameFrameWithScript::CallFastBuiltinScene(int kind, int mode, int time) {
  _CaptureBeforeMenu(kind);
  _Scene(CallForm::kCallFast, kind, "", "", mode, time);
}

void CGameFrameWithScript::CallFastUserScene(int number, int mode, int time) {
  _CaptureBeforeMenu(-number);
  _Scene(CallForm::kCallFast, -number, "", "", mode, time);
}

void CGameFrameWithScript::CallFastTalkScene(const std::string& file, bool second, int mode, int time) {
  LoadTalkScript(second, file);
  _Scene(CallForm::kCallFast, second ? SceneKind_TalkPlayView : SceneKind_Talk, "", "", mode, time);
}

// The entry that comes to the top supplies the script file and function again, because the scene
// returned to may have to be made anew from them. If the stack is empty after the pop, both keep
// their values.
void CGameFrameWithScript::ReturnScene(int mode, int time) {
  game_data_.PopScene();
  if (const GameLibrary::CGameData::SceneEntry* top = game_data_.GetTopScene()) {
    current_file_ = top->scriptFile;
    current_function_ = top->function;
  }
  scene_control_->ReturnScene();
  scene_control_->StartTransition(mode, time);
}

// Both stacks are emptied together, for the same reason that _Scene changes them together.
void CGameFrameWithScript::ClearSceneStack() {
  game_data_.ClearSceneStack();
  scene_control_->ClearCallStack();
}

// A requested transition counts as well, which covers the time between the request and its start.
bool CGameFrameWithScript::IsTransition() {
  return scene_control_->IsChangingScene() || scene_control_->IsTransitionRequested();
}

// False also when the talk managers do not exist yet.
bool CGameFrameWithScript::LoadTalkScript(bool second, const std::string& file) {
  GameLibrary::CTalkManager* talk = GetTalkManager(second);
  if (talk == nullptr) return false;
  return talk->PlayScript(file.c_str());
}

void CGameFrameWithScript::StopTalkSounds() {
  for (GameLibrary::CTalkManager* talk : {talk_.get(), second_talk_.get()}) {
    if (talk == nullptr) continue;
    talk->FadeMuteSounds(1000);
    talk->StopMsgVoice();
    talk->StopScriptVoice();
  }
}

void CGameFrameWithScript::_PlaySystemSound(Base::Sound::CSoundEx& sound) {
  // Maps the setting's percent onto a level of up to 500: 100 gives 500, 50 gives 250. Multiplying
  // first keeps the integer division from losing the fraction.
  sound.SetVolumeLevel(config_.GetSetting(GameLibrary::kConfigEffectVolume) * 500 / 100);
  sound.SetPanLevel(0);
  sound.Play(false, 0);
}

// System number 6 selects the name. A manager that already has that name is left alone, so scenes
// can call this on each entry without setting the same window again.
void CGameFrameWithScript::ApplyPhaseWindow() {
  const std::string name = GetPhaseWindowName(game_data_.GetSystemInt(6));
  for (GameLibrary::CTalkManager* talk : {talk_.get(), second_talk_.get()}) {
    if (talk != nullptr && talk->GetPhaseWindowName() != name) talk->SetPhaseWindow(name.c_str(), init_.phaseX, init_.phaseY);
  }
}

// ---- Save slots ----

bool CGameFrameWithScript::LoadGameData(const char* path) {
  // Read aside first, so that an unreadable slot leaves the current play untouched.
  GameLibrary::CGameData loaded;
  if (!loaded.Load(path)) {
    Base::Auxiliary::DebugPrint("CGameFrameWithScript::LoadGameData() %s cannot be read; the play is kept", path);
    return false;
  }
  game_data_.Assign(loaded);
  // Only the first talk manager's state belongs to a slot; the second one keeps what it has.
  if (talk_ != nullptr && game_data_.talk != nullptr) talk_->SetData(*game_data_.talk);
  // The save or load screen that was open when the slot was written is not brought back.
  const GameLibrary::CGameData::SceneEntry* top = game_data_.GetTopScene();
  if (top != nullptr && (top->kind == SceneKind_Save || top->kind == SceneKind_Load)) game_data_.PopScene();
  // Fetched again because the pop may have removed the entry that top pointed to.
  top = game_data_.GetTopScene();
  if (top != nullptr) {
    current_file_ = top->scriptFile;
    current_function_ = top->function;
    // Bottom first: the top entry's scene runs, the ones below come back as scenes return.
    std::vector<int> kinds;
    // With Normal, Talk and Save in the slot, Save has been popped and the list is 0, 1: Talk
    // runs, and Normal follows when Talk returns.
    for (const auto& entry : game_data_.scenes) kinds.push_back(entry.kind);
    // Commands and calls from before the load would otherwise mix with the restored list.
    scene_control_->ClearQueuedCommands();
    scene_control_->ClearCallStack();
    scene_control_->CallSceneList(kinds);
    scene_control_->StartTransition(1, 40);
  }
  // A slot with an empty scene stack also counts as loaded: the data is taken over and the running
  // scene stays.
  return true;
}

// The talk state is copied into game_data_ just before writing, since the talk manager holds the
// current one. The container is made on the first save and used again afterwards.
bool CGameFrameWithScript::SaveGameData(const char* path) {
  if (talk_ != nullptr) {
    if (game_data_.talk == nullptr) game_data_.talk = std::make_unique<GameLibrary::TalkManagerData>();
    *game_data_.talk = talk_->GetData();
  }
  return game_data_.Save(path, true);
}

// Draws the scene once more through DrawCapture, scaled to the thumbnail size, then copies the
// result into thumbnail_. The steps are chained, so the first failure skips the rest and the
// result is false.
bool CGameFrameWithScript::CaptureThumbnail() {
  if (draw_frame_ == nullptr) return false;
  bool done = false;
  G3::CD3DSurface small;
  if (G3::CaptureScaledFrame(*draw_frame_, [this] { DrawCapture(); }, init_.thumbnailWidth, init_.thumbnailHeight, 0,
                             small) &&
      thumbnail_.Create(init_.thumbnailWidth, init_.thumbnailHeight, false, false, D3DFMT_A8R8G8B8, false) &&
      Base::Graphics::Graphics2D::CopySurface(&small, &thumbnail_, 0, 0,
                                              RECT{0, 0, init_.thumbnailWidth, init_.thumbnailHeight})) {
    // The copy converts from the render target's format (16 bits on a 16-bit desktop); the
    // picture is stored opaque whatever alpha the target held.
    for (int y = 0; y < init_.thumbnailHeight; ++y) {
      // Each row is found through the pitch, since a row in memory can be longer than its visible
      // pixels.
      auto* to = reinterpret_cast<uint32_t*>(thumbnail_.GetBits() + static_cast<ptrdiff_t>(y) * thumbnail_.GetPitch());
      // Sets only the alpha byte: 0x00123456 becomes 0xFF123456.
      for (int x = 0; x < init_.thumbnailWidth; ++x) to[x] |= 0xFF000000u;
    }
    done = true;
  }
  if (!done) Base::Auxiliary::DebugPrint("CGameFrameWithScript::CaptureThumbnail() no thumbnail was made");
  return done;
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
