/*
 * Plays the heard tracks on room_sound_ and turns input into changes of track. Init fades the
 * application's sounds out, loads the pictures and lays out the buttons; Update then feeds the
 * mouse to the managers and turns presses into Play, Pause, Stop, _Move or SelectTrack. These
 * share current_, playing_ and paused_, and a change of track during playback goes through Stop
 * and then Play so that the new file is opened. AutoAdvance polls the channel to decide what
 * follows a finished track. RestoreMusic serves both ways out of the room.
 */
#include "game/menus/music_room_scene.h"

#include <algorithm>
#include <cmath>

#include "core/debug_print.h"
#include "game/app.h"
#include "game/menus/menu_drawing.h"
#include "game/confirmation_window.h"
#include "game/random_background.h"
#include "game/title_sub_menu_mark.h"
#include "game/unit_seed.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/talk_sound_manager.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr int kMusicRoomKeyOk = 0;
constexpr int kMusicRoomKeyCancel = 1;
constexpr int kMusicRoomConfigVolume = 60;
constexpr int kMusicRoomConfigBgm = 8;
constexpr int kMusicRoomConfigEffects = 13;
constexpr int kMusicRoomConfigTall = 52;
constexpr int kMusicRoomFadeMs = 500;

// A picture that did not load is passed over, so the rest of the screen still draws.
void MusicRoomDraw(g3::CTextureMulti& picture, const D3DXMATRIX* scale, float s, float x, float y) {
  if (!picture.IsCreated()) return;
  const D3DXMATRIX world = PlaceMenuItem(scale, s, x, y);
  picture.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, 0xFFFFFFFFu);
}

// Shared by every music room, seeded at its first use.
LumoGameSDK4th::Base::Math::CRandom& MusicRoomShuffleRandom() {
  static LumoGameSDK4th::Base::Math::CRandom random;
  return random;
}

// Fades the sounds of both talk managers out or back in; a manager that is null or has no sound
// manager is passed over.
void MusicRoomTalkSounds(CApp* app, bool restore) {
  for (auto* talk : {app->m_TalkManager.get(), app->m_PlayViewTalkManager.get()}) {
    if (talk == nullptr || talk->GetSoundManager() == nullptr) continue;
    if (restore) {
      talk->GetSoundManager()->FadeRestoreAll(kMusicRoomFadeMs);
    } else {
      talk->GetSoundManager()->FadeMuteAll(kMusicRoomFadeMs);
    }
  }
}

}  // namespace

CSoundViewScene::CSoundViewScene() = default;

// The managers are emptied while the buttons whose addresses they were given still exist.
CSoundViewScene::~CSoundViewScene() {
  play_manager_.Clear();
  track_manager_.Clear();
  confirmation_.reset();
}

float CSoundViewScene::_Scale() const {
  return MenuScreenScale(GetMediator());
}

// The range is tested before the mark is looked up, so -1 (no track) simply counts as unheard.
bool CSoundViewScene::_Heard(int track) const {
  return track >= 0 && track < track_count_ && GetMediator()->m_ConfigData.GetSoundHeardMark(track) != 0;
}

int CSoundViewScene::_FirstHeard() const {
  for (int i = 0; i < track_count_; ++i) {
    if (_Heard(i)) return i;
  }
  return -1;
}

// Columns of t / 3 buttons; a room of one or two tracks gets one column rather than none.
int CSoundViewScene::GetColumnHeight() const { return std::max(1, track_count_ / 3); }

// Tracks fill one column downwards before the next begins. With 20 tracks a column holds 6: track
// 13 is in column 2, row 1, counted from 0, at logical (721, 155), and tracks 18 and 19 spill into
// a fourth column.
void CSoundViewScene::_PlaceTrack(int i) {
  const float s = _Scale();
  CButton& b = tracks_[static_cast<size_t>(i)];
  const int f = GetColumnHeight();
  const int x = static_cast<int>(static_cast<float>(163 + 279 * (i / f)) * s);
  const int y = static_cast<int>(static_cast<float>(108 + 47 * (i % f)) * s);
  b.SetPosition(x, y);
  const SIZE cell = b.GetSize();
  b.SetHitRect(x, y, x + static_cast<int>(static_cast<float>(cell.cx) * s),
               y + static_cast<int>(static_cast<float>(cell.cy) * s));
}

