// The natives of the picture objects: sprites, cell sprites, buttons and particle emitters.
// All four kinds share one handle space; a getter on a handle without a live object of its
// kind answers 0, 0.0 or false and a setter does nothing.
#include <string>

#include "scriptscenes/game_script.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

using GameBase::CSquirrel;
using Sprite = CGameScript_SpriteTask;
using Divide = CGameScript_DivideSpriteTask;
using Button = CGameScript_ButtonSpriteTask;
using Particle = CGameScript_ParticleSpriteTask;

// The pointer parameter is never read; its type alone picks the overload, which lets a template
// reach its pool from T. A further kind needs its own overload here before Target can be used with
// it.
CGameScript_TaskPool<Sprite>& PoolOf(CGameScript& g, Sprite*) { return g.Sprites(); }
CGameScript_TaskPool<Divide>& PoolOf(CGameScript& g, Divide*) { return g.DivideSprites(); }
CGameScript_TaskPool<Button>& PoolOf(CGameScript& g, Button*) { return g.Buttons(); }
CGameScript_TaskPool<Particle>& PoolOf(CGameScript& g, Particle*) { return g.Particles(); }

template <class T>
T* Target(CGameScript& g, CSquirrel& sq) {
  // Argument 0 is the handle in every native of these kinds. The null pointer is only a type tag
  // and is never dereferenced. The result may be null, so callers test it before use.
  return PoolOf(g, static_cast<T*>(nullptr)).Find(sq.GetInt(0));
}


// Sizes: the picture, one cell, one state cell.
SIZE SizeOf(Sprite& s) { return s.GetSize(); }
SIZE SizeOf(Divide& d) { return d.GetCellSize(); }
SIZE SizeOf(Button& b) { return b.GetSize(); }

// A plain sprite has its field written directly, so the clamping has to happen here, while the
// other two kinds go through their own SetBright. GetSpriteBright reads the same field back, so a
// script sees the clamped value and not the one it passed.
void SetBrightOf(Sprite& s, int v) { s.form_.bright = ScriptSpriteTransform::ClampBright(v); }
void SetBrightOf(Divide& d, int v) { d.SetBright(v); }
void SetBrightOf(Button& b, int v) { b.SetBright(v); }

// The natives every picture kind has (brightness, scale, rotation, size, presence).
template <class T>
struct Common {
  // Only the pool of T is searched, so the answer is about this kind of object and not about
  // whether the handle is in use at all.
  static int IsEnable(CGameScript& g, CSquirrel& sq) { return ReturnValue(sq, Target<T>(g, sq) != nullptr); }
  static int SetBright(CGameScript& g, CSquirrel& sq) {
    if (T* t = Target<T>(g, sq)) SetBrightOf(*t, sq.GetInt(1));
    return 0;
  }
  // A field of the shared transform.
  template <class V, V ScriptSpriteTransform::*Field>
  static int GetForm(CGameScript& g, CSquirrel& sq) {
    // The member pointer is a template argument, so each field gets its own function with the
    // plain signature AddNative takes. V{} gives the fallback in the field's own type, 0 for int
    // and 0.0f for float, which keeps both branches of the conditional the same type.
    T* t = Target<T>(g, sq);
    return ReturnValue(sq, t ? t->form_.*Field : V{});
  }
  static int SetScale(CGameScript& g, CSquirrel& sq) {
    // The factors are read as floats and the centre as ints. The values are stored as passed, zero
    // and negative factors included.
    if (T* t = Target<T>(g, sq)) {
      t->form_.scale_x = sq.GetFloat(1);
      t->form_.scale_y = sq.GetFloat(2);
      t->form_.scale_center_x = sq.GetInt(3);
      t->form_.scale_center_y = sq.GetInt(4);
    }
    return 0;
  }
  // All five values are overwritten together. A script that wants to change only the z angle has
  // to pass the current x, y and centre again, which it can read through the matching getters.
  static int SetRotate(CGameScript& g, CSquirrel& sq) {
    if (T* t = Target<T>(g, sq)) {
      t->form_.rotate_x = sq.GetInt(1);
      t->form_.rotate_y = sq.GetInt(2);
      t->form_.rotate_z = sq.GetInt(3);
      t->form_.rotate_center_x = sq.GetInt(4);
      t->form_.rotate_center_y = sq.GetInt(5);
    }
    return 0;
  }
  static int GetWidth(CGameScript& g, CSquirrel& sq) {
    T* t = Target<T>(g, sq);
    // The SizeOf overload for T decides what is measured, so a cell sprite reports the width of
    // one cell and not of its whole sheet. The cast narrows the SIZE member to the int that the
    // fallback 0 also has.
    return ReturnValue(sq, t ? static_cast<int>(SizeOf(*t).cx) : 0);
  }
  static int GetHeight(CGameScript& g, CSquirrel& sq) {
    T* t = Target<T>(g, sq);
    return ReturnValue(sq, t ? static_cast<int>(SizeOf(*t).cy) : 0);
  }

