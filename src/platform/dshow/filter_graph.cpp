// The filter graph: a movie source (demuxer and decoders in one), the program's renderer
// and the movie's sound, driven by one streaming thread per running graph.
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dshow/movie_decoder.h"
#include "platform/dshow/movie_sound.h"
#include "platform/kernel/clock_wait.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/text_encoding.h"

namespace platform::dshow {
namespace {

// How long the streaming thread sleeps at most between looks at its work (the sound ring
// needs topping up well within its one-second lead).
constexpr DWORD kMaxWaitMs = 100;

// Test settings shared by all graphs of the process. The mutex guards them because graphs and a
// test may use them from different threads; fail_counts is indexed by the DirectShowCall value, so
// a new enumerator needs a longer array.
struct Hooks {
  std::mutex mutex;
  int fail_counts[4] = {0, 0, 0, 0};
  MovieRowOrder row_order = MovieRowOrder::kBottomUp;
  int live_graphs = 0;
};

Hooks& GetHooks() {
  // Created on first use and never deleted, so a graph destroyed while static objects go down can
  // still lock the mutex and lower the count.
  static Hooks* hooks = new Hooks;
  return *hooks;
}

bool ShouldFail(DirectShowCall call) {
  Hooks& h = GetHooks();
  std::lock_guard<std::mutex> guard(h.mutex);
  // A count of 2 fails two calls and then lets calls through. A negative count is not lowered, so
  // it goes on failing until it is set again.
  int& count = h.fail_counts[static_cast<int>(call)];
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}

// One frame handed to the renderer.
class MediaSample final : public IMediaSample {
 public:
  // Takes over the pixel bytes, so no frame is copied on its way to the renderer.
  MediaSample(std::vector<BYTE> bits, REFERENCE_TIME start, REFERENCE_TIME end)
      : bits_(std::move(bits)), start_(start), end_(end) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IMediaSample) && !IsEqualGUID(iid, IidUnknown())) return E_NOINTERFACE;
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // The pointer leads into the sample's own buffer and lasts as long as the sample does; a
  // renderer that keeps it past Receive must hold a reference.
  HRESULT GetPointer(BYTE** buffer) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = bits_.data();
    return S_OK;
  }
  LONG GetSize() override { return static_cast<LONG>(bits_.size()); }
  LONG GetActualDataLength() override { return static_cast<LONG>(bits_.size()); }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (start == nullptr || end == nullptr) return E_POINTER;
    *start = start_;
    *end = end_;
    return S_OK;
  }

 private:
  ~MediaSample() = default;
  // Starts at 1 for the creator; Deliver gives that reference up after Receive.
  std::atomic<ULONG> refs_{1};
  std::vector<BYTE> bits_;
  REFERENCE_TIME start_;
  REFERENCE_TIME end_;
};

class SourceFilter;

// The source's pin "Output". Its references are the filter's.
class SourcePin final : public IPin {
 public:
  explicit SourcePin(SourceFilter* filter) : filter_(filter) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (direction == nullptr) return E_POINTER;
    *direction = PINDIR_OUTPUT;
    return S_OK;
  }
  HRESULT ConnectedTo(IPin** pin) override { return peer_.Get(pin); }
  // The source keeps no type of its own and asks the connected input pin for the one it accepted.
  // The result is cleared first, so a failed call leaves no stale format pointer behind.
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    *type = AM_MEDIA_TYPE{};
    IPin* peer = nullptr;
    HRESULT hr = peer_.Get(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->ConnectionMediaType(type);
    // Get added a reference for this call, which has to be returned whether or not the peer had a
    // type.
    peer->Release();
    return hr;
  }
  HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_FAIL; }  // an output pin
  HRESULT Disconnect() override { return peer_.Clear(); }
  HRESULT EndOfStream() override { return E_FAIL; }

  SourceFilter* Filter() const { return filter_; }
  void SetPeer(IPin* peer) { peer_.Set(peer); }

 private:
  // Held without a reference: the pin is a member of the filter, and counting its own owner would
  // keep both alive for ever.
  SourceFilter* filter_;
  PinPeer peer_;
};

// A movie file, opened and probed; the decoder goes with it.
class SourceFilter final : public IBaseFilter {
 public:
  explicit SourceFilter(std::unique_ptr<MovieDecoder> decoder) : decoder_(std::move(decoder)), pin_(this) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IBaseFilter) && !IsEqualGUID(iid, IidUnknown())) return E_NOINTERFACE;
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // State calls do nothing here, since the graph's streaming thread pulls pictures and sound
  // straight from the decoder.
  HRESULT Stop() override { return S_OK; }
  HRESULT Pause() override { return S_OK; }
  HRESULT Run(REFERENCE_TIME) override { return S_OK; }
  HRESULT GetState(DWORD, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = State_Stopped;
    return S_OK;
  }
  HRESULT FindPin(LPCWSTR id, IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    if (id == nullptr || WideToUtf8(id) != "Output") return VFW_E_NOT_FOUND;
    // Tested after the name, so that asking for some other pin does not use up a forced failure.
    if (ShouldFail(DirectShowCall::kSourceOutputPin)) return VFW_E_NOT_FOUND;
    *pin = &pin_;
    // The caller's reference on the pin is a reference on the whole filter; Release on the pin
    // gives it back.
    AddRef();
    return S_OK;
  }

  MovieDecoder* Decoder() { return decoder_.get(); }
  SourcePin* OutputPin() { return &pin_; }

 private:
  ~SourceFilter() { pin_.Disconnect(); }
  std::atomic<ULONG> refs_{1};
  std::unique_ptr<MovieDecoder> decoder_;
  SourcePin pin_;
};

