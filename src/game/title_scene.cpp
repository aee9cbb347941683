/*
 * Runs a title screen as two coupled state machines: state_ says what the player is looking at
 * (prompt, main, start or extras menu), and phase_ says how far a card flip between menus has got.
 * Update reads the input, routes the mouse to at most one menu, advances the flip, and steps
 * state_ only while phase_ is -1 and no scene change is under way. Draw reads the same counters
 * and changes none of them. Load builds pictures, buttons and counters and can run again, because
 * a window change releases everything and loads it anew at the new scale.
 */
#include "game/title_scene.h"

#include <cmath>
#include <string>

#include "app/app_initializer.h"
#include "core/debug_print.h"
#include "core/utility.h"
#include "game/app.h"
#include "game/scene_picture.h"
#include "game/title_sub_menu_mark.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"

namespace {

// Passed as the mouse position whenever a menu or the confirmation window must not react.
constexpr int kTitleOff = CButtonManager::kOffScreen;
constexpr float kTitlePi = 3.14159265358979f;

// Keeps an angle in degrees within 0 up to but not including 360, so the decorations can turn for
// hours without losing float precision.
float TitleWrap(float a) {
  while (a >= 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

// Builds white with the given opacity, so a picture keeps its own colours: 128 gives 0x80FFFFFF.
// The clamp stops a counter value outside 0 to 255 from wrapping to a wrong opacity in the shift.
D3DCOLOR TitleAlpha(int a) {
  const D3DCOLOR v = static_cast<D3DCOLOR>(a < 0 ? 0 : (a > 255 ? 255 : a));
  return (v << 24) | 0xFFFFFFu;
}

}  // namespace

// The listener is removed only if Init added it; left registered, the manager would keep a pointer
// to a destroyed scene.
CTitleScene::~CTitleScene() {
  confirmation_.reset();
  if (listening_) CChangeWindowManager::GetInstance()->RemoveListener(this);
}

// Registration stays out of Load, since Load runs again after each window change and would add the
// scene a second time.
void CTitleScene::Init() {
  CChangeWindowManager::GetInstance()->AddListener(this);
  listening_ = true;
  Load();
}

// Sets state_, phase_ and the fade back to their start, so a window change brings the title back
// at its opening rather than at the menu that was open. The decoration angles are not reset and
// carry on.
void CTitleScene::Load() {
  CApp* app = GetMediator();
  confirmation_ = std::make_unique<CConfirmationWindow>(app);
  if (app != nullptr) {
    app->m_BgmLevelScale = 500;
    if (app->m_BgmSound.Open("bgm\\bgm09.ogg")) {
      // Multiplies before dividing to keep the integer result exact: a setting of 75 gives 75 *
      // 500 / 100 = 375.
      app->m_BgmSound.SetVolumeLevel(app->m_ConfigData.GetSetting(8) * 500 / 100);
      app->m_BgmSound.Play(true, 0.0);
    }
    app->m_ConfigData.SetSoundHeard("bgm\\bgm09.ogg");
  }
  LoadScenePicture(background_, "obj\\d000_000.bmp");
  LoadScenePicture(overlay_, "obj\\a002_001.bmp");
  LoadScenePicture(band_, "obj\\m000_000.bmp");
  LoadScenePicture(logo_, "obj\\d000_001.bmp");
  LoadScenePicture(corner_, "obj\\d000_002.bmp");
  LoadScenePicture(prompt_, "obj\\d000_003.bmp");
  LoadScenePicture(main_picture_, "obj\\d000_004.bmp");
  LoadScenePicture(sub_picture_, "obj\\d000_005.bmp");
  LoadScenePicture(main_effect_picture_, "obj\\d000_006.bmp");
  LoadScenePicture(sub_effect_picture_, "obj\\d000_007.bmp");
  LoadScenePicture(decorations_[0], "obj\\d001_000.bmp");
  LoadScenePicture(decorations_[1], "obj\\d001_001.bmp");
  LoadScenePicture(decorations_[2], "obj\\d001_002.bmp");
  // The same sheets the buttons use, cut into columns (one for each button) and five rows; Draw
  // takes the turning cards from these.
  main_cells_.Set(&main_picture_, 6, 5);
  sub_cells_.Set(&sub_picture_, 5, 5);
  int w = 1280;
  int h = 720;
  if (app != nullptr) app->GetClientSize(w, h);
  // The layout is written for a width of 1280 and scaled by width alone: a window 1920 wide gives
  // 1.5, one 800 wide gives 0.625.
  const float s = static_cast<float>(w) / 1280.0f;
  auto scaled = [s](float v) { return static_cast<int>(v * s); };
  // Sets up one button and its effect from layout coordinates. The column picks the button within
  // the sheet, and rows 0 to 4 supply its five pictures.
  auto place = [&](GameSdk::Objects::CButton& b, GameSdk::G3::CTextureMulti& picture, int columns, int column,
                   GameSdk::Objects::CRotateFade2MotionTexture& effect, GameSdk::G3::CTextureMulti& effect_picture,
                   int effect_cells, int x, int y, int ex, int ey) {
    b.Clear();
    b.Create(&picture, columns, 5, column, 0, column, 1, column, 2, column, 3, column, 4);
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
    b.SetPosition(scaled(static_cast<float>(x)), scaled(static_cast<float>(y)));
    const SIZE cell = b.GetSize();
    const POINT p = b.GetPosition();
    // The position is already in window pixels while the cell size is still in sheet pixels, so
    // only the size is scaled here. At scale 1.5 a cell of 200 x 40 gets a hit area of 300 x 60.
    b.SetHitRect(p.x, p.y, p.x + scaled(static_cast<float>(cell.cx)), p.y + scaled(static_cast<float>(cell.cy)));
    // A picture that did not load counts as 0 x 0, which leaves the effect with an empty rectangle
    // and no texture.
    const SIZE es = effect_picture.IsCreated() ? effect_picture.GetSize() : SIZE{0, 0};
    const int cw = es.cx / effect_cells;
    effect.SetTexture(effect_picture.IsCreated() ? &effect_picture : nullptr);
    // Cuts the button's cell out of a one-row strip: in a strip 600 wide with 6 cells, column 2
    // covers x 200 to 300.
    effect.SetRect(cw * (column % effect_cells), 0, cw * (column % effect_cells + 1), es.cy);
    effect.SetAlpha(255);
    effect.SetFrames(15);
    effect.SetPosition(scaled(static_cast<float>(ex)), scaled(static_cast<float>(ey)));
  };
  main_manager_.Clear();
  start_manager_.Clear();
  extras_manager_.Clear();
  for (int i = 0; i < 6; ++i) {
    place(main_buttons_[i], main_picture_, 6, i, main_effects_[i], main_effect_picture_, 6, 480, 363 + 46 * i, 356,
          220 + 46 * i);
    main_manager_.AddButton(&main_buttons_[i], &main_effects_[i]);
  }
  // The five sub buttons share one sheet but belong to two menus: 0 and 1 to start, 2 to 4 to
  // extras. The extras therefore have manager indices 0 to 2, two less than their button and
  // column index. They keep the 46-pixel spacing and fill the third to fifth places, from y 455 to
  // 547.
  for (int i = 0; i < 5; ++i) {
    if (i < 2) {
      place(sub_buttons_[i], sub_picture_, 5, i, sub_effects_[i], sub_effect_picture_, 5, 514, 363 + 46 * i, 356,
            220 + 46 * i);
      start_manager_.AddButton(&sub_buttons_[i], &sub_effects_[i]);
    } else {
      place(sub_buttons_[i], sub_picture_, 5, i, sub_effects_[i], sub_effect_picture_, 5, 514, 455 + 46 * (i - 2), 356,
            312 + 46 * (i - 2));
      extras_manager_.AddButton(&sub_buttons_[i], &sub_effects_[i]);
    }
  }
  // No menu is active until a flip finishes; StepTransition then activates the one that was asked
  // for.
  for (CButtonManager* m : {&main_manager_, &start_manager_, &extras_manager_}) {
    m->SetMediator(app);
    m->SetActive(false);
  }
  // States 0 to 2 bring the prompt in, 4 waits on it and 5 sends it off; 11, 25 and 35 are the
  // main, start and extras menus; 15 and 16 lead back to the prompt; 20 and 30 lead into the start
  // and extras menus.
  state_ = 0;
  phase_ = -1;
  if (app != nullptr) app->m_ConfigData.SetSetting(25, 0);
  hover_ = 0;
  hover_before_ = 0;
  fade_in_ = 1;
  // Opacity of the black cover over the scene, from opaque to clear in 30 steps.
  fade_in_counter_.Set(255, 0, 30);
  bounce_ = SquashStretchBounce{};
  bounce_.autoStart = 2;
  bounce_.startMode = 1;
  bounce_.mode = 1;
  bounce_.factorX = 1.5f;
  bounce_.factorY = 1.5f;
  bounce_.decrementX = 0.5f;
  bounce_.decrementY = 0.5f;
  bounce_.duration = 120;
  bounce_.bounces = 9;
}

// Works from users to what they use: managers drop their buttons, buttons their pictures, and only
// then are the pictures released.
void CTitleScene::ReleaseAll() {
  confirmation_.reset();
  main_manager_.Clear();
  start_manager_.Clear();
  extras_manager_.Clear();
  for (GameSdk::Objects::CButton& b : main_buttons_) b.Clear();
  for (GameSdk::Objects::CButton& b : sub_buttons_) b.Clear();
  for (GameSdk::G3::CTextureMulti* t :
       {&background_, &overlay_, &band_, &logo_, &corner_, &prompt_, &main_picture_, &sub_picture_,
        &main_effect_picture_, &sub_effect_picture_, &decorations_[0], &decorations_[1], &decorations_[2]}) {
    t->Release();
  }
}

void CTitleScene::OnBeforeChangeWindow() { ReleaseAll(); }
void CTitleScene::OnAfterChangeWindow() { Load(); }

void CTitleScene::Restore() {
  main_manager_.Restore();
  start_manager_.Restore();
  extras_manager_.Restore();
  if (confirmation_) confirmation_->Restore();
}
void CTitleScene::Suspend() {
  if (confirmation_) confirmation_->Suspend();
}
void CTitleScene::Resume() {
  if (confirmation_) confirmation_->Resume();
}

// Gives 0 for kMenuNone, which the flip code takes as a menu whose cards have already finished.
int CTitleScene::MenuCount(int menu) const {
  switch (menu) {
    case kMenuMain: return 6;
    case kMenuStart: return 2;
    case kMenuExtras: return 3;
    default: return 0;
  }
}

// Needs a mediator; Update checks for one before calling this.
bool CTitleScene::KeyPushed(int action) { return GetMediator()->m_VirtualKey.IsPressed(action); }

// Starts a flip; StepTransition carries it out over the next frames. Callers set state_ to the
// target at once, which is harmless because Update does not step state_ until phase_ is back at
// -1.
void CTitleScene::StartTransition(int from, int to) {
  main_manager_.SetActive(false);
  start_manager_.SetActive(false);
  extras_manager_.SetActive(false);
  from_ = from;
  to_ = to;
  from_count_ = MenuCount(from);
  to_count_ = MenuCount(to);
  for (unsigned char& r : running_) r = 0;
  running_[0] = 1;
  if (from == kMenuNone) {
    // Card angles are in hundredths of a degree: 9000 is 90 degrees, edge-on and invisible, and 0
    // is flat. With no menu to turn away, the cards start edge-on and phase 0 is skipped.
    for (auto& item : items_) item.Set(9000, 0, 10);
    // Six fits because the main menu is the one target opened from kMenuNone.
    to_count_ = 6;
    phase_ = 20;
    return;
  }
  for (int i = 0; i < from_count_; ++i) items_[i].Set(0, 9000, 10);
  phase_ = 0;
}

// One frame of the card cascade; true when the last card is at its end.
bool CTitleScene::Cascade(int count) {
  // The count test comes first, so an empty menu never reads items_[-1].
  if (count <= 0 || items_[count - 1].IsEnd()) return true;
  // A card set running here moves from the next frame: the cards follow 5 steps apart.
  unsigned char running[6];
  for (int i = 0; i < 6; ++i) running[i] = running_[i];
  for (int i = 0; i < count; ++i) {
    if (running[i] == 0) continue;
    items_[i].Next();
    // Halfway through its 10 steps a card releases the next one, so neighbours overlap. The bound
    // on i + 1 stops the last card from releasing one that does not belong to the menu.
    if (items_[i].GetStep() >= items_[i].GetCount() / 2 && i + 1 < count) running_[i + 1] = 1;
  }
  return false;
}

// Phase 0 turns the old cards away, 10 prepares the new ones, 20 turns them in, 30 hands over to
// the buttons, and 40 ends with no menu. A continue enters the next phase within the same frame,
// while a return waits for the next frame, so no frame is spent on phases 10, 30 or 40.
void CTitleScene::StepTransition() {
  for (;;) {
    switch (phase_) {
      case 0:
        if (from_count_ <= 0 || items_[from_count_ - 1].IsEnd()) {
          phase_ = to_ == kMenuNone ? 40 : 10;
          continue;
        }
        Cascade(from_count_);
        return;
      case 10:
        // Starts at -90 degrees because the old cards left at +90: the turn appears to go on in
        // the same direction, as if the new card were on the back of the old one.
        for (int i = 0; i < to_count_; ++i) items_[i].Set(-9000, 0, 10);
        for (unsigned char& r : running_) r = 0;
        running_[0] = 1;
        phase_ = 20;
        continue;
      case 20:
        if (to_count_ <= 0 || items_[to_count_ - 1].IsEnd()) {
          phase_ = 30;
          continue;
        }
        Cascade(to_count_);
        return;
      case 30: {
        for (unsigned char& r : running_) r = 0;
        // to_ is a real menu here, since a flip to kMenuNone leaves phase 0 for phase 40.
        // GetManager would answer kMenuNone with the extras menu.
        CButtonManager& to = GetManager(to_);
        for (int i = 0; i < to.GetCount(); ++i) {
          // Releases buttons still held from an earlier visit; disabled ones keep their state.
          if (!to.GetEntry(i).button->IsDisabled()) to.UnselectButton(i);
        }
        main_manager_.SetActive(to_ == kMenuMain);
        start_manager_.SetActive(to_ == kMenuStart);
        extras_manager_.SetActive(to_ == kMenuExtras);
        phase_ = -1;
        return;
      }
      case 40:
        main_manager_.SetActive(false);
        start_manager_.SetActive(false);
        extras_manager_.SetActive(false);
        phase_ = -1;
        return;
      default:
        return;
    }
  }
}

void CTitleScene::OpenWebPage() {
  // The configured address must come without a scheme, as one is put in front of it here.
  const std::string url = "http://" + GameSdk::AppFrame::GetInitializerString("DownLoadURL");
  // The stand-in opens only an http or https address with a host; a refusal is only noted.
  if (!GameSdk::Aux::ShellExecuteFile("open", url.c_str())) {
    GameSdk::Aux::DebugPrint("CTitleScene: the web page \"%s\" could not be opened", url.c_str());
  }
}

// The order matters: return marks are handled before the menus see the mouse, and the flip
// advances before the managers update, so a menu activated in this frame is updated in it too.
void CTitleScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const bool busy = app->IsSceneTransition() || (app->m_SceneControl != nullptr && app->m_SceneControl->IsChangingScene());
  const bool decide = KeyPushed(0);
  const bool cancel = KeyPushed(1);
  int mx = 0;
  int my = 0;
  app->m_Mouse.GetPosition(mx, my);
  if (confirmation_) {
    confirmation_->UpdateMouse(decide ? 1 : 0, busy ? kTitleOff : mx, busy ? kTitleOff : my);
    confirmation_->Update();
  }
  // Return marks of the screens the title called.
  const int mark = app->m_ConfigData.GetSetting(kConfigTitleSubMenuMark);
  // The mark does not tell which screen was called, so both buttons that lead to one, load (1) and
  // configuration (3), are released. Writing 0 makes this happen once for each return.
  if (mark == 3) {
    main_manager_.UnselectButton(1);
    main_manager_.UnselectButton(3);
    app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 0);
  } else if (mark == 4) {
    for (int i = 0; i < 3; ++i) extras_manager_.UnselectButton(i);
    app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 0);
  }
  // A menu gets the mouse only with no scene change, no flip and a fully closed confirmation
  // window.
  const bool routed = !busy && (!confirmation_ || confirmation_->GetState() == CConfirmationWindow::kClosed) &&
                      phase_ == -1;
  CButtonManager* menus[3] = {&main_manager_, &start_manager_, &extras_manager_};
  // In the order of menus: the state in which each one listens.
  const int menu_state[3] = {11, 25, 35};
  for (int i = 0; i < 3; ++i) {
    if (routed && state_ == menu_state[i]) {
      menus[i]->UpdateMouse(decide ? 1 : 0, mx, my);
    } else {
      menus[i]->UpdateMouse(0, kTitleOff, kTitleOff);
    }
  }
  // Degrees per frame: the first decoration takes 1800 frames for a full turn, the other two 3600,
  // with the second turning the opposite way.
  angles_[0] = TitleWrap(angles_[0] + 0.2f);
  angles_[1] = TitleWrap(angles_[1] - 0.1f);
  angles_[2] = TitleWrap(angles_[2] + 0.1f);
  StepTransition();
  for (CButtonManager* m : menus) m->Update();
  if (phase_ == -1 && !busy) {
    bool handled = false;
    if (confirmation_ && confirmation_->GetState() == CConfirmationWindow::kOpen) {
      // Set for as long as the window is open, so the cancel press that closes it does not also
      // leave the main menu in the same frame.
      handled = true;
      if (cancel) {
        app->PlayCancelSound();
        confirmation_->Close();
        // Button 5 is the one that opened the window; it has to be released before it can be
        // chosen again.
        main_manager_.UnselectButton(5);
      } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
        app->JumpScene(SceneId_JumpToExit, 1, 60);
      } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
        confirmation_->Close();
        main_manager_.UnselectButton(5);
      }
    }
    if (!handled) {
      // Stricter than the window being closed: cancel also waits until it has finished fading.
      const bool can_cancel = cancel && (!confirmation_ || (confirmation_->GetState() == CConfirmationWindow::kClosed &&
                                                           !confirmation_->IsFading()));
      // A prompt that did not load has size 0, so the hover test below can never succeed.
      const int w = prompt_.IsCreated() ? static_cast<int>(prompt_.GetSize().cx) : 0;
      const int h = prompt_.IsCreated() ? static_cast<int>(prompt_.GetSize().cy) : 0;
      int cw = 1280;
      int ch = 720;
      app->GetClientSize(cw, ch);
      const float s = static_cast<float>(cw) / 1280.0f;
      switch (state_) {
        case 0:
          // Start and end value are equal because only the 30 steps count: this is a pause before
          // the prompt appears.
          wait_.Set(0, 0, 30);
          state_ = 1;
          break;
        case 1:
          wait_.Next();
          if (wait_.IsEnd()) {
            split_.Set(0, 0, 0);
            prompt_alpha_.Set(0, 255, 30);
            state_ = 2;
          }
          break;
        case 2:
          prompt_alpha_.Next();
          if (prompt_alpha_.IsEnd()) {
            prompt_alpha_.Set(255, 255, 0);
            state_ = 4;
          }
          break;
        case 4: {
          bounce_.Update();
          // Cut to whole pixels just as Draw does, so the hover area lies on the picture: at scale
          // 1.5, 351 becomes 526 and 419 becomes 628.
          const int px = static_cast<int>(351 * s);
          const int py = static_cast<int>(419 * s);
          hover_before_ = hover_;
          hover_ = (mx >= px && mx < px + static_cast<int>(static_cast<float>(w) * s) && my >= py &&
                    my < py + static_cast<int>(static_cast<float>(h) * s))
                       ? 1
                       : 0;
          // Starts the bounce only on the frame the mouse enters; resting on the prompt does not
          // restart it.
          if (hover_ != 0 && hover_before_ == 0) bounce_.Start();
          // Hovering affects the bounce alone: decide or cancel moves on wherever the mouse is.
          if (decide || cancel) {
            app->PlayDecideSound();
            prompt_alpha_.Set(255, 0, -30);
            // Distance in layout pixels by which the two copies of the prompt drift apart in state
            // 5.
            split_.Set(0, 64, -30);
            state_ = 5;
          }
          break;
        }
        case 5:
          prompt_alpha_.Next();
          split_.Next();
          if (prompt_alpha_.IsEnd() && split_.IsEnd()) {
            StartTransition(kMenuNone, kMenuMain);
            state_ = 11;
          }
          break;
        case 11:
          if (can_cancel) {
            app->PlayCancelSound();
            StartTransition(kMenuMain, kMenuNone);
            state_ = 15;
            // Leaves before the buttons are looked at, so a cancel and a click in one frame cannot
            // start two transitions.
            break;
          }
          for (int i = 0; i < 6; ++i) {
            if (main_manager_.IsMouseEntered(i)) app->PlayCursorSound();
            if (!main_manager_.IsPressed(i)) continue;
            app->PlayDecideSound();
            switch (i) {
              case 0:
                if (app->m_ConfigData.GetGlobalData(2) == 0) {
                  app->JumpScene(SceneId_JumpToGameMain, 1, 60);
                } else {
                  start_manager_.UnselectButton(0);
                  start_manager_.UnselectButton(1);
                  StartTransition(kMenuMain, kMenuStart);
                  state_ = 20;
                }
                break;
              case 1:
                app->CallScene(SceneId_Load, 60);
                app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 1);
                break;
              case 2:
                StartTransition(kMenuMain, kMenuExtras);
                state_ = 30;
                break;
              case 3:
                app->CallScene(SceneId_Config, 30);
                app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 1);
                break;
              case 4:
                OpenWebPage();
                break;
              default:
                // Only button 5 gets here. The window's answer is picked up at the top of this
                // block in later frames.
                if (confirmation_) confirmation_->Open(kConfirmQuit);
                break;
            }
          }
          break;
        case 15:
          if (!main_manager_.IsVisible()) state_ = 16;
          break;
        case 16:
          // Coming back from the menu, the prompt is at full opacity at once, without the fade of
          // state 2.
          prompt_alpha_.Set(255, 255, 0);
          state_ = 4;
          break;
        case 20:
        case 30:
          // Reached only after the flip has ended, since state_ stands still until then.
          sub_wait_.Next();
          if (sub_wait_.IsEnd()) {
            sub_wait_.Set(0, 0, 0);
            state_ = state_ == 20 ? 25 : 35;
          }
          break;
        case 25:
          if (can_cancel) {
            app->PlayCancelSound();
            StartTransition(kMenuStart, kMenuMain);
            state_ = 11;
            break;
          }
          for (int i = 0; i < 2; ++i) {
            if (start_manager_.IsMouseEntered(i)) app->PlayCursorSound();
            if (!start_manager_.IsPressed(i)) continue;
            app->PlayDecideSound();
            app->JumpScene(i == 0 ? SceneId_JumpToGameMain : SceneId_JumpToGameMainSkipTitle, 1, 60);
          }
          break;
        case 35:
          if (can_cancel) {
            app->PlayCancelSound();
            StartTransition(kMenuExtras, kMenuMain);
            state_ = 11;
            break;
          }
          for (int i = 0; i < 3; ++i) {
            if (extras_manager_.IsMouseEntered(i)) app->PlayCursorSound();
            if (!extras_manager_.IsPressed(i)) continue;
            app->PlayDecideSound();
            app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 2);
            app->CallScene(i == 0 ? SceneId_CgView : (i == 1 ? SceneId_PlayView : SceneId_SoundView), 30);
          }
          break;
        default:
          break;
      }
    }
  }
  // Stands outside the phase and scene-change tests, so the cover clears even while input is held
  // back.
  if (fade_in_ != 0) {
    fade_in_counter_.Next();
    if (fade_in_counter_.IsEnd()) fade_in_ = 0;
  }
}

