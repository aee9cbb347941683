// The scene scripts the tests run, in the 2.2 language as a scene writer would write them.
// Results the tests check are left in the root table (::name <- value). Every native is called
// by at least one of them; the coverage test runs them all.
#pragma once

namespace scripttest {

// 101 x 51 red picture "pic\a.bmp", moved one pixel a frame; a second copy turned a quarter.
inline const char* const kSpriteScript = R"(
function main() {
  ::loaded <- LoadSprite(1, "pic\\a.bmp", true);
  ::missing <- LoadSprite(1, "pic\\none.bmp", true);
  ::enabled <- IsEnableSprite(1);
  SetSpritePos(1, 100, 50);
  SetSpriteBright(1, 300);
  ::bright_hi <- GetSpriteBright(1);
  SetSpriteBright(1, -5);
  ::bright_lo <- GetSpriteBright(1);
  SetSpriteBright(1, 128);
  ::pos_x <- GetSpritePosX(1);
  ::pos_y <- GetSpritePosY(1);
  ::width <- GetSpriteWidth(1);
  ::height <- GetSpriteHeight(1);
  ::center_x <- GetSpriteScaleCenterX(1);
  ::center_y <- GetSpriteScaleCenterY(1);
  ::rot_center_x <- GetSpriteRotateCenterX(1);
  ::rot_center_y <- GetSpriteRotateCenterY(1);
  ::linear <- IsSpriteLinear(1);
  SetSpriteScale(1, 2, 2, 0, 0);
  ::int_scale <- GetSpriteScaleX(1);
  SetSpriteScale(1, 1.0, 1.5, 50, 25);
  ::scale_y <- GetSpriteScaleY(1);
  SetSpriteScale(1, 1.0, 1.0, 50, 25);
  LoadSprite(2, "pic\\a.bmp", true);
  SetSpritePos(2, 300, 200);
  SetSpriteRotate(2, 0, 0, 256, 50, 25);
  ::rot_x <- GetSpriteRotateX(2);
  ::rot_y <- GetSpriteRotateY(2);
  ::rot_z <- GetSpriteRotateZ(2);
  SetSpriteLinear(2, false);
  ::linear_off <- IsSpriteLinear(2);
  // from here on one pixel to the right every frame
  while (true) {
    Suspend();
    SetSpritePos(1, GetSpritePosX(1) + 1, 50);
  }
}
)";

// "pic\cells.bmp": 200 x 50 in four 50 x 50 cells (red, blue, yellow, cyan).
inline const char* const kDivideScript = R"(
function main() {
  ::loaded <- LoadDivideSprite(3, "pic\\cells.bmp", true, 4, 1);
  ::enabled <- IsEnableDivideSprite(3);
  SetDivideSpritePos(3, 20, 20);
  SetDivideSpriteNum(3, 2, 0);
  ::num_x <- GetDivideSpriteNumX(3);
  ::num_y <- GetDivideSpriteNumY(3);
  ::cell_w <- GetDivideSpriteWidth(3);
  ::cell_h <- GetDivideSpriteHeight(3);
  ::pos_x <- GetDivideSpritePosX(3);
  ::pos_y <- GetDivideSpritePosY(3);
  ::linear <- IsDivideSpriteLinear(3);
  SetDivideSpriteLinear(3, false);
  SetDivideSpriteBright(3, 400);
  ::bright <- GetDivideSpriteBright(3);
  SetDivideSpriteScale(3, 1.0, 1.0, 20, 21);
  ::scale_x <- GetDivideSpriteScaleX(3);
  ::scale_y <- GetDivideSpriteScaleY(3);
  ::scale_cx <- GetDivideSpriteScaleCenterX(3);
  ::scale_cy <- GetDivideSpriteScaleCenterY(3);
  SetDivideSpriteRotate(3, 1, 2, 0, 22, 23);
  ::rot_x <- GetDivideSpriteRotateX(3);
  ::rot_y <- GetDivideSpriteRotateY(3);
  ::rot_z <- GetDivideSpriteRotateZ(3);
  ::rot_cx <- GetDivideSpriteRotateCenterX(3);
  ::rot_cy <- GetDivideSpriteRotateCenterY(3);
  SetDivideSpriteRotate(3, 0, 0, 0, 25, 25);
  ::zero <- LoadDivideSprite(4, "pic\\cells.bmp", true, 0, 0);
  ::zero_w <- GetDivideSpriteWidth(4);
  ReleaseDivideSprite(4);
  LoadDivideSprite(5, "pic\\cells.bmp", true, 4, 1);
  SetDivideSpriteLinear(5, false);
  SetDivideSpritePos(5, 300, 20);
  SetDivideSpriteNum(5, 3, 1);
  ::far_x <- GetDivideSpriteNumX(5);
  LoadDivideSprite(30, "pic\\cells.bmp", true, 4, 1);
  SetDivideSpriteLinear(30, false);
  SetDivideSpriteNum(30, 1, 0);
  SetDivideSpritePos(30, 400, 200);
  LoadDivideSprite(31, "pic\\cells.bmp", true, 4, 1);
  SetDivideSpriteLinear(31, false);
  SetDivideSpriteNum(31, 2, 0);
  SetDivideSpritePos(31, 420, 200);
}
)";

