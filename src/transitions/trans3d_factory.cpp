/*
 * Turns script names into transition numbers and numbers into new transition objects. A script's
 * name goes through GetTransitionNumber, and the result goes to Create, which picks the class and,
 * for the demanding ones, a gate. Make checks that gate against the device's capabilities and
 * builds the plain fade when it fails. The caller gives the object back through Release.
 */
#include "transitions/trans3d_factory.h"

#include <cstring>
#include <new>

#include "gfx3d/direct3d8.h"
#include "transitions/trans3d_bit.h"
#include "transitions/trans3d_bitmap_fade.h"
#include "transitions/trans3d_blind.h"
#include "transitions/trans3d_blur.h"
#include "transitions/trans3d_fade.h"
#include "transitions/trans3d_mosaic.h"
#include "transitions/trans3d_triangle_break.h"
#include "transitions/trans3d_wave.h"
#include "transitions/trans3d_zoom.h"
#include "transitions/trans3d_zyami_zyami.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Look rows up by their number field, not by index: the last row has index 56 but number -1, and
// 56 is another transition in Create. A row removed without lowering kTransitionNameCount would
// leave a zeroed one, whose null name must not reach strcmp.
const TransitionName TransitionNameTable[kTransitionNameCount] = {
    {0, "Trans_None"},
    {1, "Trans_Fade"},
    {2, "Trans_BitmapFade"},
    {3, "Trans_Bit1"},
    {4, "Trans_Bit2"},
    {5, "Trans_Bit3"},
    {6, "Trans_Mosaic1"},
    {7, "Trans_MosaicFade1"},
    {8, "Trans_Mosaic2"},
    {9, "Trans_MosaicFade2"},
    {10, "Trans_Mosaic3"},
    {11, "Trans_MosaicFade3"},
    {12, "Trans_Wave1"},
    {13, "Trans_Wave2"},
    {14, "Trans_Wave3"},
    {15, "Trans_Wave4"},
    {16, "Trans_Wave5"},
    {17, "Trans_Wave6"},
    {18, "Trans_Zoom1"},
    {19, "Trans_ZoomFade1"},
    {20, "Trans_Zoom2"},
    {21, "Trans_ZoomFade2"},
    {22, "Trans_RotateZoom1"},
    {23, "Trans_RotateZoomFade1"},
    {24, "Trans_RotateZoom2"},
    {25, "Trans_RotateZoomFade2"},
    {26, "Trans_RotateZoom3"},
    {27, "Trans_RotateZoomFade3"},
    {28, "Trans_RotateZoom4"},
    {29, "Trans_RotateZoomFade4"},
    {30, "Trans_TriangleBreak1"},
    {31, "Trans_TriangleBreakFade1"},
    {32, "Trans_TriangleBreak2"},
    {33, "Trans_TriangleBreakFade2"},
    {34, "Trans_TriangleBreak3"},
    {35, "Trans_TriangleBreakFade3"},
    {36, "Trans_TriangleBreak4"},
    {37, "Trans_TriangleBreakFade4"},
    {38, "Trans_Blur1"},
    {39, "Trans_Blur2"},
    {40, "Trans_Blur3"},
    {41, "Trans_Blind1"},
    {42, "Trans_BlindFade1"},
    {43, "Trans_Blind2"},
    {44, "Trans_BlindFade2"},
    {45, "Trans_Blind3"},
    {46, "Trans_BlindFade3"},
    {47, "Trans_Blind4"},
    {48, "Trans_BlindFade4"},
    {49, "Trans_Blind5"},
    {50, "Trans_BlindFade5"},
    {51, "Trans_Blind6"},
    {52, "Trans_BlindFade6"},
    {53, "Trans_Zoom3"},
    {54, "Trans_ZyamiZyami1"},
    {55, "Trans_ZyamiZyami2"},
    {-1, "Trans_Flush"},
};

// Walks the table and compares case-sensitively, so "Trans_Wave3" gives 14. An unknown name gives
// the same 0 as "Trans_None", and -1 is a real result ("Trans_Flush"), not an error.
int GetTransitionNumber(const char* name) {
  if (name == nullptr) return 0;
  for (const TransitionName& row : TransitionNameTable) {
    if (std::strcmp(row.name, name) == 0) return row.number;
  }
  return 0;
}

