// The natives of sounds, input, numbers, counters, the Windows message box and Suspend.
#include <cstring>
#include <string>

#include "app/app_base.h"
#include "core/sin_table.h"
#include "scriptscenes/game_script.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

using GameBase::CSquirrel;
using Sound = CGameScript_SoundTask;


// Argument 0 of nearly all sound natives is the script's handle. Null means the handle is too
// large for a key or has no sound; callers then answer false or zero, or do nothing.
Sound* SoundOf(CGameScript& g, CSquirrel& sq) {
  int key = 0;
  return CGameScript::SoundKey(sq.GetInt(0), &key) ? g.Sounds().Find(key) : nullptr;
}

// Script steps of 0..100 (pans -100..100) to the sound's 0..1000 levels, without overflow.
int Times10(int value, int low, int high) {
  // A volume of 30 becomes 300, and 250 is held at 1000. A value of 300000000 would leave the int
  // range when multiplied, so the product is formed as long long and narrowed only after clamping.
  const long long v = static_cast<long long>(value) * 10;
  return static_cast<int>(v < low ? low : v > high ? high : v);
}

int LoadSound(CGameScript& g, CSquirrel& sq) {
  const int handle = sq.GetInt(0);
  const std::string file = sq.GetString(1);
  const int group = sq.GetInt(2);
  int key = 0;
  // The handle is checked before a task is made, so no file is opened for a handle that has no
  // key.
  if (!CGameScript::SoundKey(handle, &key)) return ReturnValue(sq, false);
  auto task = std::make_unique<Sound>();
  // A group outside 0 to 2 is ignored, and the task keeps the group it was constructed with.
  if (group >= 0 && group <= 2) task->group_ = group;
  task->SetVolume(1000);
  // Failure returns before AddObject, which is where the old sound under the key is released. A
  // failed load therefore leaves the earlier sound of that handle in place.
  if (!task->sound_.Open(file.c_str())) return ReturnValue(sq, false);
  task->SetVolume(1000);
  g.AddObject(g.Sounds(), key, std::move(task));
  return ReturnValue(sq, true);
}
int ReleaseSound(CGameScript& g, CSquirrel& sq) {
  int key = 0;
  // Releasing sound 5 releases key 100005, so a picture with handle 5 is not touched. An unknown
  // handle does nothing, and the script gets no result.
  if (CGameScript::SoundKey(sq.GetInt(0), &key)) g.ReleaseHandle(key);
  return 0;
}
int PlaySound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // The && stops at a null sound, so the remaining arguments are read only when there is something
  // to play. The same pattern guards the natives below.
  return ReturnValue(sq, s && s->sound_.PlayRepeat(sq.GetInt(1), sq.GetFloat(2)));
}
int StopSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.Stop());
}
int PauseSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.Pause());
}
int ReplaySound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.Replay());
}
int FadeInSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // The script's values go to the sound as they are, without the scaling by ten that volumes and
  // pans get.
  return ReturnValue(sq, s && s->sound_.PlayFadeIn(sq.GetInt(1), sq.GetInt(2), sq.GetFloat(3)));
}
int FadeOutSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.FadeOutStop(sq.GetInt(1)));
}
int FadeVolumeSound(CGameScript& g, CSquirrel& sq) {
  if (Sound* s = SoundOf(g, sq)) {
    // volume_ keeps the sound's own level, without the group's share, so the two factors stay
    // separate.
    s->volume_ = Times10(sq.GetInt(1), 0, 1000);
    // Only the level handed to the fade includes the group: a script volume of 50 gives 500, and
    // with a group level of 600 the fade goes to 500 * 600 / 1000 = 300.
    s->sound_.FadeVolume(s->volume_ * Sound::ClampLevel(s->group_volume_) / 1000, sq.GetInt(2));
  }
  return 0;
}
int FadePanSound(CGameScript& g, CSquirrel& sq) {
  // Pan has no group factor, so the scaled value goes straight to the sound: -40 becomes -400.
  if (Sound* s = SoundOf(g, sq)) s->sound_.FadePan(Times10(sq.GetInt(1), -1000, 1000), sq.GetInt(2));
  return 0;
}
int SetCurrentPosSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.SetPosition(sq.GetFloat(1)));
}
int GetCurrentPosSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // Both branches are float, so the script gets a float even when the sound is missing.
  return ReturnValue(sq, s ? static_cast<float>(s->sound_.GetPosition()) : 0.0f);
}
int SetVolumeSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  if (s == nullptr) return ReturnValue(sq, false);
  // The volume goes through the task rather than straight to sound_. Out-of-range values are
  // clamped, not refused, so the answer is true whenever the sound exists.
  s->SetVolume(Times10(sq.GetInt(1), 0, 1000));
  return ReturnValue(sq, true);
}
int GetVolumeSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // This reads the level of sound_, not the volume_ the script set, and the division drops the
  // last digit: 305 reads as 30.
  return ReturnValue(sq, s ? s->sound_.GetVolumeLevel() / 10 : 0);
}
int SetPanSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.SetPanLevel(Times10(sq.GetInt(1), -1000, 1000)));
}
int GetPanSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // Division truncates toward zero, so -405 reads as -40. A missing sound reads 0, the same as a
  // centred one.
  return ReturnValue(sq, s ? s->sound_.GetPanLevel() / 10 : 0);
}
int SetFrequencySound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.SetFrequency(static_cast<DWORD>(sq.GetInt(1))));
}
int GetFrequencySound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s ? static_cast<int>(s->sound_.GetFrequency()) : 0);
}
int IsPlaySound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  // False covers both a silent sound and a missing one; the script cannot tell them apart here or
  // in the two queries below.
  return ReturnValue(sq, s && s->sound_.IsPlaying());
}
int IsPauseSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.IsPaused());
}
int IsLoopSound(CGameScript& g, CSquirrel& sq) {
  Sound* s = SoundOf(g, sq);
  return ReturnValue(sq, s && s->sound_.IsLoop());
}