HRESULT SourcePin::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IPin) && !IsEqualGUID(iid, IidUnknown())) return E_NOINTERFACE;
  *object = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}
ULONG SourcePin::AddRef() { return filter_->AddRef(); }
ULONG SourcePin::Release() { return filter_->Release(); }

REFTIME ToSeconds(REFERENCE_TIME t) { return static_cast<REFTIME>(t) / static_cast<REFTIME>(kUnitsPerSecond); }
// Adding a half before the cast rounds to the nearest unit for times from zero up; the cast alone
// would cut the fraction off.
REFERENCE_TIME FromSeconds(REFTIME s) { return static_cast<REFERENCE_TIME>(s * static_cast<REFTIME>(kUnitsPerSecond) + 0.5); }

// Milliseconds (at least 1) until `later`, from `now`, in stream units.
DWORD MillisecondsUntil(REFERENCE_TIME later, REFERENCE_TIME now) {
  REFERENCE_TIME units = later - now;
  // Rounds up so the thread does not wake before the time is reached: 15000 units make 2 ms. The
  // clamp then turns 0 into 1, which avoids a busy loop, and 250 into 100, after which the caller
  // looks again.
  REFERENCE_TIME ms = (units + 9999) / 10000;
  return static_cast<DWORD>(std::clamp<REFERENCE_TIME>(ms, 1, kMaxWaitMs));
}

struct Event {
  LONG code;
  LONG_PTR param1;
  LONG_PTR param2;
};

