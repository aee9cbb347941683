/*
 * Keeps the numbered picture layers of a talk scene: it builds them, replaces them, saves and
 * rebuilds them, and prepares some ahead of use. Each Load or Begin call packs its arguments into
 * a GraphicsData and goes through _Load, which takes a matching preloaded layer or calls _Build,
 * then hands the layer to tasks_ and a record to data_. Preload calls only queue an entry in
 * pending_, which the loader thread builds in _LoaderPass. Both threads meet under lock_, which
 * has to be recursive because locked methods call each other; building_ marks the entry under
 * construction, and clearing it tells the loader to discard its result.
 */
#include "talk/layers/talk_cg_image_manager.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "app/app_base.h"
#include "core/debug_print.h"
#include "gfx3d/direct3d8.h"
#include "talk/layers/talk_cg_image.h"
#include "talk/layers/talk_cg_image_anime.h"
#include "talk/layers/talk_cg_image_aura.h"
#include "talk/layers/talk_cg_image_noise.h"
#include "talk/layers/talk_cg_image_rain.h"
#include "talk/layers/talk_cg_image_eye.h"
#include "talk/layers/talk_cg_image_movie.h"
#include "talk/layers/talk_cg_image_particle1.h"
#include "talk/talk_file_trace.h"
#include "talk/layers/talk_cg_image_restored.h"
#include "talk/layers/talk_cg_image_sand.h"
#include "talk/layers/talk_cg_image_scroll.h"
#include "talk/layers/talk_cg_image_text.h"
#include "talk/layers/talk_cg_image_zangeki.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Thread::CCriticalLock;

namespace {

// Layer n is keyed 2n in the task list (2n + 1 while it fades out), so a number from a script
// or a record must leave room for that key.
bool LayerInRange(int layer) {
  // The highest layer allowed is 1073741823, whose fading key 2n + 1 is 2147483647, exactly
  // INT_MAX; the lowest is -1073741824, whose key 2n is INT_MIN.
  if (layer >= (INT_MIN / 2) && layer <= (INT_MAX - 1) / 2) return true;
  Base::Auxiliary::DebugTrace("layer number %d is out of range", layer);
  return false;
}

// The creation parameters of a kind are equal (what a preload is matched by).
bool SameParameters(int kind, const TalkCgImageManagerData::GraphicsData& a,
                    const TalkCgImageManagerData::GraphicsData& b) {
  // Each case compares at least the fields _Build reads for that kind. A field added to a case
  // there must be added here too, or a load could take a preloaded layer made from other values.
  // Unlisted kinds never match.
  switch (kind) {
    case kCgKindImage:
    case kCgKindMovie:
    case kCgKindEye:
    case kCgKindGlasses2:
    case kCgKindBoobAnime:
      return a.fileName == b.fileName;
    case kCgKindAnime:
      return a.fileName == b.fileName && a.animeCount == b.animeCount && a.animeStep == b.animeStep &&
             a.animeFlag == b.animeFlag;
    case kCgKindAnime2:
      return a.fileName == b.fileName && a.animeStep == b.animeStep && a.animeFlag == b.animeFlag;
    case kCgKindColor:
      return a.paramA == b.paramA && a.paramB == b.paramB && a.paramC == b.paramC;
    case kCgKindNoise:
      return a.paramB == b.paramB && a.paramC == b.paramC;
    case kCgKindNoiseEx:
      return a.fileName == b.fileName && a.paramB == b.paramB && a.paramC == b.paramC;
    case kCgKindScrollX:
      return a.fileName == b.fileName && a.scrollSpeedX == b.scrollSpeedX;
    case kCgKindScrollY:
      return a.fileName == b.fileName && a.scrollSpeedY == b.scrollSpeedY;
    case kCgKindSand:
      return std::equal(a.sand, a.sand + 3, b.sand);
    case kCgKindRain:
      return std::equal(a.rain, a.rain + 3, b.rain);
    case kCgKindRainEx:
      return std::equal(a.rainEx, a.rainEx + 5, b.rainEx);
    case kCgKindAura:
      return a.fileName == b.fileName && a.auraNumber == b.auraNumber;
    case kCgKindZangeki:
      return std::equal(a.slash, a.slash + 3, b.slash);
    case kCgKindText:
      return a.fileName == b.fileName && a.paramA == b.paramA && a.paramB == b.paramB && a.paramC == b.paramC &&
             a.paramD == b.paramD && a.paramE == b.paramE && a.paramF == b.paramF;
    case kCgKindParticle1:
      return a.particleKind == b.particleKind && a.particleInfo == b.particleInfo;
    default:
      return false;
  }
}

// Copies what a kind is made from into a fresh record.
void CopyCreationParameters(const TalkCgImageManagerData::GraphicsData& from,
                            TalkCgImageManagerData::GraphicsData* to) {
  // Only creation fields are copied; position, motion, wave and the like keep their defaults.
  // SetData depends on this: it passes whole saved records to _Load, and the new record must not
  // claim a state that the setters have yet to apply. A new creation field belongs here as well,
  // or it would be lost in both the queue and the records.
  to->fileName = from.fileName;
  to->animeCount = from.animeCount;
  to->animeStep = from.animeStep;
  to->animeFlag = from.animeFlag;
  to->paramA = from.paramA;
  to->paramB = from.paramB;
  to->paramC = from.paramC;
  to->paramD = from.paramD;
  to->paramE = from.paramE;
  to->paramF = from.paramF;
  to->auraNumber = from.auraNumber;
  to->scrollSpeedX = from.scrollSpeedX;
  to->scrollSpeedY = from.scrollSpeedY;
  to->particleKind = from.particleKind;
  to->particleInfo = from.particleInfo;
  std::copy(from.sand, from.sand + 3, to->sand);
  std::copy(from.rain, from.rain + 3, to->rain);
  std::copy(from.rainEx, from.rainEx + 5, to->rainEx);
  std::copy(from.slash, from.slash + 3, to->slash);
}

// A new layer of class T, owned by *layer.
template <class T>
T* Held(std::unique_ptr<ITalkCgImageTaskBase>* layer) {
  // Ownership moves to *layer at once, so the raw pointer is only for the calls that follow, and a
  // failed load frees the object with *layer.
  auto made = std::make_unique<T>();
  T* raw = made.get();
  *layer = std::move(made);
  return raw;
}

}  // namespace