// Paints from back to front; the fade covers what comes before it, while the band and the
// confirmation window stay clear of it.
void CTitleScene::Draw() {
  CApp* app = GetMediator();
  int cw = 1280;
  int ch = 720;
  if (app != nullptr) app->GetClientSize(cw, ch);
  const float s = static_cast<float>(cw) / 1280.0f;
  GameSdk::G3::CD3DDevice* device = GameSdk::G3::CD3DDeviceReference::GetD3DDevice();
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  D3DXMATRIX scaling;
  GameSdk::G3::MatrixScaling(&scaling, s, s, 1.0f);
  D3DXMATRIX t;
  D3DXMATRIX m;
  D3DXMATRIX pre;
  // Draws a picture at a layout position. The optional matrix works in the picture's own pixels,
  // so it comes first, then the scale, then the move; moving before scaling would scale the
  // position twice. The position is cut to whole pixels.
  auto at = [&](GameSdk::G3::CTextureMulti& texture, const D3DXMATRIX* before, float x, float y, D3DCOLOR colour) {
    if (!texture.IsCreated()) return;
    if (before != nullptr) {
      GameSdk::G3::MatrixMultiply(&pre, before, &scaling);
    } else {
      pre = scaling;
    }
    GameSdk::G3::MatrixTranslation(&t, static_cast<float>(static_cast<int>(x * s)),
                                   static_cast<float>(static_cast<int>(y * s)), 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &pre, &t);
    texture.DrawTransform(&m, 0.0f, 0.0f, colour);
  };
  at(background_, nullptr, 0, 0, 0xFFFFFFFFu);
  const float places[3][2] = {{-164, 277}, {671, -610}, {829, 442}};
  for (int i = 0; i < 3; ++i) {
    const SIZE size = decorations_[i].GetSize();
    D3DXMATRIX turn;
    // Turns about the centre of the unscaled picture, with the angle converted from degrees to
    // radians.
    GameSdk::G3::MatrixRotationCenter(&turn, 0.0f, 0.0f, angles_[i] * kTitlePi / 180.0f, static_cast<int>(size.cx),
                                      static_cast<int>(size.cy));
    at(decorations_[i], &turn, places[i][0], places[i][1], 0xFFFFFFFFu);
  }
  at(logo_, nullptr, 334, 11, 0xFFFFFFFFu);
  if (state_ >= 2 && state_ <= 5) {
    const D3DCOLOR colour = TitleAlpha(prompt_alpha_.GetValue());
    if (state_ == 4) {
      const SIZE size = prompt_.GetSize();
      D3DXMATRIX squash;
      // The bounce counters hold thousandths: 1500 stretches to 1.5 times, 1000 leaves the size
      // alone.
      GameSdk::G3::MatrixScalingBottom(&squash, static_cast<float>(bounce_.scaleX.GetValue()) / 1000.0f,
                                       static_cast<float>(bounce_.scaleY.GetValue()) / 1000.0f, 1.0f,
                                       static_cast<int>(size.cx), static_cast<int>(size.cy));
      at(prompt_, &squash, 351, 419, colour);
    } else if (state_ == 5) {
      const float split = static_cast<float>(split_.GetValue());
      // Two fading copies slide apart from x 351; at a split of 64 they stand at 415 and 287.
      at(prompt_, nullptr, 351 + split, 419, colour);
      at(prompt_, nullptr, 351 - split, 419, colour);
    } else {
      at(prompt_, nullptr, 351, 419, colour);
    }
  }
  // Update leaves phase_ at -1, 0 or 20. At rest the managers draw the real buttons; during a flip
  // the cards are drawn here, straight from the sheets.
  if (phase_ == -1) {
    main_manager_.Draw(&scaling, 0xFFFFFFFFu);
    start_manager_.Draw(&scaling, 0xFFFFFFFFu);
    extras_manager_.Draw(&scaling, 0xFFFFFFFFu);
  } else if (phase_ == 0 || phase_ == 20) {
    const int menu = phase_ == 0 ? from_ : to_;
    const int count = phase_ == 0 ? from_count_ : to_count_;
    for (int i = 0; i < count && menu != kMenuNone; ++i) {
      // Extras card i is sub button i + 2, and its sheet column is shifted by the same 2.
      GameSdk::Objects::CButton& b = menu == kMenuMain ? main_buttons_[i] : sub_buttons_[menu == kMenuStart ? i : i + 2];
      GameSdk::Objects::CDivideTexture& cells = menu == kMenuMain ? main_cells_ : sub_cells_;
      const int column = menu == kMenuExtras ? i + 2 : i;
      // Row 4 is the disabled look, so a disabled button does not seem usable while it turns;
      // start menu cards use row 0 throughout.
      const int row = b.IsDisabled() && menu != kMenuStart ? 4 : 0;
      const SIZE cell = cells.GetCellSize();
      D3DXMATRIX flip;
      // Hundredths of a degree to radians: 4500 is 45 degrees, about the horizontal axis through
      // the middle of the cell.
      GameSdk::G3::MatrixRotationCenter(&flip, static_cast<float>(items_[i].GetValue()) / 100.0f * kTitlePi / 180.0f,
                                        0.0f, 0.0f, static_cast<int>(cell.cx), static_cast<int>(cell.cy));
      GameSdk::G3::MatrixMultiply(&pre, &flip, &scaling);
      const POINT p = b.GetPosition();
      // Button positions were scaled in Load and must not be scaled again.
      GameSdk::G3::MatrixTranslation(&t, static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
      GameSdk::G3::MatrixMultiply(&m, &pre, &t);
      cells.DrawCellMatrix(&m, 0.0f, 0.0f, 0xFFFFFFFFu, column, row);
    }
  }
  at(corner_, nullptr, 473, 647, 0xFFFFFFFFu);
  at(overlay_, nullptr, 0, 0, 0xFFFFFFFFu);
  if (fade_in_ != 0) {
    GameSdk::G3::DrawColorRect(device, static_cast<D3DCOLOR>(fade_in_counter_.GetValue() & 0xFF) << 24, 0.0f, 0.0f,
                               static_cast<float>(cw), static_cast<float>(ch));
  }
  // Begins where the 720-high layout ends, so it shows only in windows taller than 16:9: at 800 x
  // 600 the scale is 0.625 and the band starts at y 450.
  at(band_, nullptr, 0, 720, 0xFFFFFFFFu);
  // Linear filtering was for the scaled and turned pictures; point filtering is set again before
  // the confirmation window draws.
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  if (confirmation_) confirmation_->Draw();
}
