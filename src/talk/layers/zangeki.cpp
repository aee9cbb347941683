/*
 * Plays a sword-cut effect as a chain of numbered steps: Load sets step_ to 1, Update works
 * through the steps, and step_ back at 0 means the end. Within one Update the parts first take the
 * shake offset left by the previous one, then a wait is counted down or Step runs, and last the
 * flash and the shake advance. Steps merely ask for a flash, a wait or a shake; the base class
 * times them. Draw shows plain white while a flash lasts and the variant's parts otherwise.
 */
#include "talk/layers/zangeki.h"

#include <algorithm>

#include "core/sin_table.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture.h"
#include "talk/config_data.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kBlack = 0xFF000000u;

struct SlashPicture {
  const char* file;
  int direction;
};

// The direction is the way the picture is uncovered: 0 from the top down, 1 from the bottom up, 2
// from left to right, 3 from right to left. _LoadSlash and _WipeStep both handle 3 in their
// default case.
constexpr SlashPicture kSlashTable[CZangekiWiped::kSlashPictures] = {
    {"zan\\zan000-000.bmp", 0}, {"zan\\zan000-001.bmp", 0}, {"zan\\zan000-002.bmp", 0},
    {"zan\\zan000-003.bmp", 0}, {"zan\\zan000-004.bmp", 1}, {"zan\\zan000-005.bmp", 1},
    {"zan\\zan000-006.bmp", 0}, {"zan\\zan000-007.bmp", 0}, {"zan\\zan000-008.bmp", 2},
    {"zan\\zan000-009.bmp", 3}, {"zan\\zan004-000.bmp", 2}, {"zan\\zan004-001.bmp", 3},
};

void LoadSprite(GameBase::CSpriteTexture* sprite, const char* file, int alpha) {
  sprite->Load(file);
  sprite->SetPosition(0, 0);
  sprite->SetAlpha(alpha);
}

// With the same source and destination the picture is uncovered in place, not stretched.
void SetBothRects(GameBase::CSpriteTexture* sprite, const RECT& rect) {
  sprite->SetSourceRect(rect);
  sprite->SetDestRect(rect);
}

}  // namespace

// ---- The base ----

CZangekiBase::CZangekiBase(CConfigData* config) : config_(config) { std::fill_n(played_level_, kSoundSlots, -1); }

CZangekiBase::~CZangekiBase() {
  for (Base::Sound::CSoundEx& sound : sounds_) sound.Close();
}

void CZangekiBase::Update() {
  UpdateParts();
  // After _Wait(6) the next six Updates skip Step and the seventh runs it. step_ has already moved
  // on, so DrawParts sees the coming step's number during the whole wait.
  if (wait_ > 0) {
    --wait_;
  } else {
    Step();
  }
  // The count drops in the same Update that set it, so with one Draw per Update _Flash(n) gives n
  // - 1 white frames: _Flash(4) leaves 3, 2, 1, then 0.
  if (flash_ > 0) --flash_;
  _ShakeStep();
}

void CZangekiBase::_ShakeStep() {
  const int f = shake_frame_;
  switch (shake_state_) {
    case kShakeDecaying:
      // The factor is 29 for frames 0 and 1, 28 for frame 2 and 0 from frame 30 on. The table
      // index moves by 64 and wraps at 512, so the swing repeats every 8 frames.
      shake_x_ = (std::max(30 - std::max(f, 1), 0) * CSinTable::Entry(((f + 3) * 64) % 512)) >> 16;
      shake_y_ = 0;
      ++shake_frame_;
      break;
    case kShakeSteady:
      // The factor stays at 20, so this shake lasts until _SetShake or _ClearShake is called;
      // Finish does not stop it.
      shake_x_ = (20 * CSinTable::Entry(((f + 2) * 64) % 512)) >> 16;
      shake_y_ = 0;
      ++shake_frame_;
      break;
    default:
      break;
  }
}

// Restarts the shake even if one is running. When Step calls this, Update runs _ShakeStep once
// more at its end, so the sprites first get the offset of frame 1, in the next UpdateParts.
void CZangekiBase::_SetShake(int state) {
  shake_state_ = state;
  shake_x_ = shake_y_ = shake_frame_ = 0;
  _ShakeStep();
}

void CZangekiBase::_ClearShake() {
  shake_state_ = kShakeNone;
  shake_x_ = shake_y_ = shake_frame_ = 0;
}

bool CZangekiBase::_OpenSe(int slot, const char* file) { return sounds_[slot].Open(file); }

