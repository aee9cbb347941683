/*
 * Runs a screen that lists sound tracks as buttons and plays them on its own player. Init builds
 * the parts, reads the layout and ends up stopped; after that Update polls input once a frame and
 * turns presses into the public calls such as SelectTrack, Play and Stop. Those calls share
 * current_, playing_ and paused_: SelectTrack sets the track and, depending on the two flags,
 * loads or starts its file. Track numbers index the config's sound list, and only tracks marked as
 * heard get a button or are reached by stepping. Leave runs once, whichever way the screen is
 * closed.
 */
#include "scriptscenes/sound_gallery_scene.h"

#include <utility>

#include "core/debug_print.h"
#include "core/random.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

// One generator for the whole process, made on first use.
Base::Math::CRandom& SoundRoomRandom() {
  static Base::Math::CRandom random;
  return random;
}

}  // namespace

// Terminate clears listening_, so the listener is removed here only when Terminate did not run
// first.
CExecuteSoundViewScene::~CExecuteSoundViewScene() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

int CExecuteSoundViewScene::_TrackCount() const {
  return static_cast<int>(GetMediator()->GetConfigData().GetSoundEntries().size());
}

bool CExecuteSoundViewScene::_Heard(int track) const {
  return GetMediator()->GetConfigData().GetSoundHeardMark(track) != 0;
}

// The config setting is scaled by ten for the player: a setting of 7 gives level 70.
int CExecuteSoundViewScene::_Volume() const {
  return GetMediator()->GetConfigData().GetSetting(GameLibrary::kConfigMusicVolume) * 10;
}

// Applies a changed volume to the player at once. The argument is not needed, since _Volume reads
// the same setting through the mediator.
void CExecuteSoundViewScene::OnUpdateConfig(GameLibrary::CConfigData&) { player_.SetVolumeLevel(_Volume()); }

void CExecuteSoundViewScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigListener(this);
  listening_ = true;
  parts_ = std::make_unique<CLayoutScreenParts>(frame);
  parts_->Make();
  // Every slot gets its object before the layout is read, because Draw and Restore call through
  // all of them without a null check, even after the early return below.
  for (auto& t : tracks_) t = std::make_unique<CGameScript_ButtonSpriteTask>(&frame->GetTexturePool());
  CLayoutFileReader reader;
  if (!reader.Load(kLayoutFile)) {
    Base::Auxiliary::DebugPrint("CExecuteSoundViewScene::Init() %s cannot be read", kLayoutFile);
    return;
  }
  ReadSoundViewLayout(reader, &layout_);
  parts_->Apply(layout_.common);
  for (int i = 0; i < 3; ++i) {
    if (layout_.has_state[i]) pictures_[i] = parts_->MakeCell(layout_.states[i], true, 255);
  }
  built_ = true;
  Shuffle();
  parts_->Button(kButtonGotoSoundView)->Select();
  // Needs the layout and the parts made above: it fills the first page through SelectPage. No
  // track is current yet, so no button is selected.
  SelectCategory(0);
  Stop();
  for (bool second : {false, true}) {
    if (GameLibrary::CTalkManager* talk = frame->GetTalkManager(second)) talk->FadeMuteSounds(kTalkFadeMs);
  }
  // Comes after Stop, which sets the states of some of the same player buttons and would otherwise
  // undo the disabling.
  if (frame->GetConfigData().IsNoSoundHeard()) {
    for (int id = kButtonCategoryFirst; id < kButtonCategoryFirst + 10; ++id) parts_->Button(id)->Disable();
    for (int id = kButtonSubPageFirst; id < kButtonSubPageFirst + 10; ++id) {
      parts_->Button(id)->Disable();
      parts_->Button(id)->Release();
    }
    for (int id = kPlay; id <= kRepeat; ++id) parts_->Button(id)->Disable();
  }
}

// category_ must be set before SelectPage runs, because the page object's number is built from it:
// category 2, page 3 shows object 23.
void CExecuteSoundViewScene::SelectCategory(int category) {
  parts_->SelectCategoryButton(category);
  parts_->EnablePageButtons(layout_.grid.PageCount(_TrackCount()));
  category_ = category;
  SelectPage(0);
}