// ---- Input ----

struct NamedKey {
  // A Windows virtual-key code in kScriptKeys, an index into the virtual key map in
  // kScriptGameKeys.
  int code;
  const char* name;
};

// The # operator takes its argument unexpanded, so VK_RETURN gives the name "VK_RETURN" while the
// first member expands to the number 13.
#define TAMSEL_SCRIPT_KEY(n) {n, #n}
// Digits and letters are written by hand because the Windows headers define no VK_0 or VK_A
// constants; their key codes are the ASCII values of the characters.
constexpr NamedKey kScriptKeys[] = {
    TAMSEL_SCRIPT_KEY(VK_LBUTTON), TAMSEL_SCRIPT_KEY(VK_RBUTTON), TAMSEL_SCRIPT_KEY(VK_CANCEL),
    TAMSEL_SCRIPT_KEY(VK_MBUTTON), TAMSEL_SCRIPT_KEY(VK_BACK), TAMSEL_SCRIPT_KEY(VK_TAB),
    TAMSEL_SCRIPT_KEY(VK_CLEAR), TAMSEL_SCRIPT_KEY(VK_RETURN), TAMSEL_SCRIPT_KEY(VK_SHIFT),
    TAMSEL_SCRIPT_KEY(VK_CONTROL), TAMSEL_SCRIPT_KEY(VK_MENU), TAMSEL_SCRIPT_KEY(VK_PAUSE),
    TAMSEL_SCRIPT_KEY(VK_CAPITAL), TAMSEL_SCRIPT_KEY(VK_KANA), TAMSEL_SCRIPT_KEY(VK_JUNJA),
    TAMSEL_SCRIPT_KEY(VK_FINAL), TAMSEL_SCRIPT_KEY(VK_KANJI), TAMSEL_SCRIPT_KEY(VK_ESCAPE),
    TAMSEL_SCRIPT_KEY(VK_CONVERT), TAMSEL_SCRIPT_KEY(VK_NONCONVERT), TAMSEL_SCRIPT_KEY(VK_ACCEPT),
    TAMSEL_SCRIPT_KEY(VK_MODECHANGE), TAMSEL_SCRIPT_KEY(VK_SPACE), TAMSEL_SCRIPT_KEY(VK_PRIOR),
    TAMSEL_SCRIPT_KEY(VK_NEXT), TAMSEL_SCRIPT_KEY(VK_END), TAMSEL_SCRIPT_KEY(VK_HOME),
    TAMSEL_SCRIPT_KEY(VK_LEFT), TAMSEL_SCRIPT_KEY(VK_UP), TAMSEL_SCRIPT_KEY(VK_RIGHT),
    TAMSEL_SCRIPT_KEY(VK_DOWN), TAMSEL_SCRIPT_KEY(VK_SELECT), TAMSEL_SCRIPT_KEY(VK_PRINT),
    TAMSEL_SCRIPT_KEY(VK_EXECUTE), TAMSEL_SCRIPT_KEY(VK_SNAPSHOT), TAMSEL_SCRIPT_KEY(VK_INSERT),
    TAMSEL_SCRIPT_KEY(VK_DELETE), TAMSEL_SCRIPT_KEY(VK_HELP),
    {'0', "VK_0"}, {'1', "VK_1"}, {'2', "VK_2"}, {'3', "VK_3"}, {'4', "VK_4"},
    {'5', "VK_5"}, {'6', "VK_6"}, {'7', "VK_7"}, {'8', "VK_8"}, {'9', "VK_9"},
    {'A', "VK_A"}, {'B', "VK_B"}, {'C', "VK_C"}, {'D', "VK_D"}, {'E', "VK_E"}, {'F', "VK_F"},
    {'G', "VK_G"}, {'H', "VK_H"}, {'I', "VK_I"}, {'J', "VK_J"}, {'K', "VK_K"}, {'L', "VK_L"},
    {'M', "VK_M"}, {'N', "VK_N"}, {'O', "VK_O"}, {'P', "VK_P"}, {'Q', "VK_Q"}, {'R', "VK_R"},
    {'S', "VK_S"}, {'T', "VK_T"}, {'U', "VK_U"}, {'V', "VK_V"}, {'W', "VK_W"}, {'X', "VK_X"},
    {'Y', "VK_Y"}, {'Z', "VK_Z"},
    TAMSEL_SCRIPT_KEY(VK_LWIN), TAMSEL_SCRIPT_KEY(VK_RWIN), TAMSEL_SCRIPT_KEY(VK_APPS),
    TAMSEL_SCRIPT_KEY(VK_SLEEP), TAMSEL_SCRIPT_KEY(VK_NUMPAD0), TAMSEL_SCRIPT_KEY(VK_NUMPAD1),
    TAMSEL_SCRIPT_KEY(VK_NUMPAD2), TAMSEL_SCRIPT_KEY(VK_NUMPAD3), TAMSEL_SCRIPT_KEY(VK_NUMPAD4),
    TAMSEL_SCRIPT_KEY(VK_NUMPAD5), TAMSEL_SCRIPT_KEY(VK_NUMPAD6), TAMSEL_SCRIPT_KEY(VK_NUMPAD7),
    TAMSEL_SCRIPT_KEY(VK_NUMPAD8), TAMSEL_SCRIPT_KEY(VK_NUMPAD9), TAMSEL_SCRIPT_KEY(VK_MULTIPLY),
    TAMSEL_SCRIPT_KEY(VK_ADD), TAMSEL_SCRIPT_KEY(VK_SEPARATOR), TAMSEL_SCRIPT_KEY(VK_SUBTRACT),
    TAMSEL_SCRIPT_KEY(VK_DECIMAL), TAMSEL_SCRIPT_KEY(VK_DIVIDE), TAMSEL_SCRIPT_KEY(VK_F1),
    TAMSEL_SCRIPT_KEY(VK_F2), TAMSEL_SCRIPT_KEY(VK_F3), TAMSEL_SCRIPT_KEY(VK_F4),
    TAMSEL_SCRIPT_KEY(VK_F5), TAMSEL_SCRIPT_KEY(VK_F6), TAMSEL_SCRIPT_KEY(VK_F7),
    TAMSEL_SCRIPT_KEY(VK_F8), TAMSEL_SCRIPT_KEY(VK_F9), TAMSEL_SCRIPT_KEY(VK_F10),
    TAMSEL_SCRIPT_KEY(VK_F11), TAMSEL_SCRIPT_KEY(VK_F12), TAMSEL_SCRIPT_KEY(VK_F13),
    TAMSEL_SCRIPT_KEY(VK_F14), TAMSEL_SCRIPT_KEY(VK_F15), TAMSEL_SCRIPT_KEY(VK_F16),
    TAMSEL_SCRIPT_KEY(VK_F17), TAMSEL_SCRIPT_KEY(VK_F18), TAMSEL_SCRIPT_KEY(VK_F19),
    TAMSEL_SCRIPT_KEY(VK_F20), TAMSEL_SCRIPT_KEY(VK_F21), TAMSEL_SCRIPT_KEY(VK_F22),
    TAMSEL_SCRIPT_KEY(VK_F23), TAMSEL_SCRIPT_KEY(VK_F24), TAMSEL_SCRIPT_KEY(VK_NUMLOCK),
    TAMSEL_SCRIPT_KEY(VK_SCROLL), TAMSEL_SCRIPT_KEY(VK_LSHIFT), TAMSEL_SCRIPT_KEY(VK_RSHIFT),
    TAMSEL_SCRIPT_KEY(VK_LCONTROL), TAMSEL_SCRIPT_KEY(VK_RCONTROL), TAMSEL_SCRIPT_KEY(VK_LMENU),
    TAMSEL_SCRIPT_KEY(VK_RMENU), TAMSEL_SCRIPT_KEY(VK_OEM_1), TAMSEL_SCRIPT_KEY(VK_OEM_PLUS),
    TAMSEL_SCRIPT_KEY(VK_OEM_COMMA), TAMSEL_SCRIPT_KEY(VK_OEM_MINUS), TAMSEL_SCRIPT_KEY(VK_OEM_PERIOD),
    TAMSEL_SCRIPT_KEY(VK_OEM_2), TAMSEL_SCRIPT_KEY(VK_OEM_3), TAMSEL_SCRIPT_KEY(VK_OEM_4),
    TAMSEL_SCRIPT_KEY(VK_OEM_5), TAMSEL_SCRIPT_KEY(VK_OEM_6), TAMSEL_SCRIPT_KEY(VK_OEM_7),
    TAMSEL_SCRIPT_KEY(VK_OEM_8), TAMSEL_SCRIPT_KEY(VK_OEM_AX), TAMSEL_SCRIPT_KEY(VK_OEM_102),
    TAMSEL_SCRIPT_KEY(VK_ICO_HELP), TAMSEL_SCRIPT_KEY(VK_ICO_00), TAMSEL_SCRIPT_KEY(VK_PROCESSKEY),
    TAMSEL_SCRIPT_KEY(VK_ICO_CLEAR), TAMSEL_SCRIPT_KEY(VK_OEM_RESET), TAMSEL_SCRIPT_KEY(VK_OEM_JUMP),
    TAMSEL_SCRIPT_KEY(VK_OEM_PA1), TAMSEL_SCRIPT_KEY(VK_OEM_PA2), TAMSEL_SCRIPT_KEY(VK_OEM_PA3),
    TAMSEL_SCRIPT_KEY(VK_OEM_WSCTRL), TAMSEL_SCRIPT_KEY(VK_OEM_CUSEL), TAMSEL_SCRIPT_KEY(VK_OEM_ATTN),
    TAMSEL_SCRIPT_KEY(VK_OEM_FINISH), TAMSEL_SCRIPT_KEY(VK_OEM_COPY), TAMSEL_SCRIPT_KEY(VK_OEM_AUTO),
    TAMSEL_SCRIPT_KEY(VK_OEM_ENLW), TAMSEL_SCRIPT_KEY(VK_OEM_BACKTAB), TAMSEL_SCRIPT_KEY(VK_ATTN),
    TAMSEL_SCRIPT_KEY(VK_CRSEL), TAMSEL_SCRIPT_KEY(VK_EXSEL), TAMSEL_SCRIPT_KEY(VK_EREOF),
    TAMSEL_SCRIPT_KEY(VK_PLAY), TAMSEL_SCRIPT_KEY(VK_ZOOM), TAMSEL_SCRIPT_KEY(VK_NONAME),
    TAMSEL_SCRIPT_KEY(VK_PA1), TAMSEL_SCRIPT_KEY(VK_OEM_CLEAR),
};
#undef TAMSEL_SCRIPT_KEY
// Adding or removing a key stops the build until this count is changed with it.
static_assert(sizeof(kScriptKeys) / sizeof(kScriptKeys[0]) == 166, "the key table has 166 names");

