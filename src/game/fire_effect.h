// A straight line of fire emitters between two points, switched on and off one after another in
// one of five orders so that the fire runs along the line and dies out along it.
//
//   FireEffect fire;
//   fire.Create(line, emitter_template);  // inactive
//   fire.Start(4);                        // lights from the middle outwards
//   ... fire.Update(); fire.Draw(); every frame
//   fire.Stop(9);                         // inactive once the last particle has gone
#pragma once

#include <memory>

#include "game/fire_emitter.h"

struct FireEffectInfo {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int count = 0;
  int duration = 0;
  int step = 0;  // duration / count, computed by Create
  float scale = 0;
  const char* picture = nullptr;
};

enum FireOrder : int {
  FireOrder_StartAll = 1,
  FireOrder_StartForward = 2,
  FireOrder_StartBackward = 3,
  FireOrder_StartFromMiddle = 4,
  FireOrder_StartFromEnds = 5,
  FireOrder_StopAll = 6,
  FireOrder_StopForward = 7,
  FireOrder_StopBackward = 8,
  FireOrder_StopFromMiddle = 9,
};

class FireEffect {
 public:
  FireEffect() = default;
  ~FireEffect() { Release(); }
  FireEffect(const FireEffect&) = delete;
  FireEffect& operator=(const FireEffect&) = delete;

  // False for a line of fewer than one emitter; a single emitter sits at the first end point.
  bool Create(const FireEffectInfo& line, const FireEmitterInfo& emitter_template);
  void Release();
  bool Start(int kind);
  bool Stop(int kind);
  bool Update();
  void Draw();
  void DrawMatrix(const D3DXMATRIX* matrix);
  bool IsAllEmitting() const;

  bool IsActive() const { return active_; }
  int GetMode() const { return mode_; }
  int GetCount() const { return line_.count; }
  FireEmitter* GetEmitter(int i) { return i >= 0 && i < line_.count && emitters_ ? &emitters_[i] : nullptr; }
  const FireEffectInfo& GetLine() const { return line_; }
  SIZE GetPictureSize();
  void SetSeed(std::uint32_t seed);

 private:
  // Switches the next emitter of the order on or off; g is the frame within the order.
  void StepOrder(int order, int g, bool on);
  void SetEmitting(int i, bool on);

  std::unique_ptr<FireEmitter[]> emitters_;
  bool active_ = false;
  FireEffectInfo line_;
  FireEmitterInfo template_;
  int mode_ = 0;
  int stop_frame_ = 0;
  int frame_counter_ = 0;
  int sequence_count_ = 0;
  int sequence_index_ = 0;
};
