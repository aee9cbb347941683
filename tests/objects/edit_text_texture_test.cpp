// The text field driven as a player types into the window: keys, compositions and committed
// text come through the headless backend's input script, become the window's key and
// input-method messages and reach the field through its message hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_fixture.h"
#include "objects/edit_text_texture.h"

namespace objectstest {
namespace {

using LumoGameSDK4th::GameBase::CEditTextTexture;
using LumoGameSDK4th::GameBase::CStringTexture;

// Script lines that press and release a key `times` times in one frame.
std::string Keys(const char* name, int times = 1) {
  std::string s;
  for (int i = 0; i < times; ++i) s += std::string("0 key_down ") + name + "\n0 key_up " + name + "\n";
  return s;
}
std::string Compose(int cursor, const char* sjis) { return "0 edit " + std::to_string(cursor) + " " + Utf8(sjis) + "\n"; }
std::string Commit(const char* sjis) { return "0 text " + Utf8(sjis) + "\n"; }

class EditTextTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    field_ = std::make_unique<CEditTextTexture>();
  }
  void TearDown() override {
    field_.reset();
    AppWindowTest::TearDown();
  }
  // One frame of the owning screen: this frame's input, then the field's update.
  void Frame(const std::string& script = "") {
    Pump(script);
    field_->Update();
  }
  static POINT CharAt(CStringTexture* display, int index) {
    POINT p{-1, -1};
    EXPECT_TRUE(display->GetCharPosition(0, index, p)) << index;
    return p;
  }
  static POINT AfterChar(CStringTexture* display, int index) {
    SIZE s{0, 0};
    display->GetCharSize(0, index, s);
    return POINT{CharAt(display, index).x + s.cx + display->GetCharSpacing(), CharAt(display, index).y};
  }

  std::unique_ptr<CEditTextTexture> field_;
};

TEST_F(EditTextTest, CompositionShowsAtTheCaretAndIsCommittedIntoTheText) {
  field_->SetPosition(10, 30);
  ASSERT_TRUE(field_->BeginInput());
  Frame(Compose(1, "か"));
  ASSERT_TRUE(field_->IsCompositionShown());
  CStringTexture* composition = field_->GetCompositionDisplay();
  std::string shown;
  ASSERT_TRUE(composition->GetCharText(0, 0, shown));
  EXPECT_EQ(shown, "か");
  EXPECT_EQ(composition->GetPosition().x, 10);
  EXPECT_EQ(field_->GetCaretPosition().x, AfterChar(composition, 0).x);
  // The highlight lies behind the composition, as wide as it.
  EXPECT_EQ(field_->GetHighlightPosition().x, 10);
  EXPECT_EQ(field_->GetHighlightTexture()->GetSize().cx, composition->GetTextSize().cx);

  // The cursor inside the composition is a byte offset; the caret stands on that character.
  Frame(Compose(1, "かん"));
  EXPECT_EQ(field_->GetCompositionCaret(), 1);
  EXPECT_EQ(field_->GetCaretPosition().x, CharAt(composition, 1).x);

  // The commit and a Back key in the same frame: the key belongs to the composition.
  Frame(Commit("漢字") + Keys("BACK"));
  EXPECT_EQ(field_->GetText(), "漢字");
  EXPECT_FALSE(field_->IsCompositionShown());
  EXPECT_EQ(composition->GetLineCount(), 0);
  EXPECT_EQ(field_->GetCaretIndex(), 2);
  EXPECT_EQ(field_->GetCaretPosition().x, AfterChar(field_->GetTextDisplay(), 1).x);
  Frame(Keys("BACK"));
  EXPECT_EQ(field_->GetText(), "漢");

  // A second composition opens where the caret now is.
  Frame(Compose(0, "あ"));
  EXPECT_EQ(composition->GetPosition().x, AfterChar(field_->GetTextDisplay(), 0).x);
  // Emptied by the player, it ends without changing the text.
  Frame("0 edit 0\n");
  EXPECT_FALSE(field_->IsComposing());
  EXPECT_EQ(field_->GetText(), "漢");
}

