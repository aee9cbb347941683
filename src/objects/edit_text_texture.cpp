/*
 * Edits one line of Shift-JIS text with a blinking caret, and draws the input method's composition
 * itself in place of the system's window. A message hook, live between BeginInput and EndInput,
 * carries keys and composition messages here; each one changes the string, refreshes its display
 * and recomputes the caret. Caret positions count characters while the strings are cut and joined
 * in bytes, so the helpers convert between the two. Update ends a finished composition and runs
 * the blink, and Draw only shows the result.
 */
#include "objects/edit_text_texture.h"

#include <algorithm>

#include "app/app_base.h"
#include "core/utility.h"

namespace LumoGameSDK4th::GameBase {

using Base::Auxiliary::IsShiftJISLeadByte;

namespace {

constexpr int kFieldColumnLimit = 34;
constexpr int kFieldFontHeight = 24;
// The text colours leave the top byte at zero; opacity is set separately in SetUpDisplay.
constexpr DWORD kTextColor = 0x00FFFFFFu;
constexpr DWORD kCompositionColor = 0x0032FFFFu;
constexpr int kCaretTextureWidth = 2;
// Far outside any screen: the system's own composition window goes there.
constexpr DWORD kFarAway = 0xEFFFFFFFu;

// The offset must lie inside the string. A lead byte standing last still counts as 2, so a caller
// stepping by this can pass the end.
std::size_t CharBytes(const std::string& s, std::size_t at) {
  return IsShiftJISLeadByte(static_cast<unsigned char>(s[at])) ? 2 : 1;
}

// The byte offset reached by stepping that many characters from the start.
std::size_t ByteOffsetOf(const std::string& s, int chars) {
  std::size_t at = 0;
  for (int i = 0; i < chars && at < s.size(); ++i) at += CharBytes(s, at);
  // For a two-byte character followed by a single-byte one, 1 gives 2 and 2 gives 3. The minimum
  // guards against a lone lead byte at the end.
  return std::min(at, s.size());
}

// The characters stepped to reach the byte offset exactly; 0 when it falls inside one.
int CharIndexOf(const std::string& s, std::size_t bytes) {
  std::size_t at = 0;
  int chars = 0;
  while (at < bytes && at < s.size()) {
    at += CharBytes(s, at);
    ++chars;
  }
  // In the same string, 2 gives 1 and 3 gives 2, while 1 falls inside the first character and
  // gives 0. An offset past the end gives 0 as well.
  return at == bytes ? chars : 0;
}

int CharCountOf(const std::string& s) {
  int chars = 0;
  for (std::size_t at = 0; at < s.size(); at += CharBytes(s, at)) ++chars;
  return chars;
}

// Cut at the start of the first character that would end past the limit.
void CutToLimit(std::string& s, int limit) {
  if (static_cast<int>(s.size()) <= limit) return;
  std::size_t at = 0;
  while (at < s.size() && static_cast<int>(at + CharBytes(s, at)) <= limit) at += CharBytes(s, at);
  // With a limit of 34, 33 single bytes followed by a two-byte character are cut to 33, so no half
  // character remains.
  s.resize(at);
}

std::string ReadCompositionString(HIMC context, DWORD kind) {
  // The first call, without a buffer, asks for the length in bytes. Errors come back negative and
  // are treated like an empty string.
  const LONG bytes = ImmGetCompositionStringA(context, kind, nullptr, 0);
  if (bytes <= 0) return std::string();
  std::string s(static_cast<std::size_t>(bytes), '\0');
  const LONG read = ImmGetCompositionStringA(context, kind, s.data(), static_cast<DWORD>(bytes));
  // The second call may return less than the first or an error, so the string is cut to what was
  // really read.
  s.resize(static_cast<std::size_t>(std::clamp<LONG>(read, 0, bytes)));
  return s;
}

Base::AppFrame::CIME* CurrentInputMethodHolder() {
  Base::AppFrame::IAppBase* app = Base::AppFrame::GetCurrentApp();
  if (app == nullptr || app->GetWindow() == nullptr) return nullptr;
  return app->GetWindow()->GetIME();
}

void SetUpDisplay(CStringTexture& display, DWORD color) {
  display.SetLineLimit(1);
  display.SetColumnLimit(kFieldColumnLimit);
  display.GetFont()->m_Height = kFieldFontHeight;
  display.SetTextColor(color);
  display.SetFontQuality(2);
  display.SetTextStyle(2);
  display.SetAlpha(255);
}

// Makes a solid box of the colour; released when it cannot be made.
void MakeSolid(Base::Graphics::Graphics3D::CTextureMulti& texture, int width, int height, DWORD color) {
  texture.Release();
  if (width <= 0 || height <= 0 || !texture.Create(width, height, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) ||
      !texture.Fill(color))
    texture.Release();
}

}  // namespace

CEditTextTexture::CEditTextTexture() : window_(Base::AppFrame::GetCurrentWindowHandle()) {
  SetUpDisplay(text_display_, kTextColor);
  SetUpDisplay(composition_display_, kCompositionColor);
  // The hook list holds this object's address, so the destructor must take it out again.
  Base::AppFrame::AddWinMsgHook(this);
}

CEditTextTexture::~CEditTextTexture() { Base::AppFrame::RemoveWinMsgHook(this); }

// ---- Input on and off ----

bool CEditTextTexture::BeginInput() {
  // EndInput detaches the window's input context and parks it in the holder. It has to be back on
  // the window before ImmGetContext below can return it. The null then marks it as attached, which
  // EndInput checks.
  if (Base::AppFrame::CIME* ime = CurrentInputMethodHolder(); ime != nullptr && ime->GetPreviousContext() != nullptr) {
    ImmAssociateContext(window_, ime->GetPreviousContext());
    ime->SetPreviousContext(nullptr);
  }
  input_active_ = true;
  composing_ = false;
  composition_shown_ = false;
  caret_line_ = caret_index_ = composition_caret_ = 0;
  MakeSolid(caret_texture_, kCaretTextureWidth, text_display_.GetFont()->m_Height + text_display_.GetStyleMargin().y,
            caret_color_);
  _CaretReset();
  caret_index_ = 0;

  HIMC context = ImmGetContext(window_);
  // Drops any composition left from before, so that input starts empty.
  ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  ImmSetOpenStatus(context, TRUE);
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_FORCE_POSITION;
  // As a signed LONG the value is -268435457, far to the left and above.
  form.ptCurrentPos = POINT{static_cast<LONG>(kFarAway), static_cast<LONG>(kFarAway)};
  ImmSetCompositionWindow(context, &form);
  ImmReleaseContext(window_, context);
  return true;
}

void CEditTextTexture::EndInput() {
  // Cleared first, so that messages raised by the cancel below are ignored by OnMessage.
  input_active_ = false;
  composing_ = false;
  composition_shown_ = false;
  _ReleaseComposition();
  caret_texture_.Release();

  HIMC context = ImmGetContext(window_);
  ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_DEFAULT;
  ImmSetCompositionWindow(context, &form);
  ImmSetOpenStatus(context, FALSE);
  ImmReleaseContext(window_, context);

  // Without a context the window gets no input method until the next BeginInput. The detached
  // context is stored only when none is parked yet; a second EndInput would otherwise overwrite it
  // with null.
  if (Base::AppFrame::CIME* ime = CurrentInputMethodHolder(); ime != nullptr && ime->GetPreviousContext() == nullptr)
    ime->SetPreviousContext(ImmAssociateContext(window_, nullptr));
}

void CEditTextTexture::_ReleaseComposition() {
  highlight_texture_.Release();
  composition_display_.Clear();
  composition_.clear();
}

// ---- Text and caret ----

void CEditTextTexture::SetText(const char* text) {
  text_ = text != nullptr ? text : "";
  _ShowText();
}

void CEditTextTexture::_ShowText() {
  text_display_.SetText(text_.c_str());
  text_display_.FinishIn();
}

void CEditTextTexture::SetPosition(int x, int y) {
  text_display_.SetPosition(x, y);
  // The caret is brought into range first, because the composition is placed at the caret.
  UpdateCaretPosition();
  PlaceCompositionText();
}

void CEditTextTexture::UpdateCaretPosition() {
  // The line comes first because the limit of the index depends on it. The outer maximum turns the
  // -1 of a display without lines into 0. Callers rely on this clamping and may step the caret
  // past either end.
  caret_line_ = std::max(0, std::min(caret_line_, text_display_.GetLineCount() - 1));
  caret_index_ = std::max(0, std::min(caret_index_, text_display_.GetLineCharCount(caret_line_)));
  composition_caret_ = std::max(0, std::min(composition_caret_, CharCountOf(composition_)));
  _ComputeCaret();
}

// The composition always opens at the caret's place in the text, wherever the caret stands
// inside an earlier composition.
void CEditTextTexture::PlaceCompositionText() {
  const POINT p = _CaretIn(text_display_, caret_line_, caret_index_, true);
  composition_display_.SetPosition(p.x, p.y);
  _ComputeCaret();
}

void CEditTextTexture::_ComputeCaret() {
  const POINT p = composition_shown_ ? _CaretIn(composition_display_, 0, composition_caret_, false)
                                     : _CaretIn(text_display_, caret_line_, caret_index_, true);
  caret_x_ = p.x;
  caret_y_ = p.y;
}

// A caret before a character takes that character's position, and one at the end takes the right
// side of the last character. With no characters in the line, the composition falls back to its
// display's origin.
POINT CEditTextTexture::_CaretIn(CStringTexture& display, int line, int index, bool text) {
  POINT p{0, 0};
  SIZE size{0, 0};
  const int count = display.GetLineCharCount(line);
  if (index < count && display.GetCharPosition(line, index, p)) return p;
  // At the end: after the last character of the line.
  if (count > 0 && display.GetCharPosition(line, count - 1, p) && display.GetCharSize(line, count - 1, size))
    return POINT{p.x + size.cx + display.GetCharSpacing(), p.y};
  const POINT origin = display.GetPosition();
  if (!text) return origin;
  // The start of an empty line.
  return POINT{origin.x, origin.y + (display.GetFont()->m_Height + display.GetLineSpacing()) * line -
                             display.GetStyleMargin().y};
}

void CEditTextTexture::_CaretReset() {
  // Restarting the blink keeps the caret visible right after a key or a commit.
  blink_count_ = 0;
  caret_blinking_ = true;
  caret_visible_ = 255;
  UpdateCaretPosition();
}

// ---- Window messages ----

LRESULT CEditTextTexture::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Returns 1 for the messages it handles and 0 for the rest.
  if (!input_active_) return 0;
  switch (message) {
    case WM_KEYDOWN:
      return _OnKeyDown(wparam);
    case WM_IME_STARTCOMPOSITION:
      _OnCompositionStart();
      return 1;
    case WM_IME_COMPOSITION:
      _OnComposition(lparam);
      return 1;
    case WM_IME_ENDCOMPOSITION:
      _OnCompositionEnd();
      return 1;
    case WM_IME_SETCONTEXT:
      return 1;
    case WM_IME_NOTIFY:
      // The status and candidate windows: the system shows none of them.
      return wparam >= IMN_CLOSESTATUSWINDOW && wparam <= IMN_OPENCANDIDATE ? 1 : 0;
    default:
      return 0;
  }
}

