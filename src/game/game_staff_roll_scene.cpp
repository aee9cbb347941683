/*
 * The roll runs on two sets of counters: roll_state_ drives the white overlay and the exit, while
 * stage_ picks the logo opening (0) or a credit page (1 to 11) and phase_ says whether its objects
 * are still to be built (0) or running (1). Update() moves the overlay first, then the picture
 * cross-fade, then hands over to UpdateOpening() or UpdatePage(). Both share fires_, line_info_
 * and fire_template_, which each set-up refills after FreePage(). Draw() only reads what the last
 * Update() left, and Init() has to run before either of them has pictures to work with.
 */
#include "game/game_staff_roll_scene.h"

#include <cstdio>

#include "game/app.h"
#include "game/scene_picture.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "objects/motion_texture.h"
#include "talk/talk_message_manager.h"

namespace {

// Fewest counted updates before the roll ends by itself. It also needs stage_ 12, so the later of
// the two conditions decides.
constexpr int kStaffRollFrames = 7500;
// Added to picture_interval_ at each picture change. The limits count from the first page, not
// from the last change, so they run 750, 1500, 2250 and so on.
constexpr int kStaffRollPictureStep = 750;
constexpr float kStaffRollTextX = 133.0f;

// One credit line: its row, fire kinds, fire line x1 -> x2; count and frames 0 keep the line
// before (across pages too); fireY 0 takes the row's fire height of the size class.
struct StaffRollRow {
  // Vertical slot from 0 to 7, used without a check as the second index of kStaffRollFireY. Slots
  // may be left out, as in 0, 2, 4, to leave a gap on the screen.
  int row;
  int start;
  int stop;
  float x1;
  float x2;
  int count;
  int frames;
  float fireY;
};

// The picture is cut into one column of rows.size() cells and entry i shows cell i, whatever its
// slot is. The number and order of the rows must therefore match the picture.
struct StaffRollPage {
  const char* picture;
  std::vector<StaffRollRow> rows;
};

// The table is built on the first call and shared afterwards. It needs at least kPages entries,
// because SetUpPage() indexes it with stage_ - 1, up to 10, without a check.
const std::vector<StaffRollPage>& StaffRollPages() {
  static const std::vector<StaffRollPage> pages = {
      {"obj\\n001_041.bmp", {{2, 2, 7, 175, 486, 32, 65, 0}}},
      {"obj\\n001_042.bmp",
       {{0, 2, 7, 290, 380, 16, 40, 163},
        {1, 2, 7, 173, 505, 32, 65, 0},
        {2, 2, 7, 173, 522, 0, 0, 0},
        {3, 2, 7, 173, 505, 0, 0, 0},
        {4, 2, 7, 173, 472, 0, 0, 0},
        {5, 2, 7, 173, 522, 0, 0, 0},
        {6, 2, 7, 173, 490, 0, 0, 0},
        {7, 2, 7, 173, 522, 0, 0, 0}}},
      {"obj\\n001_043.bmp",
       {{0, 3, 8, 173, 522, 0, 0, 0},
        {1, 3, 8, 173, 508, 0, 0, 0},
        {2, 3, 8, 173, 490, 0, 0, 0},
        {3, 3, 8, 173, 508, 0, 0, 0},
        {4, 3, 8, 173, 508, 0, 0, 0}}},
      {"obj\\n001_044.bmp",
       {{0, 2, 7, 173, 525, 0, 0, 0},
        {1, 3, 8, 173, 562, 0, 0, 0},
        {2, 2, 7, 173, 490, 0, 0, 0},
        {3, 3, 8, 173, 515, 0, 0, 0}}},
      {"obj\\n001_045.bmp",
       {{0, 2, 8, 296, 388, 16, 40, 0},
        {2, 2, 8, 173, 500, 32, 65, 0},
        {3, 2, 8, 410, 490, 16, 0, 0},
        {4, 2, 8, 410, 525, 0, 0, 0},
        {6, 2, 8, 173, 525, 32, 65, 0}}},
      {"obj\\n001_046.bmp",
       {{0, 3, 7, 173, 526, 0, 0, 0},
        {2, 3, 7, 173, 550, 0, 0, 0},
        {4, 3, 7, 173, 525, 0, 0, 0},
        {5, 3, 7, 410, 525, 16, 40, 0},
        {6, 3, 7, 410, 505, 0, 0, 0},
        {7, 3, 7, 410, 470, 0, 0, 0}}},
      {"obj\\n001_047.bmp",
       {{0, 2, 7, 320, 550, 20, 0, 0},
        {1, 2, 7, 350, 550, 0, 0, 0},
        {2, 2, 7, 350, 550, 0, 0, 0},
        {3, 2, 7, 410, 530, 16, 0, 0},
        {4, 2, 7, 410, 475, 0, 0, 0},
        {5, 2, 7, 410, 475, 0, 0, 0},
        {6, 2, 7, 410, 475, 0, 0, 0}}},
      {"obj\\n001_048.bmp",
       {{0, 3, 8, 170, 540, 32, 65, 0},
        {2, 2, 7, 170, 555, 0, 0, 0},
        {4, 3, 8, 170, 545, 0, 0, 0},
        {5, 2, 7, 410, 565, 16, 65, 0},
        {6, 3, 8, 410, 545, 0, 0, 0}}},
      {"obj\\n001_049.bmp",
       {{0, 5, 6, 173, 510, 32, 65, 0},
        {2, 5, 6, 173, 510, 0, 0, 0},
        {4, 5, 6, 173, 480, 0, 0, 0},
        {6, 5, 6, 173, 480, 0, 0, 0}}},
      {"obj\\n001_050.bmp",
       {{0, 2, 7, 173, 550, 0, 0, 0}, {2, 3, 8, 173, 545, 0, 0, 0}, {4, 2, 7, 173, 510, 0, 0, 0}}},
      {"obj\\n001_051.bmp", {{0, 1, 7, 173, 545, 0, 0, 0}, {2, 1, 8, 173, 520, 0, 0, 0}}},
  };
  return pages;
}

// The fire line's height by size class (1280, 1024, 800 wide) and row.
const float kStaffRollFireY[3][8] = {{160, 205, 250, 295, 340, 385, 430, 475},
                                     {155, 200, 245, 290, 335, 380, 425, 470},
                                     {150, 195, 240, 285, 330, 375, 420, 465}};

// Emitter settings shared by the lines of a page. The scale is not set here; SetUpPage() passes it
// through line_info_ instead.
FireEmitterInfo StaffRollPageTemplate() {
  FireEmitterInfo t;
  t.capacity = 30;
  t.xRange = 10;
  t.yRange = 8;
  t.fadeRange = 0.1f;
  t.vxRange = 0.5f;
  t.vyRange = 0.5f;
  t.fadeBase = -10.0f;
  t.vxBase = 0;
  t.vyBase = -1.5f;
  t.interval = 3;
  t.perBurst = 1;
  t.picture = "effect\\_fireS.bmp";
  return t;
}

// Puts one level into alpha, red, green and blue alike, so 127 gives 0x7F7F7F7F. The clamp to
// 0..255 keeps a value outside the range from spilling into the neighbouring channels when
// shifted.
D3DCOLOR StaffRollGrey(int level) {
  const D3DCOLOR v = static_cast<D3DCOLOR>(level < 0 ? 0 : (level > 255 ? 255 : level));
  return (v << 24) | (v << 16) | (v << 8) | v;
}

}  // namespace

