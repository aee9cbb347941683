// The music room (kind 6): a button for every heard track of the sound list, laid out by
// "cfg\SoundViewScene.ini", played on a player of the room's own with play, pause, stop,
// previous, next, random and repeat. The talk sounds fade out while the room is open and back
// in when it is left, however it is left.
#pragma once

#include <memory>
#include <vector>

#include "audio/sound_ex.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/layout_screen_parts.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CExecuteSoundViewScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\SoundViewScene.ini";
  static constexpr int kSlots = LayoutPageGrid::kMaxSlots;
  enum PlayerButton { kPlay = 30, kPause = 31, kStop = 32, kPrev = 33, kNext = 34, kRandom = 35, kRepeat = 36 };
  static constexpr int kLeaveFadeMs = 300;
  static constexpr int kTalkFadeMs = 1000;

  CExecuteSoundViewScene() = default;
  ~CExecuteSoundViewScene() override;
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData& config) override;

  void SelectCategory(int category);
  void SelectPage(int page);
  void SelectTrack(int track);
  void Play();
  void Pause();
  void Stop();
  void Prev();
  void Next();
  void SetRandom(bool on);
  void SetRepeat(bool on);
  void Shuffle();
  void Leave();

  int GetCurrentTrack() const { return current_; }
  int GetPage() const { return page_; }
  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return paused_; }
  bool IsRandom() const { return random_; }
  bool IsRepeat() const { return repeat_; }
  bool HasLeft() const { return left_; }
  int GetLeaveCount() const { return leave_count_; }
  const std::vector<int>& GetShuffleOrder() const { return order_; }
  Base::Sound::CSoundEx& GetPlayer() { return player_; }
  CGameScript_ButtonSpriteTask* GetTrackButton(int j) { return tracks_[j].get(); }
  CLayoutScreenParts* GetParts() { return parts_.get(); }
  const SoundViewLayout& GetLayout() const { return layout_; }

 private:
  int _TrackCount() const;
  bool _Heard(int track) const;
  int _Volume() const;
  void _PlayFile(int track);
  void _Step(int dir);
  void _StartExitFade();

  SoundViewLayout layout_;
  std::unique_ptr<CLayoutScreenParts> parts_;
  std::unique_ptr<CGameScript_ButtonSpriteTask> tracks_[kSlots];
  std::unique_ptr<CGameScript_DivideSpriteTask> pictures_[10];  // 0-2 states, 9 caption
  int category_ = 0;
  int page_ = 0;
  int current_ = -1;
  int shuffle_position_ = 0;
  std::vector<int> order_;
  bool playing_ = false, repeat_ = false, random_ = false, paused_ = false, left_ = false;
  int leave_count_ = 0;
  bool built_ = false;
  bool listening_ = false;
  Base::Sound::CSoundEx player_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
