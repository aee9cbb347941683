/*
 * Implements the base of a video renderer filter and its one input pin. A connector offers a media
 * type through ReceiveConnection, and the derived renderer accepts or refuses it. After that,
 * samples given to Receive go straight to DoRenderSample, but only while Run has put the filter in
 * the running state. The filter owns the pin and deletes it in its destructor.
 */
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_internal.h"

namespace platform::dshow {

// The renderer's input pin "In". Its references are the filter's: the pin lives as long as
// the filter does.
class RendererInputPin final : public IPin, public IMemInputPin {
 public:
  explicit RendererInputPin(CBaseVideoRenderer* filter) : filter_(filter) {}
  ~RendererInputPin() { Disconnect(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IPin) || IsEqualGUID(iid, IidUnknown())) {
      *object = static_cast<IPin*>(this);
    } else if (IsEqualGUID(iid, IID_IMemInputPin)) {
      *object = static_cast<IMemInputPin*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return filter_->AddRef(); }
  ULONG Release() override { return filter_->Release(); }

  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (direction == nullptr) return E_POINTER;
    *direction = PINDIR_INPUT;
    return S_OK;
  }

  HRESULT ConnectedTo(IPin** pin) override { return peer_.Get(pin); }

  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    *type = AM_MEDIA_TYPE{};
    if (!peer_.IsSet()) return VFW_E_NOT_CONNECTED;
    std::lock_guard<std::mutex> guard(mutex_);
    *type = type_;
    // The struct copy brought along pointers that belong to type_. They are cleared before the
    // allocation, so a failed malloc does not leave the caller holding the pin's own block.
    type->pUnk = nullptr;
    type->pbFormat = nullptr;
    type->cbFormat = 0;
    if (type_.cbFormat != 0) {
      type->pbFormat = static_cast<BYTE*>(std::malloc(type_.cbFormat));
      if (type->pbFormat == nullptr) return E_OUTOFMEMORY;
      std::memcpy(type->pbFormat, type_.pbFormat, type_.cbFormat);
      type->cbFormat = type_.cbFormat;
    }
    return S_OK;
  }

  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
    if (connector == nullptr || type == nullptr) return E_POINTER;
    if (peer_.IsSet()) return VFW_E_ALREADY_CONNECTED;
    CMediaType offered;
    static_cast<AM_MEDIA_TYPE&>(offered) = *type;
    // The plain struct copy also took the connector's pointers. Clearing them keeps offered from
    // treating the connector's format block as its own when SetFormat fills it.
    offered.pUnk = nullptr;
    offered.pbFormat = nullptr;
    offered.cbFormat = 0;
    if (!offered.SetFormat(type->pbFormat, type->cbFormat)) return E_OUTOFMEMORY;
    // The derived renderer decides; only S_OK connects.
    HRESULT hr = filter_->CheckMediaType(&offered);
    // A success code such as S_FALSE is a refusal too, and is turned into an error so the
    // connector sees a failure.
    if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    hr = filter_->SetMediaType(&offered);
    if (FAILED(hr)) return hr;
    // The mutex is taken only now, so it is not held while the derived renderer's code runs. Set
    // can still refuse if another connection got in since the first check.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!peer_.Set(connector)) return VFW_E_ALREADY_CONNECTED;
    type_ = offered;
    return S_OK;
  }

  HRESULT Disconnect() override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      type_.ResetFormatBuffer();
    }
    return peer_.Clear();
  }

  HRESULT EndOfStream() override { return S_OK; }

  HRESULT Receive(IMediaSample* sample) override {
    if (sample == nullptr) return E_POINTER;
    if (!peer_.IsSet()) return VFW_E_NOT_CONNECTED;
    // Samples that arrive while stopped or paused are refused and never reach the derived
    // renderer.
    if (filter_->state_.load() != State_Running) return VFW_E_WRONG_STATE;
    return filter_->DoRenderSample(sample);
  }

 private:
  CBaseVideoRenderer* filter_;
  PinPeer peer_;
  std::mutex mutex_;  // guards the type
  CMediaType type_;
};

// A program that builds a renderer can make the graph through CoCreateInstance.
[[maybe_unused]] const bool kGraphClassRegistered = EnsureFilterGraphClass();

}  // namespace platform::dshow

using platform::dshow::RendererInputPin;

// A refusal travels only through result: the object is fully built either way, so the creator has
// to pass result and check it.
CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID renderer_class, LPCSTR name, LPUNKNOWN outer, HRESULT* result)
    : class_id_(renderer_class), name_(name != nullptr ? name : ""), pin_(new RendererInputPin(this)) {
  // Aggregation is not offered; the renderer is always its own object.
  if (result != nullptr) *result = outer != nullptr ? CLASS_E_NOAGGREGATION : S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() { delete pin_; }

HRESULT CBaseVideoRenderer::SetMediaType(const CMediaType*) { return S_OK; }

HRESULT CBaseVideoRenderer::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IBaseFilter) && !IsEqualGUID(iid, platform::dshow::IidUnknown())) return E_NOINTERFACE;
  *object = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

ULONG CBaseVideoRenderer::AddRef() { return ++refs_; }

// The pin forwards its counts here, so a reference to the pin keeps the filter alive, and the last
// Release through either one deletes both.
ULONG CBaseVideoRenderer::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CBaseVideoRenderer::Stop() {
  state_ = State_Stopped;
  return S_OK;
}

HRESULT CBaseVideoRenderer::Pause() {
  state_ = State_Paused;
  return S_OK;
}

HRESULT CBaseVideoRenderer::Run(REFERENCE_TIME) {
  state_ = State_Running;
  return S_OK;
}

// State changes take effect at once, so there is no transition to wait for and the timeout is
// ignored.
HRESULT CBaseVideoRenderer::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = state_.load();
  return S_OK;
}

HRESULT CBaseVideoRenderer::FindPin(LPCWSTR id, IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = nullptr;
  if (id == nullptr || platform::dshow::WideToUtf8(id) != "In") return VFW_E_NOT_FOUND;
  *pin = pin_;
  // The caller must release the returned pin; that reference is counted on the filter.
  pin_->AddRef();
  return S_OK;
}

HRESULT CBaseVideoRenderer::GetClassID(CLSID* class_id) const {
  if (class_id == nullptr) return E_POINTER;
  *class_id = class_id_;
  return S_OK;
}