// The codes do not follow the listing order: GK_SKIP is 4, after the two page keys 2 and 3. Code 0
// is also what CGameScript::_RouteMouse reads as the click on buttons.
constexpr NamedKey kScriptGameKeys[] = {
    {0, "GK_OK"}, {1, "GK_NO"}, {4, "GK_SKIP"}, {2, "GK_PAGEUP"}, {3, "GK_PAGEDOWN"},
};

// Taking the table by reference lets the compiler deduce its length, so one search serves both
// tables. Names must match exactly, including case.
template <size_t N>
int CodeOf(const NamedKey (&table)[N], const std::string& name) {
  for (const NamedKey& k : table) {
    if (name == k.name) return k.code;
  }
  return 0;
}

// Mode 0 held, 1 went down this frame, 2 went up this frame; other modes read false.
template <class Down, class Pressed, class Released>
bool InMode(int mode, Down down, Pressed pressed, Released released) {
  // The three states come in as callables, so only the one asked for is queried, and keyboard, key
  // map and mouse share one meaning of the mode number.
  switch (mode) {
    case 0: return down();
    case 1: return pressed();
    case 2: return released();
    default: return false;
  }
}

// Arguments are the key name and the mode: IsPushKey("VK_RETURN", 1) is true in the frame Enter
// goes down. Without a keyboard the answer is false.
int IsPushKey(CGameScript& g, CSquirrel& sq) {
  const int code = CodeOf(kScriptKeys, sq.GetString(0));
  const int mode = sq.GetInt(1);
  Base::Input::IKeyboard* k = g.keyboard_;
  if (k == nullptr) return ReturnValue(sq, false);
  return ReturnValue(sq, InMode(
                            mode, [&] { return k->IsDown(code); }, [&] { return k->IsPressed(code); },
                            [&] { return k->IsReleased(code); }));
}
int IsPushGameKey(CGameScript& g, CSquirrel& sq) {
  // The codes in the table run from 0 to 4, so narrowing to a byte loses nothing.
  const BYTE key = static_cast<BYTE>(CodeOf(kScriptGameKeys, sq.GetString(0)));
  const int mode = sq.GetInt(1);
  Base::Input::CVirtualKey* v = g.keys_;
  if (v == nullptr) return ReturnValue(sq, false);
  return ReturnValue(sq, InMode(
                            mode, [&] { return v->IsDown(key); }, [&] { return v->IsPressed(key); },
                            [&] { return v->IsReleased(key); }));
}
// The button is a template argument, so each instance is a plain function with the signature
// AddNative takes. No name is passed, which makes the mode argument 0 here.
template <int Button>
int IsPushMouseButton(CGameScript& g, CSquirrel& sq) {
  Base::Input::IMouse* m = g.mouse_;
  if (m == nullptr) return ReturnValue(sq, false);
  return ReturnValue(sq, InMode(
                            sq.GetInt(0), [&] { return m->IsDown(Button); }, [&] { return m->IsPressed(Button); },
                            [&] { return m->IsReleased(Button); }));
}
int GetMousePosX(CGameScript& g, CSquirrel& sq) {
  // Without a mouse the script reads 0, unlike the button routing, which uses -9999 to stay off
  // every button.
  int x = 0, y = 0;
  if (g.mouse_ != nullptr) g.mouse_->GetPosition(x, y);
  return ReturnValue(sq, x);
}
int GetMousePosY(CGameScript& g, CSquirrel& sq) {
  int x = 0, y = 0;
  if (g.mouse_ != nullptr) g.mouse_->GetPosition(x, y);
  return ReturnValue(sq, y);
}
// The guard is a freeze of the mouse for that many frames (0 ends it).
int SetGuardMouse(CGameScript& g, CSquirrel& sq) {
  const int frames = sq.GetInt(0);
  // A negative count is raised to 0 first; cast directly, -1 would become a freeze of 4294967295
  // frames.
  if (g.mouse_ != nullptr) g.mouse_->FreezeForFrames(static_cast<DWORD>(frames < 0 ? 0 : frames));
  return 0;
}
int IsGuardMouse(CGameScript& g, CSquirrel& sq) { return ReturnValue(sq, g.mouse_ != nullptr && g.mouse_->IsFrozen()); }