void CSoundViewScene::Init() {
  CApp* app = GetMediator();
  const float s = _Scale();
  // Read before the fade starts, because RestoreMusic needs to know whether there was music to
  // bring back.
  music_was_playing_ = app->m_BgmSound.IsPlaying();
  app->m_BgmSound.FadeOutStop(kMusicRoomFadeMs);
  MusicRoomTalkSounds(app, false);

  confirmation_ = std::make_unique<CConfirmationWindow>(app);
  menu_bar_.SetMediator(app);
  menu_bar_.Init();
  menu_bar_.SetConfirmationWindow(confirmation_.get());
  menu_bar_.GetButton(CMenuBar::kSoundView).Select();
  shuffle_ = false;
  repeat_ = true;
  dragging_ = false;

  LoadMenuPicture(background_, PickRandomBackground(random_, kRandomBackground), "CSoundViewScene");
  LoadMenuPicture(filter_, PickRandomBackground(random_, kRandomFilter), "CSoundViewScene");
  LoadMenuPicture(overlay_, "obj\\e000_000.bmp", "CSoundViewScene");
  LoadMenuPicture(emblem_sheet_, "obj\\e000_001.bmp", "CSoundViewScene");
  emblem_cells_.Set(emblem_sheet_.IsCreated() ? &emblem_sheet_ : nullptr, 6, 1);
  if (app->m_ConfigData.GetSetting(kMusicRoomConfigTall) == 1) LoadMenuPicture(band_, "obj\\m000_000.bmp", "CSoundViewScene");
  LoadMenuPicture(panel_, "obj\\g003_000.bmp", "CSoundViewScene");
  LoadMenuPicture(play_sheet_, "obj\\g003_001.bmp", "CSoundViewScene");
  LoadMenuPicture(glow_sheet_, "obj\\g003_002.bmp", "CSoundViewScene");
  const SIZE glow = glow_sheet_.IsCreated() ? glow_sheet_.GetSize() : SIZE{0, 0};
  // The glow sheet is cut into eight strips side by side: 0-6 for the play buttons, 7 for the
  // volume slider.
  const int w = glow.cx / 8;
  play_manager_.Clear();
  for (int o = 0; o < kPlayButtons; ++o) {
    CButton& b = play_buttons_[o];
    b.Clear();
    if (play_sheet_.IsCreated()) b.Create(&play_sheet_, 7, 5, o, 0, o, 1, o, 2, o, 3, o, 4);
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
    const int x = static_cast<int>(static_cast<float>(443 + 70 * o) * s);
    const int y = static_cast<int>(614.0f * s);
    b.SetPosition(x, y);
    const SIZE cell = b.GetSize();
    b.SetHitRect(x, y, x + static_cast<int>(static_cast<float>(cell.cx) * s),
                 y + static_cast<int>(static_cast<float>(cell.cy) * s));
    glows_[o].SetTexture(glow_sheet_.IsCreated() ? &glow_sheet_ : nullptr);
    glows_[o].SetRect(o * w, 0, (o + 1) * w, glow.cy);
    glows_[o].SetAlpha(255);
    glows_[o].SetFrames(15);
    // Glow 2 starts at logical x 447, which is 136 left of its button at 583, and 144 above it.
    glows_[o].SetPosition(static_cast<int>(static_cast<float>(307 + 70 * o) * s), static_cast<int>(470.0f * s));
    play_manager_.AddButton(&b, &glows_[o]);
  }
  // Nothing in this class unselects previous and next, so they have to release by themselves.
  play_buttons_[kPrevious].SetAutoRelease(true);
  play_buttons_[kNext].SetAutoRelease(true);
  // These three are switches: Update acts on their release as well as on their press.
  for (int o : {kPause, kContinuous, kShuffle}) play_buttons_[o].SetSelectedEnabled(true);

  LoadMenuPicture(backdrop_, "obj\\g000_000.bmp", "CSoundViewScene");
  LoadMenuPicture(track_sheet_, "obj\\g000_001.bmp", "CSoundViewScene");
  track_count_ = static_cast<int>(app->m_ConfigData.GetSoundEntries().size());
  // Sized in one go before the manager is given the elements' addresses; growing the vector later
  // could move the buttons.
  tracks_ = std::vector<CButton>(static_cast<size_t>(track_count_));
  track_manager_.Clear();
  for (int i = 0; i < track_count_; ++i) {
    CButton& b = tracks_[static_cast<size_t>(i)];
    if (track_sheet_.IsCreated()) b.Create(&track_sheet_, track_count_, 5, i, 0, i, 1, i, 2, i, 3, i, 4);
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
    _PlaceTrack(i);
    track_manager_.AddButton(&b, nullptr);
  }
  LoadMenuPicture(caption_frame_, "obj\\g001_000.bmp", "CSoundViewScene");
  LoadMenuPicture(caption_sheet_, "obj\\g001_001.bmp", "CSoundViewScene");
  caption_cells_.Set(caption_sheet_.IsCreated() ? &caption_sheet_ : nullptr, std::max(1, track_count_), 1);
  LoadMenuPicture(slider_bar_, "obj\\g002_000.bmp", "CSoundViewScene");
  LoadMenuPicture(slider_fill_, "obj\\g002_002.bmp", "CSoundViewScene");
  LoadMenuPicture(knob_, "obj\\g002_001.bmp", "CSoundViewScene");
  glows_[7].SetTexture(glow_sheet_.IsCreated() ? &glow_sheet_ : nullptr);
  glows_[7].SetRect(7 * w, 0, 8 * w, glow.cy);
  glows_[7].SetAlpha(255);
  glows_[7].SetFrames(15);
  for (CButtonManager* m : {&play_manager_, &track_manager_}) {
    m->SetMediator(app);
    m->SetActive(true);
  }
  order_.assign(static_cast<size_t>(track_count_), 0);
  for (int i = 0; i < track_count_; ++i) order_[static_cast<size_t>(i)] = i;
  // Comes before the test for heard tracks: Stop selects its own button, and a room with nothing
  // to play then disables all seven.
  Stop();
  if (_FirstHeard() < 0) {
    for (CButton& b : play_buttons_) b.Disable();
  }
  Relayout();
  restore_pending_ = true;
  spin_.Set(360, -360, 15);
  spin_again_ = false;
}