  // The kind string is spliced into each script name: "Sprite" gives IsEnableSprite,
  // SetSpriteBright and GetSpriteScaleX. Changing that string renames the whole group for the
  // scripts.
  static void Register(CGameScript& g, const std::string& kind) {
    // The joined names are temporary strings that are gone once the call to add ends, so this
    // relies on AddNative not holding on to the bare character pointer.
    const auto add = [&](const std::string& name, CGameScriptNative::Function f) { g.AddNative(name.c_str(), f); };
    add("IsEnable" + kind, &IsEnable);
    add("Set" + kind + "Bright", &SetBright);
    using F = ScriptSpriteTransform;
    add("Get" + kind + "Bright", &GetForm<int, &F::bright>);
    add("Set" + kind + "Scale", &SetScale);
    add("Get" + kind + "ScaleX", &GetForm<float, &F::scale_x>);
    add("Get" + kind + "ScaleY", &GetForm<float, &F::scale_y>);
    add("Get" + kind + "ScaleCenterX", &GetForm<int, &F::scale_center_x>);
    add("Get" + kind + "ScaleCenterY", &GetForm<int, &F::scale_center_y>);
    add("Set" + kind + "Rotate", &SetRotate);
    add("Get" + kind + "RotateX", &GetForm<int, &F::rotate_x>);
    add("Get" + kind + "RotateY", &GetForm<int, &F::rotate_y>);
    add("Get" + kind + "RotateZ", &GetForm<int, &F::rotate_z>);
    add("Get" + kind + "RotateCenterX", &GetForm<int, &F::rotate_center_x>);
    add("Get" + kind + "RotateCenterY", &GetForm<int, &F::rotate_center_y>);
    add("Get" + kind + "Width", &GetWidth);
    add("Get" + kind + "Height", &GetHeight);
  }
};

// Position and filtering of the two sprite kinds.
template <class T>
struct Placed {
  // The natives of Placed work on linear_, x_ and y_ as plain fields. Buttons do not use this
  // template, since their position goes through SetPosition and GetPosition.
  static int SetLinear(CGameScript& g, CSquirrel& sq) {
    if (T* t = Target<T>(g, sq)) t->linear_ = sq.GetBool(1);
    return 0;
  }
  static int IsLinear(CGameScript& g, CSquirrel& sq) {
    T* t = Target<T>(g, sq);
    return ReturnValue(sq, t && t->linear_);
  }
  static int SetPos(CGameScript& g, CSquirrel& sq) {
    if (T* t = Target<T>(g, sq)) {
      t->x_ = sq.GetInt(1);
      t->y_ = sq.GetInt(2);
    }
    return 0;
  }
  static int GetPosX(CGameScript& g, CSquirrel& sq) {
    T* t = Target<T>(g, sq);
    return ReturnValue(sq, t ? t->x_ : 0);
  }
  static int GetPosY(CGameScript& g, CSquirrel& sq) {
    T* t = Target<T>(g, sq);
    return ReturnValue(sq, t ? t->y_ : 0);
  }
  // Names are built as in Common::Register. The two sets do not overlap, so the order in which
  // they are registered for a kind does not matter.
  static void Register(CGameScript& g, const std::string& kind) {
    g.AddNative(("Set" + kind + "Linear").c_str(), &SetLinear);
    g.AddNative(("Is" + kind + "Linear").c_str(), &IsLinear);
    g.AddNative(("Set" + kind + "Pos").c_str(), &SetPos);
    g.AddNative(("Get" + kind + "PosX").c_str(), &GetPosX);
    g.AddNative(("Get" + kind + "PosY").c_str(), &GetPosY);
  }
};