LRESULT CEditTextTexture::_OnKeyDown(WPARAM key) {
  HIMC context = ImmGetContext(window_);
  // Any key switches the input method back on if it was closed meanwhile.
  if (!ImmGetOpenStatus(context)) ImmSetOpenStatus(context, TRUE);
  ImmReleaseContext(window_, context);
  // While a composition shows (also in the frame it was committed) keys belong to it.
  if (composition_shown_) return 0;
  switch (key) {
    case VK_BACK:
      if (caret_index_ > 0) {
        // The range covers one whole character, so a two-byte character loses both bytes. Counting
        // from the start of the string matches the caret index because the display is limited to
        // one line.
        const std::size_t at = ByteOffsetOf(text_, caret_index_ - 1);
        text_.erase(at, ByteOffsetOf(text_, caret_index_) - at);
        _ShowText();
        --caret_index_;
      }
      break;
    case VK_LEFT:
      // No bounds test is needed here or for the right key: _CaretReset clamps the index.
      --caret_index_;
      break;
    case VK_RIGHT:
      ++caret_index_;
      break;
    case VK_DELETE:
      if (caret_index_ < text_display_.GetLineCharCount(caret_line_)) {
        const std::size_t at = ByteOffsetOf(text_, caret_index_);
        text_.erase(at, ByteOffsetOf(text_, caret_index_ + 1) - at);
        _ShowText();
      }
      break;
    default:
      return 0;
  }
  _CaretReset();
  return 1;
}