void CSoundViewScene::Restore() {
  if (confirmation_ != nullptr) confirmation_->Restore();
}

// Unheard tracks are parked off screen with an empty hit rectangle so that the mouse cannot reach
// them; among the heard ones only current_ is selected. Has to run after current_ changes, or the
// old button stays lit.
void CSoundViewScene::Relayout() {
  for (int i = 0; i < track_count_; ++i) {
    CButton& b = tracks_[static_cast<size_t>(i)];
    if (_Heard(i)) {
      _PlaceTrack(i);
      if (i == current_) {
        b.Select();
      } else {
        b.Unselect();
      }
    } else {
      b.Disable();
      b.SetPosition(CButtonManager::kOffScreen, CButtonManager::kOffScreen);
      b.SetHitRect(CButtonManager::kOffScreen, CButtonManager::kOffScreen, CButtonManager::kOffScreen,
                   CButtonManager::kOffScreen);
    }
  }
}

// Starts current_, or the first heard track when none is chosen; with nothing heard it ends in
// Stop. A paused channel is replayed, otherwise the file is opened anew, so a caller that has
// changed the track must call Stop first to clear paused_.
void CSoundViewScene::Play() {
  play_buttons_[kPlay].Select();
  play_buttons_[kPause].Unselect();
  play_buttons_[kStop].Unselect();
  if (current_ < 0) current_ = _FirstHeard();
  if (current_ < 0) {
    Stop();
    return;
  }
  if (paused_) {
    room_sound_.Replay();
  } else {
    PlayTrack(current_);
  }
  playing_ = true;
  paused_ = false;
  Relayout();
}