// Rebuilds the track buttons for one page. All slots are released first, so a slot past the end of
// the list or with an unheard track stays without a button; unheard tracks leave a gap rather than
// moving later ones up.
void CExecuteSoundViewScene::SelectPage(int page) {
  parts_->SelectSubPageButton(page);
  page_ = page;
  parts_->ShowPageObject(category_ * 10 + page);
  for (auto& t : tracks_) t->Release();
  const int n = layout_.grid.SlotCount();
  const auto& entries = GetMediator()->GetConfigData().GetSoundEntries();
  const int count = static_cast<int>(entries.size());
  for (int j = 0; j < n; ++j) {
    // Computed in 64 bits so that a large page number cannot overflow before the comparison with
    // count.
    const long long k = static_cast<long long>(page) * n + j;
    if (k >= count) break;
    if (!_Heard(static_cast<int>(k))) continue;
    const auto& e = entries[static_cast<size_t>(k)];
    int cells[5][2];
    for (int c = 0; c < 5; ++c) {
      // The entry stores its five cells as one flat list of column, row, column, row; pair c sits
      // at 2c and 2c + 1.
      cells[c][0] = e.cells[2 * c];
      cells[c][1] = e.cells[2 * c + 1];
    }
    CGameScript_ButtonSpriteTask* b = tracks_[j].get();
    b->Load(0, e.buttonPicture.c_str(), true, e.grid[0], e.grid[1], cells);
    // Tracks fill a column before the next.
    const int column = j / layout_.grid.rows, row = j % layout_.grid.rows;
    // With 5 rows, slot 7 is column 1, row 2, so it is placed one x step and two y steps from the
    // first button.
    b->SetPosition(layout_.first[0] + column * layout_.step[0], layout_.first[1] + row * layout_.step[1]);
    b->SetBright(255);
    if (k == current_) b->Select();
  }
}

// Makes t the current track, turning the page if needed. Only -1 clears the choice; other values
// are clamped into the list, so with 30 tracks 99 becomes 29. What happens to the player depends
// on the state: paused loads the file without starting it, playing starts it, stopped leaves the
// player alone.
void CExecuteSoundViewScene::SelectTrack(int t) {
  if (t == -1) {
    for (auto& b : tracks_) b->Unselect();
    current_ = -1;
    shuffle_position_ = 0;
    return;
  }
  const int count = _TrackCount();
  if (count == 0) return;
  t = t < 0 ? 0 : (t >= count ? count - 1 : t);
  const int n = layout_.grid.SlotCount();
  // With 20 slots, track 45 is on page 2 in slot 5. current_ still holds the old track while
  // SelectPage runs, so the loop below sets the selection for the new one.
  if (n > 0 && t / n != page_) SelectPage(t / n);
  for (int j = 0; j < kSlots; ++j) {
    if (n > 0 && j == t - page_ * n) {
      tracks_[j]->Select();
    } else {
      tracks_[j]->Unselect();
    }
  }
  current_ = t;
  // Moves the shuffle position to the chosen track, so that a later step in random mode goes on
  // from here.
  for (size_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == t) shuffle_position_ = static_cast<int>(i);
  }
  LayoutCellBlock caption;
  caption.file = GetMediator()->GetConfigData().GetSoundCaption(t);
  caption.x = layout_.caption[0];
  caption.y = layout_.caption[1];
  caption.columns = caption.rows = 1;
  pictures_[9] = parts_->MakeCell(caption, true, 255);
  if (paused_) {
    player_.Open(GetMediator()->GetConfigData().GetSoundFileName(t).c_str());
    player_.SetVolumeLevel(_Volume());
    player_.SetPanLevel(0);
  } else if (playing_) {
    _PlayFile(t);
  }
}

void CExecuteSoundViewScene::_PlayFile(int t) {
  player_.Open(GetMediator()->GetConfigData().GetSoundFileName(t).c_str());
  player_.SetVolumeLevel(_Volume());
  player_.SetPanLevel(0);
  player_.Play(false, 0);
}

// Starts from 0 to count - 1 and only swaps, so each track stays in the order exactly once. An
// empty list never asks the generator for a number.
void CExecuteSoundViewScene::Shuffle() {
  const int count = _TrackCount();
  order_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order_[static_cast<size_t>(i)] = i;
  for (int i = 0; i < count; ++i) {
    const auto r = SoundRoomRandom().GetRandom(static_cast<std::uint32_t>(count));
    std::swap(order_[static_cast<size_t>(i)], order_[r]);
  }
}

