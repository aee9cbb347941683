/*
 * Lays a Shift-JIS text out as one pooled texture per character and plays the characters in and
 * out through pairs of motions. SetText frees the old characters and AppendText keeps them; both
 * then run _Walk, _JoinBars and _Place in that order, because joining can change the sizes and
 * advances that placing adds up. StartIn and StartOut begin a sequence that Update moves on until
 * it ends in FinishIn or FinishOut. Update and Draw reach only the motions in active_, which are
 * raw pointers to the motions held in chars_, so that list is emptied before those motions are
 * destroyed.
 */
#include "objects/string_texture.h"

#include <algorithm>

#include "core/utility.h"

namespace LumoGameSDK4th::GameBase {

using Base::Auxiliary::IsShiftJISLeadByte;
using Base::Graphics::Graphics2D::CFont;
using Base::Graphics::Graphics3D::CTextureText;
using Base::Graphics::Graphics3D::CTextureTextPool;

namespace {

// Each bit tells which fields of a CharStyle hold an override; a field whose bit is clear is
// ignored and the text-wide setting is used. The two motion bits cover both the motion number and
// its frame count.
enum StyleFlag : unsigned {
  kStyleFont = 0x1,
  kStyleAppearMotion = 0x2,
  kStyleDisappearMotion = 0x4,
  kStyleFontQuality = 0x10,
  kStyleShadowOffset = 0x20,
  kStyleShadowColor = 0x40,
  kStyleShadowOpacity = 0x80,
  kStyleAppearWait = 0x100,
  kStyleDisappearWait = 0x200,
  kStyleTextStyle = 0x400,
};

// The plain style and the joining styles of a run of bars: first, inner and last bar.
constexpr int kPlainStyle = 2;
constexpr int kBarRunStart = 4;
constexpr int kBarRunInner = 7;
constexpr int kBarRunEnd = 3;

// "─" and "―": the bars whose runs are joined.
bool IsBar(const std::string& text) { return text == "\x84\x9F" || text == "\x81\x5C"; }

// Grows the table with zeros up to the line, so a line skipped by newlines reads as height 0. The
// reference holds only until the next call, which may resize the vector; line must not be
// negative.
int& HeightOf(std::vector<int>& heights, int line) {
  if (static_cast<std::size_t>(line) >= heights.size()) heights.resize(static_cast<std::size_t>(line) + 1, 0);
  return heights[static_cast<std::size_t>(line)];
}

}  // namespace

CStringTexture::CStringTexture() {
  font_.SetFontType(0);
  font_.m_TextColor = 0xFFFFFFFFu;
}

CStringTexture::~CStringTexture() {
  _FreeChars();
  styles_.clear();
}

// ---- Settings ----

void CStringTexture::SetFontType(int type) {
  font_.SetFontType(type);
  font_type_ = type;
}

POINT CStringTexture::GetStyleMargin() {
  // Integer division groups the qualities in threes: 3 to 5 give the shadow offset, 6 to 8 give
  // (2, 2), and the default quality 2 gives 2 / 3 = 0 and so (0, 0). Per-character overrides play
  // no part here.
  switch (font_quality_ / 3) {
    case 1:
      return shadow_offset_;
    case 2:
      return POINT{2, 2};
    default:
      return POINT{0, 0};
  }
}

// ---- Per-character overrides ----

CStringTexture::CharStyle& CStringTexture::_StyleAt(int line, int index, unsigned flag) {
  // One entry serves all overrides of a place, so later setters add their bit to the same entry: a
  // shadow offset followed by a shadow opacity leaves 0x20 | 0x80 = 0xA0. The returned reference
  // points into styles_ and must be used before another entry is added.
  for (CharStyle& s : styles_) {
    if (s.line == line && s.index == index) {
      s.flags |= flag;
      return s;
    }
  }
  CharStyle s;
  s.line = line;
  s.index = index;
  s.flags = flag;
  styles_.push_back(s);
  return styles_.back();
}

const CStringTexture::CharStyle* CStringTexture::_FindStyle(int line, int index) const {
  for (const CharStyle& s : styles_)
    if (s.line == line && s.index == index) return &s;
  return nullptr;
}

void CStringTexture::SetCharFont(int line, int index, const CFont& font) { _StyleAt(line, index, kStyleFont).font = font; }

void CStringTexture::SetCharFontQuality(int line, int index, int quality) {
  _StyleAt(line, index, kStyleFontQuality).font_quality = quality;
}

void CStringTexture::SetCharTextStyle(int line, int index, int style) {
  _StyleAt(line, index, kStyleTextStyle).text_style = style;
}

void CStringTexture::SetCharShadowOffset(int line, int index, int x, int y) {
  _StyleAt(line, index, kStyleShadowOffset).shadow_offset = POINT{x, y};
}

void CStringTexture::SetCharShadowColor(int line, int index, DWORD color) {
  _StyleAt(line, index, kStyleShadowColor).shadow_color = color;
}

void CStringTexture::SetCharShadowOpacity(int line, int index, int opacity) {
  _StyleAt(line, index, kStyleShadowOpacity).shadow_opacity = opacity;
}

void CStringTexture::SetCharAppearMotion(int line, int index, int number, int frames) {
  CharStyle& s = _StyleAt(line, index, kStyleAppearMotion);
  s.appear_motion = number;
  s.appear_frames = frames;
}

void CStringTexture::SetCharDisappearMotion(int line, int index, int number, int frames) {
  CharStyle& s = _StyleAt(line, index, kStyleDisappearMotion);
  s.disappear_motion = number;
  s.disappear_frames = frames;
}

void CStringTexture::SetCharAppearWait(int line, int index, int frames) {
  _StyleAt(line, index, kStyleAppearWait).appear_wait = frames;
}

void CStringTexture::SetCharDisappearWait(int line, int index, int frames) {
  _StyleAt(line, index, kStyleDisappearWait).disappear_wait = frames;
}

// ---- Placement ----

void CStringTexture::_PlaceMotions(CharRecord& c) {
  for (CMotionTextureBase* m : {c.appear, c.disappear})
    if (m != nullptr) m->SetPosition(position_.x + c.x, position_.y + c.y);
}

void CStringTexture::SetPosition(int x, int y) {
  position_ = POINT{x, y};
  // The records keep x and y relative to the text, so a move needs no new layout; only the motions
  // hold screen positions.
  for (CharRecord& c : chars_) _PlaceMotions(c);
}

void CStringTexture::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, 255);
  for (CharRecord& c : chars_)
    for (CMotionTextureBase* m : {c.appear, c.disappear})
      if (m != nullptr) m->SetAlpha(alpha_);
}