// The one release of all four kinds: whatever picture object has the handle goes.
int ReleaseVisual(CGameScript& g, CSquirrel& sq) {
  // Only the handle is passed on, without a kind, which is why one function can stand behind four
  // script names.
  g.ReleaseHandle(sq.GetInt(0));
  return 0;
}

int LoadSprite(CGameScript& g, CSquirrel& sq) {
  const int handle = sq.GetInt(0);
  const std::string file = sq.GetString(1);
  const bool flag = sq.GetBool(2);
  // The object is built and loaded before it gets a handle. If Load fails, the unique_ptr destroys
  // it and the pool is never touched, so whatever had the handle before the call is still there.
  // On success ownership moves to AddObject.
  auto task = std::make_unique<Sprite>(g.pool_);
  if (!task->Load(file.c_str(), flag)) return ReturnValue(sq, false);
  g.AddObject(g.Sprites(), handle, std::move(task));
  return ReturnValue(sq, true);
}

int LoadDivideSprite(CGameScript& g, CSquirrel& sq) {
  const int handle = sq.GetInt(0);
  const std::string file = sq.GetString(1);
  const bool flag = sq.GetBool(2);
  // The sheet is described as columns first, then rows: arguments 3 and 4. A sheet four cells wide
  // and two high is passed as 4, 2.
  const int columns = sq.GetInt(3), rows = sq.GetInt(4);
  auto task = std::make_unique<Divide>(g.pool_);
  if (!task->Load(file.c_str(), flag, columns, rows)) return ReturnValue(sq, false);
  g.AddObject(g.DivideSprites(), handle, std::move(task));
  return ReturnValue(sq, true);
}

// The cell is chosen by a column and row pair, not by one running number. The getter ending in X
// therefore returns the column and the one ending in Y the row.
int SetDivideSpriteNum(CGameScript& g, CSquirrel& sq) {
  if (Divide* d = Target<Divide>(g, sq)) {
    d->cell_column_ = sq.GetInt(1);
    d->cell_row_ = sq.GetInt(2);
  }
  return 0;
}
int GetDivideSpriteNumX(CGameScript& g, CSquirrel& sq) {
  Divide* d = Target<Divide>(g, sq);
  return ReturnValue(sq, d ? d->cell_column_ : 0);
}
int GetDivideSpriteNumY(CGameScript& g, CSquirrel& sq) {
  Divide* d = Target<Divide>(g, sq);
  return ReturnValue(sq, d ? d->cell_row_ : 0);
}

// Takes sixteen arguments: handle, type, file, flag, columns, rows, and then ten ints that form
// five pairs. As with the other loaders, the handle is assigned only after Load succeeds.
int LoadButtonSprite(CGameScript& g, CSquirrel& sq) {
  const int handle = sq.GetInt(0);
  const int type = sq.GetInt(1);
  const std::string file = sq.GetString(2);
  const bool flag = sq.GetBool(3);
  const int columns = sq.GetInt(4), rows = sq.GetInt(5);
  int cells[5][2];
  for (int i = 0; i < 5; ++i) {
    // Pair i sits at arguments 6 + 2i and 7 + 2i: pair 0 is read from 6 and 7, pair 4 from 14 and
    // 15. A change to the arguments before them has to shift both offsets.
    cells[i][0] = sq.GetInt(6 + 2 * i);
    cells[i][1] = sq.GetInt(7 + 2 * i);
  }
  auto task = std::make_unique<Button>(g.pool_);
  if (!task->Load(type, file.c_str(), flag, columns, rows, cells)) return ReturnValue(sq, false);
  g.AddObject(g.Buttons(), handle, std::move(task));
  return ReturnValue(sq, true);
}

