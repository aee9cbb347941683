// One talk (ADV) scene: it owns the picture, message, sound and choice managers and the
// command control of the running script, decides each frame whether the script may go on,
// turns the player's input into talk actions (waits, paging, log, skip and auto mode) and
// draws the scene in its fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/input.h"
#include "audio/sound_ex.h"
#include "objects/task.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/script_command_control.h"
#include "talk/talk_manager_data.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_selection_manager.h"
#include "talk/talk_sound_manager.h"
#include "talk/talk_translator_factory.h"

namespace LumoGameSDK4th::GameLibrary {

// The particle set-up of a particle command (and of its preload): pictures s0-s4, times p2 and
// p7 in ms, then p8, p9, p3, p4, p5.
ParticleInitializeInfo MakeParticleInitializeInfo(const SCRIPT_COMMAND& command);

class CTalkManager : public GameBase::ITask, public INotifyUpdateConfig {
 public:
  // Game keys read here.
  enum GameKey : BYTE { kKeyOk = 0, kKeyNo = 1, kKeyPageUp = 2, kKeyPageDown = 3, kKeySkip = 4 };
  // The black colour layer under everything.
  static constexpr int kBaseLayer = -999999;
  // The layer whose movie or slash effect the movie wait waits for.
  static constexpr int kMovieWaitLayer = 100001;
  // The read mark of a script played to its end.
  static constexpr uint32_t kScriptEndId = 0xFFFFFFFEu;
  // Names a multi-voice command queues at the most.
  static constexpr int kMaxVoiceQueue = 20;

  // pool is handed to the picture manager; keys and pointer may be null (no keys, no wheel).
  CTalkManager(CConfigData* config, GameBase::CTexturePool* pool, Base::Input::CVirtualKey* keys,
               Base::Input::IMouse* pointer, bool replayMode);
  ~CTalkManager() override;
  CTalkManager(const CTalkManager&) = delete;
  CTalkManager& operator=(const CTalkManager&) = delete;

  // ---- The task ----
  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}
  void DrawCapture() override;

  // ---- Script ----
  bool PlayScript(const char* fileName);
  bool PlayScriptAt(const char* fileName, uint32_t id);
  // Back to a blank black screen; skip and auto mode stay.
  void Reset();
  TalkManagerData GetData();
  void SetData(const TalkManagerData& record);
  // The talk wait (or the movie wait) holds the script.
  bool IsWaiting();
  bool IsScriptEnded() const { return script_ended_; }

  // ---- Flags the owning scene sets for one frame ----
  void SetPaused(bool on) { paused_ = on; }
  bool IsPaused() const { return paused_; }
  void SetHideWindow(bool on) { hide_window_ = on; }
  void SetRightButtonTaken(bool on) { right_button_taken_ = on; }
  bool IsRightButtonTaken() const { return right_button_taken_; }
  bool IsReplayMode() const { return replay_mode_; }
  bool IsWindowShown() const { return window_shown_; }
  void SetWindowShown(bool on) { window_shown_ = on; }
  bool GetSkipMode() const { return data_.skipMode; }
  void SetSkipMode(bool on) { data_.skipMode = on; }
  bool GetAutoMode() const { return data_.extra[TalkManagerData::kExtraAutoMode] != 0; }
  void SetAutoMode(bool on) { data_.extra[TalkManagerData::kExtraAutoMode] = on ? 1 : 0; }

  // ---- What the translators use ----
  CTalkCgImageManager* GetPictureManager() const { return pictures_; }
  CTalkMessageManager* GetMessageManager() const { return messages_; }
  CTalkSoundManager* GetSoundManager() const { return sounds_; }
  CTalkSelectionManager* GetSelectionManager() const { return choices_; }
  CScriptCommandControl* GetCommandControl() const { return control_; }
  CConfigData* GetConfig() const { return config_; }
  Base::Input::CVirtualKey* GetKeys() const { return keys_; }
  Base::Input::IMouse* GetPointer() const { return pointer_; }
  // The live save record (script name, command id, talk wait, skip and auto mode).
  TalkManagerData& GetLiveData() { return data_; }
  const std::string& GetScriptName() const { return data_.scriptName; }
  int32_t GetSetting(int index) const { return config_ != nullptr ? config_->GetSetting(index) : 0; }
  int32_t GetFrameRate() const { return config_ != nullptr ? config_->GetFrameRate() : 0; }
  int32_t GetScreenWidth() const { return config_ != nullptr ? config_->GetScreenWidth() : 0; }
  int32_t GetScreenHeight() const { return config_ != nullptr ? config_->GetScreenHeight() : 0; }
  bool IsScreenEffectsOn() const { return GetSetting(kConfigScreenEffects) != 0; }
  // frames x the effect-speed setting / 100, truncated.
  int ScaleByEffectSpeed(int frames) const;
  // FPS x ms / 1000 (integer arithmetic).
  int MsToFrames(int ms) const;

