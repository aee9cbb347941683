// The picture manager of the talk scene: every picture on a numbered layer (layer n is task
// 2n of its task control, and 2n + 1 holds the outgoing picture of layer n until the next
// transition), the saved record of every layer, background building of preloaded layers on
// a loader thread, and the screen shake, motion blur and transitions of the talk scene.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "core/critical_section.h"
#include "core/event.h"
#include "core/random.h"
#include "core/thread.h"
#include "objects/task.h"
#include "objects/task_control_with_trans.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager_data.h"
#include "talk/layers/talk_cg_image_task_base.h"
#include "transitions/trans3d_factory.h"

namespace LumoGameSDK4th::GameBase {
class CTexturePool;
}  // namespace LumoGameSDK4th::GameBase

namespace LumoGameSDK4th::GameLibrary {

// The loader runs on a thread object of its own: a task's Suspend and Resume and a thread's
// cannot be one class's.
class CTalkCgImageManager : public GameBase::ITask, public INotifyUpdateConfig {
 public:
  using GraphicsData = TalkCgImageManagerData::GraphicsData;

  // The layer of the slash effects.
  static constexpr int kZangekiLayer = 100001;
  // Updates a new particle layer gets before it is first drawn.
  static constexpr int kParticleWarmUpdates = 1000;
  // The loader thread runs only with more texture memory than this.
  static constexpr DWORD kLoaderTextureMemory = 0x2800000u;
  static constexpr DWORD kLoaderWaitMs = 500;

  CTalkCgImageManager(CConfigData* config, GameBase::CTexturePool* pool);
  ~CTalkCgImageManager() override;
  CTalkCgImageManager(const CTalkCgImageManager&) = delete;
  CTalkCgImageManager& operator=(const CTalkCgImageManager&) = delete;

  // ---- The task ----
  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  // ---- Per-layer operations ----
  virtual void SetPosition(int layer, int x, int y);
  virtual void SetScale(int layer, float sx, float sy, int cx, int cy);
  virtual void SetRotate(int layer, int angle, int cx, int cy);
  virtual void SetMatrix(int layer, const float* m16);
  virtual void SetBright(int layer, int bright);
  virtual void SetBlur(int layer, int blur);
  virtual void SetBlendMode(int layer, int mode);
  virtual POINT GetPosition(int layer);
  virtual void GetScale(int layer, float* sx, float* sy, POINT* centre);
  virtual void GetRotate(int layer, int* angle, POINT* centre);
  virtual D3DXMATRIX GetMatrix(int layer);
  virtual int GetBright(int layer);
  virtual int GetBlur(int layer);
  virtual int GetBlendMode(int layer);
  virtual SIZE GetSize(int layer);
  virtual void SetWave(int layer, bool on);
  virtual void SetWaveSpeed(int layer, int speed);
  virtual void SetWavePitch(int layer, int pitch);
  virtual void SetWaveAmplitude(int layer, int amplitude);
  virtual bool IsWave(int layer);
  virtual int GetWaveSpeed(int layer);
  virtual int GetWavePitch(int layer);
  virtual int GetWaveAmplitude(int layer);
  virtual void SetShowMotion(int layer, int kind, int frames);
  virtual void SetHideMotion(int layer, int kind, int frames);
  virtual void StartShow(int layer);
  virtual void FinishShow(int layer);
  virtual void StartHide(int layer);
  virtual void FinishHide(int layer);
  virtual void ClearMotion(int layer);
  virtual void ParseMotionText(int layer, const char* text, MotionEndState* end);
  virtual void SetMotionText(int layer, const char* text);
  virtual void ParseMotionText3D(int layer, const char* text, MotionEndState* end);
  virtual void SetMotionText3D(int layer, const char* text);
  virtual void StartMotion(int layer, bool loop);
  virtual void ResumeMotion(int layer, int frame, bool loop);
  virtual void StopMotion(int layer);
  virtual bool IsMotionPlaying(int layer);
  virtual void SetMotionFrame(int layer, int frame);
  virtual int GetMotionFrame(int layer);

  // ---- Screen-wide operations ----
  virtual bool StartTransition(int kind, int frames);
  virtual void EndTransition();
  virtual bool IsInTransition();
  virtual bool StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames, int fadeInFrames);
  virtual bool StartMotionBlur(int level);
  virtual void FadeMotionBlur(int frames);
  virtual void StopMotionBlur();
  virtual bool IsMotionBlurActive();
  virtual bool StartShake(int kind, int strength);
  virtual bool StartShake(int kind);
  virtual void StopShake(bool atRest);
  virtual bool IsShaking();