CGameStaffRollScene::CGameStaffRollScene() = default;

CGameStaffRollScene::~CGameStaffRollScene() {
  FreePage();
  music_.Close();
}

// Ratio of the client width to the 1280-wide layout in which positions are written, so a width of
// 1024 gives 0.8. Without an application the default width stands and the result is 1. The height
// is fetched but has no part in it.
float CGameStaffRollScene::Scale() {
  int w = 1280;
  int h = 720;
  CGameMainScene* scene = GetMediator();
  if (scene != nullptr && scene->GetMediator() != nullptr) scene->GetMediator()->GetClientSize(w, h);
  return static_cast<float>(w) / 1280.0f;
}

bool CGameStaffRollScene::DecidePressed() {
  CGameMainScene* scene = GetMediator();
  if (scene == nullptr || scene->GetMediator() == nullptr) return false;
  return scene->GetMediator()->m_VirtualKey.IsPressed(0);
}

// Resets the counters of the roll, but not those of the opening: UpdateOpening() sets them itself
// while phase_ is 0.
void CGameStaffRollScene::Init() {
  LoadScenePicture(frame_picture_, "obj\\n000_000.bmp");
  LoadScenePicture(lower_picture_, "obj\\m000_000.bmp");
  cross_fade_.Set(0, 0, 120);
  picture_index_ = 0;
  cross_fading_ = false;
  picture_count_ = kPictureCount;
  pictures_ = std::make_unique<GameSdk::G3::CTextureMulti[]>(kPictureCount);
  for (int i = 0; i < kPictureCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "obj\\n002_%03d.bmp", i);
    LoadScenePicture(pictures_[i], name);
  }
  // With 8 pictures this gives 750, the same as kStaffRollPictureStep, so the first wait is as
  // long as the later ones. A different picture count would change only the first wait.
  picture_interval_ = 6000 / picture_count_;
  // Zero means the picture clock has not started; Update() fills it in on the first update after
  // the opening.
  first_picture_frame_ = 0;
  CApp* app = GetMediator() != nullptr ? GetMediator()->GetMediator() : nullptr;
  music_.Open("bgm\\bgm29.ogg");
  if (app != nullptr) {
    // Multiplies before dividing so the integer division loses nothing early: a setting of 50 with
    // factor 600 gives 300.
    music_.SetVolumeLevel(app->m_ConfigData.GetSetting(8) * volume_factor_ / 100);
    app->m_ConfigData.SetSoundHeard("bgm\\bgm29.ogg");
  }
  music_.Play(false, 0.0);
  stage_ = 0;
  phase_ = 0;
  int w = 1280;
  int h = 720;
  if (app != nullptr) app->GetClientSize(w, h);
  // Picks the row of kStaffRollFireY from the width: 1280 and up is 0, 1024 to 1279 is 1, anything
  // narrower is 2.
  size_class_ = w >= 1280 ? 0 : (w >= 1024 ? 1 : 2);
  // The overlay starts fully white and clears over 120 updates; the opening waits for it, since
  // its first sub-step needs roll_state_ 1.
  white_.Set(255, 0, 120);
  roll_state_ = 0;
  frame_counter_ = 0;
}