CTalkCgImageManager::CTalkCgImageManager(CConfigData* config, GameBase::CTexturePool* pool)
    : config_(config), pool_(pool) {
  // The factory and the thread id are in place before the loader can start, as _LoaderProc reads
  // the id first thing.
  tasks_.SetTransFactory(&factory_);
  creator_thread_id_ = ::GetCurrentThreadId();
  g3::CD3DDeviceCaps* caps = g3::CD3DDeviceReference::GetD3DDeviceCaps();
  // Without the loader, preloads stay queued with no object. _Load still finds such an entry,
  // removes it and builds the layer itself, so preloading then saves no time but changes no
  // result.
  if (caps != nullptr && caps->GetTotalTextureMemory() > kLoaderTextureMemory) {
    // Below the frame's threads: the software device draws on every core, and a frame
    // waits for its slowest band, so a build must never keep a raster thread off its core.
    loader_started_ = loader_.Start(THREAD_PRIORITY_LOWEST);
  }
  if (config_ != nullptr) config_->AddListener(this);
}

CTalkCgImageManager::~CTalkCgImageManager() {
  // Unregistered first, so that a settings change no longer calls into an object being taken down.
  if (config_ != nullptr) config_->RemoveListener(this);
  {
    // The stop request and the wake-up are made under the lock, because the loader resets wake_
    // under the same lock and only while it is running; otherwise its Reset could wipe out this
    // Set and leave it sleeping until the timeout.
    CCriticalLock lock(lock_);
    loader_.RequestStop();
    wake_.Set();
    Reset();
  }
  // Outside the lock on purpose: a loader that is just finishing a build needs lock_ to hand over
  // or drop its result, and waiting for it with the lock held would block both threads.
  loader_.Stop();
}

// With no configuration the effects count as switched on.
bool CTalkCgImageManager::_EffectsOn() const {
  return config_ == nullptr || config_->GetSetting(kConfigScreenEffects) != 0;
}

// ---- The task ----

void CTalkCgImageManager::Update() {
  _ShakeStep();
  tasks_.Update();
}

void CTalkCgImageManager::Draw() { tasks_.Draw(); }

void CTalkCgImageManager::Restore() {
  CCriticalLock lock(lock_);
  // The counter lets the loader notice a restore that came while it was building. That layer is
  // not in its entry yet, so the loop below cannot reach it, and _LoaderPass restores it on
  // comparing the counts.
  ++restores_;
  tasks_.Restore();
  for (PendingLoad& p : pending_) {
    if (p.object != nullptr) p.object->Restore();
  }
}

void CTalkCgImageManager::Suspend() {
  CCriticalLock lock(lock_);
  tasks_.Suspend();
}

void CTalkCgImageManager::Resume() {
  CCriticalLock lock(lock_);
  tasks_.Resume();
}

// ---- Building and loading ----

void CTalkCgImageManager::_Attach(ITalkCgImageTaskBase* layer) {
  // Has to come before a layer is loaded: the eye layer, for one, takes its pictures from the pool
  // set here and fails without it.
  layer->SetConfig(config_);
  layer->SetManager(this);
  layer->SetTexturePool(pool_);
}