  // ---- Loads (now: at once; otherwise with the next transition) ----
  bool LoadImage(int layer, bool now, const char* file);
  bool LoadAnime(int layer, bool now, const char* file, int animeCount, int animeStep, bool animeFlag);
  bool LoadAnime2(int layer, const char* file, int animeStep, bool animeFlag);
  bool LoadColor(int layer, bool now, uint32_t color, int width, int height);
  bool BeginNoise(int layer, bool now, int b, int c);
  bool BeginNoiseEx(int layer, bool now, const char* file, int b, int c);
  bool LoadScrollX(int layer, bool now, const char* file, float speed);
  bool LoadScrollY(int layer, bool now, const char* file, float speed);
  bool BeginSand(int layer, bool now, int a, int b, int c);
  bool BeginRain(int layer, bool now, int a, int b, int c);
  bool BeginRainEx(int layer, bool now, int a, int b, int c, int d, int e);
  bool LoadAura(int layer, bool now, const char* file, int auraNumber);
  // Always layer 100001 and the next transition.
  bool LoadZangeki(int a, int b, int c);
  bool BeginMovie(int layer, bool now, const char* file);
  // The six numbers in the record's order: param a, d, e, f, b, c.
  bool LoadText(int layer, bool now, const char* file, uint32_t a, uint32_t d, int e, int f, int b, int c);
  bool BeginParticle1(int layer, bool now, int particleKind, const ParticleInitializeInfo& info);
  bool LoadEye(int layer, const char* file);
  bool LoadGlasses2(int layer, const char* file);
  bool LoadBoobAnime(int layer, const char* file);
  bool PreloadImage(const char* file);
  bool PreloadAnime(const char* file, int animeCount, int animeStep, bool animeFlag);
  bool PreloadAnime2(const char* file, int animeStep, bool animeFlag);
  bool PreloadNoise(int b, int c);
  bool PreloadNoiseEx(const char* file, int b, int c);
  bool PreloadScrollX(const char* file, float speed);
  bool PreloadScrollY(const char* file, float speed);
  bool PreloadSand(int a, int b, int c);
  bool PreloadRain(int a, int b, int c);
  bool PreloadRainEx(int a, int b, int c, int d, int e);
  bool PreloadAura(const char* file, int auraNumber);
  bool PreloadZangeki(int a, int b, int c);
  bool PreloadParticle1(int particleKind, const ParticleInitializeInfo& info);
  bool PreloadEye(const char* file);

  void DeleteLayer(int layer, bool now);
  void DeleteAllLayers(bool now);
  ITalkCgImageTaskBase* FindLayer(int layer);
  void ClearPendingLoads();
  void Reset();
  TalkCgImageManagerData GetData();
  void SetData(const TalkCgImageManagerData& saved);
  void DrawLayersForCapture();

  void OnUpdateConfig(CConfigData& config) override;

  // ---- For tests and tools ----
  bool HasLoaderThread() const { return loader_started_; }
  // Entries queued and how many of them are built.
  int GetPendingCount();
  int GetBuiltPendingCount();
  // The loader thread is building an entry now.
  bool IsLoaderBuilding();
  GameBase::CTaskControlWithTrans* GetTaskControl() { return &tasks_; }
  GameBase::CTexturePool* GetTexturePool() const { return pool_; }
  CConfigData* GetConfig() const { return config_; }

 private:
  class CLoaderThread : public Base::Thread::CThread {
   public:
    explicit CLoaderThread(CTalkCgImageManager* owner) : owner_(owner) {}
    void ThreadProc() override { owner_->_LoaderProc(); }
    void OnStop() override { owner_->wake_.Set(); }

   private:
    CTalkCgImageManager* owner_;
  };

  struct PendingLoad {
    std::unique_ptr<ITalkCgImageTaskBase> object;
    int32_t kind = 0;
    GraphicsData parameters;
  };

  bool _EffectsOn() const;
  // Gives a new layer the manager's configuration, pool and itself.
  void _Attach(ITalkCgImageTaskBase* layer);
  // Builds a layer of a kind from its creation parameters; null when it cannot be made. It
  // touches nothing the lock guards: the loader thread builds without the lock.
  ITalkCgImageTaskBase* _Build(int kind, const GraphicsData& parameters);
  bool _Load(int layer, bool now, int kind, const GraphicsData& parameters);
  bool _Preload(int kind, const GraphicsData& parameters);
  // Stops a running motion of the layer first and records the end state.
  void _StopFirst(int layer);
  GraphicsData* _Record(int layer) { return data_.Find(layer); }
  void _ShakeStep();
  void _ShakeOff();
  void _GiveShakeOffset(int dx, int dy);
  int _ShakeStrength() const;
  void _LoaderProc();
  void _LoaderPass();
  void _ParseThrough(int layer, const char* text, bool withZ, MotionEndState* end);

  Base::Graphics::Graphics3D::CTrans3DFactory factory_;
  GameBase::CTaskControlWithTrans tasks_;
  CConfigData* config_;
  GameBase::CTexturePool* pool_;
  TalkCgImageManagerData data_;
  bool shake_on_ = false;
  bool shake_stop_requested_ = false;
  int32_t shake_kind_ = 0;
  int32_t shake_phase_ = 0;
  Base::Math::CRandom random_;
  std::list<PendingLoad> pending_;
  // The entry the loader is building, outside the lock; null when none or once the entry has
  // been taken or dropped meanwhile (the loader then drops what it built).
  const PendingLoad* building_ = nullptr;
  // Restores so far: a layer built across a restore is restored before it is handed over.
  uint32_t restores_ = 0;
  Base::Thread::CCriticalSection lock_;
  Base::Thread::CEventManual wake_;
  DWORD creator_thread_id_ = 0;
  bool loader_started_ = false;
  // Last: it stops before the members it reads go.
  CLoaderThread loader_{this};
};

}  // namespace LumoGameSDK4th::GameLibrary