// ---- Numbers and counters ----

int GetRandom(CGameScript&, CSquirrel& sq) {
  // The conversion to unsigned is modulo 2^32, so a negative argument arrives as a large number.
  const std::uint32_t n = static_cast<std::uint32_t>(sq.GetInt(0));
  return ReturnValue(sq, static_cast<int>(ScriptRandom().GetRandom(n)));
}
int GetSin(CGameScript&, CSquirrel& sq) {
  // A full turn is 512 steps, and the mask wraps any angle into it: 640 becomes 128, and -1
  // becomes 511. Entries are in units of 1/65536, hence the division.
  return ReturnValue(sq, static_cast<float>(Base::Math::CSinTable::Entry(sq.GetInt(0) & 511)) / 65536.0f);
}
int GetCos(CGameScript&, CSquirrel& sq) {
  // Cosine is sine a quarter turn ahead, which is 128 of the 512 steps. The sum is unsigned
  // because adding to a large int could overflow; the unsigned wrap is harmless, since 2^32 is a
  // multiple of 512.
  const unsigned angle = static_cast<unsigned>(sq.GetInt(0)) + 128u;
  return ReturnValue(sq, static_cast<float>(Base::Math::CSinTable::Entry(static_cast<int>(angle & 511u))) / 65536.0f);
}
int CreateCounter(CGameScript& g, CSquirrel& sq) {
  const int id = sq.GetInt(0);
  std::unique_ptr<Base::Math::ICounter> counter;
  switch (sq.GetInt(1)) {
    case 0: counter = std::make_unique<Base::Math::CLinearCounter>(); break;
    case 1: counter = std::make_unique<Base::Math::CQuadraticCounter>(); break;
    case 2: counter = std::make_unique<Base::Math::CLogCounter>(); break;
    case 3: counter = std::make_unique<Base::Math::CSinCounter>(); break;
    // An unknown type returns before AddCounter, so a counter already under this id survives.
    default: return ReturnValue(sq, false);
  }
  g.AddCounter(id, std::move(counter));
  return ReturnValue(sq, true);
}
int ReleaseCounter(CGameScript& g, CSquirrel& sq) {
  // Releasing an id that has no counter does nothing.
  g.RemoveCounter(sq.GetInt(0));
  return 0;
}
// Steps n give the values of steps 0 to n - 1: the counter runs over n - 1 intervals.
int SetCounter(CGameScript& g, CSquirrel& sq) {
  if (Base::Math::ICounter* c = g.FindCounter(sq.GetInt(0))) {
    const int steps = sq.GetInt(3);
    // With 5 steps the count is 4, so steps 0 to 4 span the whole range and the last one lands on
    // the end value. Negative counts shrink toward zero in the same way, -5 to -4. The values 1, 0
    // and -1 pass unchanged, so 1 does not turn into 0.
    const int count = steps > 1 ? steps - 1 : steps < -1 ? steps + 1 : steps;
    c->Set(sq.GetInt(1), sq.GetInt(2), count);
  }
  return 0;
}
int GetCounterValue(CGameScript& g, CSquirrel& sq) {
  Base::Math::ICounter* c = g.FindCounter(sq.GetInt(0));
  if (c == nullptr) return ReturnValue(sq, 0);
  // The step comes from the script on each call; nothing here advances a counter by itself, so
  // values can be read in any order.
  c->SetStep(sq.GetInt(1));
  return ReturnValue(sq, c->GetValue());
}

