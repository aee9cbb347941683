// The help and preview pictures of the layout-file screens: a fixed number of slots, each with
// a picture from the texture pool that appears and disappears with a motion of its own while
// the mouse is on the button, slider or thumbnail the slot belongs to. Where the screen allows
// it, a slot set up with the picture and position of an earlier slot shares that slot's
// motion, so one help picture serves several buttons without restarting between them.
//
//   CHelpPreviewSlots help(&pool, 110, true);
//   help.Set(12, "sys\\help_full.bmp", 40, 600, 1);   // from the layout file
//   each frame: help.Update(); on hover help.Show(12, true); without any hover help.HideAll();
//   in Draw, when help is on: help.Draw();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx3d/texture_multi.h"
#include "objects/motion_texture.h"
#include "objects/texture_pool.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CHelpPreviewSlots {
 public:
  // The help motion kinds of the layout files: 0 none, 1 fade, 2 to 5 zoom-fades.
  static constexpr int kMotionKindCount = 6;
  static constexpr int kMotionFrames = 20;
  static constexpr int kNoSlot = -1;

  // sharing: whether a new slot may share the motion of an earlier one (the screens' button
  // help does; thumbnail previews, one per slot of a page, do not).
  CHelpPreviewSlots(GameBase::CTexturePool* pool, int count, bool sharing);
  ~CHelpPreviewSlots();
  CHelpPreviewSlots(const CHelpPreviewSlots&) = delete;
  CHelpPreviewSlots& operator=(const CHelpPreviewSlots&) = delete;

  int GetCount() const { return static_cast<int>(slots_.size()); }

  // Sets up a slot: drops what it had, then shares the last slot showing the same picture at
  // the same place (with sharing on), or takes the picture from the pool with the given
  // colour-key flag and makes a motion of the kind, set to 20 frames and hidden. A picture
  // that does not load, or a kind outside 0..5, leaves the slot without motion. False when the
  // slot neither shares nor has a motion of its own.
  bool Set(int slot, const std::string& file, int x, int y, int kind, bool colorKey = false);
  // Drops a slot's motion and returns its picture. Slots that shared it keep pointing at it and
  // use whatever motion it is given next.
  void Release(int slot);
  void ReleaseAll();

  // Starts the slot's motion appearing and every other motion disappearing. The slot's motion
  // starts when hidden; when it is disappearing it comes back only with comeBack.
  void Show(int slot, bool comeBack);
  // Every motion that is shown or appearing starts disappearing.
  void HideAll();

  // The motions (each slot's own, once) in slot order.
  void Update();
  void Draw();
  void Restore();
  void Suspend();
  void Resume();

  // The slot whose motion a slot uses: its own, else the one it shares; kNoSlot for none.
  int GetMotionSlot(int slot) const;
  // The motion a slot uses (own or shared); null for none.
  GameBase::CMotionTextureBase* GetMotion(int slot) const;
  GameBase::CMotionTextureBase* GetOwnMotion(int slot) const;
  const std::string& GetName(int slot) const;
  Base::Graphics::Graphics3D::CTextureMulti* GetPicture(int slot) const;
  int GetShared(int slot) const;
  // Motion factory numbers of the kinds; -1 outside 0..5.
  static int MotionNumber(int kind);

 private:
  struct Slot {
    std::string name;
    Base::Graphics::Graphics3D::CTextureMulti* picture = nullptr;
    std::unique_ptr<GameBase::CMotionTextureBase> motion;
    int shared = kNoSlot;
  };
  bool _Valid(int slot) const { return slot >= 0 && slot < GetCount(); }
  void _Clear(Slot& slot);

  GameBase::CTexturePool* pool_;
  bool sharing_;
  std::vector<Slot> slots_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