// "pic\btn.bmp": 400 x 40 in five 80 x 40 state cells. Button 10 at (100, 100) and the later
// button 11 at (140, 100) overlap; 12 is of the unknown type 7.
inline const char* const kButtonScript = R"(
function main() {
  LoadButtonSprite(20, 1, "pic\\btn.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  PushDownButtonSprite(20);
  ::pushed <- IsPushButtonSprite(20);
  PushUpButtonSprite(20);
  ::unpushed <- IsPushButtonSprite(20);
  DisableButtonSprite(20);
  ::disabled <- IsDisableButtonSprite(20);
  SetButtonSpriteEnableIntersect(20, false);
  ::gate_off <- GetButtonSpriteEnableIntersect(20);
  SetButtonSpriteEnableIntersectModeAlpha(20, true);
  ::gate_on <- GetButtonSpriteEnableIntersect(20);
  SetButtonSpriteBright(20, 77);
  ::bright <- GetButtonSpriteBright(20);
  SetButtonSpriteScale(20, 0.5, 2.0, 1, 2);
  ::scale <- [GetButtonSpriteScaleX(20), GetButtonSpriteScaleY(20), GetButtonSpriteScaleCenterX(20), GetButtonSpriteScaleCenterY(20)];
  SetButtonSpriteRotate(20, 3, 4, 5, 6, 7);
  ::rotate <- [GetButtonSpriteRotateX(20), GetButtonSpriteRotateY(20), GetButtonSpriteRotateZ(20), GetButtonSpriteRotateCenterX(20), GetButtonSpriteRotateCenterY(20)];
  ReleaseButtonSprite(20);
  ::released <- IsEnableButtonSprite(20);

  ::loaded <- LoadButtonSprite(10, 0, "pic\\btn.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  SetButtonSpritePos(10, 100, 100);
  LoadButtonSprite(11, 0, "pic\\btn.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  SetButtonSpritePos(11, 140, 100);
  ::type7 <- LoadButtonSprite(12, 7, "pic\\btn.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  SetButtonSpritePos(12, 100, 200);
  ::enabled <- IsEnableButtonSprite(10);
  ::w <- GetButtonSpriteWidth(10);
  ::h <- GetButtonSpriteHeight(10);
  ::x <- GetButtonSpritePosX(11);
  ::y <- GetButtonSpritePosY(11);
  ::w7 <- GetButtonSpriteWidth(12);
  while (true) {
    Suspend();
    ::over10 <- IsIntersectMouseButtonSprite(10);
    ::over11 <- IsIntersectMouseButtonSprite(11);
    ::first10 <- IsIntersectMouseButtonSpriteFirst(10);
    ::down10 <- IsPushDownButtonSprite(10);
    ::down11 <- IsPushDownButtonSprite(11);
    ::push10 <- IsPushButtonSprite(10);
    ::up10 <- IsPushUpButtonSprite(10);
    ::down12 <- IsPushDownButtonSprite(12);
    ::hit <- IsIntersectButtonSprite(10, 110, 110);
  }
}
)";

// One handle space for the pictures, sounds apart, and bad arguments.
inline const char* const kHandleScript = R"(
function main() {
  LoadSprite(5, "pic\\a.bmp", true);
  ::button5 <- LoadButtonSprite(5, 0, "pic\\btn.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
  ::sprite5 <- IsEnableSprite(5);
  ::sound5 <- LoadSound(5, "snd\\tone.wav", 1);
  ::still_button5 <- IsEnableButtonSprite(5);
  LoadSprite(6, "pic\\a.bmp", true);
  ReleaseButtonSprite(6);
  ::sprite6 <- IsEnableSprite(6);
  LoadParticleSprite(7, "pic\\p.bmp", "", "", "", "", 90, 10, 5);
  ::particle7 <- IsEnableParticleSprite(7);
  ReleaseParticleSprite(7);
  ::particle7_after <- IsEnableParticleSprite(7);
  ::big <- LoadSprite(2147483647, "pic\\a.bmp", true);
  ::big_sound <- LoadSound(2147483647, "snd\\tone.wav", 0);
  ::big_sound_volume <- SetVolumeSound(2147483647, 10);
  ::low <- LoadSprite(-2147483647 - 1, "pic\\a.bmp", true);
  ::unknown_x <- GetSpritePosX(999);
  ::unknown_scale <- GetSpriteScaleX(999);
  ::unknown_push <- IsPushButtonSprite(999);
  ::unknown_volume <- GetVolumeSound(999);
  SetSpritePos(5, 1, 2);
  SetSpritePos("5", 1.5, null);
  ::missing_arg <- GetSpritePosX();
  SetSpriteBright(-2147483647 - 1, 2147483647);
  LoadSprite(8, "pic\\a.bmp", true);
  ::missing_file <- LoadSprite(8, "pic\\none.bmp", true);
  ::old_kept <- IsEnableSprite(8);
  ::empty_name <- LoadSprite(9, "", true);
  ::wrong_types <- LoadSprite("9", 9, 9);
  while (true) {
    Suspend();
    LoadSprite(40, "pic\\a.bmp", true);
    ReleaseSprite(40);
  }
}
)";

// "pic\p.bmp": an 8 x 8 particle.
inline const char* const kParticleScript = R"(
function main() {
  ::loaded <- LoadParticleSprite(20, "pic\\p.bmp", "pic\\p.bmp", "", "pic\\none.bmp", "", 90, 10, 5);
  ::enabled <- IsEnableParticleSprite(20);
  SetParticleSpriteBright(20, 128);
  ::huge <- LoadParticleSprite(21, "pic\\p.bmp", "", "", "", "", 0, 2147483647, 2147483647);
  ReleaseParticleSprite(21);
  while (true) Suspend();
}
)";

// "snd\tone.wav": one second of a 1 kHz tone. Between the two halves the test sets the
// group volumes.
inline const char* const kSoundScript = R"(
function main() {
  ::loaded <- LoadSound(1, "snd\\tone.wav", 1);
  ::missing <- LoadSound(1, "snd\\none.wav", 1);
  ::odd_group <- LoadSound(9, "snd\\tone.wav", 5);
  ::full <- GetVolumeSound(1);
  Suspend();
  ::set_volume <- SetVolumeSound(1, 50);
  ::volume <- GetVolumeSound(1);
  ::loop_play <- PlaySound(1, 0, 0.0);
  ::is_loop <- IsLoopSound(1);
  ::is_play <- IsPlaySound(1);
  LoadSound(2, "snd\\tone.wav", 0);
  PlaySound(2, 1, 0.0);
  ::once_loop <- IsLoopSound(2);
  ::paused <- PauseSound(2) && IsPauseSound(2);
  ::replayed <- ReplaySound(2) && !IsPauseSound(2);
  ::stopped <- StopSound(2) && !IsPlaySound(2);
  SetCurrentPosSound(2, 0.5);
  ::pos <- GetCurrentPosSound(2);
  SetPanSound(1, -30);
  ::pan <- GetPanSound(1);
  SetFrequencySound(2, 22050);
  ::frequency <- GetFrequencySound(2);
  LoadSound(3, "snd\\tone.wav", 1);
  PlaySound(3, 0, 0.0);
  ::fade_out <- FadeOutSound(3, 60);
  LoadSound(4, "snd\\tone.wav", 1);
  ::fade_in <- FadeInSound(4, 0, 60, 0.0);
  FadeVolumeSound(1, 20, 60);
  FadePanSound(1, -50, 60);
  ReleaseSound(9);
  ::released <- IsPlaySound(9) || IsLoopSound(9);
  while (true) Suspend();
}
)";

// Keys, game keys, mouse buttons and the mouse guard, read every frame.
inline const char* const kInputScript = R"(
function main() {
  while (true) {
    Suspend();
    ::space <- [IsPushKey("VK_SPACE", 0), IsPushKey("VK_SPACE", 1), IsPushKey("VK_SPACE", 2), IsPushKey("VK_SPACE", 3)];
    ::unknown <- IsPushKey("VK_NOPE", 0);
    ::skip <- [IsPushGameKey("GK_SKIP", 0), IsPushGameKey("GK_SKIP", 1), IsPushGameKey("GK_SKIP", 2)];
    ::other_keys <- [IsPushGameKey("GK_NO", 0), IsPushGameKey("GK_PAGEUP", 0), IsPushGameKey("GK_PAGEDOWN", 0)];
    ::left <- [IsPushLButton(0), IsPushLButton(1), IsPushLButton(2)];
    ::right <- IsPushRButton(0);
    ::middle <- IsPushMButton(0);
    ::mouse <- [GetMousePosX(), GetMousePosY()];
    if (IsPushKey("VK_G", 1)) SetGuardMouse(3);
    ::guard <- IsGuardMouse();
  }
}
)";