int SetButtonSpriteEnableIntersect(CGameScript& g, CSquirrel& sq) {
  // The flag is stored on the button itself, so it is lost with the button and must be set again
  // after a new load.
  if (Button* b = Target<Button>(g, sq)) b->hit_test_ = sq.GetBool(1);
  return 0;
}
int GetButtonSpriteEnableIntersect(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b && b->hit_test_);
}
int PushDownButtonSprite(CGameScript& g, CSquirrel& sq) {
  // The script names and the method names differ: pushing down is Select and pushing up is
  // Unselect. The query that asks for this selected state is IsPushButtonSprite, whereas
  // IsPushDownButtonSprite asks IsPressed.
  if (Button* b = Target<Button>(g, sq)) b->Select();
  return 0;
}
int PushUpButtonSprite(CGameScript& g, CSquirrel& sq) {
  if (Button* b = Target<Button>(g, sq)) b->Unselect();
  return 0;
}
int DisableButtonSprite(CGameScript& g, CSquirrel& sq) {
  if (Button* b = Target<Button>(g, sq)) b->Disable();
  return 0;
}
int IsIntersectButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  // The point comes from the script, so any position can be tested. The two mouse variants below
  // take only the handle and leave the point to the button. The short circuit keeps a null button
  // from being called.
  return ReturnValue(sq, b && b->IsClickable(sq.GetInt(1), sq.GetInt(2)));
}
int IsIntersectMouseButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b && b->IsMouseOver());
}
int IsIntersectMouseButtonSpriteFirst(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  // The variant ending in First asks IsMouseEntered, where the one above asks IsMouseOver.
  return ReturnValue(sq, b && b->IsMouseEntered());
}
int IsPushButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b && b->IsSelected());
}
int IsPushDownButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b && b->IsPressed());
}
int IsPushUpButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  // This asks IsReleased, which is a separate question from the negation of IsPushButtonSprite.
  return ReturnValue(sq, b && b->IsReleased());
}
int IsDisableButtonSprite(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b && b->IsDisabled());
}
int SetButtonSpritePos(CGameScript& g, CSquirrel& sq) {
  // The position is handed to the button as a pair and read back through GetPosition, rather than
  // through public fields as with the two sprite kinds.
  if (Button* b = Target<Button>(g, sq)) b->SetPosition(sq.GetInt(1), sq.GetInt(2));
  return 0;
}
int GetButtonSpritePosX(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b ? static_cast<int>(b->GetPosition().x) : 0);
}
int GetButtonSpritePosY(CGameScript& g, CSquirrel& sq) {
  Button* b = Target<Button>(g, sq);
  return ReturnValue(sq, b ? static_cast<int>(b->GetPosition().y) : 0);
}

int LoadParticleSprite(CGameScript& g, CSquirrel& sq) {
  const int handle = sq.GetInt(0);
  // The strings own the text and names only points into them. Both arrays must stay alive and
  // unchanged until Load returns, which is why the texts are not read into a single reused string.
  std::string files[Particle::kPictureCount];
  const char* names[Particle::kPictureCount];
  for (int i = 0; i < Particle::kPictureCount; ++i) {
    files[i] = sq.GetString(1 + i);
    names[i] = files[i].c_str();
  }
  // These fixed indexes come straight after the pictures only while kPictureCount is 5, with the
  // pictures at arguments 1 to 5. If that count changes, all three have to move with it.
  const int angle = sq.GetInt(6), speed = sq.GetInt(7), count = sq.GetInt(8);
  // The emitter gets the screen size at construction. Without a configuration it is built with 0
  // by 0 instead of reading through a null pointer.
  const int width = g.config_ != nullptr ? g.config_->GetScreenWidth() : 0;
  const int height = g.config_ != nullptr ? g.config_->GetScreenHeight() : 0;
  auto task = std::make_unique<Particle>(g.pool_, width, height);
  if (!task->Load(names, angle, speed, count)) return ReturnValue(sq, false);
  g.AddObject(g.Particles(), handle, std::move(task));
  return ReturnValue(sq, true);
}
// Particles stay outside Common, so they offer presence and brightness but no scale, rotation,
// size or brightness getter.
int IsEnableParticleSprite(CGameScript& g, CSquirrel& sq) { return ReturnValue(sq, Target<Particle>(g, sq) != nullptr); }
int SetParticleSpriteBright(CGameScript& g, CSquirrel& sq) {
  if (Particle* p = Target<Particle>(g, sq)) p->SetBright(sq.GetInt(1));
  return 0;
}

}  // namespace

