// The transiter: drives one screen transition for the task control. Each frame it captures the
// outgoing and the incoming scene as far as the transition's draw kind asks, then lets the
// transition compose the frame at the level. One inner kind renders the scenes straight into
// pooled render textures (devices with textures of 1024 and more each way); the other lets them
// draw into the back buffer and copies it into tiled textures afterwards.
#pragma once

#include "gfx3d/d3d_surface.h"
#include "gfx3d/d3d_viewport.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/texture_multi.h"
#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Frame protocol: clear; BeginFrom; clear; draw the outgoing scene; EndFrom; BeginTo; clear;
// draw the incoming scene; EndTo; Draw(level).
class ITransiter3D {
 public:
  virtual void SetFactory(ITrans3DFactory* factory) = 0;
  // Makes the transition of the number and its captures.
  virtual bool Create(int number) = 0;
  virtual void Release() = 0;
  // A transition object exists.
  virtual bool IsActive() = 0;
  virtual bool BeginFrom() = 0;
  virtual bool EndFrom() = 0;
  virtual bool BeginTo() = 0;
  virtual bool EndTo() = 0;
  virtual bool Draw(int level) = 0;
  virtual ~ITransiter3D() = default;
};

class CTransiter3D : public ITransiter3D, public CD3DDeviceReference {
 public:
  // Chooses the inner kind by the current device's largest texture.
  CTransiter3D();
  ~CTransiter3D() override;
  CTransiter3D(const CTransiter3D&) = delete;
  CTransiter3D& operator=(const CTransiter3D&) = delete;

  void SetFactory(ITrans3DFactory* factory) override;
  bool Create(int number) override;
  void Release() override;
  bool IsActive() override;
  bool BeginFrom() override;
  bool EndFrom() override;
  bool BeginTo() override;
  bool EndTo() override;
  bool Draw(int level) override;

  ITransiter3D* GetInner() const { return inner_; }

 private:
  ITransiter3D* inner_ = nullptr;
};

// What the two inner kinds share: the factory, the transition with its number, its re-creation
// after a lost device, and the draw operation of its draw kind. Registered with the restore
// manager for its lifetime.
class CTransiter3DInnerBase : public ITransiter3D, public CD3DDeviceReference, public IRestore3DResource {
 public:
  CTransiter3DInnerBase();
  ~CTransiter3DInnerBase() override;
  CTransiter3DInnerBase(const CTransiter3DInnerBase&) = delete;
  CTransiter3DInnerBase& operator=(const CTransiter3DInnerBase&) = delete;

  void SetFactory(ITrans3DFactory* factory) override { factory_ = factory; }
  bool IsActive() override { return transition_ != nullptr; }

  // Lost: the transition and its captures go, its number is kept; reset: made again.
  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override { Release(); }

  ITrans3DBase* GetTransition() const { return transition_; }
  int GetNumber() const { return number_; }

 protected:
  // Releases everything, then asks the factory for the transition; false without a factory or
  // a transition. The draw kind of the transition, or -1.
  bool _MakeTransition(int number);
  int _DrawKind() const { return transition_ != nullptr ? transition_->GetDrawKind() : -1; }
  // Gives the transition back to its factory and forgets number and re-creation.
  void _GiveBackTransition();
  // The transition's draw operation with the two captures; `underlay`: the outgoing capture
  // drawn opaque before the draw of the incoming one.
  bool _DrawTransition(int level, ITexture* from, ITexture* to, bool underlay);

 private:
  ITrans3DFactory* factory_ = nullptr;
  int number_ = 0;
  ITrans3DBase* transition_ = nullptr;
  bool recreate_ = false;
  int recreate_number_ = 0;
};

// Scenes drawn into the back buffer, copied into tiled textures.
class CTransiter3DInner1 : public CTransiter3DInnerBase {
 public:
  CTransiter3DInner1();
  ~CTransiter3DInner1() override;

  bool Create(int number) override;
  void Release() override;
  bool BeginFrom() override { return IsActive(); }
  bool EndFrom() override;
  bool BeginTo() override { return true; }
  bool EndTo() override;
  bool Draw(int level) override;

  CTextureMulti* GetCaptureFrom() { return &from_; }
  CTextureMulti* GetCaptureTo() { return &to_; }

 private:
  bool _CopyTargetInto(ITexture* capture);

  CTextureMulti from_;  // capture A
  CTextureMulti to_;    // capture B
};

// Scenes rendered straight into pooled render textures.
class CTransiter3DInner2 : public CTransiter3DInnerBase {
 public:
  CTransiter3DInner2() = default;
  ~CTransiter3DInner2() override;

  bool Create(int number) override;
  void Release() override;
  bool BeginFrom() override;
  bool EndFrom() override;
  bool BeginTo() override;
  bool EndTo() override;
  bool Draw(int level) override;

  CD3DTexture* GetCaptureFrom() const { return from_; }
  CD3DTexture* GetCaptureTo() const { return to_; }
  CD3DSurface* GetDepthBuffer() { return &depth_; }

 private:
  bool _SaveTarget();
  bool _TargetCapture(CD3DTexture* capture);
  bool _RestoreTarget();

  CD3DTexture* from_ = nullptr;  // capture A
  CD3DTexture* to_ = nullptr;    // capture B
  CD3DSurface saved_target_;
  CD3DSurface saved_depth_;
  CD3DSurface depth_;
  CD3DViewport saved_viewport_;
  bool inside_from_ = false;
  bool inside_to_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