void CZangekiBase::_PlaySe(int slot, int volume) {
  const int e = config_ != nullptr ? config_->GetSetting(kConfigEffectVolume) : 0;
  // Dividing first makes the level a multiple of 10: volume 50 with a setting of 75 gives 3750 /
  // 100 = 37, then 370. Without a config the level is 0.
  const int level = (volume * e / 100) * 10;
  played_level_[slot] = level;
  Base::Sound::CSoundEx& sound = sounds_[slot];
  sound.SetVolumeLevel(level);
  sound.SetPanLevel(0);
  sound.Play(false, 0.0);
}

void CZangekiBase::_Fill(D3DCOLOR color) {
  g3::DrawColorRect(g3::CD3DDeviceReference::GetD3DDevice(), color, 0.0f, 0.0f, static_cast<float>(kScreenWidth),
                    static_cast<float>(kScreenHeight));
}

void CZangekiBase::Draw() {
  if (flash_ > 0) {
    _Fill(kWhite);
    return;
  }
  DrawParts();
}

// ---- Wiped variants ----

void CZangekiWiped::UpdateParts() {
  const POINT shake = GetShakeOffset();
  sprite_.SetOffset(shake.x, shake.y);
  sprite_.Update();
}

// The wipe is set again even when n is outside the table: the sprite keeps its present picture,
// and the last direction is used, 0 at first.
void CZangekiWiped::_LoadSlash(int n) {
  if (n >= 0 && n < kSlashPictures) {
    LoadSprite(&sprite_, kSlashTable[n].file, 255);
    direction_ = kSlashTable[n].direction;
  }
  switch (direction_) {
    case 0: wipe_.Set(0, kScreenHeight, 10); break;
    case 1: wipe_.Set(kScreenHeight, 0, 10); break;
    case 2: wipe_.Set(0, kScreenWidth, 10); break;
    default: wipe_.Set(kScreenWidth, 0, 10); break;
  }
}

// The value is the moving edge: at 300, direction 0 shows the upper half and direction 1 the lower
// half.
bool CZangekiWiped::_WipeStep() {
  wipe_.Next();
  const int v = wipe_.GetValue();
  switch (direction_) {
    case 0: SetBothRects(&sprite_, RECT{0, 0, kScreenWidth, v}); break;
    case 1: SetBothRects(&sprite_, RECT{0, v, kScreenWidth, kScreenHeight}); break;
    case 2: SetBothRects(&sprite_, RECT{0, 0, v, kScreenHeight}); break;
    default: SetBothRects(&sprite_, RECT{v, 0, kScreenWidth, kScreenHeight}); break;
  }
  return wipe_.IsEnd();
}

// All three counters get the same length, which lets _ZoomOutStep judge the end by the first one
// alone.
void CZangekiWiped::_StartZoomOut() {
  zoom_[0].Set(0, 400, 30);
  zoom_[1].Set(0, 300, 30);
  zoom_[2].Set(255, 0, 30);
}

bool CZangekiWiped::_ZoomOutStep() {
  for (Base::Math::CLinearCounter& c : zoom_) c.Next();
  const int x = zoom_[0].GetValue(), y = zoom_[1].GetValue();
  // Grows evenly around the screen's centre: x = 400 and y = 300 give (-400, -300) to (1200, 900),
  // twice the screen's size.
  sprite_.SetDestRect(RECT{-x, -y, x + kScreenWidth, y + kScreenHeight});
  sprite_.SetAlpha(zoom_[2].GetValue());
  return zoom_[0].IsEnd();
}

// ---- Variant 1: the triple cut with sparks ----

void CZangeki1::Load(int, int) {
  step_ = 1;
  sparks_.Load();
  static constexpr struct {
    const char* file;
    int x, y;
  } kSprites[4] = {{"zanobj\\zan005-002.bmp", 39, -11},
                   {"zanobj\\zan005-000.bmp", 139, 339},
                   {"zanobj\\zan005-001.bmp", 513, 49},
                   {"zanobj\\zan007-000.bmp", 0, 0}};
  for (int i = 0; i < 4; ++i) {
    sprites_[i].Load(kSprites[i].file);
    sprites_[i].SetPosition(kSprites[i].x, kSprites[i].y);
    sprites_[i].SetAlpha(0);
  }
  _OpenSe(0, "se\\se_kin01.ogg");
  _OpenSe(1, "se\\se_kin02.ogg");
  _OpenSe(2, "se\\se_bun01.ogg");
}