void CGameStaffRollScene::Update() {
  CGameMainScene* scene = GetMediator();
  // Nothing moves during a scene transition, frame_counter_ included, so the roll's timings count
  // only updates that really ran.
  if (scene == nullptr || scene->IsAnyTransition()) return;
  CApp* app = scene->GetMediator();
  ++frame_counter_;
  // Global value 50 is written as 1 when a roll reaches its end below, so the decide key can cut
  // the roll short only after it has been completed once.
  const bool seen = app != nullptr && app->m_ConfigData.GetGlobalData(50) == 1;
  // Stage 12 is one past the last page, meaning every page has finished. If the pages end before
  // update 7500, the roll waits with no text; if they end later, it leaves at once.
  if ((seen && DecidePressed()) || (roll_state_ < 2 && frame_counter_ >= kStaffRollFrames && stage_ == 12)) {
    music_.FadeOutStop(2000);
    roll_state_ = 2;
  }
  switch (roll_state_) {
    case 0:
      white_.Next();
      if (white_.IsEnd()) {
        // Loads the closing fade ahead of time. State 1 never advances white_, so it stays at its
        // start until state 2 runs it.
        white_.Set(0, 255, 120);
        roll_state_ = 1;
      }
      break;
    case 2:
      white_.Next();
      // State 4 is acted on only in the next update, so a fully white frame can be drawn before
      // the scenario takes over.
      if (white_.IsEnd()) roll_state_ = 4;
      break;
    case 4:
      if (app != nullptr) {
        if (app->m_TalkManager) {
          app->m_TalkManager->CloseLog();
          app->m_TalkManager->GetMessageManager()->RequestHideWindow();
        }
        app->m_ConfigData.SetGlobalData(50, 1);
      }
      scene->RunScenario();
      // Returns straight after RunScenario(), so no page or picture work follows the hand-over.
      return;
    default:
      break;
  }
  // Pictures change only once the opening is over, and the last one stays up. With 8 pictures the
  // seventh and final change comes when more than 5250 updates have passed since the clock
  // started.
  if (picture_index_ < picture_count_ - 1 && stage_ != 0) {
    if (first_picture_frame_ == 0) first_picture_frame_ = frame_counter_;
    if (frame_counter_ - first_picture_frame_ > picture_interval_) {
      picture_interval_ += kStaffRollPictureStep;
      // The fade lasts 120 updates against 750 between changes, so one fade is over before the
      // next begins. It is advanced in this same update, just below.
      cross_fade_.Set(255, 0, 120);
      cross_fading_ = true;
      ++picture_index_;
    }
  }
  if (cross_fading_) {
    cross_fade_.Next();
    if (cross_fade_.IsEnd()) cross_fading_ = false;
  }
  // Stage 12 matches neither branch, which leaves only the pictures and the wait for the closing
  // fade.
  if (stage_ == 0) {
    UpdateOpening();
  } else if (stage_ <= kPages) {
    UpdatePage();
  }
}