void CEditTextTexture::_OnCompositionStart() {
  composing_ = true;
  composition_shown_ = true;
  composition_caret_ = 0;
  // Emptied before placing, so that the caret falls back to the display's origin, which is the
  // caret's place in the text.
  _ReleaseComposition();
  PlaceCompositionText();
}

void CEditTextTexture::_OnComposition(LPARAM flags) {
  HIMC context = ImmGetContext(window_);
  // The text is handled before the cursor, whose byte offset is measured against the new string.
  if (flags & GCS_COMPSTR) {
    composition_ = ReadCompositionString(context, GCS_COMPSTR);
    composition_display_.SetText(composition_.c_str());
    composition_display_.FinishIn();
    const SIZE size = composition_display_.GetTextSize();
    const int margin = composition_display_.GetStyleMargin().y;
    // The box reaches one margin above and below the text: with a height of 24 and a margin of 2
    // it is 28 high and starts 2 higher.
    MakeSolid(highlight_texture_, size.cx, size.cy + 2 * margin, highlight_color_);
    const POINT at = composition_display_.GetPosition();
    highlight_x_ = at.x;
    highlight_y_ = at.y - margin;
  }
  if (flags & GCS_CURSORPOS) {
    // For this kind the return value is itself the cursor's byte offset, not a length. A negative
    // one counts as 0.
    const LONG cursor = ImmGetCompositionStringA(context, GCS_CURSORPOS, nullptr, 0);
    composition_caret_ = CharIndexOf(composition_, static_cast<std::size_t>(std::max<LONG>(cursor, 0)));
    UpdateCaretPosition();
  }
  ImmReleaseContext(window_, context);
}