// Only a started track can be paused; otherwise the buttons go back to the stopped state. playing_
// stays true, so that moving to another track during a pause starts that track.
void CSoundViewScene::Pause() {
  if (!playing_) {
    Stop();
    return;
  }
  play_buttons_[kPlay].Unselect();
  play_buttons_[kPause].Select();
  play_buttons_[kStop].Unselect();
  playing_ = true;
  paused_ = true;
  room_sound_.Pause();
}

void CSoundViewScene::Stop() {
  play_buttons_[kPlay].Unselect();
  play_buttons_[kPause].Disable();
  play_buttons_[kStop].Select();
  playing_ = false;
  paused_ = false;
  room_sound_.FadeOutStop(kMusicRoomFadeMs);
}

// Steps by +1 or -1 through the list, or through order_ when shuffling, passing over unheard
// tracks. With no current track the plain list begins at the first heard one, whatever the step.
void CSoundViewScene::_Move(int step) {
  const int t = track_count_;
  if (t <= 0) return;
  if (shuffle_) {
    if (current_ < 0) {
      shuffle_position_ = 0;
    } else {
      // At most t tries, so the search comes back to where it began when no other track is heard.
      // Adding t keeps the sum from going negative: a step of -1 from position 0 of 20 gives 19.
      for (int n = 0; n < t; ++n) {
        shuffle_position_ = (shuffle_position_ + step + t) % t;
        if (_Heard(order_[static_cast<size_t>(shuffle_position_)])) break;
      }
    }
    current_ = order_[static_cast<size_t>(shuffle_position_)];
  } else if (current_ < 0) {
    current_ = _FirstHeard();
    if (current_ < 0) return;
  } else {
    int i = current_;
    for (int n = 0; n < t; ++n) {
      i = (i + step + t) % t;
      if (_Heard(i)) break;
    }
    current_ = i;
  }
  Relayout();
  // In a stopped room only the selection moves.
  if (playing_) {
    Stop();
    Play();
  }
}

void CSoundViewScene::Next() { _Move(1); }
void CSoundViewScene::Previous() { _Move(-1); }

void CSoundViewScene::SelectTrack(int track) {
  if (track < 0 || track >= track_count_) return;
  // The shuffle position follows the choice: with the order 3, 0, 2, 1, choosing track 2 gives
  // position 2, and Next goes on to track 1 if it has been heard.
  if (shuffle_) {
    const auto at = std::find(order_.begin(), order_.end(), track);
    shuffle_position_ = at != order_.end() ? static_cast<int>(at - order_.begin()) : 0;
  }
  current_ = track;
  Relayout();
  if (playing_ || paused_) {
    Stop();
    Play();
  }
}

// Shuffle and continuous exclude each other, so the continuous switch is let go here.
void CSoundViewScene::SetShuffle(bool on) {
  if (on) {
    play_buttons_[kShuffle].Select();
  } else {
    play_buttons_[kShuffle].Unselect();
  }
  shuffle_ = on;
  Reshuffle();
  repeat_ = true;
  play_buttons_[kContinuous].Unselect();
}