  // waitFrames = frames, scaled by the effect speed unless fixed; the four flags stored.
  void SetWait(bool fixed, int frames, bool waitForClick, bool leftClickEnds, bool rightClickEnds);
  // Ends the talk wait entirely.
  void EndWait();
  void SetMovieWait(bool on) { data_.movieWait = on; }

  // Layer operations. Appear starts the layer's show motion with screen effects on, else
  // finishes it at once.
  void DeleteLayer(int layer, bool now);
  bool PutColorLayer(int layer, bool now, uint32_t color, int width, int height);
  bool PutTextLayer(int layer, bool now, const char* file, uint32_t a, uint32_t d, int e, int f, int b, int c);
  void SetLayerPosition(int layer, int x, int y);
  void SetLayerRotate(int layer, int angle, int cx, int cy);
  SIZE GetLayerSize(int layer);
  void AppearLayer(int layer);
  // frames (each time of the fade) x the effect-speed setting / 100.
  bool StartTransition(int kind, int frames);
  bool StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames, int fadeInFrames);
  void EndTransition();

  // ---- Message window and messages ----
  void ShowMsgWindow();
  // Shows the message just given to the message manager (typing or all at once).
  void ShowMessage();
  void SetPhaseWindow(const char* fileName, int x, int y);
  std::string GetPhaseWindowName() const;
  void SyncMsgWindowShown();
  // autoCount from the text of a new message and the auto speed.
  void SetAutoCount(const std::string& text);
  int GetAutoCount() const { return auto_count_; }

  // ---- Sounds ----
  // Records the file as heard, then opens it on the channel.
  bool OpenSound(int kind, int channel, const char* file);
  void StopAllSoundOfKind(int kind, int ms);
  bool IsSoundPlaying(int kind, int channel);
  void FadeMuteSounds(int ms);
  void FadeRestoreSounds(int ms);
  // Stops the manager's own voice and empties the voice queue.
  void StopScriptVoice();
  void ClearVoiceQueue();
  void AddVoiceQueue(const std::string& file);
  void StartVoiceQueue(int volume, int pan);
  bool IsVoiceQueueActive() const { return voice_queue_active_; }
  const std::vector<std::string>& GetVoiceQueue() const { return voice_queue_; }
  int GetVoiceQueueIndex() const { return voice_queue_index_; }
  Base::Sound::CSoundEx& GetScriptVoice() { return script_voice_; }

  // ---- Input, skip, auto, log ----
  // True when nothing of the input is left over.
  bool Input(bool left, bool right, int x, int y);
  bool IsSkipping();
  bool IsAutoReady();
  void OnUpdateConfig(CConfigData& config) override;
  void UpdateMsgButtons();
  void LogScrollForward();
  void LogScrollBack();
  void CloseLog();
  bool IsLogOpen() const;
  void ReplayVoice();
  void StopMsgVoice();
  bool IsMsgButtonEntered(int index);
  bool IsMsgButtonSelected(int index);
  bool IsMsgButtonTurnedOn(int index);
  bool IsMsgButtonTurnedOff(int index);
  bool IsMsgButtonDisabled(int index);
  void SelectMsgButton(int index);
  void ResetMsgButton(int index);
  void DisableMsgButton(int index);

 private:
  // The black base layer, shown at once, with the transition ended.
  void _PutBase();
  // Drops the file pool's requests, the pending picture loads and the sound preloads.
  void _DropPending();
  bool _Play(const char* fileName, uint32_t id);
  void _VoiceQueueStep();
  void _PlayQueued(const std::string& file);
  // Message input of a frame; true when it acted.
  bool _MessageInput(bool left, bool right);
  void _OpenLogAtNewest();
  int _Wheel() const;
  bool _KeyDown(BYTE key) const;
  bool _KeyPressed(BYTE key) const;
  GameBase::CButton* _MsgButton(int index) const;
  int _VoiceTypeSetting(int voiceType) const;

  std::vector<std::string> voice_queue_;
  int voice_queue_index_ = 0;
  bool voice_queue_active_ = false;
  int voice_queue_volume_ = 0;
  int voice_queue_pan_ = 0;
  Base::Sound::CSoundEx script_voice_;
  bool paused_ = false;
  bool hide_window_ = false;
  bool right_button_taken_ = false;
  bool replay_mode_;
  int auto_count_ = 0;
  CTalkCgImageManager* pictures_ = nullptr;
  CTalkMessageManager* messages_ = nullptr;
  CTalkSoundManager* sounds_ = nullptr;
  CTalkSelectionManager* choices_ = nullptr;
  GameBase::CTexturePool* picture_context_;
  CConfigData* config_;
  Base::Input::CVirtualKey* keys_;
  Base::Input::IMouse* pointer_;
  CScriptCommandControl* control_ = nullptr;
  CTalkTranslatorFactory factory_;
  bool script_ended_ = false;
  TalkManagerData data_;
  bool window_shown_ = true;
};

}  // namespace LumoGameSDK4th::GameLibrary
