// The message window of a talk scene: the window picture with its show and hide effects, the
// phase picture that moves with it, the button plate that comes into view when the mouse nears
// it, up to 60 buttons in three groups with optional hover effects, and the square picture.
// It tells its owner whether the mouse is over any of its parts, so that such a click does not
// advance the message. What a button does is its owner's business.
#pragma once

#include <string>
#include <vector>

#include "core/counter.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/motion_texture.h"
#include "objects/task.h"
#include "objects/texture_pool.h"
#include "talk/talk_msg_task.h"

namespace LumoGameSDK4th::GameLibrary {

// One button block of the button declaration file, positions already scaled and offset.
struct MsgButtonBlock {
  enum Group { kUnder = 0, kInner = 1, kUnder2 = 2 };
  int group = kUnder;
  std::string name;
  int id = -1;  // from the name table; -1 when the name is not in it
  std::string picture;
  int behaviour = -1;  // 0 push, 1 auto-release, 2 toggle; others keep the button's defaults
  int x = 0;
  int y = 0;
  int columns = 0;
  int rows = 0;
  POINT cells[GameBase::CButton::kCellCount] = {};
  std::string effectPicture;  // empty: no effect
  int effectX = 0;
  int effectY = 0;
  int effectColumns = 0;
  int effectRows = 0;
  int effectColumn = 0;
  int effectRow = 0;
  int effectKind = -1;
};

// The blocks of a declaration file in file order; the window offset d is added to every y.
struct MsgButtonDeclaration {
  bool disableWaitMark = false;
  std::vector<MsgButtonBlock> blocks;
};
// False when the file cannot be read (then nothing was found).
bool ReadMsgButtonDeclaration(const char* fileName, double scale, int offsetY, MsgButtonDeclaration* out);
// The button id of a name of the declaration file; -1 when it has none.
int MsgButtonIdOfName(const std::string& name);

class CTalkMsgWinTask : public GameBase::ITask, public mediator<CTalkMessageManager> {
 public:
  static constexpr int kGroupSize = 20;
  static constexpr int kButtonCount = 3 * kGroupSize;  // "#under", "#inner", "#under2"
  static constexpr int kAnimationSteps = 15;
  // The input a button gets when it may not take the real one.
  static constexpr int kNoPointer = -9999;
  enum State { kHidden = 0, kShowing = 1, kShown = 2, kHiding = 3 };
  enum ShowType { kAtOnce = 0, kFade = 1, kSlideFade = 2, kMove = 3 };

  explicit CTalkMsgWinTask(CConfigData* config);
  ~CTalkMsgWinTask() override;
  CTalkMsgWinTask(const CTalkMsgWinTask&) = delete;
  CTalkMsgWinTask& operator=(const CTalkMsgWinTask&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}
  // The picture for save thumbnails, sized by the width class.
  void DrawCapture() override;
  // True when the pointer is over one of the window's parts.
  virtual bool Input(int x, int y, bool click);

  // Drawn after the message texts: the plate with its buttons and the hover effects.
  void DrawOverlay();
  void DrawSquare();

  void Show();
  void ShowAtOnce();
  void Hide();
  void HideAtOnce();
  bool IsAnimating() const { return window_.IsAnimating(); }
  void ShowPlate();
  void ShowPlateAtOnce();
  void HidePlate();
  void HidePlateAtOnce();
  bool IsPlateAnimating() const { return plate_.IsAnimating(); }
  void CreateButton(int index, const MsgButtonBlock& block);

  // Set up by the message manager from the settings (positions already scaled).
  void SetWindowPicture(const char* fileName, int x, int y);
  void SetPlatePicture(const char* fileName, int x, int y);
  void SetPlateBottomPosition(int x, int y) { plate_bottom_ = POINT{x, y}; }
  void SetPlateEnabled(bool on) { plate_enabled_ = on ? 1 : 0; }
  void SetShowType(int type) { show_type_ = type; }
  void SetPlateShowType(int type);
  void SetSquarePicture(const char* fileName, int x, int y);
  // The talk manager's phase picture; an empty name drops it.
  void SetPhasePicture(const char* fileName, int x, int y);
  const std::string& GetPhaseWindowName() const { return phase_name_; }
  // 0 puts the "#under" group on the plate, 1 the "#under2" group.
  void SetSecondGroup(int group) { second_group_ = group; }
  int GetSecondGroup() const { return second_group_; }