void CZangeki1::UpdateParts() {
  const POINT shake = GetShakeOffset();
  sparks_.SetOffset(shake.x, shake.y);
  for (GameBase::CSpriteTexture& sprite : sprites_) sprite.SetOffset(shake.x, shake.y);
  sparks_.Update();
  for (GameBase::CSpriteTexture& sprite : sprites_) sprite.Update();
}

void CZangeki1::Step() {
  // A break moves on to the next step and leaves it for a later Update, or runs it at once if
  // again is set; a return stays on the same step. The other variants use the same loop.
  for (bool again = true; again;) {
    again = false;
    switch (step_) {
      case 0:
        return;
      case 1:
        sprites_[0].SetAlpha(255);
        break;
      case 2:
      case 5:
      case 8:
        _Flash(2);
        _Wait(6);
        break;
      case 3:
      case 6:
      case 9: {
        static constexpr POINT kAt[3] = {{200, 150}, {300, 500}, {650, 200}};
        // Steps 3, 6 and 9 become blows 0, 1 and 2: step 6 gives (6 - 3) / 3 = 1, so its sparks
        // are emitted at (300, 500) and it waits 12 frames, not 14.
        const int blow = (step_ - 3) / 3;
        _PlaySe(0, 50);
        sparks_.Emit(kAt[blow].x, kAt[blow].y);
        _SetShake(kShakeDecaying);
        _Wait(blow == 1 ? 12 : 14);
        break;
      }
      case 4:
        sprites_[0].SetAlpha(0);
        sprites_[1].SetAlpha(255);
        break;
      case 7:
        sprites_[1].SetAlpha(0);
        sprites_[2].SetAlpha(255);
        break;
      case 10:
        sprites_[2].SetAlpha(0);
        _PlaySe(2, 100);
        _ClearShake();
        counters_[0].Set(0, kScreenHeight, 10);
        again = true;
        break;
      case 11:
        counters_[0].Next();
        SetBothRects(&sprites_[3], RECT{0, 0, kScreenWidth, counters_[0].GetValue()});
        if (!counters_[0].IsEnd()) return;
        break;
      case 12:
        _Wait(4);
        break;
      case 13:
        _Flash(3);
        _Wait(12);
        break;
      case 14:
        _PlaySe(1, 100);
        _Flash(4);
        _Wait(12);
        break;
      case 15:
        again = true;
        break;
      case 16:
        // Loaded only now and drawn last, so it lies over the other pictures as it grows and
        // fades.
        LoadSprite(&sprites_[4], "zanobj\\zan003-000.bmp", 255);
        _SetShake(kShakeSteady);
        counters_[0].Set(0, kScreenWidth, 30);
        counters_[1].Set(0, kScreenHeight, 30);
        counters_[2].Set(255, 0, 30);
        break;
      case 17: {
        for (Base::Math::CLinearCounter& c : counters_) c.Next();
        const int c0 = counters_[0].GetValue(), c1 = counters_[1].GetValue();
        // 800 on the vertical too: the picture grows past the bottom edge.
        sprites_[4].SetDestRect(RECT{-c0, -c1, c0 + kScreenWidth, c1 + kScreenWidth});
        sprites_[4].SetAlpha(counters_[2].GetValue());
        if (!counters_[0].IsEnd()) return;
        break;
      }
      case 18:
        Finish();
        return;
      default:
        break;
    }
    ++step_;
  }
}

void CZangeki1::DrawParts() {
  // step_ is 17 as soon as step 16 has loaded the picture, so the picture fades over white. In
  // other steps nothing is filled, and what was drawn before the effect stays visible around the
  // parts.
  if (step_ == 17 || step_ == 18) _Fill(kWhite);
  for (int i = 0; i < 3; ++i) sprites_[i].Draw();
  sparks_.Draw();
  sprites_[3].Draw();
  sprites_[4].Draw();
}

void CZangeki1::RestoreParts() {
  for (GameBase::CSpriteTexture& sprite : sprites_) sprite.Restore();
  sparks_.Restore();
}

void CZangeki1::SuspendParts() {
  for (GameBase::CSpriteTexture& sprite : sprites_) sprite.Suspend();
  sparks_.Suspend();
}

void CZangeki1::ResumeParts() {
  for (GameBase::CSpriteTexture& sprite : sprites_) sprite.Resume();
  sparks_.Resume();
}

// ---- Variant 2: one slash picture wiped in ----

