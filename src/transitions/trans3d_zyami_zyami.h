// The noise-smear transitions (numbers 54 and 55): the screen jams like a disturbed video
// signal, rows (1) or columns (2) torn sideways by random amounts that grow until the middle,
// where the outgoing picture gives way to the incoming one, and calm down after it. A ps.1.4
// device displaces the picture by a noise texture; others smear it with the software loops.
#pragma once

#include "core/random.h"
#include "transitions/trans3d_base.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_shader.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// columns: variant 2. The generator feeds the noise of the shader path; the store keeps the
// software path's copy and texture.
bool DrawTransZyamiZyami(bool columns, ShaderZyami* shader, KernelCopyStore* store, Math::CRandom* random,
                         CD3DDevice* device, ITexture* from, ITexture* to, int level);

class CTrans3DZyamiZyami1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override {
    return DrawTransZyamiZyami(false, &shader_, &store_, &GetRandom(), device, from, to, level);
  }
  // The class's generator, made on first use, seeded from the clock.
  static Math::CRandom& GetRandom();

 private:
  ShaderZyami shader_;
  KernelCopyStore store_;
};

class CTrans3DZyamiZyami2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override {
    return DrawTransZyamiZyami(true, &shader_, &store_, &GetRandom(), device, from, to, level);
  }
  static Math::CRandom& GetRandom();

 private:
  ShaderZyami shader_;
  KernelCopyStore store_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
