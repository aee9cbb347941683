// The movie interface of the platform: a filter graph that plays a movie file into a video
// renderer filter of the program's own (derived from CBaseVideoRenderer) and its sound
// through our sound-device stand-in. Decoding is done by the FFmpeg libraries; frames reach
// the renderer as 24-bit BGR rows, bottom-up, each row padded to 4 bytes, on the graph's
// streaming thread, timed against the program's millisecond clock.
#pragma once

#include <atomic>
#include <string>

#include "platform/gdi/gdi.h"  // BITMAPINFOHEADER
#include "platform/kernel/com_classes.h"
#include "platform/kernel/win_types.h"

// Seconds as double; stream times in 100 ns units.
using REFTIME = double;
using REFERENCE_TIME = LONGLONG;
using OAFilterState = LONG;
using OAEVENT = LONG_PTR;

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Results (own values with the platform's customary numbers).
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define VFW_E_NOT_CONNECTED (static_cast<HRESULT>(0x80040209u))
#define VFW_E_NOT_FOUND (static_cast<HRESULT>(0x80040216u))
#define VFW_E_CANNOT_RENDER (static_cast<HRESULT>(0x80040218u))
#define VFW_E_ALREADY_CONNECTED (static_cast<HRESULT>(0x80040204u))
#define VFW_E_TYPE_NOT_ACCEPTED (static_cast<HRESULT>(0x8004022Au))
#define VFW_E_UNSUPPORTED_STREAM (static_cast<HRESULT>(0x80040265u))
#define VFW_E_INVALID_FILE_FORMAT (static_cast<HRESULT>(0x8004022Fu))
#define VFW_E_WRONG_STATE (static_cast<HRESULT>(0x80040227u))

// Event codes.
#define EC_COMPLETE 0x01

// Class, interface, media-type and format ids (own values).
inline constexpr GUID CLSID_FilterGraph = {0x5e3a9c01, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x01}};
inline constexpr GUID IID_IGraphBuilder = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x01}};
inline constexpr GUID IID_IMediaControl = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x02}};
inline constexpr GUID IID_IMediaEvent = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x03}};
inline constexpr GUID IID_IMediaPosition = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x04}};
inline constexpr GUID IID_IBasicAudio = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x05}};
inline constexpr GUID IID_IBaseFilter = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x06}};
inline constexpr GUID IID_IPin = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x07}};
inline constexpr GUID IID_IMemInputPin = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x08}};
inline constexpr GUID IID_IMediaSample = {0x5e3a9c02, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x09}};
inline constexpr GUID MEDIATYPE_Video = {0x5e3a9c03, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x01}};
inline constexpr GUID MEDIATYPE_Audio = {0x5e3a9c03, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x02}};
inline constexpr GUID MEDIASUBTYPE_RGB24 = {0x5e3a9c04, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x18}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {0x5e3a9c04, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x20}};
inline constexpr GUID MEDIASUBTYPE_RGB555 = {0x5e3a9c04, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x0f}};
inline constexpr GUID MEDIASUBTYPE_RGB565 = {0x5e3a9c04, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x10}};
inline constexpr GUID MEDIASUBTYPE_PCM = {0x5e3a9c04, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x01}};
inline constexpr GUID FORMAT_VideoInfo = {0x5e3a9c05, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x01}};
inline constexpr GUID FORMAT_WaveFormatEx = {0x5e3a9c05, 0x61d4, 0x4b0e, {0x93, 0x2f, 0x44, 0x53, 0x68, 0x6f, 0x77, 0x02}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

// The format block of FORMAT_VideoInfo. A positive biHeight means bottom-up rows.
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

// A media type that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();

  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void SetType(const GUID* type) { majortype = *type; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  // Copies `length` bytes as the format block; false when out of memory.
  bool SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();
};

// Frees the format block of a type filled by IPin::ConnectionMediaType.
void FreeMediaType(AM_MEDIA_TYPE& type);

struct IMediaSample : IUnknown {
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual LONG GetSize() = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

struct IPin : IUnknown {
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  // The pin this one is connected to (AddRef'd), or VFW_E_NOT_CONNECTED.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  // The type of the connection (the caller owns a copy of the format block), or
  // VFW_E_NOT_CONNECTED.
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  // Asked of an input pin by the graph when it connects an output to it.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT EndOfStream() = 0;
};

struct IMemInputPin : IUnknown {
  virtual HRESULT Receive(IMediaSample* sample) = 0;
};

struct IBaseFilter : IUnknown {
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
  // The pin with that id (AddRef'd), or VFW_E_NOT_FOUND.
  virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
};

struct IGraphBuilder : IUnknown {
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  // Connects an output pin through a decoder to a renderer filter in the graph that accepts
  // the decoded type, and plays the movie's sound.
  virtual HRESULT Render(IPin* output) = 0;
  // Adds a source for the file and renders it (the play list argument must be null).
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR play_list) = 0;
  // Opens and probes a movie file (a Windows-form path in UTF-16).
  virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // State changes complete before the call returns: this is always S_OK with the state last set.
  virtual HRESULT GetState(LONG milliseconds, OAFilterState* state) = 0;
};

struct IMediaEvent : IUnknown {
  // The next event (E_ABORT when none came within the milliseconds of the program's clock).
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
  // Waits for EC_COMPLETE (E_ABORT on time-out).
  virtual HRESULT WaitForCompletion(LONG milliseconds, LONG* code) = 0;
};
using IMediaEventEx = IMediaEvent;

struct IMediaPosition : IUnknown {
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT get_StopTime(REFTIME* time) = 0;
  virtual HRESULT put_StopTime(REFTIME time) = 0;
};

struct IBasicAudio : IUnknown {
  // Hundredths of a decibel, -10000 (silent) .. 0.
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
  // -10000 (left only) .. 10000 (right only).
  virtual HRESULT put_Balance(LONG balance) = 0;
  virtual HRESULT get_Balance(LONG* balance) = 0;
};

namespace platform::dshow {
class RendererInputPin;
}

// The video renderer base class: a filter with one input pin "In" that takes samples from
// the graph's streaming thread at their time and hands them to DoRenderSample. The object
// starts with no reference; whoever keeps it (the graph, a caller) holds one.
class CBaseVideoRenderer : public IBaseFilter {
 public:
  // `result` receives the construction result (S_OK here) and is left alone on success by
  // derived classes that have nothing to report.
  CBaseVideoRenderer(REFCLSID renderer_class, LPCSTR name, LPUNKNOWN outer, HRESULT* result);
  CBaseVideoRenderer(const CBaseVideoRenderer&) = delete;
  CBaseVideoRenderer& operator=(const CBaseVideoRenderer&) = delete;

  // Whether the renderer accepts this type: S_OK connects, anything else refuses.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // Called once after an accepted check, before the first sample.
  virtual HRESULT SetMediaType(const CMediaType* type);
  // One frame whose time has come, on the streaming thread.
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;

  HRESULT GetClassID(CLSID* class_id) const;
  const std::string& Name() const { return name_; }

 protected:
  virtual ~CBaseVideoRenderer();

 private:
  friend class platform::dshow::RendererInputPin;
  CLSID class_id_;
  std::string name_;
  std::atomic<ULONG> refs_{0};
  std::atomic<FILTER_STATE> state_{State_Stopped};
  platform::dshow::RendererInputPin* pin_;
};

namespace platform {
// --- Test hooks ---------------------------------------------------------------------------

// Calls whose failure a test can force: AddSourceFilter, Render, RenderFile, and the source's
// "Output" pin (FindPin answers VFW_E_NOT_FOUND, so the caller falls back to RenderFile).
enum class DirectShowCall { kAddSourceFilter, kRender, kRenderFile, kSourceOutputPin };
// Makes the call fail `times` times (-1: always).
void FailDirectShowCall(DirectShowCall call, int times);

// Row order of the frames graphs built from now on deliver: bottom-up (a positive biHeight,
// the default) or top-down (a negative biHeight), so renderers can be tested with both.
enum class MovieRowOrder { kBottomUp, kTopDown };
void SetMovieRowOrder(MovieRowOrder order);

// Filter graphs still alive (for leak checks).
int LiveFilterGraphs();

// Clears forced failures and the row order.
void ResetDirectShowForTest();
}  // namespace platform