// Each kind gets its load and release names by hand. The shared groups are then generated from a
// kind string, which has to match the spelling used in the handwritten names.
void RegisterVisualNatives(CGameScript& g) {
  g.AddNative("LoadSprite", &LoadSprite);
  g.AddNative("ReleaseSprite", &ReleaseVisual);
  Common<Sprite>::Register(g, "Sprite");
  Placed<Sprite>::Register(g, "Sprite");

  g.AddNative("LoadDivideSprite", &LoadDivideSprite);
  g.AddNative("ReleaseDivideSprite", &ReleaseVisual);
  g.AddNative("SetDivideSpriteNum", &SetDivideSpriteNum);
  g.AddNative("GetDivideSpriteNumX", &GetDivideSpriteNumX);
  g.AddNative("GetDivideSpriteNumY", &GetDivideSpriteNumY);
  Common<Divide>::Register(g, "DivideSprite");
  Placed<Divide>::Register(g, "DivideSprite");

  g.AddNative("LoadButtonSprite", &LoadButtonSprite);
  g.AddNative("ReleaseButtonSprite", &ReleaseVisual);
  // Only Common is applied to buttons; their position natives are registered by hand further down,
  // and they have no linear filter natives.
  Common<Button>::Register(g, "ButtonSprite");
  g.AddNative("SetButtonSpriteEnableIntersect", &SetButtonSpriteEnableIntersect);
  // Both setter names lead to the same function and the same flag, so the later call wins and the
  // one getter answers for both.
  g.AddNative("SetButtonSpriteEnableIntersectModeAlpha", &SetButtonSpriteEnableIntersect);
  g.AddNative("GetButtonSpriteEnableIntersect", &GetButtonSpriteEnableIntersect);
  g.AddNative("PushDownButtonSprite", &PushDownButtonSprite);
  g.AddNative("PushUpButtonSprite", &PushUpButtonSprite);
  g.AddNative("DisableButtonSprite", &DisableButtonSprite);
  g.AddNative("IsIntersectButtonSprite", &IsIntersectButtonSprite);
  g.AddNative("IsIntersectMouseButtonSprite", &IsIntersectMouseButtonSprite);
  g.AddNative("IsIntersectMouseButtonSpriteFirst", &IsIntersectMouseButtonSpriteFirst);
  g.AddNative("IsPushButtonSprite", &IsPushButtonSprite);
  g.AddNative("IsPushDownButtonSprite", &IsPushDownButtonSprite);
  g.AddNative("IsPushUpButtonSprite", &IsPushUpButtonSprite);
  g.AddNative("IsDisableButtonSprite", &IsDisableButtonSprite);
  g.AddNative("SetButtonSpritePos", &SetButtonSpritePos);
  g.AddNative("GetButtonSpritePosX", &GetButtonSpritePosX);
  g.AddNative("GetButtonSpritePosY", &GetButtonSpritePosY);

  g.AddNative("LoadParticleSprite", &LoadParticleSprite);
  g.AddNative("ReleaseParticleSprite", &ReleaseVisual);
  g.AddNative("IsEnableParticleSprite", &IsEnableParticleSprite);
  g.AddNative("SetParticleSpriteBright", &SetParticleSpriteBright);
  // Registered a second time under the same name; the root table keeps one slot.
  g.AddNative("SetParticleSpriteBright", &SetParticleSpriteBright);
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