void CExecuteSoundViewScene::Play() {
  // With nothing chosen, the first heard track is taken, in shuffled or list order. If no track
  // has been heard, current_ stays -1 and no file is opened.
  if (current_ < 0) {
    const int count = _TrackCount();
    if (random_) {
      Shuffle();
      for (int t : order_) {
        if (_Heard(t)) {
          SelectTrack(t);
          break;
        }
      }
    } else {
      for (int t = 0; t < count; ++t) {
        if (_Heard(t)) {
          SelectTrack(t);
          break;
        }
      }
    }
  }
  if (paused_) {
    // A track chosen while paused was only loaded: it has nothing to resume and starts.
    if (!player_.Replay()) player_.Play(false, 0);
  } else if (current_ >= 0) {
    _PlayFile(current_);
  }
  parts_->Button(kPlay)->Select();
  parts_->Button(kPause)->Unselect();
  parts_->Button(kStop)->Unselect();
  // The flags change last: SelectTrack and the resume test above must still see the state from
  // before the call.
  playing_ = true;
  paused_ = false;
}

void CExecuteSoundViewScene::Pause() {
  parts_->Button(kPlay)->Unselect();
  parts_->Button(kPause)->Select();
  player_.Pause();
  // playing_ is left as it is, so code that asks for the state has to test paused_ first.
  paused_ = true;
}

void CExecuteSoundViewScene::Stop() {
  player_.Stop();
  parts_->Button(kPlay)->Unselect();
  parts_->Button(kPause)->Disable();
  parts_->Button(kStop)->Select();
  playing_ = paused_ = false;
  Shuffle();
}

// One track on (dir 1) or back (-1): through the shuffle order with random on, else by number;
// heard tracks only, wrapping, at most once round. Without a current track, the lowest (on) or
// highest (back) heard one.
void CExecuteSoundViewScene::_Step(int dir) {
  const int count = _TrackCount();
  if (count == 0) return;
  if (current_ < 0) {
    for (int i = 0; i < count; ++i) {
      const int t = dir > 0 ? i : count - 1 - i;
      if (_Heard(t)) {
        SelectTrack(t);
        return;
      }
    }
    return;
  }
  const bool shuffled = random_ && static_cast<int>(order_.size()) == count;
  int p = shuffled ? shuffle_position_ : current_;
  for (int step = 0; step < count; ++step) {
    // Adding count keeps the remainder from going negative: from 0 back in a list of 5 gives (0 -
    // 1 + 5) % 5 = 4. The last of the count steps lands on the start again, so a single heard
    // track selects itself.
    p = (p + dir + count) % count;
    const int t = shuffled ? order_[static_cast<size_t>(p)] : p;
    if (_Heard(t)) {
      SelectTrack(t);
      return;
    }
  }
}

void CExecuteSoundViewScene::Next() { _Step(1); }

void CExecuteSoundViewScene::Prev() { _Step(-1); }

// Random and repeat exclude each other: turning one on clears the other, while turning one off
// leaves the other alone.
void CExecuteSoundViewScene::SetRandom(bool on) {
  if (on) {
    parts_->Button(kRandom)->Select();
    parts_->Button(kRepeat)->Unselect();
    random_ = true;
    repeat_ = false;
  } else {
    parts_->Button(kRandom)->Unselect();
    random_ = false;
  }
}

void CExecuteSoundViewScene::SetRepeat(bool on) {
  if (on) {
    parts_->Button(kRandom)->Unselect();
    parts_->Button(kRepeat)->Select();
    random_ = false;
    repeat_ = true;
  } else {
    parts_->Button(kRepeat)->Unselect();
    repeat_ = false;
  }
}

void CExecuteSoundViewScene::Leave() {
  // Several paths in Update can end here, even in the same frame; the guard keeps the fades from
  // being started twice.
  if (left_) return;
  left_ = true;
  ++leave_count_;
  player_.FadeOutStop(kLeaveFadeMs);
  for (bool second : {false, true}) {
    if (GameLibrary::CTalkManager* talk = GetMediator()->GetTalkManager(second)) talk->FadeRestoreSounds(kTalkFadeMs);
  }
}

void CExecuteSoundViewScene::_StartExitFade() {
  parts_->StartExitFade();
  Leave();
}