// Phase 0 builds the logo and its single fire; phase 1 walks opening_sub_step_ from 0 to 13. Many
// steps set a counter with equal start and end, which holds a value on screen while serving as a
// plain timer.
void CGameStaffRollScene::UpdateOpening() {
  if (phase_ == 0) {
    LoadScenePicture(logo_, "obj\\d000_003.bmp");
    const int w = static_cast<int>(logo_.GetSize().cx);
    logo_alpha_.Set(0, 255, 60);
    // Centres the logo in the 1280-wide layout: a logo 600 wide starts at 640 - 300 = 340. The
    // equal ends only store the position until the slide in sub-step 8 replaces them.
    logo_x_.Set(640 - w / 2, 640 - w / 2, 0);
    zoom_.Set(1000, 1000, 0);
    const float s = Scale();
    fire_template_ = FireEmitterInfo{};
    fire_template_.capacity = 30;
    fire_template_.xRange = 10;
    fire_template_.yRange = 16;
    fire_template_.fadeRange = 1.0f;
    fire_template_.vxRange = 1.0f;
    fire_template_.vyRange = 1.0f;
    fire_template_.fadeBase = -9.0f;
    fire_template_.vxBase = 0;
    fire_template_.vyBase = -5.0f;
    fire_template_.interval = 3;
    fire_template_.perBurst = 1;
    fire_template_.scale = s;
    const float x = static_cast<float>(logo_x_.GetValue());
    // The fire line is drawn in 70 from each edge of the logo, so a 600-wide logo at 340 burns
    // from 410 to 870.
    line_info_ = FireEffectInfo{x + 70, 430, x + static_cast<float>(w) - 70, 430, 20, 90, 0, s, "effect\\_fireL.bmp"};
    // Empties fires_ first so the fire pushed next is fires_[0], the index used by the rest of the
    // opening and by Draw().
    FreePage();
    fires_.push_back(std::make_unique<FireEffect>());
    fires_[0]->Create(line_info_, fire_template_);
    opening_sub_step_ = 0;
    phase_ = 1;
    return;
  }
  FireEffect& fire = *fires_[0];
  // The fire is started in sub-step 2 and told to stop in 6, so it needs updates from 3 until 7
  // sees it go out. Narrowing this range would leave 3 or 7 waiting on a fire that no longer
  // changes.
  if (opening_sub_step_ >= 3 && opening_sub_step_ <= 7) fire.Update();
  switch (opening_sub_step_) {
    case 0:
      // Set again on every update while the white fades, so the 90-update wait in the next
      // sub-step starts in full only when roll_state_ turns 1.
      backdrop_.Set(255, 255, 90);
      if (roll_state_ == 1) opening_sub_step_ = 1;
      break;
    case 1:
      backdrop_.Next();
      if (backdrop_.IsEnd()) opening_sub_step_ = 2;
      break;
    case 2:
      fire.Start(FireOrder_StartFromMiddle);
      opening_sub_step_ = 3;
      break;
    case 3:
      if (fire.IsAllEmitting()) {
        // Keeps the logo invisible for 120 updates with the whole line burning, before it fades in
        // over 180.
        logo_alpha_.Set(0, 0, 120);
        opening_sub_step_ = 4;
      }
      break;
    case 4:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) {
        logo_alpha_.Set(0, 255, 180);
        opening_sub_step_ = 5;
      }
      break;
    case 5:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) {
        logo_alpha_.Set(255, 255, 60);
        opening_sub_step_ = 6;
      }
      break;
    case 6:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) {
        fire.Stop(FireOrder_StopFromMiddle);
        opening_sub_step_ = 7;
      }
      break;
    case 7:
      if (!fire.IsActive()) {
        logo_alpha_.Set(255, 255, 90);
        opening_sub_step_ = 8;
      }
      break;
    case 8:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) {
        logo_alpha_.Set(255, 255, 150);
        // The current position is read before Set() replaces the counter, so the slide to -50
        // starts where the logo stands.
        logo_x_.Set(logo_x_.GetValue(), -50, 90);
        opening_sub_step_ = 9;
      }
      break;
    case 9:
      logo_x_.Next();
      if (logo_x_.IsEnd()) {
        logo_alpha_.Set(255, 255, 30);
        opening_sub_step_ = 10;
      }
      break;
    case 10:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) {
        // The logo fades over 100 updates while the black backdrop and the shrink from 1000 to 600
        // thousandths take 120. Sub-step 11 waits for all three, so it goes on advancing the
        // logo's counter until the longer two are done.
        logo_alpha_.Set(255, 0, 100);
        backdrop_.Set(255, 0, 120);
        zoom_.Set(1000, 600, 120);
        opening_sub_step_ = 11;
      }
      break;
    case 11:
      logo_alpha_.Next();
      backdrop_.Next();
      zoom_.Next();
      if (logo_alpha_.IsEnd() && backdrop_.IsEnd() && zoom_.IsEnd()) {
        logo_alpha_.Set(0, 0, 0);
        opening_sub_step_ = 12;
      }
      break;
    case 12:
      logo_alpha_.Next();
      if (logo_alpha_.IsEnd()) opening_sub_step_ = 13;
      break;
    default:
      // Phase 0 with stage 1 makes the next update build the first page; the opening's fire stays
      // in fires_ until then.
      phase_ = 0;
      stage_ = 1;
      break;
  }
}