// Starts from the list order and swaps each place with a random one. shuffle_position_ then
// follows current_ to its new place, so the next step starts from the track in hand. With no
// tracks the loops do not run and the modulo by t is not reached.
void CSoundViewScene::Reshuffle() {
  const int t = track_count_;
  for (int i = 0; i < t; ++i) order_[static_cast<size_t>(i)] = i;
  auto& random = MusicRoomShuffleRandom();
  for (int i = 0; i < t; ++i) {
    const int j = static_cast<int>(random.GenRand() % static_cast<uint32_t>(t));
    std::swap(order_[static_cast<size_t>(i)], order_[static_cast<size_t>(j)]);
  }
  shuffle_position_ = 0;
  if (current_ >= 0) {
    const auto at = std::find(order_.begin(), order_.end(), current_);
    if (at != order_.end()) shuffle_position_ = static_cast<int>(at - order_.begin());
  }
}

// Opens and starts a file without touching buttons or flags, which lets AutoAdvance restart a
// track with the switches left as they are.
void CSoundViewScene::PlayTrack(int track) {
  CApp* app = GetMediator();
  const std::string file = app->m_ConfigData.GetSoundFileName(track);
  if (!room_sound_.Open(file.c_str())) {
    GameSdk::Aux::DebugPrint("CSoundViewScene : 曲を開けません : %s", file.c_str());
  }
  // The percentage becomes a level in thousandths: 60 gives 600.
  room_sound_.SetVolumeLevel(app->m_ConfigData.GetSetting(kMusicRoomConfigVolume) * 1000 / 100);
  room_sound_.Play(false, 0);
}

// A track that should be playing while its channel is silent has ended. Shuffle and continuous
// then move on through Next; otherwise the same track starts again.
void CSoundViewScene::AutoAdvance() {
  if (!playing_ || paused_ || room_sound_.IsPlaying()) return;
  if (shuffle_ || !repeat_) {
    Next();
  } else {
    PlayTrack(current_);
  }
}

// Both ways out call this, and the menu bar's may do so frame after frame, so the flag lets only
// the first call through.
void CSoundViewScene::RestoreMusic() {
  if (!restore_pending_) return;
  CApp* app = GetMediator();
  room_sound_.FadeOutStop(kMusicRoomFadeMs);
  if (music_was_playing_) {
    // This file is opened whatever was playing before. The level is the music setting out of 500:
    // 80 gives 400.
    app->m_BgmSound.Open("bgm\\bgm09.ogg");
    app->m_BgmLevelScale = 500;
    app->m_BgmSound.SetVolumeLevel(app->m_ConfigData.GetSetting(kMusicRoomConfigBgm) * 500 / 100);
    app->m_BgmSound.PlayFadeIn(0, kMusicRoomFadeMs, 0);
  }
  MusicRoomTalkSounds(app, true);
  restore_pending_ = false;
}