// One object behind five interfaces. Connect ties a source to a renderer and Run starts a thread
// in StreamLoop, which decodes, delivers and reports the end. Run, Pause and Stop change state_
// and raise generation_; the thread answers by copying it to acknowledged_, and Run and Pause wait
// for that. Methods ending in Locked expect mutex_ to be held. FillSoundUnlocked is also entered
// with the lock held, but gives it up while it works.
class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEvent,
                          public IMediaPosition,
                          public IBasicAudio {
 public:
  FilterGraph() {
    Hooks& h = GetHooks();
    std::lock_guard<std::mutex> guard(h.mutex);
    ++h.live_graphs;
  }

  // --- IUnknown ---
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Every base has its own vtable pointer, so each interface needs its own cast. IUnknown goes
    // through IGraphBuilder each time, because callers compare IUnknown pointers to tell whether
    // two interfaces belong to one object.
    if (IsEqualGUID(iid, IID_IGraphBuilder) || IsEqualGUID(iid, IidUnknown())) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (IsEqualGUID(iid, IID_IMediaControl)) {
      *object = static_cast<IMediaControl*>(this);
    } else if (IsEqualGUID(iid, IID_IMediaEvent)) {
      *object = static_cast<IMediaEvent*>(this);
    } else if (IsEqualGUID(iid, IID_IMediaPosition)) {
      *object = static_cast<IMediaPosition*>(this);
    } else if (IsEqualGUID(iid, IID_IBasicAudio)) {
      *object = static_cast<IBasicAudio*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // --- IGraphBuilder ---
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    // A filter may be in the list once; a second entry would hold a second reference that a single
    // RemoveFilter leaves behind.
    for (const Entry& e : filters_)
      if (e.filter == filter) return E_INVALIDARG;
    filter->AddRef();
    filters_.push_back({filter, name != nullptr ? WideToUtf8(name) : std::string()});
    return S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    if (filter == nullptr) return E_POINTER;
    bool connected = false;
    {
      // The lock is held just for the comparison, because Stop and Disconnect take it themselves
      // and the mutex is not recursive.
      std::lock_guard<std::mutex> guard(mutex_);
      connected = filter == renderer_ || filter == source_;
    }
    if (connected) {
      // Stop comes before Disconnect: the streaming thread uses the source and renderer pointers
      // without the lock, so it must have ended before they are cleared.
      Stop();
      Disconnect();
    }
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
      if (it->filter == filter) {
        filters_.erase(it);
        filter->Release();
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  }

  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
    if (name == nullptr || filter == nullptr) return E_POINTER;
    *filter = nullptr;
    std::string wanted = WideToUtf8(name);
    std::lock_guard<std::mutex> guard(mutex_);
    // Names need not be unique; the filter added first wins.
    for (const Entry& e : filters_) {
      if (e.name == wanted) {
        *filter = e.filter;
        e.filter->AddRef();
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  }

  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override {
    if (file == nullptr || filter == nullptr) return E_POINTER;
    *filter = nullptr;
    if (ShouldFail(DirectShowCall::kAddSourceFilter)) {
      MovieDebugLine("AddSourceFilter refused (test)");
      return E_FAIL;
    }
    SourceFilter* source = nullptr;
    HRESULT hr = OpenSource(file, &source);
    if (FAILED(hr)) return hr;
    // The list takes a reference of its own, so on success the filter has two: one for the graph
    // and one for the caller.
    hr = AddFilter(source, name != nullptr ? name : file);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *filter = source;  // the reference made with it goes to the caller
    return S_OK;
  }

  HRESULT Render(IPin* output) override {
    if (output == nullptr) return E_POINTER;
    if (ShouldFail(DirectShowCall::kRender)) {
      MovieDebugLine("Render refused (test)");
      return E_FAIL;
    }
    // The decoder is reached through the concrete pin class, so a pin implemented elsewhere cannot
    // be rendered even if it is an output pin.
    auto* pin = dynamic_cast<SourcePin*>(output);
    if (pin == nullptr) {
      MovieDebugLine("Render: not the output pin of a movie source");
      return VFW_E_CANNOT_RENDER;
    }
    return Connect(pin->Filter());
  }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR play_list) override {
    if (file == nullptr) return E_POINTER;
    if (play_list != nullptr) return E_INVALIDARG;
    if (ShouldFail(DirectShowCall::kRenderFile)) {
      MovieDebugLine("RenderFile refused (test)");
      return E_FAIL;
    }
    SourceFilter* source = nullptr;
    HRESULT hr = OpenSource(file, &source);
    if (FAILED(hr)) return hr;
    hr = AddFilter(source, file);
    if (SUCCEEDED(hr)) {
      hr = Connect(source);
      // A source that found no renderer is taken out again, so a failed call leaves the filter
      // list as it was.
      if (FAILED(hr)) RemoveFilter(source);
    }
    // Gives up the reference from OpenSource; after success the list and the connection keep the
    // source alive.
    source->Release();
    return hr;
  }

  // --- IMediaControl ---
  HRESULT Run() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State_Running) return S_OK;
    IBaseFilter* renderer = renderer_;
    lock.unlock();
    // The renderer takes samples only while it runs, so it runs before the first one comes.
    if (renderer != nullptr) renderer->Run(0);
    lock.lock();
    // Checked again because another thread may have started the graph while the lock was open for
    // the renderer's Run.
    if (state_ == State_Running) return S_OK;
    // A thread told to quit may still be joinable. It has to be gone before quit_ is cleared
    // below, or it could miss the order and carry on beside a new one.
    JoinFinishedThreadLocked(lock);
    // From here the position is computed as run_position_ plus the time since run_clock_, so both
    // are set before the state changes to running.
    run_position_ = position_;
    run_clock_ = timeGetTime();
    state_ = State_Running;
    ++generation_;
    // After a pause the old thread is still waiting and is used again. Without a renderer there is
    // nothing to stream, and the graph just counts time.
    if (renderer_ != nullptr && !thread_.joinable()) {
      quit_ = false;
      exited_ = false;
      thread_ = std::thread([this] { StreamLoop(); });
    }
    cv_.notify_all();
    WaitAcknowledgedLocked(lock);
    return S_OK;
  }

  HRESULT Pause() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State_Paused) return S_OK;
    // Read while the state is still running; once state_ changes, PositionLocked would return the
    // old stored value.
    if (state_ == State_Running) position_ = PositionLocked();
    state_ = State_Paused;
    ++generation_;
    cv_.notify_all();
    // Once this returns, no frame is inside Receive, so the renderer can be paused below without a
    // sample on its way. A renderer that blocks in DoRenderSample until the pausing thread goes on
    // would therefore deadlock.
    WaitAcknowledgedLocked(lock);
    IBaseFilter* renderer = renderer_;
    lock.unlock();
    if (renderer != nullptr) renderer->Pause();
    return S_OK;
  }

  HRESULT Stop() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ != State_Stopped) {
      // The position is kept, not rewound, so a Run after Stop goes on from here with the pictures
      // already decoded.
      if (state_ == State_Running) position_ = PositionLocked();
      state_ = State_Stopped;
      // Unlike a pause, a stop ends the thread; the join below also makes sure that no delivery is
      // in progress when the renderer is stopped.
      quit_ = true;
      ++generation_;
      cv_.notify_all();
    }
    JoinFinishedThreadLocked(lock);
    IBaseFilter* renderer = renderer_;
    lock.unlock();
    if (renderer != nullptr) renderer->Stop();
    return S_OK;
  }

  HRESULT GetState(LONG, OAFilterState* state) override {
    if (state == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *state = state_;
    return S_OK;
  }

  // --- IMediaEvent ---
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) override {
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock<std::mutex> lock(mutex_);
    // Any negative time means waiting without limit.
    DWORD wait = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    if (!WaitOnClock(lock, cv_, [this] { return !events_.empty(); }, wait)) return E_ABORT;
    // Each event is handed out once; with several waiting threads one of them gets it.
    Event e = events_.front();
    events_.pop_front();
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
  }

  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  HRESULT WaitForCompletion(LONG milliseconds, LONG* code) override {
    if (code == nullptr) return E_POINTER;
    std::unique_lock<std::mutex> lock(mutex_);
    DWORD wait = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    *code = 0;
    // Looks at the flag and leaves the queue alone, so EC_COMPLETE can still be fetched with
    // GetEvent afterwards, and a second wait returns at once.
    if (!WaitOnClock(lock, cv_, [this] { return complete_; }, wait)) return E_ABORT;
    *code = EC_COMPLETE;
    return S_OK;
  }

  // --- IMediaPosition ---
  HRESULT get_Duration(REFTIME* length) override {
    if (length == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    if (source_ == nullptr) return VFW_E_NOT_CONNECTED;
    *length = ToSeconds(duration_);
    return S_OK;
  }

  // Seeking is not offered: the player only ever plays a movie from its start.
  HRESULT put_CurrentPosition(REFTIME) override { return E_NOTIMPL; }

  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (time == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *time = ToSeconds(PositionLocked());
    return S_OK;
  }

  HRESULT get_StopTime(REFTIME* time) override {
    if (time == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *time = ToSeconds(EndLocked());
    return S_OK;
  }

  HRESULT put_StopTime(REFTIME time) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (state_ == State_Running) {
      // Keep the position where it is, whatever the new end does to the clamp.
      run_position_ = PositionLocked();
      run_clock_ = timeGetTime();
    }
    // Negative times become 0, since a negative stop_time_ means that none is set.
    stop_time_ = std::max<REFERENCE_TIME>(0, FromSeconds(time));
    // Moving the end beyond the current position reopens a completed movie. If it completed at 10
    // s and the stop time becomes 15 s, the flag is cleared and waiting for completion blocks
    // again.
    if (complete_ && EndLocked() > PositionLocked()) complete_ = false;
    // Wakes the streaming thread, whose present sleep was worked out from the old end.
    wake_ = true;
    cv_.notify_all();
    return S_OK;
  }

  // --- IBasicAudio ---
  HRESULT put_Volume(LONG volume) override {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    // Stored even when no sound exists yet; Connect applies the value to the sound it creates.
    volume_ = volume;
    if (sound_ != nullptr) sound_->SetVolume(volume);
    return S_OK;
  }
  HRESULT get_Volume(LONG* volume) override {
    if (volume == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *volume = volume_;
    return S_OK;
  }
  HRESULT put_Balance(LONG balance) override {
    if (balance < DSBPAN_LEFT || balance > DSBPAN_RIGHT) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    balance_ = balance;
    if (sound_ != nullptr) sound_->SetPan(balance);
    return S_OK;
  }
  HRESULT get_Balance(LONG* balance) override {
    if (balance == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *balance = balance_;
    return S_OK;
  }

 private:
  struct Entry {
    IBaseFilter* filter;
    std::string name;
  };

  ~FilterGraph() {
    // Stopping joins the thread, after which the connection and the list can be released without
    // anything still using them.
    Stop();
    // Only when the last reference went on the streaming thread itself (a renderer must not
    // do that); the thread cannot be joined from inside.
    if (thread_.joinable()) thread_.detach();
    Disconnect();
    for (Entry& e : filters_) e.filter->Release();
    Hooks& h = GetHooks();
    std::lock_guard<std::mutex> guard(h.mutex);
    --h.live_graphs;
  }

  // Opens the file named in UTF-16 Windows form; the new filter has one reference.
  HRESULT OpenSource(LPCWSTR file, SourceFilter** source) {
    // The path translation is given the name in Shift-JIS, and the same form is kept for messages.
    std::string name = Utf8ToSjis(WideToUtf8(file));
    std::string host;
    struct stat st {};
    // A directory or device is refused here and reported as a file not found, before the decoder
    // sees it.
    if (!TranslatePath(name, &host) || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      MovieDebugLine("cannot open \"" + name + "\": file not found");
      return VFW_E_NOT_FOUND;
    }
    auto decoder = std::make_unique<MovieDecoder>();
    std::string error;
    if (!decoder->Open(host, &error)) {
      MovieDebugLine("cannot open \"" + name + "\": " + error);
      return VFW_E_INVALID_FILE_FORMAT;
    }
    *source = new SourceFilter(std::move(decoder));
    source_name_ = name;
    return S_OK;
  }

  // Builds the path from the source to a renderer of the graph that takes the pictures,
  // and the movie's sound.
  HRESULT Connect(SourceFilter* source) {
    std::vector<IBaseFilter*> candidates;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      // A graph carries one connection at a time, made while stopped, so the streaming thread
      // never sees the pointers change under it.
      if (renderer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
      if (state_ != State_Stopped) return VFW_E_WRONG_STATE;
      bool member = false;
      for (const Entry& e : filters_) {
        member |= e.filter == source;
        if (dynamic_cast<CBaseVideoRenderer*>(e.filter) != nullptr) {
          // The lock is dropped before the renderers are asked, so a reference keeps each
          // candidate alive should it be removed in the meantime.
          e.filter->AddRef();
          candidates.push_back(e.filter);
        }
      }
      // A source that belongs to another graph, or was removed from this one, is refused, and the
      // references taken so far are returned.
      if (!member) {
        for (IBaseFilter* f : candidates) f->Release();
        return VFW_E_NOT_FOUND;
      }
    }
    MovieDecoder* decoder = source->Decoder();
    const bool top_down = [] {
      Hooks& h = GetHooks();
      std::lock_guard<std::mutex> guard(h.mutex);
      return h.row_order == MovieRowOrder::kTopDown;
    }();
    std::string error;
    HRESULT hr = S_OK;
    // Picture decoding is started before a renderer is asked, and a failure skips the search below
    // but still passes through the release of the candidates.
    if (!decoder->HasVideo()) {
      error = "no picture stream";
      hr = VFW_E_CANNOT_RENDER;
    } else if (!decoder->StartVideo(top_down, &error)) {
      hr = VFW_E_UNSUPPORTED_STREAM;
    }
    CMediaType type;
    if (SUCCEEDED(hr)) type = PictureType(*decoder, top_down);
    IBaseFilter* renderer = nullptr;
    IPin* renderer_pin = nullptr;
    for (IBaseFilter* candidate : candidates) {
      if (FAILED(hr) || renderer != nullptr) break;
      IPin* in = nullptr;
      if (FAILED(candidate->FindPin(u"In", &in))) continue;
      HRESULT accepted = in->ReceiveConnection(source->OutputPin(), &type);
      // Compared with S_OK and not through SUCCEEDED, because a renderer may refuse with a success
      // code such as S_FALSE. The first one that accepts is taken, in the order of adding.
      if (accepted == S_OK) {
        renderer = candidate;
        renderer_pin = in;
      } else {
        in->Release();
      }
    }
    if (SUCCEEDED(hr) && renderer == nullptr) {
      error = "no renderer takes 24-bit RGB pictures";
      hr = VFW_E_CANNOT_RENDER;
    }
    // The chosen renderer keeps the reference taken above; it becomes the one held by renderer_.
    for (IBaseFilter* f : candidates)
      if (f != renderer) f->Release();
    if (FAILED(hr)) {
      MovieDebugLine("cannot render \"" + source_name_ + "\": " + error);
      return hr;
    }
    IMemInputPin* input = nullptr;
    if (FAILED(renderer_pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)))) {
      // The pin has already accepted the connection, so it must be undone before the references
      // go, or the renderer would stay connected to a source that never sends.
      renderer_pin->Disconnect();
      renderer_pin->Release();
      renderer->Release();
      MovieDebugLine("cannot render \"" + source_name_ + "\": the renderer takes no samples");
      return VFW_E_CANNOT_RENDER;
    }
    // ReceiveConnection told the renderer's pin about the source; this records the other
    // direction, which ConnectedTo and ConnectionMediaType on the source pin rely on.
    source->OutputPin()->SetPeer(renderer_pin);

    // The sound is optional: a movie whose sound cannot be played runs silent.
    std::unique_ptr<MovieSound> sound;
    if (decoder->HasAudio()) {
      sound = std::make_unique<MovieSound>();
      if (!decoder->StartAudio(&error) || !sound->Create(&error)) {
        MovieDebugLine("\"" + source_name_ + "\" plays without sound: " + error);
        // Without this reset the streaming loop would try to fill a sound that was never fully set
        // up.
        sound.reset();
      }
    }
    // The members are set together under the lock after the last step that can fail, so a failed
    // Connect leaves the graph unconnected.
    std::lock_guard<std::mutex> guard(mutex_);
    source->AddRef();
    source_ = source;
    renderer_ = renderer;
    renderer_pin_ = renderer_pin;
    renderer_input_ = input;
    decoder_ = decoder;
    duration_ = decoder->Duration();
    frame_interval_ = decoder->FrameInterval();
    sound_ = std::move(sound);
    if (sound_ != nullptr) {
      // Applies a volume or balance that was set before the movie was rendered.
      sound_->SetVolume(volume_);
      sound_->SetPan(balance_);
    }
    position_ = 0;
    stop_time_ = -1;
    complete_ = false;
    return S_OK;
  }

  static CMediaType PictureType(const MovieDecoder& decoder, bool top_down) {
    VIDEOINFOHEADER info{};
    info.rcSource = RECT{0, 0, decoder.Width(), decoder.Height()};
    info.rcTarget = info.rcSource;
    info.AvgTimePerFrame = decoder.FrameInterval();
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = decoder.Width();
    // The sign carries the row order: 240 rows are described as 240 when stored bottom-up and as
    // -240 when stored top-down. The size below uses the plain height, so it stays positive.
    info.bmiHeader.biHeight = top_down ? -decoder.Height() : decoder.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Counts the row padding: a picture 5 pixels wide has 15 bytes a row, padded to 16, so 4 rows
    // take 64 bytes.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(decoder.Stride() * decoder.Height());
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = info.bmiHeader.biSizeImage;
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof(info));
    return type;
  }

  // Moves the connection out of the members under the lock and releases it afterwards, since
  // releasing calls into filters that may call back. Call it after Stop, when no streaming thread
  // is left. With nothing connected the pointers are null and it does nothing.
  void Disconnect() {
    std::unique_lock<std::mutex> lock(mutex_);
    SourceFilter* source = source_;
    IBaseFilter* renderer = renderer_;
    IPin* pin = renderer_pin_;
    IMemInputPin* input = renderer_input_;
    std::unique_ptr<MovieSound> sound = std::move(sound_);
    source_ = nullptr;
    renderer_ = nullptr;
    renderer_pin_ = nullptr;
    renderer_input_ = nullptr;
    decoder_ = nullptr;
    // Pictures decoded ahead belong to the old source and must not be shown after a new
    // connection.
    current_.reset();
    next_.reset();
    pictures_done_ = false;
    lock.unlock();
    sound.reset();
    if (pin != nullptr) {
      pin->Disconnect();
      pin->Release();
    }
    if (input != nullptr) input->Release();
    if (source != nullptr) {
      // The source's pin holds a reference on the renderer's pin; clearing it lets the renderer go
      // even if a caller still keeps the source.
      source->OutputPin()->Disconnect();
      source->Release();
    }
    if (renderer != nullptr) renderer->Release();
  }

  // Where the movie ends: the stop time, or its length when that comes first or none was set.
  REFERENCE_TIME EndLocked() const {
    // A stop time of 90 s on a 60 s movie gives 60 s, and one of 30 s gives 30 s. If the length is
    // unknown (0), the stop time stands alone.
    if (stop_time_ >= 0) return duration_ > 0 ? std::min(stop_time_, duration_) : stop_time_;
    // With neither a length nor a stop time the end is out of reach, and StreamLoop ends the movie
    // after its last picture instead.
    return duration_ > 0 ? duration_ : INT64_MAX;
  }

  REFERENCE_TIME PositionLocked() const {
    REFERENCE_TIME p = position_;
    if (state_ == State_Running) {
      // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
      // gives 0x20, or 32 ms, which is 320000 units.
      DWORD elapsed = timeGetTime() - run_clock_;
      p = run_position_ + static_cast<REFERENCE_TIME>(elapsed) * 10000;
    }
    // The clock runs on after the movie is over, so the position is held at the end.
    return std::min(p, EndLocked());
  }

  // Waits (real time) until the streaming thread has taken the last state change and is not
  // inside a delivery; the thread itself does not wait for itself.
  void WaitAcknowledgedLocked(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return;
    // exited_ is part of the test because a thread that was told to quit leaves without
    // acknowledging, and the waiter would otherwise hang.
    cv_.wait(lock, [this] { return (acknowledged_ == generation_ && !delivering_) || exited_; });
  }

  // Joins a streaming thread that was told to quit (unless this is that thread).
  void JoinFinishedThreadLocked(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable() || !quit_ || std::this_thread::get_id() == thread_.get_id()) return;
    // Moved out first, so that thread_ is free and a second caller finds nothing to join. The lock
    // must be open during the join, because the leaving thread needs it to finish its loop.
    std::thread t = std::move(thread_);
    lock.unlock();
    t.join();
    lock.lock();
  }

  void Deliver(VideoFrame& frame) {
    // The frame's bytes move into the sample, and its end time is the start plus one frame
    // interval. Called without the lock, as the renderer may take its time or call the graph.
    IMediaSample* sample = new MediaSample(std::move(frame.bits), frame.start, frame.start + frame_interval_);
    renderer_input_->Receive(sample);
    sample->Release();
  }

  // The streaming thread: decodes ahead, hands each picture to the renderer when its time
  // has come on the graph clock, keeps the sound ring filled, and reports the end.
  void StreamLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts sound frames taken from the decoder. The value is stored when the thread ends and
    // picked up by the next one, so a stop and restart still measures the end from the start of
    // the movie.
    std::uint64_t sound_frames = sound_frames_read_;
    for (;;) {
      if (quit_) break;
      if (acknowledged_ != generation_) {
        // A completed movie counts as not running here, so another Run does not start its sound
        // again.
        const bool running = state_ == State_Running && !complete_;
        if (sound_ != nullptr) {
          if (running) {
            // The ring is filled before playback starts, so the sound does not begin on an empty
            // buffer.
            FillSoundUnlocked(lock, &sound_frames);
            sound_->Start();
          } else {
            sound_->Halt();
          }
        }
        // Set after the sound has been dealt with, because Run and Pause return once they see it.
        acknowledged_ = generation_;
        cv_.notify_all();
        continue;
      }
      if (state_ != State_Running) {
        WaitOnClock(lock, cv_, [this] { return quit_ || acknowledged_ != generation_; }, kMaxWaitMs);
        continue;
      }

      // Work that needs no lock: sound, and pictures decoded one ahead.
      if (!complete_) FillSoundUnlocked(lock, &sound_frames);
      if (!pictures_done_ && (!current_ || !next_)) {
        // Decoding can be slow, so other threads may read the position or ask for a stop
        // meanwhile. The loop then starts over and looks at quit_ and the state again before using
        // the frame.
        lock.unlock();
        VideoFrame frame;
        bool got = decoder_->NextFrame(&frame);
        lock.lock();
        if (!got) {
          // Remembered so that the decoder is not asked again after its last picture.
          pictures_done_ = true;
        } else if (!current_) {
          current_ = std::move(frame);
        } else {
          next_ = std::move(frame);
        }
        continue;
      }

      const REFERENCE_TIME now = PositionLocked();
      const REFERENCE_TIME end = EndLocked();
      DWORD wait = kMaxWaitMs;
      if (current_ && current_->start < end) {
        // With pictures at 40 and 80 ms and the clock at 85 ms, the first is dropped and the
        // second shown. A picture that has no successor before the end is shown however late it
        // is.
        if (next_ && next_->start < end && next_->start <= now) {
          // More than one frame late: this one is skipped (never the last one).
          current_ = std::move(next_);
          // Moving from an optional leaves it holding an emptied frame, so it has to be reset or
          // that frame would later be taken for a picture.
          next_.reset();
          continue;
        }
        // The frame leaves the members before the lock opens. delivering_ then makes Run and Pause
        // on other threads wait until the renderer has returned.
        if (current_->start <= now) {
          VideoFrame frame = std::move(*current_);
          current_ = std::move(next_);
          next_.reset();
          last_end_ = frame.start + frame_interval_;
          delivering_ = true;
          lock.unlock();
          Deliver(frame);
          lock.lock();
          delivering_ = false;
          cv_.notify_all();
          continue;
        }
        wait = MillisecondsUntil(current_->start, now);
      } else if (!complete_) {
        // No picture left before the end: the movie completes when the clock gets there.
        REFERENCE_TIME finish = end != INT64_MAX ? end : last_end_;
        // With a known end that is the mark, even if the pictures ran out earlier. Without one, a
        // last picture at 3.96 s shown for 40 ms completes the movie at 4.00 s.
        if (now >= finish) {
          complete_ = true;
          // Flag and event are set together under the lock, and complete_ keeps this branch from
          // queuing a second event.
          events_.push_back({EC_COMPLETE, 0, 0});
          if (sound_ != nullptr) sound_->Halt();
          cv_.notify_all();
          // The renderer hears of the end after waiting threads have been notified, and without
          // the lock, so that its handler can call the graph.
          IPin* pin = renderer_pin_;
          lock.unlock();
          pin->EndOfStream();
          lock.lock();
          continue;
        }
        wait = MillisecondsUntil(finish, now);
      }
      if (sound_ != nullptr && !complete_) wait = std::min<DWORD>(wait, kMaxWaitMs);
      // Sleeps on the program's clock until the next picture or the end is due, or until a state
      // change, a quit or a new stop time cuts the wait short.
      WaitOnClock(lock, cv_, [this] { return quit_ || wake_ || acknowledged_ != generation_; }, wait);
      wake_ = false;
    }
    if (sound_ != nullptr) sound_->Halt();
    sound_frames_read_ = sound_frames;
    // Set as the last act under the lock, so that whoever waits for an acknowledgement is let go.
    exited_ = true;
    cv_.notify_all();
  }

  // Tops up the sound ring with the movie's sound up to the end, silence after it.
  void FillSoundUnlocked(std::unique_lock<std::mutex>& lock, std::uint64_t* frames_read) {
    if (sound_ == nullptr) return;
    // The plain pointers stay valid while the lock is open, because a disconnect joins this thread
    // first.
    MovieSound* sound = sound_.get();
    MovieDecoder* decoder = decoder_;
    const REFERENCE_TIME end = EndLocked();
    lock.unlock();
    // The end in sound frames: an end of 2 s gives twice kSoundRate. With no known end there is no
    // limit.
    const std::uint64_t last = end == INT64_MAX ? UINT64_MAX
                                                : static_cast<std::uint64_t>(end) * kSoundRate / kUnitsPerSecond;
    sound->Fill([&](std::int16_t* out, std::size_t frames) -> std::size_t {
      // The stop time may be moved back behind sound already read; the test gives 0 then, where
      // the bare subtraction would wrap to a huge count.
      std::uint64_t allowed = last > *frames_read ? last - *frames_read : 0;
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, allowed));
      std::size_t got = decoder->ReadSound(out, n);
      *frames_read += got;
      return got;
    });
    lock.lock();
  }

  // The first reference belongs to CreateFilterGraph, which gives it up once the asked interface
  // holds its own.
  std::atomic<ULONG> refs_{1};
  // Guards the members below. It is released around the renderer's Run, Pause, Stop and Receive
  // and around decoding.
  std::mutex mutex_;
  // One condition serves events, completion, acknowledgements and wake-ups, so notify_all is
  // needed: notify_one could wake a waiter whose condition has not changed.
  std::condition_variable cv_;
  // Each entry holds one reference on its filter, returned by RemoveFilter or the destructor.
  std::vector<Entry> filters_;
  std::string source_name_;

  // The connection.
  SourceFilter* source_ = nullptr;
  // The renderer, its pin and its sample input are three separate references, all returned by
  // Disconnect.
  IBaseFilter* renderer_ = nullptr;
  IPin* renderer_pin_ = nullptr;
  IMemInputPin* renderer_input_ = nullptr;
  // Owned by source_ and valid as long as that reference is held.
  MovieDecoder* decoder_ = nullptr;
  std::unique_ptr<MovieSound> sound_;
  LONG volume_ = 0;
  LONG balance_ = 0;

  // The clock: the position while not running, or the position and clock value at Run.
  FILTER_STATE state_ = State_Stopped;
  REFERENCE_TIME position_ = 0;
  REFERENCE_TIME run_position_ = 0;
  DWORD run_clock_ = 0;
  REFERENCE_TIME stop_time_ = -1;  // none set: the movie's length
  REFERENCE_TIME duration_ = 0;
  // Used until Connect replaces it with the movie's own value: a 25th of a second, or 40 ms.
  REFERENCE_TIME frame_interval_ = kUnitsPerSecond / 25;
  REFERENCE_TIME last_end_ = 0;
  bool complete_ = false;
  std::deque<Event> events_;

  // The streaming thread and what it holds.
  std::thread thread_;
  // quit_ asks the thread to leave and exited_ is its answer; Run clears both before it starts a
  // new thread.
  bool quit_ = false;
  bool exited_ = false;
  bool wake_ = false;
  bool delivering_ = false;
  // Raised by each change of state; the streaming thread has work to do while acknowledged_
  // differs from it.
  std::uint64_t generation_ = 0;
  std::uint64_t acknowledged_ = 0;
  // current_ is the next picture to show and next_ the one after it. next_ is filled after
  // current_, and moves up when that is shown or skipped.
  std::optional<VideoFrame> current_;
  std::optional<VideoFrame> next_;
  bool pictures_done_ = false;
  std::uint64_t sound_frames_read_ = 0;
};

}  // namespace

