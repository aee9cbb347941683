// The screen transition: a stateless object that, once a frame, composes the outgoing and the
// incoming scene into the render target at a level from 0 (outgoing only) to 1024 (incoming
// only). Its draw kind tells the transiter which scenes to capture and which draw to call.
#pragma once

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DDevice;
class ITexture;

// Draw kinds: what the transiter captures and which operation it calls.
inline constexpr int kTransDrawNone = 0;      // nothing captured; Draw
inline constexpr int kTransDrawFrom = 1;      // the outgoing scene; DrawFrom
inline constexpr int kTransDrawTo = 2;        // the incoming scene; DrawTo
inline constexpr int kTransDrawFromTo = 3;    // both; DrawFromTo

class ITrans3DBase {
 public:
  virtual int GetDrawKind() = 0;
  virtual bool Draw(CD3DDevice* device, int level);
  virtual bool DrawFrom(CD3DDevice* device, ITexture* from, int level);
  virtual bool DrawTo(CD3DDevice* device, ITexture* to, int level);
  virtual bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level);
  virtual ~ITrans3DBase() = default;
};

class ITrans3DFactory {
 public:
  // A new transition of the number (the caller gives it back through Release), or null.
  virtual ITrans3DBase* Create(int number) = 0;
  virtual void Release(ITrans3DBase* transition) = 0;
  virtual ~ITrans3DFactory() = default;
};

// A member of a family: a class of its draw kind whose one draw operation is the given call
// (an expression of device, from, to and level, the operation's arguments).
#define TAMSEL_TRANS3D_DRAW_FROM(Name, call)                                        \
  class Name : public ITrans3DBase {                                                \
   public:                                                                          \
    int GetDrawKind() override { return kTransDrawFrom; }                           \
    bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override {         \
      return call;                                                                  \
    }                                                                               \
  };
#define TAMSEL_TRANS3D_DRAW_TO(Name, call)                                          \
  class Name : public ITrans3DBase {                                                \
   public:                                                                          \
    int GetDrawKind() override { return kTransDrawTo; }                             \
    bool DrawTo(CD3DDevice* device, ITexture* to, int level) override {             \
      return call;                                                                  \
    }                                                                               \
  };
#define TAMSEL_TRANS3D_DRAW_FROM_TO(Name, call)                                                  \
  class Name : public ITrans3DBase {                                                             \
   public:                                                                                       \
    int GetDrawKind() override { return kTransDrawFromTo; }                                      \
    bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override {      \
      return call;                                                                               \
    }                                                                                            \
  };

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