void CSoundViewScene::Update() {
  CApp* app = GetMediator();
  int mx = 0, my = 0;
  app->m_Mouse.GetPosition(mx, my);
  const bool decide = app->m_VirtualKey.IsPressed(kMusicRoomKeyOk);
  menu_bar_.Update();
  confirmation_->UpdateMouse(decide ? 1 : 0, mx, my);
  confirmation_->Update();
  // Has to come before the early return for scene changes, or leaving by the menu bar could pass
  // without the music being restored.
  if (menu_bar_.IsLeaving()) RestoreMusic();
  spin_.Next();
  const int chosen = menu_bar_.GetChosenButton();
  // The first choice among bar buttons 0-5 spins the emblem once more; later ones do not, as only
  // Init resets spin_again_.
  if (!spin_again_ && chosen >= 0 && chosen <= 5) {
    spin_again_ = true;
    spin_.Set(360, -360, 15);
  }
  GameSdk::Objects::CSceneTaskControl* control = app->m_SceneControl;
  // During a scene change or transition the play and track buttons, the slider and the track
  // advance all stand still.
  if (control != nullptr && (control->IsChangingScene() || control->GetTaskControl()->IsInTransition())) return;

  const bool closed = confirmation_->GetState() == CConfirmationWindow::kClosed;
  for (CButtonManager* m : {&play_manager_, &track_manager_}) {
    // While the confirmation window is open the managers still update, but they get no press and a
    // mouse position off the screen.
    if (closed) {
      m->UpdateMouse(decide ? 1 : 0, mx, my);
    } else {
      m->UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
    }
    m->Update();
  }
  AutoAdvance();
  if (app->m_VirtualKey.IsPressed(kMusicRoomKeyCancel) && closed) {
    // During a pause, cancel resumes the track instead of leaving the room.
    if (paused_) {
      Play();
      return;
    }
    app->PlayCancelSound();
    app->ReturnScene();
    MarkTitleSubMenuReturn(app);
    RestoreMusic();
    return;
  }

  // The volume slider.
  const float s = _Scale();
  GameSdk::Talk::CConfigData& config = app->m_ConfigData;
  // The drag below writes the setting after this test, so a new volume reaches the channel on the
  // next frame. The comparison also picks up a setting changed elsewhere.
  if (config.GetSetting(kMusicRoomConfigVolume) != applied_volume_) {
    applied_volume_ = config.GetSetting(kMusicRoomConfigVolume);
    room_sound_.SetVolumeLevel(applied_volume_ * 1000 / 100);
  }
  // Without the bar picture the area is empty and the mouse is never inside it.
  const SIZE bar = slider_bar_.IsCreated() ? slider_bar_.GetSize() : SIZE{0, 0};
  const int left = static_cast<int>(135.0f * s);
  const int top = static_cast<int>(591.0f * s);
  const int right = left + static_cast<int>(static_cast<float>(bar.cx) * s);
  const int bottom = top + static_cast<int>(static_cast<float>(bar.cy) * s);
  const bool inside = left <= mx && mx < right && top <= my && my < bottom;
  // StartIn waits until the glow is invisible, so resting on the bar does not begin the fade again
  // each frame.
  if (!inside) {
    glows_[7].StartOut();
  } else if (!glows_[7].IsVisible()) {
    glows_[7].StartIn();
  }
  glows_[7].Update();
  // A drag must begin on the bar, but then follows the mouse anywhere until the left button is up.
  if (decide && inside) dragging_ = true;
  if (dragging_) {
    const int x0 = static_cast<int>(187.0f * s);
    // At scale 1 the slider runs 112 pixels from x 187: mouse x 243 gives 56 * 100 / 112 = 50.
    // Positions past either end are clamped, and the minimum span of 1 prevents a division by zero
    // in a tiny window.
    const int span = std::max(1, static_cast<int>(299.0f * s - 187.0f * s));
    config.SetSetting(kMusicRoomConfigVolume, std::clamp((mx - x0) * 100 / span, 0, 100));
    if (!app->m_Mouse.IsLeftDown()) dragging_ = false;
  }

  for (int o = 0; o < kPlayButtons; ++o) {
    CButton& b = play_buttons_[o];
    if (b.IsMouseEntered()) app->PlayCursorSound();
    if (b.IsPressed()) {
      app->PlayDecideSound();
      switch (o) {
        case kPrevious: Previous(); break;
        case kPause: Pause(); break;
        case kPlay: Play(); break;
        case kStop: Stop(); break;
        case kNext: Next(); break;
        // Continuous play means clearing repeat_, so that the end of a track leads to the next
        // one.
        case kContinuous:
          b.Select();
          repeat_ = false;
          shuffle_ = false;
          play_buttons_[kShuffle].Unselect();
          break;
        default: SetShuffle(true); break;
      }
    } else if (b.IsReleased()) {
      // Letting go of the pause switch resumes the track.
      if (o == kPause) {
        app->PlayCancelSound();
        // Letting go of either mode switch returns to repeating the current track.
        Play();
      } else if (o == kContinuous || o == kShuffle) {
        app->PlayCancelSound();
        b.Unselect();
        shuffle_ = false;
        if (o == kShuffle) Reshuffle();
        repeat_ = true;
        play_buttons_[kContinuous].Unselect();
        play_buttons_[kShuffle].Unselect();
      }
    }
  }
  // A click starts the track only if the room is playing or paused; otherwise it is just selected.
  for (int i = 0; i < track_count_; ++i) {
    CButton& b = tracks_[static_cast<size_t>(i)];
    if (b.IsMouseEntered()) app->PlayCursorSound();
    if (b.IsPressed()) {
      app->PlayDecideSound();
      SelectTrack(i);
    }
  }
}