  // Null outside 0..59.
  GameBase::CButton* GetButton(int index);
  GameBase::CMotionTextureBase* GetEffect(int index);
  POINT GetWindowPosition() const { return window_pos_; }
  // The window picture's own size, before the screen's scale; (0, 0) without one.
  SIZE GetWindowPictureSize() { return window_picture_.GetSize(); }
  POINT GetSquarePosition() const { return square_pos_; }
  int GetState() const { return window_.state; }
  int GetPlateState() const { return plate_.state; }
  POINT GetOffset() const { return POINT{window_.offset_x, window_.offset_y}; }
  int GetAlpha() const { return window_.alpha; }
  POINT GetPlateOffset() const { return POINT{plate_.offset_x, plate_.offset_y}; }
  int GetPlateAlpha() const { return plate_.alpha; }
  // Where the pointer brings the plate into view.
  RECT GetPlateHoverArea();

 private:
  // Where the window or the plate is in its show and hide: its offsets, its alpha and the
  // counters that move them by show type.
  struct PartMotion {
    int state = kHidden;
    int offset_x = 0;
    int offset_y = 0;
    int alpha = 0;
    Base::Math::CLinearCounter alpha_counter;
    Base::Math::CQuadraticCounter slide;   // the y offset of type 2
    Base::Math::CQuadraticCounter move_x;  // the offsets of type 3
    Base::Math::CQuadraticCounter move_y;
    bool IsAnimating() const { return state == kShowing || state == kHiding; }
    // One step of the type's counters; true once they have all ended.
    bool Step(int type);
  };

  float _Scale() const;
  int32_t _Setting(int index) const { return config_ != nullptr ? config_->GetSetting(index) : 0; }
  bool _InHoverArea(int x, int y) { return _InRect(GetPlateHoverArea(), x, y); }
  static bool _InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
  POINT _PlateRestOffset() const { return POINT{plate_bottom_.x - plate_pos_.x, plate_bottom_.y - plate_pos_.y}; }
  int _PlateSlideHeight();
  bool _TakesRealInput(int index, bool capture, bool inShownPlate) const;
  bool _AnyHit(int first, int last, int x, int y);
  void _ReleaseButton(int index);
  // Draws a picture with its top-left at (x, y) through scale (s, s).
  static void _DrawPicture(Base::Graphics::Graphics3D::ITexture& picture, float scale, float x, float y,
                           D3DCOLOR color);

  CConfigData* config_;
  int show_type_ = kAtOnce;
  int plate_type_ = kAtOnce;
  uint8_t plate_enabled_ = 1;
  Base::Graphics::Graphics3D::CTextureMulti window_picture_;
  Base::Graphics::Graphics3D::CTextureMulti phase_picture_;
  Base::Graphics::Graphics3D::CTextureMulti plate_picture_;
  Base::Graphics::Graphics3D::CTextureMulti square_picture_;
  POINT window_pos_{0, 0};
  POINT phase_pos_{0, 0};
  POINT plate_pos_{0, 0};
  POINT plate_bottom_{0, 0};
  POINT square_pos_{0, 0};
  std::string phase_name_;
  GameBase::CButton buttons_[kButtonCount];
  Base::Graphics::Graphics3D::CTextureMulti* button_pictures_[kButtonCount] = {};
  Base::Graphics::Graphics3D::CTextureMulti* effect_pictures_[kButtonCount] = {};
  std::string effect_names_[kButtonCount];
  GameBase::CMotionTextureBase* effects_[kButtonCount] = {};
  GameBase::CTexturePool pool_;
  GameBase::CMotionTextureFactory factory_;
  int second_group_ = 0;
  PartMotion window_;
  PartMotion plate_;
};

}  // namespace LumoGameSDK4th::GameLibrary