SIZE CStringTexture::GetTextSize() {
  int right = 0, bottom = 0;
  for (CharRecord& c : chars_) {
    // The extent is read from the appear motion's screen position, so a character without that
    // motion cannot be measured here. The text position is taken off again at the end.
    if (c.appear == nullptr) continue;
    const POINT p = c.appear->GetPosition();
    right = std::max(right, static_cast<int>(p.x + c.size.cx));
    bottom = std::max(bottom, static_cast<int>(p.y + c.size.cy));
  }
  return SIZE{right - position_.x, bottom - position_.y};
}

// ---- Characters ----

void CStringTexture::SetMotionTextureFactory(IMotionTextureFactory* factory) {
  // _FreeChars hands the motions to whichever factory is current at that time, so a switch belongs
  // before the first SetText or after a Clear, while no characters exist.
  factory_ = factory != nullptr ? factory : &own_factory_;
}

void CStringTexture::_FreeChars() {
  // Emptied first because it points at the motions destroyed below.
  active_.clear();
  // The pool is asked for only when there is something to give back, so destroying an empty text
  // does not touch it.
  CTextureTextPool* pool = chars_.empty() ? nullptr : CTextureTextPool::GetInstance();
  for (CharRecord& c : chars_) {
    if (c.appear != nullptr) factory_->DestroyMotionTexture(c.appear);
    if (c.disappear != nullptr) factory_->DestroyMotionTexture(c.disappear);
    // The texture goes back after both motions that carried it are gone.
    if (c.texture != nullptr) pool->ReleaseTexture(c.texture);
  }
  chars_.clear();
}

void CStringTexture::Clear() {
  FinishOut();
  _FreeChars();
  ClearStyles();
  pending_line_breaks_ = 0;
  text_.clear();
}