// Returns a loaded layer that the caller owns, or null; a layer that failed to load is freed here
// by its unique_ptr. The loader thread calls this without lock_, possibly while another thread is
// in here too, so it must not touch pending_, data_ or tasks_.
ITalkCgImageTaskBase* CTalkCgImageManager::_Build(int kind, const GraphicsData& p) {
  std::unique_ptr<ITalkCgImageTaskBase> layer;
  bool loaded = false;
  switch (kind) {
    case kCgKindImage: {
      auto image = std::make_unique<CTalkCgImage>();
      _Attach(image.get());
      loaded = image->Load(p.fileName.c_str());
      layer = std::move(image);
      break;
    }
    case kCgKindAnime: {
      auto anime = std::make_unique<CTalkCgImageAnime>();
      _Attach(anime.get());
      loaded = anime->Load(p.fileName.c_str(), p.animeCount, p.animeFlag != 0);
      if (loaded) anime->SetFrameStep(p.animeStep);
      layer = std::move(anime);
      break;
    }
    case kCgKindAnime2: {
      auto anime = std::make_unique<CTalkCgImageAnime2>();
      _Attach(anime.get());
      loaded = anime->Load(p.fileName.c_str(), p.animeStep, p.animeFlag != 0);
      layer = std::move(anime);
      break;
    }
    case kCgKindColor: {
      auto color = std::make_unique<CTalkCgImageColor>();
      _Attach(color.get());
      // The record holds the colour in paramA and width and height in paramB and paramC, while
      // Create takes the colour last.
      loaded = color->Create(p.paramB, p.paramC, p.paramA);
      layer = std::move(color);
      break;
    }
    case kCgKindNoise: {
      auto* made = Held<CTalkCgImageNoise>(&layer);
      _Attach(made);
      loaded = made->Create(p.paramB, p.paramC);
      break;
    }
    case kCgKindNoiseEx: {
      auto* made = Held<CTalkCgImageNoiseEx>(&layer);
      _Attach(made);
      loaded = made->Create(p.fileName.c_str(), p.paramB, p.paramC);
      break;
    }
    case kCgKindScrollX: {
      auto* made = Held<CTalkCgImageScrollX>(&layer);
      _Attach(made);
      loaded = made->Create(p.fileName.c_str(), p.scrollSpeedX);
      break;
    }
    case kCgKindScrollY: {
      auto* made = Held<CTalkCgImageScrollY>(&layer);
      _Attach(made);
      loaded = made->Create(p.fileName.c_str(), p.scrollSpeedY);
      break;
    }
    case kCgKindSand: {
      auto* made = Held<CTalkCgImageSand>(&layer);
      _Attach(made);
      loaded = made->Create(p.sand[0], p.sand[1], p.sand[2]);
      break;
    }
    case kCgKindRain: {
      auto* made = Held<CTalkCgImageRain>(&layer);
      _Attach(made);
      loaded = made->Create(p.rain[0], p.rain[1], p.rain[2]);
      break;
    }
    case kCgKindRainEx: {
      // The second number is recorded and matched but makes no difference.
      auto* made = Held<CTalkCgImageRainEx>(&layer);
      _Attach(made);
      loaded = made->Create(p.rainEx[0], p.rainEx[2], p.rainEx[3], p.rainEx[4]);
      break;
    }
    case kCgKindAura: {
      auto* made = Held<CTalkCgImageAura>(&layer);
      _Attach(made);
      loaded = made->Load(p.fileName.c_str(), p.auraNumber);
      break;
    }
    case kCgKindText: {
      auto text = std::make_unique<CTalkCgImageText>();
      _Attach(text.get());
      // The arguments follow the order of LoadText (a, d, e, f, b, c), not the order of the
      // letters.
      loaded = text->Load(p.fileName.c_str(), p.paramA, p.paramD, p.paramE, p.paramF, p.paramB, p.paramC);
      layer = std::move(text);
      break;
    }
    case kCgKindGlasses2: {
      auto glasses = std::make_unique<CTalkCgImageGlasses2>();
      _Attach(glasses.get());
      loaded = glasses->Load(p.fileName.c_str());
      layer = std::move(glasses);
      break;
    }
    case kCgKindBoobAnime: {
      auto anime = std::make_unique<CTalkCgImageBoobAnime>();
      _Attach(anime.get());
      loaded = anime->Load(p.fileName.c_str(), false);
      layer = std::move(anime);
      break;
    }
    case kCgKindZangeki: {
      auto slash = std::make_unique<CTalkCgImageZangeki>();
      _Attach(slash.get());
      loaded = slash->Load(p.slash[0], p.slash[1], p.slash[2]);
      layer = std::move(slash);
      break;
    }
    case kCgKindMovie: {
      auto movie = std::make_unique<CTalkCgImageMovie>();
      _Attach(movie.get());
      loaded = movie->Load(p.fileName.c_str());
      layer = std::move(movie);
      break;
    }
    case kCgKindParticle1: {
      auto particle = std::make_unique<CTalkCgImageParticle1>();
      _Attach(particle.get());
      loaded = particle->Load(p.particleKind, p.particleInfo);
      // Warm-up: the emitter is already under way when the layer is first drawn.
      for (int i = 0; loaded && i < kParticleWarmUpdates; ++i) particle->Update();
      layer = std::move(particle);
      break;
    }
    case kCgKindEye: {
      auto eye = std::make_unique<CTalkCgImageEye>();
      _Attach(eye.get());
      loaded = eye->Load(p.fileName.c_str());
      layer = std::move(eye);
      break;
    }
    default:
      // Effect layers of kinds not built in this program make nothing.
      break;
  }
  if (loaded) return layer.release();
  // Every kind that names a file says which one failed (an author's typo shows at once).
  if (!p.fileName.empty()) TalkFileTrace("画像ロード失敗:%s", p.fileName.c_str());
  return nullptr;
}

