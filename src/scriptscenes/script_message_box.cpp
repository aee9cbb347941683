/*
 * Shows one confirmation box at a time and steps it through closed, opening, open and closing. The
 * constructor reads the looks of the kinds into a table; Prepare loads the chosen kind's pictures,
 * and Open starts two counters, one for the vertical offset and one for the alpha. Update advances
 * them and changes the state when a motion ends, while UpdateInput and Draw go by that same state.
 * The end of closing unloads the pictures, so Prepare has to run again before the next showing.
 */
#include "scriptscenes/script_message_box.h"

#include "core/debug_print.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {
constexpr DWORD kDimColor = 0x64000000u;  // black at alpha 100
constexpr int kDimSize = 32;
}  // namespace

CGameScript_MessageBoxTask::CGameScript_MessageBoxTask(GameBase::CTexturePool* pool, int screenWidth,
                                                       int screenHeight)
    : pool_(pool), screen_width_(screenWidth), screen_height_(screenHeight), layout_(std::make_unique<Layout>()) {
  CLayoutFileReader reader;
  if (reader.Load(kLayoutFile)) {
    layout_read_ = true;
    ReadLayout(reader, layout_.get());
    _MakeDimming();
  } else {
    Base::Auxiliary::DebugPrint("%s: cannot be read; every box opens invisible", kLayoutFile);
  }
}

CGameScript_MessageBoxTask::~CGameScript_MessageBoxTask() { Unload(); }