// The function never suspends, so one resume leaves every result in the root table. Counter 1 is
// set to run from 0 to 255 over 60 and read at 59, the last index when counting from 0, and at 0.
// Creating it again with type 7 and reading 59 once more shows whether the bad type disturbed the
// existing counter: ::still can be compared with ::at59. Counter 2 gets a negative length, and
// counter 4 a length of 2, read at its last index, 1. Counter 1 must be released last, since
// ::gone reads the handle after its release.
inline const char* const kNumberScript = R"(
function main() {
  ::random0 <- GetRandom(0);
  ::random10 <- GetRandom(10);
  ::sin128 <- GetSin(128);
  ::sin_neg <- GetSin(-128);
  ::cos0 <- GetCos(0);
  ::cos_neg <- GetCos(-256);
  ::created <- CreateCounter(1, 0);
  SetCounter(1, 0, 255, 60);
  ::at59 <- GetCounterValue(1, 59);
  ::at0 <- GetCounterValue(1, 0);
  ::bad_type <- CreateCounter(1, 7);
  ::still <- GetCounterValue(1, 59);
  CreateCounter(2, 1);
  SetCounter(2, 0, 100, -11);
  ::quad_fast <- GetCounterValue(2, 1);
  CreateCounter(3, 2);
  CreateCounter(4, 3);
  SetCounter(4, 0, 100, 2);
  ::sin_end <- GetCounterValue(4, 1);
  ReleaseCounter(1);
  ::gone <- GetCounterValue(1, 59);
}
)";

// Answers come from the input script's "answer" lines.
inline const char* const kMessageBoxScript = R"(
function main() {
  Suspend();
  ::ok <- MessageBox("ok text", "caption", 0, 1);
  ::yes <- MessageBox("はい?", "質問", 1, 2);
  ::no <- MessageBox("second", "caption", 1, 0);
  ::bad <- MessageBox("never", "caption", 2, 0);
}
)";

}  // namespace scripttest