// The common path of the Load and Begin calls. With now set, the layer joins the running task
// list; otherwise it goes into the next set of the transition. Returns false for a bad layer
// number, a failed build or a refused task.
bool CTalkCgImageManager::_Load(int layer, bool now, int kind, const GraphicsData& parameters) {
  if (!LayerInRange(layer)) return false;
  CCriticalLock lock(lock_);
  // A transition still running is finished before the next set is changed.
  if (!now && tasks_.IsInTransition()) tasks_.EndTransition();
  // The layer's old picture goes only once the new one is built: loading the picture the
  // layer already shows (a script going round on one command) then shares it from the pool
  // instead of reading the file again. A movie is never open twice.
  const bool buildFirst = kind != kCgKindMovie;
  if (!buildFirst) DeleteLayer(layer, now);

  std::unique_ptr<ITalkCgImageTaskBase> object;
  // A matching entry leaves the queue whether or not it has been built. If its object is still
  // null, the layer is built below instead, and clearing building_ makes the loader throw away the
  // copy it is working on.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->kind != kind || !SameParameters(kind, it->parameters, parameters)) continue;
    object = std::move(it->object);
    if (&*it == building_) building_ = nullptr;
    pending_.erase(it);
    break;
  }
  if (object == nullptr) object.reset(_Build(kind, parameters));
  // Runs before the result is checked, so a failed load still removes the old layer. It must also
  // come before data_.Add, since DeleteLayer removes the record filed under this layer number and
  // would take the new one with it.
  if (buildFirst) DeleteLayer(layer, now);
  if (object == nullptr) return false;

  GraphicsData record;
  record.inUse = 1;
  record.kind = kind;
  record.layer = layer;
  CopyCreationParameters(parameters, &record);
  data_.Add(record);

  ITalkCgImageTaskBase* task = object.release();
  // Layer 3 gets key 6. DeleteLayer has just moved its predecessor to key 7, so the even key is
  // free.
  const bool added = now ? tasks_.AddTask(task, 2 * layer, true) : tasks_.AddNextTask(task, 2 * layer, true);
  // A task the list refuses still belongs to this method.
  if (!added) delete task;
  // The layer replaced now goes now, not at the next frame: a script going round on a load
  // would otherwise keep every layer it replaced in the frame alive until the frame ends.
  if (now) tasks_.Flush();
  return added;
}

// Queues only, and returns true without knowing whether the file can be read: a failure shows
// later, when the loader drops the entry. A request equal to a queued one, built or not, adds
// nothing.
bool CTalkCgImageManager::_Preload(int kind, const GraphicsData& parameters) {
  CCriticalLock lock(lock_);
  for (const PendingLoad& p : pending_) {
    if (p.kind == kind && SameParameters(kind, p.parameters, parameters)) return true;
  }
  PendingLoad entry;
  entry.kind = kind;
  CopyCreationParameters(parameters, &entry.parameters);
  pending_.push_back(std::move(entry));
  wake_.Set();
  return true;
}

bool CTalkCgImageManager::LoadImage(int layer, bool now, const char* file) {
  GraphicsData p;
  // A null name becomes an empty one, since building a std::string from a null pointer is
  // undefined.
  p.fileName = file == nullptr ? "" : file;
  return _Load(layer, now, kCgKindImage, p);
}

bool CTalkCgImageManager::LoadAnime(int layer, bool now, const char* file, int animeCount, int animeStep,
                                    bool animeFlag) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  p.animeCount = animeCount;
  p.animeStep = animeStep;
  // Stored as exactly 0 or 1, so that SameParameters can compare the flags of a load and a preload
  // directly.
  p.animeFlag = animeFlag ? 1 : 0;
  return _Load(layer, now, kCgKindAnime, p);
}

bool CTalkCgImageManager::LoadAnime2(int layer, const char* file, int animeStep, bool animeFlag) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  p.animeStep = animeStep;
  p.animeFlag = animeFlag ? 1 : 0;
  // Takes no now argument: this kind enters through the next set.
  return _Load(layer, false, kCgKindAnime2, p);
}