CStringTexture::CharRecord* CStringTexture::_FindChar(int line, int index) {
  // Counts the characters of the line in stored order, which is text order because _Walk only
  // appends. An index past the end, or a negative one, gives null. The pointer is good only until
  // chars_ changes.
  int k = 0;
  for (CharRecord& c : chars_) {
    if (c.line != line) continue;
    if (k++ == index) return &c;
  }
  return nullptr;
}

bool CStringTexture::GetCharPosition(int line, int index, POINT& position) {
  const CharRecord* c = _FindChar(line, index);
  position = c != nullptr ? POINT{position_.x + c->x, position_.y + c->y} : POINT{0, 0};
  return c != nullptr;
}

bool CStringTexture::GetCharSize(int line, int index, SIZE& size) {
  const CharRecord* c = _FindChar(line, index);
  size = c != nullptr ? c->size : SIZE{0, 0};
  return c != nullptr;
}

bool CStringTexture::GetCharMargin(int line, int index, POINT& margin) {
  const CharRecord* c = _FindChar(line, index);
  margin = c != nullptr ? c->margin : POINT{0, 0};
  return c != nullptr;
}

bool CStringTexture::GetCharText(int line, int index, std::string& text) {
  const CharRecord* c = _FindChar(line, index);
  text = c != nullptr ? c->text : std::string();
  return c != nullptr;
}

int CStringTexture::GetLineCount() {
  int last = -1;
  // The highest line number decides, so empty lines in between count and trailing ones do not:
  // "a\n\nb" gives 3, "a\n\n" gives 1.
  for (const CharRecord& c : chars_) last = std::max(last, c.line);
  return last + 1;
}

int CStringTexture::GetLineCharCount(int line) {
  return static_cast<int>(std::count_if(chars_.begin(), chars_.end(), [line](const CharRecord& c) { return c.line == line; }));
}

int CStringTexture::GetLineByteCount(int line) {
  int bytes = 0;
  for (const CharRecord& c : chars_)
    if (c.line == line) bytes += static_cast<int>(c.text.size());
  return bytes;
}

// ---- Layout ----

void CStringTexture::SetText(const char* text) {
  FinishOut();
  _FreeChars();
  if (line_limit_ <= 0) return;
  text_ = text != nullptr ? text : "";
  pending_line_breaks_ = 0;
  std::vector<int> heights;
  // Heights are gathered during the walk and used only in _Place, because a line's height is not
  // known until its last character has been added.
  _Walk(Base::Auxiliary::RemoveCarriageReturn(text_), 0, 0, 0, heights);
  _JoinBars();
  _Place(heights);
}

void CStringTexture::AppendText(const char* text) {
  // Without a trailing newline the added text goes on in the last line: one line gives 1 + 0 - 1 =
  // 0. After "ab\n" it is 1 + 1 - 1 = 1, a fresh line that starts at column 0.
  const int line = std::max(0, GetLineCount() + pending_line_breaks_ - 1);
  if (line >= line_limit_) return;
  // The heights of the lines there are: the table covers every line that holds a character,
  // whatever the line limit is now.
  std::vector<int> heights;
  for (const CharRecord& c : chars_) {
    int& h = HeightOf(heights, c.line);
    h = std::max(h, static_cast<int>(c.size.cy - c.margin.y));
  }
  const std::string added = text != nullptr ? text : "";
  text_ += added;
  const bool fresh_line = pending_line_breaks_ > 0;
  _Walk(Base::Auxiliary::RemoveCarriageReturn(added), line, fresh_line ? 0 : GetLineByteCount(line),
        fresh_line ? 0 : GetLineCharCount(line), heights);
  _JoinBars();
  _Place(heights);
}

