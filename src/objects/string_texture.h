// A short Shift-JIS text shown as one small text texture per character, each carried by an
// appear motion and a disappear motion. The texture lays the text out itself (newlines, a
// column limit in bytes, a line limit, lines sitting on their bottoms), can type the
// characters in one after another and take them out the same way, and re-renders runs of
// horizontal bars with joining styles so that they read as one line. Per-character overrides
// of font, style, shadow, motions and waits are attached to a (line, index) place.
#pragma once

#include <string>
#include <vector>

#include "gfx2d/font.h"
#include "gfx3d/texture_text.h"
#include "objects/motion_texture.h"
#include "objects/task.h"

namespace LumoGameSDK4th::GameBase {

class CStringTexture : public ITask {
 public:
  enum ShowState { kHidden = 0, kAppearing = 1, kShown = 2, kDisappearing = 3 };

  CStringTexture();
  ~CStringTexture() override;
  CStringTexture(const CStringTexture&) = delete;
  CStringTexture& operator=(const CStringTexture&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  // Defaults for the characters of the next SetText or AppendText.
  virtual void SetFontQuality(int quality) { font_quality_ = quality; }
  virtual void SetFontType(int type);
  virtual void SetTextStyle(int style) { text_style_ = style; }
  virtual void SetTextColor(DWORD color) { font_.m_TextColor = color; }
  virtual void SetShadowOffset(int x, int y) { shadow_offset_ = POINT{x, y}; }
  virtual void SetShadowColor(DWORD color) { shadow_color_ = color; }
  virtual void SetShadowOpacity(int opacity) { shadow_opacity_ = opacity; }
  // Kept for the owners; the layout does not add it.
  virtual void SetCharSpacing(int pixels) { char_spacing_ = pixels; }
  virtual void SetLineSpacing(int pixels) { line_spacing_ = pixels; }
  virtual void SetColumnLimit(int bytes) { column_limit_ = bytes; }
  virtual void SetLineLimit(int lines) { line_limit_ = lines; }
  virtual void SetAppearMotion(int number) { appear_motion_ = number; }
  virtual void SetDisappearMotion(int number) { disappear_motion_ = number; }
  virtual void SetAppearFrames(int frames) { appear_frames_ = frames; }
  virtual void SetDisappearFrames(int frames) { disappear_frames_ = frames; }
  virtual void SetAppearWait(int frames) { appear_wait_ = frames; }
  virtual void SetDisappearWait(int frames) { disappear_wait_ = frames; }
  virtual int GetFontQuality() { return font_quality_; }
  virtual int GetFontType() { return font_type_; }
  virtual int GetTextStyle() { return text_style_; }
  virtual DWORD GetTextColor() { return font_.m_TextColor; }
  virtual POINT GetShadowOffset() { return shadow_offset_; }
  virtual DWORD GetShadowColor() { return shadow_color_; }
  virtual int GetShadowOpacity() { return shadow_opacity_; }
  virtual int GetCharSpacing() { return char_spacing_; }
  virtual int GetLineSpacing() { return line_spacing_; }
  virtual int GetColumnLimit() { return column_limit_; }
  virtual int GetLineLimit() { return line_limit_; }
  // Keyed on the font quality divided by 3: 1 the shadow offset, 2 (2, 2), else (0, 0).
  virtual POINT GetStyleMargin();
  virtual Base::Graphics::Graphics2D::CFont* GetFont() { return &font_; }

  // Overrides for the character at (line, index), index counted within the line. They stay
  // until ClearStyles or Clear; a new text keeps them.
  virtual void ClearStyles() { styles_.clear(); }
  virtual void SetCharFont(int line, int index, const Base::Graphics::Graphics2D::CFont& font);
  virtual void SetCharFontQuality(int line, int index, int quality);
  virtual void SetCharTextStyle(int line, int index, int style);
  virtual void SetCharShadowOffset(int line, int index, int x, int y);
  virtual void SetCharShadowColor(int line, int index, DWORD color);
  virtual void SetCharShadowOpacity(int line, int index, int opacity);
  virtual void SetCharAppearMotion(int line, int index, int number, int frames);
  virtual void SetCharDisappearMotion(int line, int index, int number, int frames);
  virtual void SetCharAppearWait(int line, int index, int frames);
  virtual void SetCharDisappearWait(int line, int index, int frames);

  // Moves every character with the text.
  virtual void SetPosition(int x, int y);
  // Clamped to 0..255; applies to every character.
  virtual void SetAlpha(int alpha);
  virtual POINT GetPosition() { return position_; }
  virtual int GetAlpha() { return alpha_; }
  // The extent of the characters from the position.
  virtual SIZE GetTextSize();
  // Hides and frees every character and every override.
  virtual void Clear();
  virtual void SetText(const char* text);
  // Lays the text out after what is there, keeping the characters that exist.
  virtual void AppendText(const char* text);
  // The typewriter: characters start one after another by their waits.
  virtual void StartIn();
  virtual void StartOut();
  virtual void FinishIn();
  virtual void FinishOut();
  virtual bool IsVisible() { return show_state_ != kHidden; }
  virtual bool IsMoving() { return show_state_ == kAppearing || show_state_ == kDisappearing; }
  virtual bool IsAppearing() { return show_state_ == kAppearing; }
  virtual bool IsDisappearing() { return show_state_ == kDisappearing; }
  // Screen position of the character; false and (0, 0) when there is none there.
  virtual bool GetCharPosition(int line, int index, POINT& position);
  virtual bool GetCharSize(int line, int index, SIZE& size);
  virtual bool GetCharMargin(int line, int index, POINT& margin);
  virtual bool GetCharText(int line, int index, std::string& text);
  virtual int GetLineCount();
  virtual int GetLineCharCount(int line);
  virtual int GetLineByteCount(int line);
  // Another factory for the motions (not owned); null goes back to the own one.
  virtual void SetMotionTextureFactory(IMotionTextureFactory* factory);
  virtual IMotionTextureFactory* GetMotionTextureFactory() { return factory_; }

  // The whole text set so far, including what the layout dropped.
  const std::string& GetText() const { return text_; }
  int GetShowState() const { return show_state_; }

 private:
  struct CharRecord {
    std::string text;  // one byte, or a lead and a trail byte
    int line = 0;
    int x = 0;
    int y = 0;
    int join_advance = 0;
    int appear_wait = 0;
    int disappear_wait = 0;
    Base::Graphics::Graphics3D::CTextureText* texture = nullptr;
    int font_quality = 2;
    int text_style = 2;
    SIZE size{0, 0};
    POINT margin{0, 0};
    CMotionTextureBase* appear = nullptr;
    CMotionTextureBase* disappear = nullptr;
    int state = kHidden;
  };

  struct CharStyle {
    int line = 0;
    int index = 0;
    unsigned flags = 0;
    Base::Graphics::Graphics2D::CFont font;
    int appear_motion = 0;
    int appear_frames = 0;
    int disappear_motion = 0;
    int disappear_frames = 0;
    int font_quality = 2;
    POINT shadow_offset{0, 0};
    DWORD shadow_color = 0;
    int shadow_opacity = 0;
    int appear_wait = 0;
    int disappear_wait = 0;
    int text_style = 2;
  };

  CharStyle& _StyleAt(int line, int index, unsigned flag);
  const CharStyle* _FindStyle(int line, int index) const;
  CharRecord* _FindChar(int line, int index);
  void _FreeChars();
  // Walks the bytes from (line, column, index), adding characters; line heights grow as
  // lines are reached.
  void _Walk(const std::string& bytes, int line, int column, int index, std::vector<int>& heights);
  void _AddChar(const std::string& text, int line, int index, std::vector<int>& heights);
  void _TakeTexture(CharRecord& c);
  void _JoinBars();
  void _Restyle(CharRecord& c, int style);
  void _Place(const std::vector<int>& heights);
  void _PlaceMotions(CharRecord& c);
  // The typewriter, shared by the two directions (in: appear, out: disappear).
  void _Start(bool in);
  void _StartChar(CharRecord& c, bool in);
  void _Sequence(bool in);
  // One step of the wait counter (back to 0 at the wait length).
  void _CountWait();

  CMotionTextureFactory own_factory_;
  IMotionTextureFactory* factory_ = &own_factory_;
  std::vector<CharRecord> chars_;
  std::vector<CMotionTextureBase*> active_;
  std::vector<CharStyle> styles_;
  int pending_line_breaks_ = 0;
  std::string text_;
  POINT position_{0, 0};
  int alpha_ = 255;
  Base::Graphics::Graphics2D::CFont font_;
  int font_type_ = 0;
  int font_quality_ = 2;
  int text_style_ = 2;
  POINT shadow_offset_{2, 2};
  DWORD shadow_color_ = 0xFF000000u;
  int shadow_opacity_ = 255;
  int char_spacing_ = 0;
  int line_spacing_ = 4;
  int column_limit_ = 40;
  int line_limit_ = 3;
  int appear_motion_ = 0;
  int disappear_motion_ = 0;
  int appear_frames_ = 0;
  int disappear_frames_ = 0;
  int appear_wait_ = 1;
  int disappear_wait_ = 0;
  int show_state_ = kHidden;
  int next_char_ = 0;
  int wait_count_ = 0;
  int wait_length_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