bool CTalkCgImageManager::LoadColor(int layer, bool now, uint32_t color, int width, int height) {
  GraphicsData p;
  p.paramA = color;
  p.paramB = width;
  p.paramC = height;
  return _Load(layer, now, kCgKindColor, p);
}

namespace {

using GraphicsData = TalkCgImageManagerData::GraphicsData;

// The packing helpers below serve both the Begin or Load call and its Preload twin. As both fill
// the same fields in the same way, a preload is found again by SameParameters.
GraphicsData FileParameters(const char* file) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  return p;
}

GraphicsData NoiseParameters(const char* file, int b, int c) {
  GraphicsData p = FileParameters(file);
  p.paramB = b;
  p.paramC = c;
  return p;
}

// Only the chosen axis is written; the other keeps its default, and SameParameters looks only at
// the axis of the kind.
GraphicsData ScrollParameters(const char* file, bool x, float speed) {
  GraphicsData p = FileParameters(file);
  (x ? p.scrollSpeedX : p.scrollSpeedY) = speed;
  return p;
}

// The member pointer picks the array to fill: &GraphicsData::sand with 1, 2, 3 gives sand = {1, 2,
// 3} and leaves rain and slash at their defaults.
GraphicsData ThreeNumbers(int32_t (GraphicsData::*field)[3], int a, int b, int c) {
  GraphicsData p;
  (p.*field)[0] = a;
  (p.*field)[1] = b;
  (p.*field)[2] = c;
  return p;
}

GraphicsData RainExParameters(int a, int b, int c, int d, int e) {
  GraphicsData p;
  const int32_t values[5] = {a, b, c, d, e};
  std::copy(values, values + 5, p.rainEx);
  return p;
}

GraphicsData AuraParameters(const char* file, int auraNumber) {
  GraphicsData p = FileParameters(file);
  p.auraNumber = auraNumber;
  return p;
}

GraphicsData ParticleParameters(int particleKind, const ParticleInitializeInfo& info) {
  GraphicsData p;
  p.particleKind = particleKind;
  p.particleInfo = info;
  return p;
}

}  // namespace

bool CTalkCgImageManager::BeginNoise(int layer, bool now, int b, int c) {
  return _Load(layer, now, kCgKindNoise, NoiseParameters(nullptr, b, c));
}
bool CTalkCgImageManager::BeginNoiseEx(int layer, bool now, const char* file, int b, int c) {
  return _Load(layer, now, kCgKindNoiseEx, NoiseParameters(file, b, c));
}
bool CTalkCgImageManager::LoadScrollX(int layer, bool now, const char* file, float speed) {
  return _Load(layer, now, kCgKindScrollX, ScrollParameters(file, true, speed));
}
bool CTalkCgImageManager::LoadScrollY(int layer, bool now, const char* file, float speed) {
  return _Load(layer, now, kCgKindScrollY, ScrollParameters(file, false, speed));
}
bool CTalkCgImageManager::BeginSand(int layer, bool now, int a, int b, int c) {
  return _Load(layer, now, kCgKindSand, ThreeNumbers(&GraphicsData::sand, a, b, c));
}
bool CTalkCgImageManager::BeginRain(int layer, bool now, int a, int b, int c) {
  return _Load(layer, now, kCgKindRain, ThreeNumbers(&GraphicsData::rain, a, b, c));
}
bool CTalkCgImageManager::BeginRainEx(int layer, bool now, int a, int b, int c, int d, int e) {
  return _Load(layer, now, kCgKindRainEx, RainExParameters(a, b, c, d, e));
}
bool CTalkCgImageManager::LoadAura(int layer, bool now, const char* file, int auraNumber) {
  return _Load(layer, now, kCgKindAura, AuraParameters(file, auraNumber));
}
bool CTalkCgImageManager::LoadZangeki(int a, int b, int c) {
  // Slashes use one fixed layer, so a new one replaces the one before it.
  return _Load(kZangekiLayer, false, kCgKindZangeki, ThreeNumbers(&GraphicsData::slash, a, b, c));
}
bool CTalkCgImageManager::BeginMovie(int layer, bool now, const char* file) {
  return _Load(layer, now, kCgKindMovie, FileParameters(file));
}
bool CTalkCgImageManager::BeginParticle1(int layer, bool now, int particleKind, const ParticleInitializeInfo& info) {
  return _Load(layer, now, kCgKindParticle1, ParticleParameters(particleKind, info));
}
bool CTalkCgImageManager::LoadEye(int layer, const char* file) {
  // Goes in at once, with no transition, as do LoadGlasses2 and LoadBoobAnime.
  return _Load(layer, true, kCgKindEye, FileParameters(file));
}