void CZangeki2::Load(int a, int b) {
  step_ = 1;
  _OpenSe(0, a != 0 ? "se\\se_nuke25.ogg" : "se\\se_bun02.ogg");
  _LoadSlash(b);
}

void CZangeki2::Step() {
  for (bool again = true; again;) {
    again = false;
    switch (step_) {
      case 0:
        return;
      case 1:
        _PlaySe(0, 100);
        _SetShake(kShakeDecaying);
        // The first wipe rectangle has to be set before the next Draw, or the loaded picture could
        // show whole for a frame.
        again = true;
        break;
      case 2:
        if (!_WipeStep()) return;
        break;
      case 3:
        _Flash(4);
        _Wait(6);
        break;
      case 4:
        Finish();
        return;
      default:
        break;
    }
    ++step_;
  }
}

void CZangeki2::DrawParts() {
  // Covers what the wipe has not reached yet and the strip that the shake opens at the side.
  _Fill(kBlack);
  sprite_.Draw();
}

// ---- Variant 3: three slashes, then a zoom-out ----

void CZangeki3::Load(int a, int) {
  step_ = 1;
  _OpenSe(0, a != 0 ? "se\\se_nuke25.ogg" : "se\\se_bun02.ogg");
}

void CZangeki3::Step() {
  for (bool again = true; again;) {
    again = false;
    switch (step_) {
      case 0:
        return;
      case 1:
      case 4:
      case 7:
        _PlaySe(0, 100);
        // The three slashes are picture 3 downwards, 4 upwards and 2 downwards. They share one
        // sprite, so each load replaces the slash before it.
        _LoadSlash(step_ == 1 ? 3 : (step_ == 4 ? 4 : 2));
        // The last shake has to carry on through the zoom-out; a decaying one would be at 0 after
        // 30 frames.
        _SetShake(step_ == 7 ? kShakeSteady : kShakeDecaying);
        again = true;
        break;
      case 2:
      case 5:
      case 8:
        if (!_WipeStep()) return;
        break;
      case 3:
      case 6:
      case 9:
        _Flash(4);
        _Wait(12);
        break;
      case 10:
        _StartZoomOut();
        break;
      case 11:
        if (!_ZoomOutStep()) return;
        break;
      case 12:
        Finish();
        return;
      default:
        break;
    }
    ++step_;
  }
}

void CZangeki3::DrawParts() {
  _Fill(step_ == 10 || step_ == 11 ? kWhite : kBlack);
  sprite_.Draw();
}

// ---- Variant 4: a cut across the screen, three blows, a hold and a pull-back ----

void CZangeki4::Load(int, int) {
  step_ = 1;
  _OpenSe(0, "se\\se_bun02.ogg");
  _OpenSe(1, "se\\se_gusya.ogg");
}

void CZangeki4::UpdateParts() {
  const POINT shake = GetShakeOffset();
  sprite_a_.Update();
  sprite_b_.Update();
  sprite_a_.SetOffset(shake.x, shake.y);
  sprite_b_.SetOffset(shake.x, shake.y);
}

void CZangeki4::_Blow(const char* file) {
  LoadSprite(&sprite_a_, file, 255);
  _Wait(10);
  _SetShake(kShakeDecaying);
}