namespace {

// What the device must offer: nothing, enough texture memory, or either that or hardware transform
// and lighting.
enum class Gate { kNone, kMemory, kMemoryOrTnl };

// Whether the window's device passes the gate.
bool Passes(Gate gate) {
  if (gate == Gate::kNone) return true;
  CD3DDeviceCaps* caps = CD3DDeviceReference::GetD3DDeviceCaps();
  // Without capabilities a gated transition is refused, which leads to the fade and not to a
  // failure.
  if (caps == nullptr) return false;
  // The limit is 40 * 1024 * 1024 and the test is strict, so exactly that amount does not pass.
  if (caps->GetTotalTextureMemory() > kTransTextureMemoryGate) return true;
  // Reached with too little memory: kMemory fails here, while kMemoryOrTnl can still pass on the
  // hardware flag.
  return gate == Gate::kMemoryOrTnl && (caps->GetCaps().DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

template <typename T>
ITrans3DBase* Make(Gate gate = Gate::kNone) {
  if (!Passes(gate)) return new (std::nothrow) CTrans3DFade();
  // The nothrow form gives null when memory runs out, so Create can return null.
  return new (std::nothrow) T();
}

}  // namespace

// The caller owns the result. Numbers here must agree with TransitionNameTable, since scripts
// reach the classes through its rows.
ITrans3DBase* CTrans3DFactory::Create(int number) {
  switch (number) {
    case -1: return Make<CTrans3DFlush>();
    case 1: return Make<CTrans3DFade>();
    case 2: return Make<CTrans3DBitmapFade>(Gate::kMemory);
    case 3: return Make<CTrans3DBit1>();
    case 4: return Make<CTrans3DBit2>();
    case 5: return Make<CTrans3DBit3>();
    // The mosaics have the looser gate: a device below the memory limit but with hardware
    // transform and lighting still gets them.
    case 6: return Make<CTrans3DMosaic1>(Gate::kMemoryOrTnl);
    case 7: return Make<CTrans3DMosaicFade1>(Gate::kMemoryOrTnl);
    case 8: return Make<CTrans3DMosaic2>(Gate::kMemoryOrTnl);
    case 9: return Make<CTrans3DMosaicFade2>(Gate::kMemoryOrTnl);
    case 10: return Make<CTrans3DMosaic3>(Gate::kMemoryOrTnl);
    case 11: return Make<CTrans3DMosaicFade3>(Gate::kMemoryOrTnl);
    case 12: return Make<CTrans3DWave1>();
    case 13: return Make<CTrans3DWave2>();
    case 14: return Make<CTrans3DWave3>();
    case 15: return Make<CTrans3DWave4>();
    case 16: return Make<CTrans3DWave5>();
    case 17: return Make<CTrans3DWave6>();
    case 18: return Make<CTrans3DZoom1>();
    case 19: return Make<CTrans3DZoomFade1>();
    case 20: return Make<CTrans3DZoom2>();
    case 21: return Make<CTrans3DZoomFade2>();
    case 22: return Make<CTrans3DRotateZoom1>();
    case 23: return Make<CTrans3DRotateZoomFade1>();
    case 24: return Make<CTrans3DRotateZoom2>();
    case 25: return Make<CTrans3DRotateZoomFade2>();
    case 26: return Make<CTrans3DRotateZoom3>();
    case 27: return Make<CTrans3DRotateZoomFade3>();
    case 28: return Make<CTrans3DRotateZoom4>();
    case 29: return Make<CTrans3DRotateZoomFade4>();
    case 30: return Make<CTrans3DTriangleBreak1>();
    case 31: return Make<CTrans3DTriangleBreakFade1>();
    case 32: return Make<CTrans3DTriangleBreak2>();
    case 33: return Make<CTrans3DTriangleBreakFade2>();
    case 34: return Make<CTrans3DTriangleBreak3>();
    case 35: return Make<CTrans3DTriangleBreakFade3>();
    case 36: return Make<CTrans3DTriangleBreak4>();
    case 37: return Make<CTrans3DTriangleBreakFade4>();
    case 38: return Make<CTrans3DBlur1>(Gate::kMemoryOrTnl);
    case 39: return Make<CTrans3DBlur2>(Gate::kMemoryOrTnl);
    case 40: return Make<CTrans3DBlur3>(Gate::kMemoryOrTnl);
    case 41: return Make<CTrans3DBlind1>();
    case 42: return Make<CTrans3DBlindFade1>();
    case 43: return Make<CTrans3DBlind2>();
    case 44: return Make<CTrans3DBlindFade2>();
    case 45: return Make<CTrans3DBlind3>();
    case 46: return Make<CTrans3DBlindFade3>();
    case 47: return Make<CTrans3DBlind4>();
    case 48: return Make<CTrans3DBlindFade4>();
    case 49: return Make<CTrans3DBlind5>();
    case 50: return Make<CTrans3DBlindFade5>();
    case 51: return Make<CTrans3DBlind6>();
    case 52: return Make<CTrans3DBlindFade6>();
    case 53: return Make<CTrans3DZoom3>();
    // Memory alone counts here: a device with hardware transform and lighting but too little
    // memory gets the mosaic for 6 and the fade for 54.
    case 54: return Make<CTrans3DZyamiZyami1>(Gate::kMemory);
    case 55: return Make<CTrans3DZyamiZyami2>(Gate::kMemory);
    // No table row has this number, so GetTransitionNumber never returns it; a caller has to pass
    // 56 itself.
    case 56: return Make<CTrans3DFlushFade>();
    // Number 0 has no case of its own and lands here with the unknown numbers.
    default: return Make<CTrans3DNone>();
  }
}

// Takes objects from Create, whose plain new this delete matches; null is allowed.
void CTrans3DFactory::Release(ITrans3DBase* transition) { delete transition; }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
