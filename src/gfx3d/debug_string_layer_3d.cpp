/*
 * Draws a debug overlay of labelled numbers from text textures built once, one per digit and one
 * per label. CountFrame feeds frame times into a ring, and Draw turns them into a rate along with
 * the other figures every sixteenth call, then paints one row per slot. It needs CountFrame once
 * per frame for the rate to mean anything. Function keys set the opacity, which holds until
 * another of them is pressed.
 */
#include "gfx3d/debug_string_layer_3d.h"

#include <string>

#include "core/debug_print.h"
#include "gfx3d/app_link.h"
#include "gfx3d/direct3d8.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/process.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Auxiliary {

using Graphics::Graphics3D::CTextureText;

// Shared by all instances, so a second layer would advance the same count.
int CDebugStringLayer3D::refresh_counter_ = 0;

namespace {

// The order must match the indexes _Refresh writes: entry 11 is GDI objects, 12 USER objects and
// 13 texture size.
const char* const kLabels[] = {
    "FPS                        :", "ProcessorTime[%]           :", "ProcessProcessorTime[%]    :",
    "Available Memory[KB]       :", "Handle Count               :", "Thread Count               :",
    "WorkingSet Memory[KB]      :", "WorkingSet Memory Peak[KB] :", "Private Memory[KB]         :",
    "Virtual Memory[KB]         :", "Virtual Memory Peak[KB]    :", "GDI Objects Count          :",
    "USER Objects Count         :", "D3DTexture Total Size[MB]  :",
};
constexpr int kLabelCount = static_cast<int>(sizeof(kLabels) / sizeof(kLabels[0]));

// A text texture of the overlay's look (12-pixel outlined text), or null.
CTextureText* MakeText(const char* text) {
  auto* texture = new CTextureText();
  texture->m_Font.m_Width = 0;
  texture->m_Font.m_Height = 12;
  texture->Create(text, 2, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  return texture;
}

// Nulls the caller's pointer, so a repeated call does nothing.
void Destroy(CTextureText*& texture) {
  if (texture == nullptr) return;
  texture->Release();
  delete texture;
  texture = nullptr;
}

bool KeyHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

}  // namespace

CDebugStringLayer3D::CDebugStringLayer3D() {
  for (int i = 0; i < 10; ++i) {
    Destroy(digits_[i]);
    digits_[i] = MakeText(std::to_string(i).c_str());
  }
  for (int i = 0; i < kLabelCount; ++i) {
    Destroy(labels_[i]);
    labels_[i] = MakeText(kLabels[i]);
  }
  DebugTrace("DebugLayer : [F6]Disable [F7]HalfVisible [F8]Visible");
}

CDebugStringLayer3D::~CDebugStringLayer3D() {
  for (CTextureText*& digit : digits_) Destroy(digit);
  for (CTextureText*& label : labels_) Destroy(label);
}

void CDebugStringLayer3D::_Refresh() {
  DWORD sum = 0;
  for (DWORD t : ring_) sum += t;
  const DWORD mean = sum / kRingSize;
  // Whole milliseconds make the rate coarse: a mean of 16 shows 62 and 17 shows 58. A mean of 0
  // shows 1000 instead of dividing by zero.
  values_[0] = mean == 0 ? 1000 : static_cast<int>(1000 / mean);
  for (int i = 1; i <= 10; ++i) values_[i] = 0;
  if (Graphics::Graphics3D::WindowsVersionCode() >= 8) {
    values_[11] = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    values_[12] = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  } else {
    values_[11] = values_[12] = 0;
  }
  Graphics::Graphics3D::CD3DDeviceCaps* caps = Graphics::Graphics3D::CD3DDeviceReference::GetD3DDeviceCaps();
  values_[13] = caps != nullptr ? caps->GetAllocatedTextureBytes() >> 20 : 0;
}

void CDebugStringLayer3D::_DrawNumber(int value, float y, DWORD color) {
  // Negative values become 0, since a minus sign would index digits_ at -3.
  const std::string text = std::to_string(value < 0 ? 0 : value);
  float x = 186.0f;
  for (char c : text) {
    CTextureText* digit = digits_[c - '0'];
    if (digit != nullptr) digit->Draw(x, y, color);
    x += 10.0f;
  }
}

bool CDebugStringLayer3D::Draw() {
  if (refresh_counter_ == 0) _Refresh();
  if (++refresh_counter_ > 15) refresh_counter_ = 0;
  if (KeyHeld(VK_F6)) alpha_ = 0;
  if (KeyHeld(VK_F7)) alpha_ = 128;
  if (KeyHeld(VK_F8)) alpha_ = 255;
  // Puts the opacity above white: 128 gives 0x80FFFFFF.
  const DWORD color = (static_cast<DWORD>(alpha_) << 24) + 0xFFFFFFu;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const float y = 10.0f + 20.0f * static_cast<float>(slot);
    if (labels_[slot] == nullptr) continue;
    labels_[slot]->Draw(10.0f, y, color);
    _DrawNumber(values_[slot], y, color);
  }
  return true;
}

void CDebugStringLayer3D::CountFrame() {
  const DWORD t = stopwatch_.GetTime();
  instant_rate_ = t == 0 ? 1000 : static_cast<int>(1000 / t);
  // Overwrites the oldest time once the ring is full, so the mean covers the last kRingSize
  // frames.
  ring_[ring_index_] = t;
  ring_index_ = (ring_index_ + 1) % kRingSize;
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
