// The task control under the picture manager's layers: tasks placed now or staged for the next
// screen transition, tasks marked to go at that transition (they keep drawing until then),
// ids changed at once, and the transition and motion-blur switches of the manager. It keeps
// the operation names of the task control with transitions, which takes its place once that
// control is in the tree; until then a transition is a cut that lasts its frames, and the
// motion blur is a switch with nothing drawn.
#pragma once

#include <memory>
#include <vector>

#include "objects/task.h"
#include "objects/task_entry.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {
class ITrans3DFactory;
}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgLayerTaskControl : public GameBase::ITask {
 public:
  CTalkCgLayerTaskControl() = default;
  ~CTalkCgLayerTaskControl() override;
  CTalkCgLayerTaskControl(const CTalkCgLayerTaskControl&) = delete;
  CTalkCgLayerTaskControl& operator=(const CTalkCgLayerTaskControl&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}
  void DrawCapture() override;

  void SetTransFactory(Base::Graphics::Graphics3D::ITrans3DFactory* factory) { factory_ = factory; }
  void Clear();
  // False for a null task or an id a live entry has.
  bool AddTask(GameBase::ITask* task, int id, bool owned);
  bool AddNextTask(GameBase::ITask* task, int id, bool owned);
  // The task goes at the next transition and draws until then.
  void RemoveTaskById(int id);
  // The task goes now.
  void EraseTaskById(int id);
  bool ChangeTaskId(int id, int newId);
  GameBase::ITask* GetTask(int id);
  int GetTaskCount();
  // Current tasks, then staged ones; kNoTaskId past the end.
  int GetTaskIdAt(int index);
  bool StartTransition(int kind, int frames);
  bool StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames, int fadeInFrames);
  void EndTransition();
  bool IsInTransition() const { return in_transition_; }
  bool StartMotionBlur(int strength);
  void FadeMotionBlur(int frames);
  void StopMotionBlur();
  bool IsMotionBlurActive() const { return blur_active_; }

 private:
  struct Entry {
    GameBase::ITask* task = nullptr;
    int id = 0;
    bool owned = false;
  };

  bool _IsLive(const Entry* entry) const;
  bool _Add(std::vector<Entry*>* list, GameBase::ITask* task, int id, bool owned);
  // Destroys the entries no list holds any more.
  void _Purge();
  // Current entries and, during a transition, the outgoing ones that left, by descending id.
  std::vector<Entry*> _Running() const;

  std::vector<std::unique_ptr<Entry>> master_;
  std::vector<Entry*> current_;
  std::vector<Entry*> next_;
  std::vector<Entry*> removal_;
  Base::Graphics::Graphics3D::ITrans3DFactory* factory_ = nullptr;
  bool in_transition_ = false;
  int transition_left_ = 0;
  bool blur_active_ = false;
  int blur_fade_left_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