void CStringTexture::_Walk(const std::string& bytes, int line, int column, int index, std::vector<int>& heights) {
  int n = line, col = column, k = index;
  for (std::size_t i = 0; i < bytes.size(); ++i, ++col, ++k) {
    // Tested before each character: a double-byte character may start on the last column and
    // end one byte past the limit.
    bool wrapped = false;
    if (col >= column_limit_) {
      ++n;
      col = 0;
      k = 0;
      if (n >= line_limit_) return;
      wrapped = true;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool lead = IsShiftJISLeadByte(byte);
    if (!lead && byte == '\n') {
      // Set to -1 because the loop's own increment brings both to 0 for the next byte.
      col = -1;
      k = -1;
      // A newline right after a wrap does not start another line.
      if (!wrapped && ++n >= line_limit_) return;
      // Newlines are counted until a character follows, since GetLineCount sees only lines that
      // hold characters and AppendText would otherwise lose a trailing newline.
      ++pending_line_breaks_;
      continue;
    }
    if (lead && i + 1 >= bytes.size()) return;  // a lead byte without its trail ends the text
    // From here on the character's own line number accounts for the breaks before it; keeping the
    // count would add them twice in AppendText.
    pending_line_breaks_ = 0;
    _AddChar(bytes.substr(i, lead ? 2 : 1), n, k, heights);
    if (lead) {
      // The trail byte is consumed together with its lead and takes a column of its own. Starting
      // on column 39 with a limit of 40, the next test sees column 41 and wraps.
      ++i;
      ++col;
      ++k;
    }
  }
}

void CStringTexture::_AddChar(const std::string& text, int line, int index, std::vector<int>& heights) {
  const CharStyle* s = _FindStyle(line, index);
  auto has = [s](unsigned flag) { return s != nullptr && (s->flags & flag) != 0; };
  // An override font brings its own text colour, because the colour below is read from the chosen
  // font and not from font_.
  const CFont& font = has(kStyleFont) ? s->font : font_;
  const POINT shadow_offset = has(kStyleShadowOffset) ? s->shadow_offset : shadow_offset_;
  const DWORD shadow_color = has(kStyleShadowColor) ? s->shadow_color : shadow_color_;
  const int shadow_opacity = has(kStyleShadowOpacity) ? s->shadow_opacity : shadow_opacity_;

  CharRecord c;
  c.text = text;
  c.line = line;
  c.font_quality = has(kStyleFontQuality) ? s->font_quality : font_quality_;
  c.text_style = has(kStyleTextStyle) ? s->text_style : text_style_;
  c.appear_wait = has(kStyleAppearWait) ? s->appear_wait : appear_wait_;
  c.disappear_wait = has(kStyleDisappearWait) ? s->disappear_wait : disappear_wait_;
  c.texture = CTextureTextPool::GetInstance()->CreateTexture(text.c_str(), font, c.text_style, c.font_quality,
                                                              font.m_TextColor, shadow_color, shadow_opacity,
                                                              shadow_offset.x, shadow_offset.y);
  c.appear = factory_->CreateMotionTexture(has(kStyleAppearMotion) ? s->appear_motion : appear_motion_);
  c.disappear = factory_->CreateMotionTexture(has(kStyleDisappearMotion) ? s->disappear_motion : disappear_motion_);
  _TakeTexture(c);
  for (CMotionTextureBase* m : {c.appear, c.disappear}) {
    // Either motion may be null, and later code checks for that too; such a character is still
    // laid out.
    if (m == nullptr) continue;
    const bool appear = m == c.appear;
    m->SetFrames(appear ? (has(kStyleAppearMotion) ? s->appear_frames : appear_frames_)
                        : (has(kStyleDisappearMotion) ? s->disappear_frames : disappear_frames_));
    m->SetAlpha(alpha_);
  }
  int& h = HeightOf(heights, line);
  // The top margin is left out of the line height, so in _Place a texture may reach above the top
  // of its line by that margin.
  h = std::max(h, static_cast<int>(c.size.cy - c.margin.y));
  chars_.push_back(std::move(c));
}

// The character's size and margin from its texture, and the texture on both motions. A motion
// that shows keeps showing (a restyle after AppendText must not hide what is on screen).
void CStringTexture::_TakeTexture(CharRecord& c) {
  c.size = c.texture != nullptr ? c.texture->GetSize() : SIZE{0, 0};
  c.margin = c.texture != nullptr ? c.texture->GetMargin() : POINT{0, 0};
  for (CMotionTextureBase* m : {c.appear, c.disappear}) {
    if (m == nullptr) continue;
    const bool showing = m->IsVisible();
    m->SetTexture(c.texture);
    if (showing) m->FinishIn();
  }
}

void CStringTexture::_JoinBars() {
  // Looks at the character before j, because its style depends on both neighbours. The last
  // character is therefore left as it is until an append gives it a successor. Three bars and a
  // letter on one line become 4, 7 and 3.
  for (std::size_t j = 1; j < chars_.size(); ++j) {
    CharRecord& p = chars_[j - 1];
    if (!IsBar(p.text)) continue;
    const CharRecord* q = j >= 2 && IsBar(chars_[j - 2].text) ? &chars_[j - 2] : nullptr;
    const CharRecord& c = chars_[j];
    const bool after_bar = q != nullptr && q->line == p.line;
    const bool before_bar = IsBar(c.text) && c.line == p.line;
    // This also keeps bars joined by an earlier pass from being rendered again when AppendText
    // runs over the whole text.
    if (p.text_style != kPlainStyle) continue;  // only the plain style joins
    int style = kPlainStyle;
    if (after_bar && before_bar) {
      style = kBarRunInner;
    } else if (after_bar) {
      style = kBarRunEnd;
    } else if (before_bar) {
      style = kBarRunStart;
      // The first bar of a run moves everything after it on the line one pixel to the right;
      // _Place adds this to the width.
      p.join_advance = 1;
    }
    if (style != p.text_style) _Restyle(p, style);
  }
}

void CStringTexture::_Restyle(CharRecord& c, int style) {
  c.text_style = style;
  CTextureText* old = c.texture;
  if (old == nullptr) return;
  // Read the look before the texture goes back to the pool.
  const CFont font = old->m_Font;
  const POINT offset = old->GetShadowOffset();
  const DWORD shadow_color = old->GetShadowColor();
  const int shadow_opacity = old->GetShadowOpacity();
  // Goes back in as the argument that was the text colour in _AddChar, so the new texture keeps
  // its colour even if the text-wide colour has changed since.
  const DWORD user_value = old->GetColor();
  CTextureTextPool* pool = CTextureTextPool::GetInstance();
  pool->ReleaseTexture(old);
  c.texture = pool->CreateTexture(c.text.c_str(), font, style, c.font_quality, user_value, shadow_color,
                                  shadow_opacity, offset.x, offset.y);
  // Both motions still carry the released texture until this call gives them the new one; size and
  // margin are read again as well, for _Place.
  _TakeTexture(c);
}

void CStringTexture::_Place(const std::vector<int>& heights) {
  auto height = [&heights](int line) {
    return static_cast<std::size_t>(line) < heights.size() ? heights[static_cast<std::size_t>(line)] : 0;
  };
  int x = 0, top = 0, previous = 0;
  for (CharRecord& c : chars_) {
    // Only lines that hold characters are stacked: an empty line adds no height.
    if (c.line != previous) {
      x = 0;
      top += height(previous) + line_spacing_;
      previous = c.line;
    }
    c.x = x;
    c.y = top + height(c.line) - c.size.cy;  // on the bottom of the line
    _PlaceMotions(c);
    x += c.join_advance + c.size.cx - c.margin.x;
  }
}

// ---- Showing ----

void CStringTexture::_Start(bool in) {
  const int started_a = in ? kAppearing : kDisappearing;
  const int started_b = in ? kShown : kHidden;
  show_state_ = in ? kAppearing : kDisappearing;
  next_char_ = wait_count_ = wait_length_ = 0;
  // Going out, the appear motions leave the list and the disappear motions take their place below.
  // Going in, the list is kept so that characters already shown stay on screen.
  if (!in) active_.clear();
  int first_open = -1, first_waiting = -1;
  for (std::size_t j = 0; j < chars_.size(); ++j) {
    CharRecord& c = chars_[j];
    const bool open = c.state != started_a && c.state != started_b;
    if (open && first_open < 0) first_open = static_cast<int>(j);
    // Lets StartIn after AppendText bring in the new characters alone: those already shown are
    // passed over and keep their motion as it is.
    if (in && !open) continue;
    CMotionTextureBase* m = in ? c.appear : c.disappear;
    const int wait = in ? c.appear_wait : c.disappear_wait;
    if (m != nullptr) {
      if (in) {
        m->FinishOut();
      } else {
        // Every character shows through its disappear motion until its turn comes.
        m->FinishIn();
        active_.push_back(m);
      }
      m->SetAlpha(alpha_);
    }
    // Characters without a wait start at once, wherever they stand in the text; _Sequence later
    // passes over them and starts only those with a wait.
    if (wait == 0) {
      _StartChar(c, in);
    } else if (first_waiting < 0) {
      first_waiting = static_cast<int>(j);
    }
  }
  next_char_ = std::max(first_open, 0);
  if (next_char_ == 0 && first_waiting >= 0) next_char_ = first_waiting;
  // Runs the first step now, so the first waiting character starts in the same call and not one
  // frame later.
  Update();
}

void CStringTexture::_StartChar(CharRecord& c, bool in) {
  CMotionTextureBase* m = in ? c.appear : c.disappear;
  if (m != nullptr) {
    // Going out, _Start has already listed the motion; a second entry would update and draw it
    // twice per frame.
    if (std::find(active_.begin(), active_.end(), m) == active_.end()) active_.push_back(m);
    if (in) {
      m->StartIn();
    } else {
      m->StartOut();
    }
  }
  c.state = in ? kAppearing : kDisappearing;
}

void CStringTexture::StartIn() {
  if (show_state_ == kAppearing) return;
  // A text on its way out is hidden completely first, which resets every character's state so that
  // _Start takes them all in again.
  if (show_state_ == kDisappearing) FinishOut();
  _Start(true);
}

void CStringTexture::StartOut() {
  if (show_state_ == kHidden || show_state_ == kDisappearing) return;
  if (show_state_ == kAppearing) FinishIn();
  _Start(false);
}

void CStringTexture::FinishIn() {
  // Characters appended while the text is shown are still hidden and are not reached by this call;
  // StartIn brings them in.
  if (show_state_ == kShown) return;
  show_state_ = kShown;
  next_char_ = wait_count_ = wait_length_ = 0;
  active_.clear();
  for (CharRecord& c : chars_) {
    if (c.appear != nullptr) {
      c.appear->SetAlpha(alpha_);
      c.appear->FinishIn();
      active_.push_back(c.appear);
    }
    c.state = kShown;
  }
}

void CStringTexture::FinishOut() {
  if (show_state_ == kHidden) return;
  show_state_ = kHidden;
  next_char_ = wait_count_ = wait_length_ = 0;
  active_.clear();
  // The motions themselves are not told: they vanish because Draw reads only active_, and _Start
  // resets each appear motion before its next entry.
  for (CharRecord& c : chars_) c.state = kHidden;
}

void CStringTexture::_CountWait() {
  // Back at 0 the next _Sequence may start a character. With a wait of 3 the count goes 1, 2, 0
  // over three updates, and the following character starts on the third update after this one; a
  // wait of 1 starts one on every update.
  if (++wait_count_ >= wait_length_) wait_count_ = 0;
}

void CStringTexture::_Sequence(bool in) {
  if (wait_count_ == -1) {
    // Every character has started: the show ends once none of them moves.
    const bool moving = std::any_of(chars_.begin(), chars_.end(), [in](CharRecord& c) {
      CMotionTextureBase* m = in ? c.appear : c.disappear;
      return m != nullptr && m->IsMoving();
    });
    if (!moving) {
      if (in) {
        FinishIn();
      } else {
        FinishOut();
      }
    }
    return;
  }
  if (wait_count_ > 0) {
    _CountWait();
    return;
  }
  wait_length_ = 0;
  const int started_a = in ? kAppearing : kDisappearing;
  const int started_b = in ? kShown : kHidden;
  while (next_char_ < static_cast<int>(chars_.size())) {
    CharRecord& c = chars_[static_cast<std::size_t>(next_char_++)];
    // The wait belongs to the character being started and delays the one after it, not itself.
    wait_length_ = in ? c.appear_wait : c.disappear_wait;
    if (wait_length_ != 0 && c.state != started_a && c.state != started_b) {
      _StartChar(c, in);
      break;
    }
  }
  if (next_char_ >= static_cast<int>(chars_.size())) {
    // -1 marks that nothing is left to start, so the last character's wait is not counted. An
    // empty text comes here directly and finishes on the next update.
    wait_count_ = -1;
  } else {
    _CountWait();
  }
}

void CStringTexture::Update() {
  // The sequence runs before the loop below because it can add to active_ or rebuild it, which
  // must not happen while the list is being walked.
  if (show_state_ == kAppearing) {
    _Sequence(true);
  } else if (show_state_ == kDisappearing) {
    _Sequence(false);
  }
  for (CMotionTextureBase* m : active_) m->Update();
}

void CStringTexture::Draw() {
  for (CMotionTextureBase* m : active_) m->Draw();
}

}  // namespace LumoGameSDK4th::GameBase