// Draws from back to front, with the confirmation window last so that it covers the rest. The
// texture filter is device state that outlasts this call: linear is set again along the way, and
// point sampling is left at the end.
void CSoundViewScene::Draw() {
  CApp* app = GetMediator();
  const float s = _Scale();
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, s, s, 1.0f);
  const int volume = app->m_ConfigData.GetSetting(kMusicRoomConfigVolume);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  MusicRoomDraw(background_, &scale, s, 0, 0);
  MusicRoomDraw(filter_, &scale, s, 0, 0);
  if (emblem_sheet_.IsCreated()) DrawMenuEmblem(emblem_cells_, &scale, s, 22.0f, 18.0f, spin_.GetValue(), 4);
  MusicRoomDraw(backdrop_, &scale, s, 15, 93);
  track_manager_.Draw(&scale, 0xFFFFFFFFu);
  MusicRoomDraw(slider_bar_, &scale, s, 135, 591);
  if (slider_fill_.IsCreated()) {
    const SIZE fill = slider_fill_.GetSize();
    // Source and target get the same width, so the fill is cropped rather than squeezed: a picture
    // 120 wide at volume 50 shows its left 60 pixels.
    const float e = static_cast<float>(volume * fill.cx / 100);
    slider_fill_.DrawStretchTransformAs(g3::TextureBlend::kAlpha, &scale, 192.0f, 627.0f, 192.0f + e,
                                        627.0f + static_cast<float>(fill.cy), 0.0f, 0.0f, e,
                                        static_cast<float>(fill.cy), 0xFFFFFFFFu);
  }
  if (knob_.IsCreated()) {
    D3DXMATRIX move, world;
    // The reverse of the mouse mapping in Update: volume 50 at scale 1 puts the knob at x 243.
    g3::MatrixTranslation(&move, 187.0f * s + (299.0f * s - 187.0f * s) * static_cast<float>(volume) / 100.0f,
                          625.0f * s, 0.0f);
    g3::MatrixMultiply(&world, &scale, &move);
    knob_.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  if (app->m_ConfigData.GetSetting(kMusicRoomConfigEffects) != 0) {
    // Init gives this glow no position, so the matrix places it.
    const D3DXMATRIX world = PlaceMenuItem(&scale, s, 8.0f, 470.0f);
    glows_[7].DrawMatrix(&world);
  }
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  MusicRoomDraw(caption_frame_, &scale, s, 283, 495);
  // The track number is also the caption's cell; with no track chosen there is no caption.
  if (current_ >= 0 && caption_sheet_.IsCreated()) {
    const D3DXMATRIX world = PlaceMenuItem(&scale, s, 332.0f, 511.0f);
    caption_cells_.DrawCellMatrix(&world, 0.0f, 0.0f, 0xFFFFFFFFu, current_, 0);
  }
  MusicRoomDraw(panel_, &scale, s, 397, 591);
  play_manager_.Draw(&scale, 0xFFFFFFFFu);
  menu_bar_.Draw(&scale);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  if (app->m_ConfigData.GetSetting(kMusicRoomConfigTall) == 1) MusicRoomDraw(band_, &scale, s, 0, 720);
  MusicRoomDraw(overlay_, &scale, s, 0, 0);
  if (confirmation_ != nullptr) confirmation_->Draw();
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}