bool CTalkCgImageManager::PreloadNoise(int b, int c) { return _Preload(kCgKindNoise, NoiseParameters(nullptr, b, c)); }
bool CTalkCgImageManager::PreloadNoiseEx(const char* file, int b, int c) {
  return _Preload(kCgKindNoiseEx, NoiseParameters(file, b, c));
}
bool CTalkCgImageManager::PreloadScrollX(const char* file, float speed) {
  return _Preload(kCgKindScrollX, ScrollParameters(file, true, speed));
}
bool CTalkCgImageManager::PreloadScrollY(const char* file, float speed) {
  return _Preload(kCgKindScrollY, ScrollParameters(file, false, speed));
}
bool CTalkCgImageManager::PreloadSand(int a, int b, int c) {
  return _Preload(kCgKindSand, ThreeNumbers(&GraphicsData::sand, a, b, c));
}
bool CTalkCgImageManager::PreloadRain(int a, int b, int c) {
  return _Preload(kCgKindRain, ThreeNumbers(&GraphicsData::rain, a, b, c));
}
bool CTalkCgImageManager::PreloadRainEx(int a, int b, int c, int d, int e) {
  return _Preload(kCgKindRainEx, RainExParameters(a, b, c, d, e));
}
bool CTalkCgImageManager::PreloadAura(const char* file, int auraNumber) {
  return _Preload(kCgKindAura, AuraParameters(file, auraNumber));
}
bool CTalkCgImageManager::PreloadZangeki(int a, int b, int c) {
  return _Preload(kCgKindZangeki, ThreeNumbers(&GraphicsData::slash, a, b, c));
}
bool CTalkCgImageManager::PreloadParticle1(int particleKind, const ParticleInitializeInfo& info) {
  return _Preload(kCgKindParticle1, ParticleParameters(particleKind, info));
}
bool CTalkCgImageManager::PreloadEye(const char* file) { return _Preload(kCgKindEye, FileParameters(file)); }

bool CTalkCgImageManager::LoadText(int layer, bool now, const char* file, uint32_t a, uint32_t d, int e, int f, int b,
                                   int c) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  p.paramA = a;
  p.paramD = d;
  p.paramE = e;
  p.paramF = f;
  p.paramB = b;
  p.paramC = c;
  return _Load(layer, now, kCgKindText, p);
}

bool CTalkCgImageManager::LoadGlasses2(int layer, const char* file) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  return _Load(layer, true, kCgKindGlasses2, p);
}

bool CTalkCgImageManager::LoadBoobAnime(int layer, const char* file) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  return _Load(layer, true, kCgKindBoobAnime, p);
}

bool CTalkCgImageManager::PreloadImage(const char* file) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  return _Preload(kCgKindImage, p);
}

bool CTalkCgImageManager::PreloadAnime(const char* file, int animeCount, int animeStep, bool animeFlag) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  p.animeCount = animeCount;
  p.animeStep = animeStep;
  p.animeFlag = animeFlag ? 1 : 0;
  return _Preload(kCgKindAnime, p);
}

bool CTalkCgImageManager::PreloadAnime2(const char* file, int animeStep, bool animeFlag) {
  GraphicsData p;
  p.fileName = file == nullptr ? "" : file;
  p.animeStep = animeStep;
  p.animeFlag = animeFlag ? 1 : 0;
  return _Preload(kCgKindAnime2, p);
}

// ---- Layers ----

void CTalkCgImageManager::DeleteLayer(int layer, bool now) {
  if (!LayerInRange(layer)) return;
  CCriticalLock lock(lock_);
  if (now) {
    // The task may outlive this call, until a flush or the end of a fade, so it is moved to the
    // odd key below in both cases. For layer 3 that is key 6 to key 7, which frees 6 for a
    // successor.
    tasks_.EraseTaskById(2 * layer);
  } else {
    if (tasks_.IsInTransition()) tasks_.EndTransition();
    tasks_.RemoveTaskById(2 * layer);
  }
  tasks_.ChangeTaskId(2 * layer, 2 * layer + 1);
  // The record goes at once, even while the picture is fading, so saved data does not bring back a
  // layer that is on its way out.
  data_.Remove(layer);
}

void CTalkCgImageManager::DeleteAllLayers(bool now) {
  CCriticalLock lock(lock_);
  if (!now && tasks_.IsInTransition()) tasks_.EndTransition();
  // The keys are gathered first because the second loop erases and renames tasks, which could
  // upset a walk by index.
  std::vector<int> keys;
  const int count = tasks_.GetTaskCount();
  for (int i = 0; i < count; ++i) keys.push_back(tasks_.GetTaskIdAt(i));
  for (int k : keys) {
    // Odd keys are layers already leaving. The test is against 0 and not 1 because a negative odd
    // key gives -1: -3 % 2 is -1.
    if (k % 2 != 0) continue;
    if (now) {
      tasks_.EraseTaskById(k);
    } else {
      tasks_.RemoveTaskById(k);
    }
    tasks_.ChangeTaskId(k, k + 1);
  }
  data_.layers.clear();
}