void CExecuteSoundViewScene::Update() {
  if (!parts_) return;
  CGameFrameWithScript* frame = GetMediator();
  const LayoutScreenInput in = LayoutScreenInput::Read(frame);
  const bool changing = frame->IsTransition();
  parts_->UpdateBoxAndFade(!changing && !parts_->IsExitFading(), in);
  parts_->UpdatePictures();
  for (auto& p : pictures_) {
    if (p) p->Update();
  }
  // Detects the end of a track by polling the player. With neither mode on the same track starts
  // again; random or repeat moves on to the next heard one. The left_ test keeps the music from
  // restarting once Leave has faded it out.
  if (playing_ && !left_ && !paused_ && current_ >= 0 && !player_.IsPlaying()) {
    if (repeat_ || random_) Next();
    _PlayFile(current_);
  }
  CGameScript_MessageBoxTask* box = parts_->Box();
  const bool boxOpen = box != nullptr && box->IsOpen();
  const bool boxMoving = box != nullptr && box->IsMoving();
  const bool fading = parts_->IsExitFading();
  // Buttons take input only when no scene change, message box or exit fade is under way.
  const bool active = !changing && !boxOpen && !boxMoving && !fading;
  const int n = layout_.grid.SlotCount();
  for (int j = 0; j < n; ++j) {
    CGameScript_ButtonSpriteTask* b = tracks_[j].get();
    if (!b->button_) continue;
    FeedLayoutButton(b, active, in);
    b->Update();
    if (!changing && b->IsPressed()) {
      // The track is on the page being shown, so SelectTrack does not turn the page and the
      // buttons this loop walks are not rebuilt. While playing_ is set it handles the file itself;
      // Play is needed only from the stopped state.
      SelectTrack(page_ * n + j);
      if (!playing_) Play();
    }
  }
  if (in.cancel && !changing && !boxMoving && !fading) {
    // Cancel goes to the message box first; the scene is left only when there was none for it to
    // close.
    if (!parts_->CancelClosesBox()) {
      frame->PlayCancelSound();
      frame->ReturnScene(1, 20);
      Leave();
    }
  }
  parts_->UpdateButtons(active, in, kPlay, kRepeat);
  switch (parts_->UpdateBoxAnswers()) {
    case CLayoutScreenParts::BoxAnswer::kExit: _StartExitFade(); break;
    case CLayoutScreenParts::BoxAnswer::kTitle: Leave(); break;
    default: break;
  }
  for (int i = 0; i < 10; ++i) {
    if (parts_->Pressed(kButtonCategoryFirst + i)) SelectCategory(i);
  }
  for (int i = 0; i < 10; ++i) {
    if (parts_->Pressed(kButtonSubPageFirst + i)) SelectPage(i);
  }
  bool exitFade = false;
  if (parts_->Navigate(&exitFade)) Leave();
  if (exitFade) _StartExitFade();
  if (parts_->Pressed(kPlay)) Play();
  if (parts_->Pressed(kPause)) Pause();
  if (parts_->Pressed(kStop)) Stop();
  if (parts_->Pressed(kPrev)) Prev();
  if (parts_->Pressed(kNext)) Next();
  if (parts_->Pressed(kRandom)) SetRandom(true);
  if (parts_->Pressed(kRepeat)) SetRepeat(true);
  if (parts_->Released(kRandom)) SetRandom(false);
  if (parts_->Released(kRepeat)) SetRepeat(false);
}

void CExecuteSoundViewScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  frame->ClearScreen(0xFF000000u);
  if (!parts_) return;
  parts_->DrawObjects();
  parts_->DrawPageObjects();
  if (pictures_[9]) pictures_[9]->Draw();
  // Paused is tested first because playing_ stays set during a pause. Picture 2 stands for stopped
  // with a track chosen; without a track no state picture is drawn.
  const int state = paused_ ? 1 : playing_ ? 0 : current_ >= 0 ? 2 : -1;
  if (state >= 0 && pictures_[state]) pictures_[state]->Draw();
  parts_->DrawButtons();
  for (auto& t : tracks_) t->Draw();
  parts_->DrawPreviews();
  parts_->DrawBox();
  parts_->DrawExitFade();
}

void CExecuteSoundViewScene::Restore() {
  if (!parts_) return;
  parts_->Restore();
  for (auto& p : pictures_) {
    if (p) p->Restore();
  }
  for (auto& t : tracks_) t->Restore();
}

void CExecuteSoundViewScene::Suspend() {
  if (parts_) parts_->Suspend();
}

void CExecuteSoundViewScene::Resume() {
  if (parts_) parts_->Resume();
}

void CExecuteSoundViewScene::Terminate() {
  for (auto& p : pictures_) p.reset();
  for (auto& t : tracks_) t.reset();
  // With parts_ gone, Update, Draw and Restore return early and do not touch the track slots
  // emptied above.
  parts_.reset();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