// ---- Message box and suspension ----

int ScriptMessageBox(CGameScript& g, CSquirrel& sq) {
  const std::string text = sq.GetString(0);
  const std::string caption = sq.GetString(1);
  const int buttons = sq.GetInt(2);
  const int icon = sq.GetInt(3);
  // Only 0 (OK) and 1 (Yes and No) are accepted; for other values no box appears and the script
  // gets false.
  if (buttons != 0 && buttons != 1) return ReturnValue(sq, false);
  UINT type = buttons == 1 ? MB_YESNO : MB_OK;
  // An icon value other than 1 or 2 shows the box without an icon.
  if (icon == 1) type |= MB_ICONINFORMATION;
  if (icon == 2) type |= MB_ICONERROR;
  HWND owner = g.window_ != nullptr ? g.window_ : Base::AppFrame::GetCurrentWindowHandle();
  // The call returns only when the box is closed, so the script, and the frame update it runs in,
  // wait here.
  const int answer = MessageBoxA(owner, text.c_str(), caption.c_str(), type);
  // An OK box answers true without looking at the result; a Yes/No box answers true only for Yes.
  return ReturnValue(sq, buttons == 0 ? true : answer == IDYES);
}

// Lets a script wait a frame: the machine stops here and CGameScript::Update wakes it on its next
// call, so a loop that calls Suspend runs one pass per frame.
int ScriptSuspend(CGameScript&, CSquirrel& sq) {
  if (!sq.IsOpen()) return SQ_ERROR;
  // A machine that is already suspended is not suspended a second time.
  if (sq.IsSuspended()) return 0;
  // Squirrel requires the value of sq_suspendvm to be returned directly from the native, as this
  // is how the machine learns to stop; no work may follow it.
  return sq_suspendvm(sq.GetVM());
}

}  // namespace