void CGameScript_MessageBoxTask::_MakeDimming() {
  dimming_.Release();
  if (dimming_.Create(kDimSize, kDimSize, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) dimming_.Fill(kDimColor);
}

void CGameScript_MessageBoxTask::ReadLayout(CLayoutFileReader& reader, Layout* layout) {
  static const std::vector<const char*> kKeywords{"#msgbox_exit", "#msgbox_gototitle", "#msgbox_moresave"};
  // The keyword's position in the list is both the kind and the table row, so the list has to keep
  // the order of MessageBoxKind: "#msgbox_moresave" fills row 2.
  for (int kind; (kind = reader.NextBlock(kKeywords)) >= 0;) {
    KindLayout& row = layout->kinds[kind];
    // Files not given become empty; the pairs keep what they had.
    row.background.file.clear();
    for (auto& b : row.buttons) b.file.clear();
    if (!reader.ReadCellBlock(&row.background)) continue;
    bool whole = true;
    // The first button that cannot be read ends the loop; those after it keep the empty file names
    // set above, and Prepare makes no button for them.
    for (int i = 0; i < kButtonCount && whole; ++i) whole = reader.ReadButtonBlock(&row.buttons[i], false);
    if (whole) reader.SkipToBlockEnd();
  }
}

// Answers false for a kind outside 0..19, without a pool, or when the background does not load,
// and the box is then left unloaded. A missing button picture only leaves out that button. Success
// does not show anything yet: the state stays closed until Open.
bool CGameScript_MessageBoxTask::Prepare(int kind) {
  Unload();
  if (kind < 0 || kind >= kKindCount || pool_ == nullptr) return false;
  const KindLayout& row = layout_->kinds[kind];
  background_ = row.background.file.empty() ? nullptr : pool_->GetTexture(row.background.file.c_str(), true);
  if (background_ == nullptr) {
    Base::Auxiliary::DebugPrint("%s: box kind %d has no background picture \"%s\"", kLayoutFile, kind,
                                row.background.file.c_str());
    Unload();
    return false;
  }
  grid_ = std::make_unique<GameBase::CDivideTexture>();
  grid_->Set(background_, row.background.columns, row.background.rows);
  x_ = row.background.x;
  y_ = row.background.y;
  for (int i = 0; i < kButtonCount; ++i) {
    const LayoutButtonBlock& b = row.buttons[i];
    if (b.file.empty()) continue;
    button_pictures_[i] = pool_->GetTexture(b.file.c_str(), true);
    if (button_pictures_[i] == nullptr) continue;
    auto button = std::make_unique<GameBase::CButton>();
    button->Create(button_pictures_[i], b.columns, b.rows, b.cells[0][0], b.cells[0][1], b.cells[1][0], b.cells[1][1],
                   b.cells[2][0], b.cells[2][1], b.cells[3][0], b.cells[3][1], b.cells[4][0], b.cells[4][1]);
    button->SetPosition(b.x, b.y);
    button->SetAutoRelease(false);
    button->SetNormalEnabled(true);
    button->SetSelectedEnabled(false);
    buttons_[i] = std::move(button);
  }
  kind_ = kind;
  prepared_ = true;
  return true;
}

// The grid and each button go before the picture they were given returns to the pool. Clearing the
// pointers keeps a second call from releasing a picture twice.
void CGameScript_MessageBoxTask::Unload() {
  grid_.reset();
  if (background_ != nullptr && pool_ != nullptr) pool_->ReleaseTexture(background_);
  background_ = nullptr;
  for (int i = 0; i < kButtonCount; ++i) {
    buttons_[i].reset();
    if (button_pictures_[i] != nullptr && pool_ != nullptr) pool_->ReleaseTexture(button_pictures_[i]);
    button_pictures_[i] = nullptr;
  }
  state_ = kClosed;
  prepared_ = false;
}

void CGameScript_MessageBoxTask::PrepareAndOpen(int kind) {
  Prepare(kind);
  Open();
}

// A box that is closing can be opened again and starts its slide from the beginning; one already
// opening or open is left alone, so repeated calls do not restart the motion.
void CGameScript_MessageBoxTask::Open() {
  if (state_ == kOpening || state_ == kOpen) return;
  state_ = kOpening;
  // Decelerating: the reversed quadratic curve.
  offset_.Set(-100, 0, -kMotionSteps);
  alpha_.Set(0, 255, kMotionSteps);
}

void CGameScript_MessageBoxTask::Close() {
  if (state_ != kOpening && state_ != kOpen) return;
  state_ = kClosing;
  offset_.Set(0, 100, kMotionSteps);
  alpha_.Set(255, 0, kMotionSteps);
}

bool CGameScript_MessageBoxTask::IsButtonEntered(int i) { return HasButton(i) && buttons_[i]->IsMouseEntered(); }

bool CGameScript_MessageBoxTask::IsButtonPressed(int i) { return HasButton(i) && buttons_[i]->IsPressed(); }

void CGameScript_MessageBoxTask::UpdateInput(bool click, int x, int y) {
  for (auto& button : buttons_) {
    if (!button) continue;
    if (state_ == kOpen) {
      button->Update(x, y, click);
    } else {
      // Until the box has come to rest, the buttons get a far-off point and no click, so the mouse
      // does not reach them during the slide.
      button->Update(-9999, -9999, false);
    }
  }
}

void CGameScript_MessageBoxTask::Update() {
  if (state_ == kOpening || state_ == kClosing) {
    offset_.Next();
    alpha_.Next();
    if (offset_.IsEnd() && alpha_.IsEnd()) {
      if (state_ == kOpening) {
        state_ = kOpen;
      } else {
        // Unload also sets the state to closed and empties buttons_, so the loop below finds
        // nothing to update.
        Unload();
      }
    }
  }
  for (auto& button : buttons_) {
    if (button) button->UpdateAutoRelease();
  }
}

void CGameScript_MessageBoxTask::Draw() {
  if (!prepared_ || state_ == kClosed) return;
  const LayoutCellBlock& back = layout_->kinds[kind_].background;
  if (state_ == kOpen) {
    const D3DCOLOR white = 0xFFFFFFFFu;
    dimming_.DrawStretch(0.0f, 0.0f, static_cast<float>(screen_width_), static_cast<float>(screen_height_), 0.0f,
                         0.0f, kDimSize, kDimSize, white);
    if (grid_) grid_->DrawCell(back.column, back.row, static_cast<float>(x_), static_cast<float>(y_), white);
    for (auto& button : buttons_) {
      if (button) button->Draw(white);
    }
    return;
  }
  const int o = offset_.GetValue();
  const int a = alpha_.GetValue() < 0 ? 0 : alpha_.GetValue() > 255 ? 255 : alpha_.GetValue();
  // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF. Dimming, background and
  // buttons share this colour and so fade together.
  const D3DCOLOR color = (static_cast<D3DCOLOR>(a) << 24) | 0xFFFFFFu;
  dimming_.DrawStretch(0.0f, 0.0f, static_cast<float>(screen_width_), static_cast<float>(screen_height_), 0.0f, 0.0f,
                       kDimSize, kDimSize, color);
  if (grid_) grid_->DrawCell(back.column, back.row, static_cast<float>(x_), static_cast<float>(y_ + o), color);
  // The buttons keep their own positions, so the slide reaches them as a matrix; the dimming gets
  // no offset and covers the screen throughout.
  D3DXMATRIX shift;
  Base::Graphics::Graphics3D::MatrixTranslation(&shift, 0.0f, static_cast<float>(o), 0.0f);
  for (auto& button : buttons_) {
    if (button) button->DrawMatrix(color, &shift);
  }
}

void CGameScript_MessageBoxTask::Restore() {
  if (prepared_) {
    for (auto& button : buttons_) {
      if (button) button->Recreate();
    }
  }
  _MakeDimming();
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