void CZangeki4::Step() {
  for (bool again = true; again;) {
    again = false;
    switch (step_) {
      case 0:
        return;
      case 1:
        _PlaySe(0, 100);
        LoadSprite(&sprite_a_, "zanobj\\zan007-000.bmp", 255);
        counters_[0].Set(0, kScreenHeight, 10);
        again = true;
        break;
      case 2:
        counters_[0].Next();
        SetBothRects(&sprite_a_, RECT{0, 0, kScreenWidth, counters_[0].GetValue()});
        if (!counters_[0].IsEnd()) return;
        break;
      case 3:
        // The picture goes at once, so this wait is spent on black.
        _Wait(4);
        sprite_a_.SetAlpha(0);
        break;
      case 4:
      case 5:
        _Flash(4);
        _Wait(6);
        break;
      case 6:
        again = true;
        break;
      case 7:
        _PlaySe(1, 100);
        _Blow("zanobj\\zan002-000.bmp");
        break;
      case 8:
        _Blow("zanobj\\zan002-001.bmp");
        break;
      case 9:
        _Blow("zanobj\\zan002-002.bmp");
        break;
      case 10:
        _ClearShake();
        LoadSprite(&sprite_a_, "zanobj\\zan002-003.bmp", 255);
        LoadSprite(&sprite_b_, "zanobj\\zan001-003.bmp", 255);
        break;
      case 11:
        sprite_b_.SetAlpha(0);
        counters_[0].Set(0, 50, 84);
        counters_[1].Set(0, 75, 84);
        break;
      case 12: {
        counters_[0].Next();
        counters_[1].Next();
        const int c0 = counters_[0].GetValue(), c1 = counters_[1].GetValue();
        // The bottom edge stays put, so the picture grows sideways and upwards, ending at (-50,
        // -75) to (850, 600).
        sprite_a_.SetDestRect(RECT{-c0, -c1, c0 + kScreenWidth, kScreenHeight});
        if (!counters_[0].IsEnd()) return;
        break;
      }
      case 13:
        sprite_a_.SetAlpha(0);
        sprite_b_.SetAlpha(255);
        // These go on from 50 and 75, where step 12 stopped, so the second picture takes over at
        // the size of the first. Setting again lets step 14 apply that size before the next Draw.
        counters_[0].Set(50, 210, 20);
        counters_[1].Set(75, 200, 20);
        counters_[2].Set(256, 0, 20);
        again = true;
        break;
      case 14: {
        for (Base::Math::CLinearCounter& c : counters_) c.Next();
        const int c0 = counters_[0].GetValue(), c1 = counters_[1].GetValue();
        sprite_b_.SetDestRect(RECT{-c0, -c1, c0 + kScreenWidth, kScreenHeight});
        sprite_b_.SetAlpha(counters_[2].GetValue());
        if (!counters_[0].IsEnd()) return;
        break;
      }
      case 15:
        Finish();
        return;
      default:
        break;
    }
    ++step_;
  }
}

void CZangeki4::DrawParts() {
  // step_ is 8 while the first blow is on screen and 12 during the slow growth.
  _Fill(step_ == 7 || step_ == 8 || step_ == 12 ? kWhite : kBlack);
  sprite_a_.Draw();
  sprite_b_.Draw();
}

void CZangeki4::RestoreParts() {
  sprite_a_.Restore();
  sprite_b_.Restore();
}

void CZangeki4::SuspendParts() {
  sprite_a_.Suspend();
  sprite_b_.Suspend();
}

void CZangeki4::ResumeParts() {
  sprite_a_.Resume();
  sprite_b_.Resume();
}

// ---- Variant 5: one slash, a second hit and a zoom-out ----

void CZangeki5::Load(int, int b) {
  step_ = 1;
  _OpenSe(0, "se\\se_bun01.ogg");
  _OpenSe(2, "se\\se_bakin.ogg");
  // Kept because step 1 loads the picture, not this method.
  picture_ = b;
}

void CZangeki5::Step() {
  for (bool again = true; again;) {
    again = false;
    switch (step_) {
      case 0:
        return;
      case 1:
        _PlaySe(0, 100);
        _LoadSlash(picture_);
        _SetShake(kShakeDecaying);
        again = true;
        break;
      case 2:
        if (!_WipeStep()) return;
        break;
      case 3:
        sprite_.SetAlpha(0);
        _Flash(4);
        _Wait(6);
        break;
      case 4:
        _PlaySe(2, 100);
        _Wait(6);
        break;
      case 5:
        // Without a wait the zoom-out begins under the white: its first nine steps are hidden and
        // the tenth is the first one seen.
        _Flash(12);
        break;
      case 6:
        again = true;
        break;
      case 7:
        _SetShake(kShakeSteady);
        sprite_.SetAlpha(255);
        _StartZoomOut();
        break;
      case 8:
        if (!_ZoomOutStep()) return;
        break;
      case 9:
        Finish();
        return;
      default:
        break;
    }
    ++step_;
  }
}

void CZangeki5::DrawParts() {
  _Fill(step_ == 7 || step_ == 8 ? kWhite : kBlack);
  sprite_.Draw();
}

// The number is one less than in the class name: 0 gives CZangeki1. The effect comes back with
// step_ 0, so IsEnd is true until Load is called. config is read at each _PlaySe and must outlive
// the effect.
std::unique_ptr<CZangekiBase> CreateZangeki(int variant, CConfigData* config) {
  switch (variant) {
    case 0: return std::make_unique<CZangeki1>(config);
    case 1: return std::make_unique<CZangeki2>(config);
    case 2: return std::make_unique<CZangeki3>(config);
    case 3: return std::make_unique<CZangeki4>(config);
    case 4: return std::make_unique<CZangeki5>(config);
    default: return nullptr;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