// Clears the containers indexed by line together with line_count_, which bounds the loops in
// RunLines() and Draw(). Clearing one without the others would let those loops index past an end.
// The fires are owned by fires_ and are destroyed here.
void CGameStaffRollScene::FreePage() {
  fires_.clear();
  line_states_.clear();
  gates_.clear();
  lines_.clear();
  line_count_ = 0;
}

// Needs stage_ from 1 to kPages. Builds one line, state, gate and fire for each row, all under the
// same index.
void CGameStaffRollScene::SetUpPage() {
  FreePage();
  const StaffRollPage& page = StaffRollPages()[static_cast<size_t>(stage_ - 1)];
  LoadScenePicture(page_picture_, page.picture);
  const int n = static_cast<int>(page.rows.size());
  page_cells_.Set(&page_picture_, 1, n);
  line_count_ = n;
  lines_.resize(static_cast<size_t>(n));
  line_states_.assign(static_cast<size_t>(n), 0);
  gates_.resize(static_cast<size_t>(n));
  fire_template_ = StaffRollPageTemplate();
  const float s = Scale();
  for (int i = 0; i < n; ++i) {
    const StaffRollRow& row = page.rows[static_cast<size_t>(i)];
    StaffRollLine& line = lines_[static_cast<size_t>(i)];
    line.x = kStaffRollTextX;
    // Text slots are 45 apart, so slot 2 lies at 163 + 90 = 253. Its fire height in size class 0
    // comes from the table and is 250.
    line.y = 163.0f + 45.0f * static_cast<float>(row.row);
    line.fade.Set(0, 100, 50);
    line.startKind = row.start;
    line.stopKind = row.stop;
    // line_info_ is a member and is not reset here, which is what carries values over. On page 5
    // the row {3, ..., 16, 0, 0} takes count 16 but keeps duration 65 from the row before it.
    if (row.count != 0) line_info_.count = row.count;
    if (row.frames != 0) line_info_.duration = row.frames;
    const float y = row.fireY != 0 ? row.fireY : kStaffRollFireY[size_class_][row.row];
    line_info_.x1 = row.x1;
    line_info_.x2 = row.x2;
    line_info_.y1 = y;
    line_info_.y2 = y;
    line_info_.scale = s;
    line_info_.picture = "effect\\_fireS.bmp";
    fires_.push_back(std::make_unique<FireEffect>());
    fires_.back()->Create(line_info_, fire_template_);
  }
  // Only the first line is set going. RunLines() starts each further one, and lines at state 0 do
  // nothing until then.
  if (n > 0) line_states_[0] = 1;
}