HRESULT CreateFilterGraph(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Fails like any COM creation on a thread or process that has not initialized COM.
  if (!platform::IsComInitialized()) return CO_E_NOTINITIALIZED;
  auto* graph = new FilterGraph;
  HRESULT hr = graph->QueryInterface(iid, object);
  // Drops the creator's reference. If the interface was not found this was the last one, and the
  // graph is deleted here.
  graph->Release();
  return hr;
}

bool EnsureFilterGraphClass() {
  // A static local is initialized once even with several threads calling, so the class is
  // registered a single time and later calls return the first result.
  static const bool registered = platform::RegisterComClass(CLSID_FilterGraph, &CreateFilterGraph);
  return registered;
}

namespace {
// Registers the class while static objects are constructed, so a program that links this code can
// create a graph without calling the function itself.
[[maybe_unused]] const bool kRegistered = EnsureFilterGraphClass();
}  // namespace

}  // namespace platform::dshow

namespace platform {

void FailDirectShowCall(DirectShowCall call, int times) {
  dshow::Hooks& h = dshow::GetHooks();
  std::lock_guard<std::mutex> guard(h.mutex);
  // Replaces what was left of an earlier count and does not add to it; 0 ends the forced failures.
  h.fail_counts[static_cast<int>(call)] = times;
}

// Connect reads the order when it builds a path, so a graph that is already connected keeps the
// one it started with.
void SetMovieRowOrder(MovieRowOrder order) {
  dshow::Hooks& h = dshow::GetHooks();
  std::lock_guard<std::mutex> guard(h.mutex);
  h.row_order = order;
}

int LiveFilterGraphs() {
  dshow::Hooks& h = dshow::GetHooks();
  std::lock_guard<std::mutex> guard(h.mutex);
  return h.live_graphs;
}

void ResetDirectShowForTest() {
  dshow::Hooks& h = dshow::GetHooks();
  std::lock_guard<std::mutex> guard(h.mutex);
  // live_graphs is left alone, because graphs still alive will lower it when they are destroyed
  // and a reset would make it negative.
  for (int& c : h.fail_counts) c = 0;
  h.row_order = MovieRowOrder::kBottomUp;
}

}  // namespace platform
