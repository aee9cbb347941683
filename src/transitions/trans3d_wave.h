// Wave transitions: a picture redrawn in 4-pixel strips shifted sideways by a sine wave, rows or
// columns; the outgoing picture waving out, the incoming one waving in, or both waving together.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// One picture: the outgoing one fading out (kind 1) or the incoming one fading in (kind 2).
bool DrawTransWave(bool incoming, bool columns, CD3DDevice* device, ITexture* picture, int level);
// Both pictures over black, the wave largest at the middle.
bool DrawTransWaveBoth(bool columns, CD3DDevice* device, ITexture* from, ITexture* to, int level);

class CTrans3DWave1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override { return DrawTransWave(false, false, d, from, l); }
};

class CTrans3DWave2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override { return DrawTransWave(true, false, d, to, l); }
};

class CTrans3DWave3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransWaveBoth(false, d, from, to, l);
  }
};

class CTrans3DWave4 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override { return DrawTransWave(false, true, d, from, l); }
};

class CTrans3DWave5 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override { return DrawTransWave(true, true, d, to, l); }
};

class CTrans3DWave6 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransWaveBoth(true, d, from, to, l);
  }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