TEST_F(EditTextTest, CaretMovesAndDeletesWholeCharacters) {
  field_->SetText("aあb");
  field_->BeginInput();
  struct Step {
    std::string keys;
    const char* text;
    int index;
  };
  const Step steps[] = {
      {Keys("BACK"), "aあb", 0},          // nothing before the caret
      {Keys("RIGHT", 2), "aあb", 2},      // over the double-byte character in one step
      {Keys("LEFT"), "aあb", 1},
      {Keys("DELETE"), "ab", 1},
      {Keys("RIGHT", 5), "ab", 2},        // clamped to the end
      {Keys("DELETE"), "ab", 2},          // nothing after the caret
      {Keys("BACK"), "a", 1},
      {Keys("LEFT", 3), "a", 0},
      {Keys("DELETE"), "", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    Frame(s.keys);
    EXPECT_EQ(field_->GetText(), s.text);
    EXPECT_EQ(field_->GetCaretIndex(), s.index);
  }
  // At the start of the empty text the caret is at the display's position.
  EXPECT_EQ(field_->GetCaretPosition().x, field_->GetTextDisplay()->GetPosition().x);
  field_->SetText("aあb");
  Frame(Keys("RIGHT", 2));
  EXPECT_EQ(field_->GetCaretPosition().x, CharAt(field_->GetTextDisplay(), 2).x);
}

TEST_F(EditTextTest, CommittedTextIsCutToTheByteLimitAtACharacterBoundary) {
  field_->SetText(std::string(32, 'x').c_str());
  field_->BeginInput();
  Frame(Keys("RIGHT", 32));
  Frame(Commit("あいう"));
  EXPECT_EQ(field_->GetText(), std::string(32, 'x') + "あ");
  EXPECT_EQ(field_->GetCaretIndex(), 33);

  // One byte left: a double-byte character does not fit at all.
  field_->SetText(std::string(33, 'x').c_str());
  Frame(Commit("あ"));
  EXPECT_EQ(field_->GetText(), std::string(33, 'x'));
  EXPECT_EQ(field_->GetCaretIndex(), 33);
}

TEST_F(EditTextTest, InputMethodIsAttachedAndMessagesTakenOnlyWhileInputRuns) {
  const HWND hwnd = host_.GetWindowHandle();
  LumoGameSDK4th::Base::AppFrame::CIME* holder = host_.GetWindow()->GetIME();
  EXPECT_EQ(ImmGetContext(hwnd), nullptr);
  EXPECT_EQ(field_->OnMessage(hwnd, WM_KEYDOWN, VK_BACK, 1), 0);
  EXPECT_EQ(field_->OnMessage(hwnd, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0), 0);
  Frame(Commit("abc"));
  EXPECT_EQ(field_->GetText(), "");

  field_->BeginInput();
  const HIMC context = ImmGetContext(hwnd);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(ImmGetOpenStatus(context));
  EXPECT_EQ(holder->GetPreviousContext(), nullptr);
  // The system's composition window is sent far away; the desktop's keeps its place.
  RECT rect;
  EXPECT_FALSE(platform::GetTextInputRect(rect));
  const std::pair<UINT, WPARAM> taken[] = {{WM_IME_SETCONTEXT, 1}, {WM_IME_NOTIFY, IMN_CLOSESTATUSWINDOW},
                                           {WM_IME_NOTIFY, IMN_OPENCANDIDATE}};
  for (const auto& [message, wparam] : taken) EXPECT_EQ(field_->OnMessage(hwnd, message, wparam, 0), 1) << message;
  EXPECT_EQ(field_->OnMessage(hwnd, WM_IME_NOTIFY, 6, 0), 0);
  EXPECT_EQ(field_->OnMessage(hwnd, WM_KEYDOWN, VK_RETURN, 0), 0);
  Frame(Commit("abc"));
  EXPECT_EQ(field_->GetText(), "abc");
  // A key opens an input method that was closed meanwhile.
  ImmSetOpenStatus(context, FALSE);
  Frame(Keys("LEFT"));
  EXPECT_TRUE(ImmGetOpenStatus(context));

  field_->EndInput();
  EXPECT_EQ(ImmGetContext(hwnd), nullptr);
  EXPECT_EQ(holder->GetPreviousContext(), context);
  EXPECT_FALSE(ImmGetOpenStatus(context));
  EXPECT_EQ(field_->OnMessage(hwnd, WM_IME_STARTCOMPOSITION, 0, 0), 0);
  Frame(Commit("d"));
  EXPECT_EQ(field_->GetText(), "abc");
}

TEST_F(EditTextTest, CaretBlinksThirtyOneFramesOnAndThirtyOff) {
  field_->BeginInput();
  std::string seen;
  for (int f = 0; f < 93; ++f) {
    field_->Update();
    seen += field_->IsCaretVisible() ? '1' : '0';
  }
  EXPECT_EQ(seen, std::string(31, '1') + std::string(30, '0') + std::string(31, '1') + '0');
  // An editing key shows it again at once.
  Frame(Keys("LEFT"));
  EXPECT_TRUE(field_->IsCaretVisible());
}

TEST_F(EditTextTest, DrawsTextCompositionOverItsHighlightAndTheCaret) {
  constexpr DWORD kGrey = 0xFF808080u;
  field_->SetPosition(20, 40);
  field_->BeginInput();
  Frame(Commit("■"));
  auto middle = [](CStringTexture* display, int index) {
    SIZE s{0, 0};
    display->GetCharSize(0, index, s);
    const POINT p = CharAt(display, index);
    return POINT{p.x + s.cx / 2, p.y + s.cy / 2};
  };
  BeginFrame(kGrey);
  field_->Draw();
  EndFrame();
  POINT m = middle(field_->GetTextDisplay(), 0);
  EXPECT_EQ(Pixel(m.x, m.y), 0xFFFFFFu);  // the text's colour
  POINT caret = field_->GetCaretPosition();
  EXPECT_EQ(Pixel(caret.x, caret.y + 4), 0x000000u);  // the caret's default colour

  // A blank composition shows the bare highlight; a filled one its own colour over it.
  Frame(Compose(1, "　"));
  BeginFrame(kGrey);
  field_->Draw();
  EndFrame();
  const POINT h = field_->GetHighlightPosition();
  const SIZE hs = field_->GetHighlightTexture()->GetSize();
  EXPECT_EQ(Pixel(h.x + hs.cx / 2, h.y + hs.cy / 2), 0xFFFFFFu);
  Frame(Compose(1, "■"));
  BeginFrame(kGrey);
  field_->Draw();
  EndFrame();
  m = middle(field_->GetCompositionDisplay(), 0);
  EXPECT_EQ(Pixel(m.x, m.y), 0x32FFFFu);

  // Without a caret texture no caret is drawn.
  field_->EndInput();
  field_->SetText("");
  platform::FailD3D8Call("CreateTexture", 2);  // also the 16-bit fallback
  field_->BeginInput();
  EXPECT_FALSE(field_->GetCaretTexture()->IsCreated());
  caret = field_->GetCaretPosition();
  BeginFrame(kGrey);
  field_->Draw();
  EndFrame();
  EXPECT_EQ(Pixel(caret.x, caret.y + 4), 0x808080u);
}

}  // namespace
}  // namespace objectstest