ITalkCgImageTaskBase* CTalkCgImageManager::FindLayer(int layer) {
  if (!LayerInRange(layer)) return nullptr;
  CCriticalLock lock(lock_);
  // Looks up the even key only, so a layer that is fading out is not found. The list keeps
  // ownership, and the pointer must not be used after the layer is deleted or replaced. The cast
  // relies on the tasks here being talk layers.
  return static_cast<ITalkCgImageTaskBase*>(tasks_.GetTask(2 * layer));
}

void CTalkCgImageManager::ClearPendingLoads() {
  CCriticalLock lock(lock_);
  // Cleared together with the queue: it points into an entry that is about to be destroyed, and
  // null tells the loader to drop what it is building.
  building_ = nullptr;
  pending_.clear();
}

int CTalkCgImageManager::GetPendingCount() {
  CCriticalLock lock(lock_);
  // Counts entries still waiting as well as built ones not yet taken by a load.
  return static_cast<int>(pending_.size());
}

bool CTalkCgImageManager::IsLoaderBuilding() {
  CCriticalLock lock(lock_);
  // Tells whether a queued entry is being built. It turns false as soon as that entry is taken or
  // cleared, even if the thread is still busy with the discarded build.
  return building_ != nullptr;
}

int CTalkCgImageManager::GetBuiltPendingCount() {
  CCriticalLock lock(lock_);
  return static_cast<int>(
      std::count_if(pending_.begin(), pending_.end(), [](const PendingLoad& p) { return p.object != nullptr; }));
}

void CTalkCgImageManager::Reset() {
  CCriticalLock lock(lock_);
  // The transition is ended first, so that the deletions below work on a settled task list. The
  // pending queue goes last, which also cancels a build in progress.
  tasks_.EndTransition();
  FadeMotionBlur(0);
  StopShake(false);
  DeleteAllLayers(true);
  ClearPendingLoads();
}

TalkCgImageManagerData CTalkCgImageManager::GetData() {
  CCriticalLock lock(lock_);
  // The motion frame advances inside the layer, so it is read back into the record just before the
  // copy is returned. Layers without a playing motion keep the frame recorded earlier.
  for (GraphicsData& record : data_.layers) {
    if (record.inUse == 0) continue;
    ITalkCgImageTaskBase* layer = FindLayer(record.layer);
    if (layer != nullptr && layer->IsMotionPlaying()) record.motionFrame = layer->GetMotionFrame();
  }
  return data_;
}

void CTalkCgImageManager::SetData(const TalkCgImageManagerData& given) {
  CCriticalLock lock(lock_);
  // The caller may hand in our own records, which the rebuild rewrites.
  const TalkCgImageManagerData saved = given;
  // Clears the layers and the queue, so everything below is built afresh from the copy.
  Reset();
  for (const GraphicsData& r : saved.layers) {
    if (r.inUse == 0) continue;
    const int n = r.layer;
    // Animations of the second kind and slash effects are not rebuilt.
    if (r.kind == kCgKindAnime2 || r.kind == kCgKindZangeki) continue;
    if (r.kind < kCgKindImage || r.kind > kCgKindBoobAnime) {
      Base::Auxiliary::DebugPrint("CTalkCgImageManager::SetData() 未知の種類のレイヤーです : レイヤー %d 種類 %d", n,
                                  static_cast<int>(r.kind));
      continue;
    }
    // _Load writes a new record with creation values only; the setters below apply the rest to the
    // layer. If one layer fails to load, the others are still rebuilt.
    if (!_Load(n, true, r.kind, r)) continue;
    SetShowMotion(n, r.showMotion[0], r.showMotion[1]);
    SetHideMotion(n, r.hideMotion[0], r.hideMotion[1]);
    // Comes after the show motion is set and before the placement calls, so a layer saved as shown
    // is finished first and then put at its saved position, angle and scale.
    if (r.shown != 0) FinishShow(n);
    SetPosition(n, r.setPosition[0], r.setPosition[1]);
    SetRotate(n, r.angle, r.rotationCentre[0], r.rotationCentre[1]);
    SetMatrix(n, r.matrix);
    SetScale(n, r.scale[0], r.scale[1], r.scaleCentre[0], r.scaleCentre[1]);
    SetBright(n, r.bright);
    SetBlur(n, r.blur);
    SetBlendMode(n, r.blendMode);
    if (r.playing != 0) {
      // The order matters: the text is given, the motion is started, and only then is it moved to
      // the saved frame.
      SetMotionText(n, r.motionText.c_str());
      StartMotion(n, r.loop != 0);
      SetMotionFrame(n, r.motionFrame);
    }
    if (r.waveOn != 0) {
      SetWave(n, true);
      SetWaveSpeed(n, r.waveSpeed);
      SetWavePitch(n, r.wavePitch);
      SetWaveAmplitude(n, r.waveAmplitude);
    }
  }
  // Shake kinds 4, 5 and 8 are not started again from saved data.
  if (saved.shakeOn != 0 && saved.shakeKind != 4 && saved.shakeKind != 5 && saved.shakeKind != 8) {
    StartShake(saved.shakeKind, saved.shakeStrength);
  }
  if (saved.blurOn != 0) StartMotionBlur(saved.blurLevel);
}

