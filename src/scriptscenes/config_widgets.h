// The two widgets of the layout-file screens that are not buttons: a slider (a bar picture
// filled up to the value, a frame over it and a knob at the fill's end) and a number display
// (glyphs cut from grid pictures, drawn one at a time where the screen's layout puts them).
#pragma once

#include <string>

#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"
#include "objects/task.h"
#include "objects/texture_pool.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CConfigMater : public GameBase::ITask {
 public:
  static constexpr int kDefaultMaximum = 100;

  explicit CConfigMater(GameBase::CTexturePool* pool) : pool_(pool) {}
  ~CConfigMater() override { _ReturnPictures(); }
  CConfigMater(const CConfigMater&) = delete;
  CConfigMater& operator=(const CConfigMater&) = delete;

  void SetFiles(const std::string& frame, const std::string& bar, const std::string& knob) {
    frame_file_ = frame;
    bar_file_ = bar;
    knob_file_ = knob;
  }
  void SetFramePosition(int x, int y) { frame_x_ = x, frame_y_ = y; }
  void SetBarPosition(int x, int y) { bar_x_ = x, bar_y_ = y; }
  void SetKnobPosition(int x, int y) { knob_x_ = x, knob_y_ = y; }
  // A maximum of 0 or less would divide by zero in the draw and in the value's scaling: it
  // counts as the default.
  void SetMaximum(int maximum) { maximum_ = maximum > 0 ? maximum : kDefaultMaximum; }
  int GetMaximum() const { return maximum_; }

  // Returns the three pictures, then takes them anew (colour key on).
  void Load();
  // Clamped to 0..maximum.
  void SetValue(int value);
  int GetValue() const { return value_; }
  // While the button is down inside the bar widened by 20 left and right, 5 above and 10
  // below, the value follows the mouse.
  void UpdateInput(bool down, int x, int y);
  // The bar's own rectangle widened by 10 on the left and 5 above: where the screens show the
  // slider's help. False without a bar picture.
  bool IsInHelpArea(int x, int y) const;
  bool HasBar() const { return bar_ != nullptr; }
  SIZE GetBarSize() const;
  POINT GetBarPosition() const { return POINT{bar_x_, bar_y_}; }

  void Init() override {}
  void Update() override {}
  void Draw() override;
  void Restore() override {}
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

 private:
  void _ReturnPictures();

  GameBase::CTexturePool* pool_;
  std::string frame_file_, bar_file_, knob_file_;
  Base::Graphics::Graphics3D::CTextureMulti* frame_ = nullptr;
  Base::Graphics::Graphics3D::CTextureMulti* bar_ = nullptr;
  Base::Graphics::Graphics3D::CTextureMulti* knob_ = nullptr;
  int frame_x_ = 0, frame_y_ = 0;
  int bar_x_ = 0, bar_y_ = 0;
  int knob_x_ = 0, knob_y_ = 0;
  int maximum_ = kDefaultMaximum;
  int value_ = 0;
};

class CConfigNumber {
 public:
  static constexpr int kGlyphCount = 200;

  explicit CConfigNumber(GameBase::CTexturePool* pool) : pool_(pool) {}
  virtual ~CConfigNumber() { _ReturnPictures(); }
  CConfigNumber(const CConfigNumber&) = delete;
  CConfigNumber& operator=(const CConfigNumber&) = delete;

  // An index outside 0..199 is ignored.
  void SetGlyph(int index, const std::string& file, int columns, int rows, int column, int row);
  // Returns every picture, then takes each named glyph's picture (colour key on) and cuts it
  // into its grid.
  void Load();
  // The glyph's cell with its top-left at (x, y); nothing for a glyph outside the table or
  // without a picture.
  void DrawGlyph(int glyph, int alpha, int x, int y);
  bool HasGlyph(int glyph) const;

 private:
  struct Glyph {
    std::string file;
    int columns = 0, rows = 0;
    int column = 0, row = 0;
    Base::Graphics::Graphics3D::CTextureMulti* picture = nullptr;
    GameBase::CDivideTexture grid;
  };
  void _ReturnPictures();

  GameBase::CTexturePool* pool_;
  Glyph glyphs_[kGlyphCount];
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
