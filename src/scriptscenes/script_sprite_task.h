// The picture objects a scene script makes by handle (and the layout screens use as building
// blocks): a whole picture, one cell of a picture cut into a grid, and a button. Each is
// scaled about its scale centre, turned about its rotation centre (angles in 1/1024 turns) and
// drawn with its brightness as the alpha.
#pragma once

#include <memory>

#include "gfx3d/texture.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/task.h"
#include "objects/texture_pool.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// The scale, rotation and brightness fields the three kinds share.
struct ScriptSpriteTransform {
  int bright = 0;
  float scale_x = 0.0f, scale_y = 0.0f;
  int scale_center_x = 0, scale_center_y = 0;
  int rotate_x = 0, rotate_y = 0, rotate_z = 0;
  int rotate_center_x = 0, rotate_center_y = 0;

  // Scale, rotation (each about its centre), then the move to (x, y).
  D3DXMATRIX Matrix(float x, float y) const;
  // Natural size, no turn, full brightness, both centres at the given point.
  void Reset(int centerX, int centerY);
  static int ClampBright(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
};

// The empty task slots of a script object.
class CGameScript_ObjectTask : public GameBase::ITask {
 public:
  void Init() override {}
  void Update() override {}
  void Draw() override {}
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}
};

class CGameScript_SpriteTask : public CGameScript_ObjectTask {
 public:
  explicit CGameScript_SpriteTask(GameBase::CTexturePool* pool) : pool_(pool) {}
  ~CGameScript_SpriteTask() override;

  bool Load(const char* file, bool flag);
  SIZE GetSize();
  void Draw() override;

  bool created_ = false;
  Base::Graphics::Graphics3D::ITexture* picture_ = nullptr;
  bool linear_ = false;
  int x_ = 0, y_ = 0;
  ScriptSpriteTransform form_;

 private:
  void _ReturnPicture();
  GameBase::CTexturePool* pool_;
};

class CGameScript_DivideSpriteTask : public CGameScript_ObjectTask {
 public:
  explicit CGameScript_DivideSpriteTask(GameBase::CTexturePool* pool) : pool_(pool) {}
  ~CGameScript_DivideSpriteTask() override { Release(); }

  bool Load(const char* file, bool flag, int columns, int rows);
  void Release();
  void SetBright(int value) { form_.bright = ScriptSpriteTransform::ClampBright(value); }
  SIZE GetCellSize() { return grid_.GetCellSize(); }
  void Draw() override { DrawWith(nullptr, 255); }
  // The cell draw with an outer matrix applied last and the alpha scaled by alpha / 255.
  void DrawWith(const D3DXMATRIX* outer, int alpha);

  bool created_ = false;
  Base::Graphics::Graphics3D::ITexture* picture_ = nullptr;
  GameBase::CDivideTexture grid_;
  bool linear_ = false;
  int x_ = 0, y_ = 0;
  ScriptSpriteTransform form_;
  int cell_column_ = 0, cell_row_ = 0;

 private:
  GameBase::CTexturePool* pool_;
};

class CGameScript_ButtonSpriteTask : public CGameScript_ObjectTask {
 public:
  explicit CGameScript_ButtonSpriteTask(GameBase::CTexturePool* pool) : pool_(pool) {}
  ~CGameScript_ButtonSpriteTask() override { Release(); }

  // Types 0 to 5 make a button (3 to 5 the highlighting kind; 1 and 4 release themselves, 2
  // and 5 toggle); any other type loads but makes none. cells: five (column, row) pairs.
  bool Load(int type, const char* file, bool flag, int columns, int rows, const int cells[5][2]);
  void Release();

  void Select() {
    if (button_) button_->Select();
  }
  void Unselect() {
    if (button_) button_->Unselect();
  }
  void Disable() {
    if (button_) button_->Disable();
  }
  bool IsMouseEntered() { return button_ && button_->IsMouseEntered(); }
  bool IsMouseOver() { return button_ && button_->IsMouseOver(); }
  bool IsSelected() { return button_ && button_->IsSelected(); }
  bool IsPressed() { return button_ && button_->IsPressed(); }
  bool IsReleased() { return button_ && button_->IsReleased(); }
  bool IsDisabled() { return button_ && button_->IsDisabled(); }
  bool IsClickable(int x, int y) { return button_ && button_->IsClickable(x, y); }
  void SetPosition(int x, int y) {
    if (button_) button_->SetPosition(x, y);
  }
  POINT GetPosition() { return button_ ? button_->GetPosition() : POINT{0, 0}; }
  SIZE GetSize() { return button_ ? button_->GetSize() : SIZE{0, 0}; }
  RECT GetHitRect() { return button_ ? button_->GetHitRect() : RECT{0, 0, 0, 0}; }
  // True when the point lies in the hit rectangle (false without a button).
  bool HitRectContains(int x, int y);
  void SetBright(int value) { form_.bright = ScriptSpriteTransform::ClampBright(value); }

  // The frame's mouse; with the mouse gate off the button sees (-9999, -9999) and no click.
  void UpdateInput(bool click, int x, int y);
  void Update() override;
  void Draw() override { DrawWith(nullptr, 255); }
  void Restore() override;
  void DrawWith(const D3DXMATRIX* outer, int alpha);

  int type_ = 0;
  Base::Graphics::Graphics3D::ITexture* picture_ = nullptr;
  std::unique_ptr<GameBase::IButton> button_;
  bool hit_test_ = false;
  ScriptSpriteTransform form_;

 private:
  GameBase::CTexturePool* pool_;
};

// Linear filtering on stage 0 for the life of the object, when asked; point filtering after.
class CScriptLinearFilterScope {
 public:
  explicit CScriptLinearFilterScope(bool linear);
  ~CScriptLinearFilterScope();
  CScriptLinearFilterScope(const CScriptLinearFilterScope&) = delete;
  CScriptLinearFilterScope& operator=(const CScriptLinearFilterScope&) = delete;

 private:
  bool linear_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