void CEditTextTexture::_OnCompositionEnd() {
  composing_ = false;
  composition_caret_ = 0;
  HIMC context = ImmGetContext(window_);
  // A cancelled composition gives an empty result, and the text stays as it was.
  const std::string result = ReadCompositionString(context, GCS_RESULTSTR);
  ImmReleaseContext(window_, context);
  // Inserted at the old caret, so the index must not advance before this. The cut then works on
  // the whole text and can drop characters that stood after the caret.
  text_.insert(ByteOffsetOf(text_, caret_index_), result);
  CutToLimit(text_, text_display_.GetColumnLimit());
  _ShowText();
  composition_display_.Clear();
  // Counts the full result even if the cut removed part of it; the clamp in _CaretReset brings the
  // index back to the end.
  caret_index_ += CharCountOf(result);
  // The caret goes back into the text at once; keys wait for the next update.
  const bool shown = composition_shown_;
  // _ComputeCaret picks the display by this flag, so it is false just for the reset.
  composition_shown_ = false;
  _CaretReset();
  composition_shown_ = shown;
}

// ---- Frame ----

void CEditTextTexture::Update() {
  if (caret_blinking_) {
    // The longer limit is tested first because it also satisfies the shorter one. With a half
    // period of 30 the caret hides when the count reaches 31 and shows again at 61.
    if (blink_count_ > 2 * blink_half_period_) {
      caret_visible_ = 255;
      blink_count_ = 0;
    } else if (blink_count_ > blink_half_period_) {
      caret_visible_ = 0;
    }
    ++blink_count_;
  }
  text_display_.Update();
  composition_display_.Update();
  // Hidden one update after the commit, so the key that ended the composition does not also edit
  // the text.
  if (!composing_) composition_shown_ = false;
}

void CEditTextTexture::Draw() {
  text_display_.Draw();
  if (composition_shown_) {
    if (highlight_texture_.IsCreated())
      highlight_texture_.Draw(static_cast<float>(highlight_x_), static_cast<float>(highlight_y_), 0xFFFFFFFFu);
    // Drawn after the highlight so that it lies on top of it; the caret comes last, over both.
    composition_display_.Draw();
  }
  if (caret_blinking_ && caret_visible_ != 0 && caret_texture_.IsCreated())
    caret_texture_.Draw(static_cast<float>(caret_x_), static_cast<float>(caret_y_), 0xFFFFFFFFu);
}

void CEditTextTexture::Restore() {
  text_display_.Restore();
  composition_display_.Restore();
  // The boxes are one flat colour, so a fill is enough to rebuild their contents.
  if (caret_texture_.IsCreated()) caret_texture_.Fill(caret_color_);
  if (composition_shown_ && highlight_texture_.IsCreated()) highlight_texture_.Fill(highlight_color_);
}

}  // namespace LumoGameSDK4th::GameBase