void CTalkCgImageManager::DrawLayersForCapture() {
  CCriticalLock lock(lock_);
  std::vector<int> keys;
  const int count = tasks_.GetTaskCount();
  for (int i = 0; i < count; ++i) keys.push_back(tasks_.GetTaskIdAt(i));
  // The list's own order is not relied on: sorting by key draws the layers from the lowest number
  // to the highest, so higher ones land on top. Odd keys, the layers fading out, are left out of
  // the capture.
  std::sort(keys.begin(), keys.end());
  for (int k : keys) {
    if (k % 2 != 0) continue;
    auto* layer = static_cast<ITalkCgImageTaskBase*>(tasks_.GetTask(k));
    if (layer != nullptr) layer->DrawForCapture();
  }
}

void CTalkCgImageManager::OnUpdateConfig(CConfigData& /*config*/) {
  CCriticalLock lock(lock_);
  // data_ holds the blur the scene asked for, whatever the setting says. Switching effects off
  // stops only the running blur; switching them on again starts it from the recorded level.
  if (data_.blurOn != 0 && _EffectsOn() && !tasks_.IsMotionBlurActive()) {
    tasks_.StartMotionBlur(data_.blurLevel);
  } else if (tasks_.IsMotionBlurActive() && !_EffectsOn()) {
    tasks_.StopMotionBlur();
  }
}

// ---- The loader thread ----

void CTalkCgImageManager::_LoaderProc() {
  // Done once, before any layer is built on this thread.
  Base::AppFrame::AttachCurrentThreadToApp(creator_thread_id_);
  while (loader_.IsRunning()) {
    _LoaderPass();
    // Waits for a preload to set wake_, or for the timeout. While unbuilt entries remain the event
    // is left set, so the next pass follows at once.
    wake_.Wait(kLoaderWaitMs);
  }
}

// Builds the first queued entry that builds. The lock is held only to pick the entry and to
// hand the layer over, not while its file is read and uploaded, so the update thread's
// operations (a preload of the look-ahead, a picture command) never wait for a build.
void CTalkCgImageManager::_LoaderPass() {
  // One pass hands over at most one layer. Failed or discarded builds do not end it; the loop goes
  // on to the next entry until one succeeds or none is left.
  while (loader_.IsRunning()) {
    int kind = 0;
    GraphicsData parameters;
    uint32_t restores = 0;
    {
      CCriticalLock lock(lock_);
      auto it = std::find_if(pending_.begin(), pending_.end(),
                             [](const PendingLoad& p) { return p.object == nullptr; });
      if (it == pending_.end()) {
        // Reset under the lock that _Preload holds when it adds an entry and sets the event, so a
        // new entry cannot slip in between the search and this call. The running test keeps the
        // destructor's wake-up alive.
        if (loader_.IsRunning()) wake_.Reset();
        return;
      }
      // Entries must keep their address while others are added or erased, since this pointer is
      // compared again after the build.
      building_ = &*it;
      kind = it->kind;
      // A copy, because the entry may be taken or cleared once the lock is left.
      parameters = it->parameters;
      restores = restores_;
    }
    std::unique_ptr<ITalkCgImageTaskBase> object(_Build(kind, parameters));
    // Declared before the lock, and locals are destroyed in reverse order, so the discarded layer
    // is freed after the lock is released and its cleanup holds up no one.
    std::unique_ptr<ITalkCgImageTaskBase> dropped;  // destroyed once the lock is left
    CCriticalLock lock(lock_);
    if (building_ == nullptr) {
      // Taken by a load (which built its own) or cleared while this one was built.
      dropped = std::move(object);
      continue;
    }
    // The entry is certain to be found: _Load and ClearPendingLoads set building_ to null whenever
    // they remove it.
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return &p == building_; });
    building_ = nullptr;
    if (object == nullptr) {
      // A failed entry is removed rather than tried again at each pass; a later load of the same
      // picture makes its own attempt.
      pending_.erase(it);
      continue;
    }
    // A restore ran while this layer was being built outside the queue, so it is made up for here,
    // before the layer can be taken.
    if (restores != restores_) object->Restore();
    it->object = std::move(object);
    const bool left = std::any_of(pending_.begin(), pending_.end(),
                                  [](const PendingLoad& p) { return p.object == nullptr; });
    // The event is cleared only when nothing is left to build. With three entries queued, it stays
    // set after the first and second and is reset after the third.
    if (loader_.IsRunning() && !left) wake_.Reset();
    return;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
