// A one-line text field drawn with textures: the entered text, a blinking caret and, while the
// input method composes, the composition at the caret over a highlight box. It hooks the
// window's messages itself (keys and input-method messages), so it needs no edit control. The
// input method stays closed and detached from the window except between BeginInput and
// EndInput. Text is Shift-JIS; the caret moves by characters.
#pragma once

#include <string>

#include "app/window.h"
#include "gfx3d/texture_multi.h"
#include "objects/string_texture.h"
#include "objects/task.h"

namespace LumoGameSDK4th::GameBase {

class CEditTextTexture : public Base::AppFrame::IWinMsgHook, public ITask {
 public:
  // Hooks the current application's window.
  CEditTextTexture();
  ~CEditTextTexture() override;
  CEditTextTexture(const CEditTextTexture&) = delete;
  CEditTextTexture& operator=(const CEditTextTexture&) = delete;

  // Opens the input method for the window and starts taking keys; always true.
  bool BeginInput();
  // Stops taking keys, closes the input method and detaches it from the window again.
  void EndInput();
  std::string GetText() const { return text_; }
  // Clamps the caret into the text (or the composition) and computes its pixel position.
  void UpdateCaretPosition();
  // Moves the composition display to the caret's place in the text.
  void PlaceCompositionText();
  // Shown at once.
  void SetText(const char* text);
  void SetPosition(int x, int y);

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  // 1 for the keys and input-method messages it takes while input is active, else 0.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // What the owning screens read and set.
  bool IsInputActive() const { return input_active_; }
  bool IsComposing() const { return composing_; }
  bool IsCompositionShown() const { return composition_shown_; }
  CStringTexture* GetTextDisplay() { return &text_display_; }
  CStringTexture* GetCompositionDisplay() { return &composition_display_; }
  const std::string& GetComposition() const { return composition_; }
  // The colour takes effect when the caret texture is made or filled.
  void SetCaretColor(DWORD color) { caret_color_ = color; }
  DWORD GetCaretColor() const { return caret_color_; }
  Base::Graphics::Graphics3D::CTextureMulti* GetCaretTexture() { return &caret_texture_; }
  void SetCaretWidth(int width) { caret_width_ = width; }
  int GetCaretWidth() const { return caret_width_; }
  int GetCaretLine() const { return caret_line_; }
  int GetCaretIndex() const { return caret_index_; }
  int GetCompositionCaret() const { return composition_caret_; }
  POINT GetCaretPosition() const { return POINT{caret_x_, caret_y_}; }
  bool IsCaretBlinking() const { return caret_blinking_; }
  bool IsCaretVisible() const { return caret_visible_ != 0; }
  POINT GetHighlightPosition() const { return POINT{highlight_x_, highlight_y_}; }
  Base::Graphics::Graphics3D::CTextureMulti* GetHighlightTexture() { return &highlight_texture_; }

 private:
  LRESULT _OnKeyDown(WPARAM key);
  void _OnCompositionStart();
  void _OnComposition(LPARAM flags);
  void _OnCompositionEnd();
  // The text display shows the text at once.
  void _ShowText();
  void _CaretReset();
  // The caret's pixel position from the line and index, without clamping.
  void _ComputeCaret();
  // Where a caret at (line, index) of the display stands.
  POINT _CaretIn(CStringTexture& display, int line, int index, bool text);
  void _ReleaseComposition();

  HWND window_ = nullptr;
  CStringTexture text_display_;
  CStringTexture composition_display_;
  Base::Graphics::Graphics3D::CTextureMulti caret_texture_;
  Base::Graphics::Graphics3D::CTextureMulti highlight_texture_;
  std::string text_;
  std::string composition_;
  bool input_active_ = false;
  bool composing_ = false;
  bool composition_shown_ = false;
  bool caret_blinking_ = false;
  DWORD caret_color_ = 0xFF000000u;
  int blink_half_period_ = 30;
  int caret_line_ = 0;
  int caret_index_ = 0;
  int blink_count_ = 0;
  int caret_width_ = 2;
  int caret_visible_ = 0;  // 255 shown, 0 hidden
  int caret_x_ = 0;
  int caret_y_ = 0;
  int composition_caret_ = 0;
  DWORD highlight_color_ = 0xFFFFFFFFu;
  int highlight_x_ = 0;
  int highlight_y_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