// Moves each line one step through states 1 to 9: start the fire, wait until it all burns, fade
// the text in, let the fire go out, wait for the last line, hold, fade out. Returns true only when
// all lines stand at 9, and at once for a page without lines.
bool CGameStaffRollScene::RunLines() {
  const int n = line_count_;
  bool finished = true;
  for (int i = 0; i < n; ++i) {
    FireEffect& fire = *fires_[static_cast<size_t>(i)];
    StaffRollLine& line = lines_[static_cast<size_t>(i)];
    // A reference into line_states_, so assigning to it updates the table that the other lines
    // read. The vector must not be resized inside this loop.
    int& state = line_states_[static_cast<size_t>(i)];
    switch (state) {
      case 1:
        fire.Start(line.startKind);
        state = 2;
        break;
      case 2:
        fire.Update();
        if (fire.IsAllEmitting()) {
          gates_[static_cast<size_t>(i)].Set(0, 0, 0);
          state = 3;
        }
        break;
      case 3:
        fire.Update();
        gates_[static_cast<size_t>(i)].Next();
        if (gates_[static_cast<size_t>(i)].IsEnd()) {
          state = 4;
          // The next line starts once this one burns along its whole length, not when it has
          // finished. Its index is still ahead in the loop, so its fire is started in the same
          // update.
          if (i + 1 < n) line_states_[static_cast<size_t>(i + 1)] = 1;
        }
        break;
      case 4:
        fire.Update();
        line.fade.Next();
        if (line.fade.IsEnd()) {
          // The fire is told to stop only when the text has faded in completely, so the text
          // appears under full flames.
          fire.Stop(line.stopKind);
          state = 5;
        }
        break;
      case 5:
        fire.Update();
        if (!fire.IsActive()) {
          line.fade.Set(100, 100, 999);
          state = 6;
        }
        break;
      case 6:
        // Each finished line waits here for the last one. The last line is visited last, so lines
        // already at 6 still see it at 6 and move to the 140-update hold in the same pass, which
        // makes the page fade out as one.
        if (line_states_[static_cast<size_t>(n - 1)] == 6 && !fires_[static_cast<size_t>(n - 1)]->IsActive()) {
          line.fade.Set(100, 100, 140);
          state = 7;
        }
        break;
      case 7:
        line.fade.Next();
        if (line.fade.IsEnd()) {
          line.fade.Set(100, 0, 60);
          state = 8;
        }
        break;
      case 8:
        line.fade.Next();
        if (line.fade.IsEnd()) state = 9;
        break;
      default:
        break;
    }
    if (state != 9) finished = false;
  }
  return finished;
}

// Building takes an update of its own; the lines start running on the next call.
void CGameStaffRollScene::UpdatePage() {
  if (phase_ == 0) {
    SetUpPage();
    phase_ = 1;
    return;
  }
  if (RunLines()) {
    // With phase_ back at 0, Draw() skips the old lines until the next page is built. After page
    // 11 this leaves stage_ at 12, which the timed end in Update() looks for.
    phase_ = 0;
    ++stage_;
  }
}