// Runs for every machine that is opened, because Close drops the bindings. The quoted names are
// what scripts call, so changing one breaks the scripts that use it, while the C++ names are free
// to change.
void RegisterOtherNatives(CGameScript& g) {
  g.AddNative("LoadSound", &LoadSound);
  g.AddNative("ReleaseSound", &ReleaseSound);
  g.AddNative("PlaySound", &PlaySound);
  g.AddNative("StopSound", &StopSound);
  g.AddNative("PauseSound", &PauseSound);
  g.AddNative("ReplaySound", &ReplaySound);
  g.AddNative("FadeInSound", &FadeInSound);
  g.AddNative("FadeOutSound", &FadeOutSound);
  g.AddNative("FadeVolumeSound", &FadeVolumeSound);
  g.AddNative("FadePanSound", &FadePanSound);
  g.AddNative("SetCurrentPosSound", &SetCurrentPosSound);
  g.AddNative("GetCurrentPosSound", &GetCurrentPosSound);
  g.AddNative("SetVolumeSound", &SetVolumeSound);
  g.AddNative("GetVolumeSound", &GetVolumeSound);
  g.AddNative("SetPanSound", &SetPanSound);
  g.AddNative("GetPanSound", &GetPanSound);
  g.AddNative("SetFrequencySound", &SetFrequencySound);
  g.AddNative("GetFrequencySound", &GetFrequencySound);
  g.AddNative("IsPlaySound", &IsPlaySound);
  g.AddNative("IsPauseSound", &IsPauseSound);
  g.AddNative("IsLoopSound", &IsLoopSound);

  g.AddNative("IsPushKey", &IsPushKey);
  // The template arguments 1, 2 and 4 equal the Windows codes VK_LBUTTON, VK_RBUTTON and
  // VK_MBUTTON; 3 is VK_CANCEL and is no mouse button.
  g.AddNative("IsPushLButton", &IsPushMouseButton<1>);
  g.AddNative("IsPushRButton", &IsPushMouseButton<2>);
  g.AddNative("IsPushMButton", &IsPushMouseButton<4>);
  g.AddNative("GetMousePosX", &GetMousePosX);
  g.AddNative("GetMousePosY", &GetMousePosY);
  g.AddNative("IsPushGameKey", &IsPushGameKey);
  g.AddNative("SetGuardMouse", &SetGuardMouse);
  g.AddNative("IsGuardMouse", &IsGuardMouse);

  g.AddNative("GetRandom", &GetRandom);
  g.AddNative("GetSin", &GetSin);
  g.AddNative("GetCos", &GetCos);
  g.AddNative("CreateCounter", &CreateCounter);
  g.AddNative("ReleaseCounter", &ReleaseCounter);
  g.AddNative("SetCounter", &SetCounter);
  g.AddNative("GetCounterValue", &GetCounterValue);

  // As an identifier MessageBox is a macro of the Windows headers, so the C++ function has its own
  // name; the quoted script name is not affected by the macro.
  g.AddNative("MessageBox", &ScriptMessageBox);
  g.AddNative("Suspend", &ScriptSuspend);
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
