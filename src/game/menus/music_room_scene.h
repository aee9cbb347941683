// The music room: the tracks of the sound list that have been heard, played on a channel of the
// room's own with previous / pause / play / stop / next, continuous and shuffle switches and a
// volume slider. The application's music and talk sounds fade out while it is open and come
// back once, whichever way the player leaves.
#pragma once

#include <memory>
#include <vector>

#include "audio/sound_ex.h"
#include "core/counter.h"
#include "core/random.h"
#include "game/button_manager.h"
#include "game/game_task.h"
#include "game/menu_bar.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/rotate_slide_motion_texture.h"

class CConfirmationWindow;

class CSoundViewScene : public IGameTask {
 public:
  // The values double as sprite column, glow strip and left-to-right place of each button, so
  // reordering them changes the screen.
  enum PlayButton { kPrevious = 0, kPause = 1, kPlay = 2, kStop = 3, kNext = 4, kContinuous = 5, kShuffle = 6 };
  static constexpr int kPlayButtons = 7;

  CSoundViewScene();
  // Defined in the .cpp, where CConfirmationWindow is a complete type; unique_ptr cannot delete it
  // through the forward declaration alone.
  ~CSoundViewScene() override;
  CSoundViewScene(const CSoundViewScene&) = delete;
  CSoundViewScene& operator=(const CSoundViewScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  void Play();
  void Pause();
  void Stop();
  void Next();
  void Previous();
  void SelectTrack(int track);
  void SetShuffle(bool on);
  void Reshuffle();
  void PlayTrack(int track);
  void AutoAdvance();
  void Relayout();
  void RestoreMusic();

  // For the screen's checks.
  int GetTrackCount() const { return track_count_; }
  int GetCurrentTrack() const { return current_; }
  bool IsPlayingFlag() const { return playing_; }
  bool IsPausedFlag() const { return paused_; }
  bool IsShuffle() const { return shuffle_; }
  bool IsRepeat() const { return repeat_; }
  bool IsRestorePending() const { return restore_pending_; }
  int GetShufflePosition() const { return shuffle_position_; }
  const std::vector<int>& GetPlayOrder() const { return order_; }
  int GetColumnHeight() const;
  GameSdk::Objects::CButton& GetPlayButton(int i) { return play_buttons_[i]; }
  // No range check: i must be from 0 to GetTrackCount() - 1.
  GameSdk::Objects::CButton& GetTrackButton(int i) { return tracks_[static_cast<size_t>(i)]; }
  GameSdk::Sound::CSoundEx& GetRoomSound() { return room_sound_; }
  CMenuBar& GetMenuBar() { return menu_bar_; }
  CConfirmationWindow* GetConfirmation() { return confirmation_.get(); }

 private:
  float _Scale() const;
  bool _Heard(int track) const;
  int _FirstHeard() const;
  void _Move(int step);
  void _PlaceTrack(int track);

  std::unique_ptr<CConfirmationWindow> confirmation_;
  CMenuBar menu_bar_;
  GameSdk::G3::CTextureMulti background_;
  GameSdk::G3::CTextureMulti filter_;
  GameSdk::G3::CTextureMulti overlay_;
  GameSdk::G3::CTextureMulti emblem_sheet_;
  GameSdk::Objects::CDivideTexture emblem_cells_;
  GameSdk::G3::CTextureMulti band_;
  GameSdk::G3::CTextureMulti panel_;
  GameSdk::G3::CTextureMulti play_sheet_;
  GameSdk::Objects::CButton play_buttons_[kPlayButtons];
  CButtonManager play_manager_;
  GameSdk::G3::CTextureMulti slider_bar_;
  GameSdk::G3::CTextureMulti slider_fill_;
  GameSdk::G3::CTextureMulti knob_;
  GameSdk::G3::CTextureMulti glow_sheet_;
  GameSdk::Objects::CRotateFade2MotionTexture glows_[kPlayButtons + 1];
  GameSdk::G3::CTextureMulti backdrop_;
  GameSdk::G3::CTextureMulti track_sheet_;
  // One button for each entry of the sound list, heard or not, so a track number is also the index
  // here.
  std::vector<GameSdk::Objects::CButton> tracks_;
  CButtonManager track_manager_;
  GameSdk::G3::CTextureMulti caption_frame_;
  GameSdk::G3::CTextureMulti caption_sheet_;
  GameSdk::Objects::CDivideTexture caption_cells_;
  int track_count_ = 0;
  bool dragging_ = false;
  GameSdk::Sound::CSoundEx room_sound_;
  // A track number, not a place in order_; -1 means none chosen yet.
  int current_ = -1;
  // Place in order_ that the next shuffled step starts from. Outside shuffle, stepping and
  // selecting leave it alone, and Reshuffle brings it back in line with current_.
  int shuffle_position_ = 0;
  // A permutation of all track numbers, unheard ones included; _Move passes over those.
  std::vector<int> order_;
  // True from Play until Stop, pauses included.
  bool playing_ = false;
  // Set only while playing_ is true; tells Play to resume instead of opening the file.
  bool paused_ = false;
  bool music_was_playing_ = false;
  bool shuffle_ = false;
  // True starts the same track again when it ends. It has no effect while shuffle_ is set.
  bool repeat_ = true;
  // Set near the end of Init and cleared by the first RestoreMusic.
  bool restore_pending_ = false;
  // The volume Update last gave the channel. -1 lies outside the slider's 0-100, so the first
  // comparison applies the setting.
  int applied_volume_ = -1;
  LumoGameSDK4th::Base::Math::CLinearCounter spin_;
  bool spin_again_ = false;
  LumoGameSDK4th::Base::Math::CRandom random_;
};