// Draws from back to front: pictures, frame, the opening or the page, then the white overlay over
// everything. Positions are in layout units multiplied by s.
void CGameStaffRollScene::Draw() {
  int cw = 1280;
  int ch = 720;
  CGameMainScene* scene = GetMediator();
  CApp* app = scene != nullptr ? scene->GetMediator() : nullptr;
  if (app != nullptr) app->GetClientSize(cw, ch);
  const float s = static_cast<float>(cw) / 1280.0f;
  // Scaled pictures are filtered; the next drawer expects point filtering back.
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  D3DXMATRIX scaling;
  GameSdk::G3::MatrixScaling(&scaling, s, s, 1.0f);
  D3DXMATRIX t;
  D3DXMATRIX m;

  GameSdk::G3::MatrixTranslation(&t, 627.0f * s, 0.0f, 0.0f);
  // Scaling comes first and translation second, so the offset must already be in screen pixels;
  // that is why it is multiplied by s.
  GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
  if (pictures_) {
    if (cross_fading_ && picture_index_ > 0) {
      const D3DCOLOR c = static_cast<D3DCOLOR>(cross_fade_.GetValue());
      // The two alphas always add up to 255: at a counter value of 200 the old picture gets 200
      // and the new one 55.
      pictures_[picture_index_ - 1].DrawTransform(&m, 0.0f, 0.0f, (c << 24) | 0xFFFFFFu);
      pictures_[picture_index_].DrawTransform(&m, 0.0f, 0.0f, ((255u - c) << 24) | 0xFFFFFFu);
    } else {
      pictures_[picture_index_].DrawTransform(&m, 0.0f, 0.0f, 0xFFFFFFFFu);
    }
  }
  frame_picture_.DrawTransform(&scaling, 0.0f, 0.0f, 0xFFFFFFFFu);
  if (app != nullptr && app->m_ConfigData.GetSetting(52) == 1) {
    GameSdk::G3::MatrixTranslation(&t, 0.0f, 720.0f * s, 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
    lower_picture_.DrawTransform(&m, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  GameSdk::G3::CD3DDevice* device = GameSdk::G3::CD3DDeviceReference::GetD3DDevice();
  if (phase_ == 1 && stage_ == 0 && !fires_.empty()) {
    // Black with only its alpha varying, laid over the pictures and the frame. It hides them
    // during the opening until sub-step 11 fades it out.
    GameSdk::G3::DrawColorRect(device, static_cast<D3DCOLOR>(backdrop_.GetValue() & 0xFF) << 24, 0.0f, 0.0f,
                               static_cast<float>(cw), static_cast<float>(ch));
    const SIZE logo = logo_.GetSize();
    const float z = static_cast<float>(zoom_.GetValue()) / 1000.0f;
    D3DXMATRIX zoom;
    GameSdk::G3::MatrixScalingCenter(&zoom, z, z, 1.0f, static_cast<int>(logo.cx), static_cast<int>(logo.cy));
    D3DXMATRIX zs;
    // The zoom is applied before the screen scale and the move, so the logo shrinks about its own
    // point and not about the screen's corner.
    GameSdk::G3::MatrixMultiply(&zs, &zoom, &scaling);
    GameSdk::G3::MatrixTranslation(&t, static_cast<float>(logo_x_.GetValue()) * s, 110.0f * s, 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &zs, &t);
    logo_.DrawTransform(&m, 0.0f, 0.0f, StaffRollGrey(logo_alpha_.GetValue()));
    const SIZE flame = fires_[0]->GetPictureSize();
    D3DXMATRIX large;
    GameSdk::G3::MatrixScalingCenter(&large, 1.5f, 1.5f, 1.0f, static_cast<int>(flame.cx), static_cast<int>(flame.cy));
    fires_[0]->DrawMatrix(&large);
  } else if (phase_ == 1 && stage_ >= 1 && stage_ <= kPages) {
    for (int i = 0; i < line_count_; ++i) {
      StaffRollLine& line = lines_[static_cast<size_t>(i)];
      // The fade counts from 0 to 100 and is stretched to the 0..255 colour range; 50 becomes 127.
      const int level = static_cast<int>(static_cast<float>(line.fade.GetValue()) * 2.55f);
      // The row goes through the translation only: the cell draw would add (x, y) once more
      // and the text would leave its line of fire.
      GameSdk::G3::MatrixTranslation(&t, line.x * s, line.y * s, 0.0f);
      GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
      page_cells_.DrawCellMatrix(&m, 0.0f, 0.0f, StaffRollGrey(level), 0, i);
      // Drawn after its text, so the flames lie over the letters.
      fires_[static_cast<size_t>(i)]->Draw();
    }
  }
  switch (roll_state_) {
    case 0:
    case 2:
      GameSdk::G3::DrawColorRect(device, (static_cast<D3DCOLOR>(white_.GetValue() & 0xFF) << 24) | 0xFFFFFFu, 0.0f,
                                 0.0f, static_cast<float>(cw), static_cast<float>(ch));
      break;
    case 4:
      // The forced alpha keeps this overlay opaque whatever the counter holds, so nothing drawn
      // before it shows through while the scenario takes over.
      GameSdk::G3::DrawColorRect(device, StaffRollGrey(white_.GetValue()) | 0xFF000000u, 0.0f, 0.0f,
                                 static_cast<float>(cw), static_cast<float>(ch));
      break;
    default:
      break;
  }
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}
