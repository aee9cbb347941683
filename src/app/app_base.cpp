/*
 * Runs an application on its own thread: the thread makes a window, handles its messages until
 * asked to stop, then takes the window down. A process-wide table ties thread ids to an
 * application and a frame, and the free functions find the current application by looking up the
 * calling thread there. Run starts the thread and waits on an event that ThreadProc sets once the
 * window exists or has failed. A frame takes its application and window from the same table, so it
 * must be built on a thread that owns or is attached to an entry, after the window is made.
 */
#include "app/app_base.h"

#include <algorithm>
#include <atomic>

#include "app/game_window.h"
#include "core/debug_print.h"
#include "core/thread_manager.h"
#include "platform/kernel/threads.h"

namespace LumoGameSDK4th::Base::AppFrame {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {
// One close question at a time over all applications.
std::atomic<bool> g_asking_close{false};
}  // namespace

// ---------------------------------------------------------------------------------------
// CAppManager

// Never destroyed: an application's thread ending while the process's statics are destroyed
// (the debug window's) still unregisters itself here.
CAppManager* CAppManager::GetInstance() {
  static CAppManager* const instance = new CAppManager;
  return instance;
}

// The calling thread becomes the owner, so this must run on the application's own thread. A thread
// that already has a row keeps it, frame included, and only the application pointer is replaced.
void CAppManager::RegisterApp(IAppBase* app) {
  CCriticalLock lock(section_);
  DWORD me = GetCurrentThreadId();
  for (Entry& e : entries_) {
    if (e.owner_thread == me || std::find(e.attached.begin(), e.attached.end(), me) != e.attached.end()) {
      e.app = app;
      return;
    }
  }
  entries_.push_back(Entry{me, app, nullptr, {}});
}

// Searches by pointer rather than by thread, so it works from a thread that has no row.
void CAppManager::UnregisterApp(IAppBase* app) {
  CCriticalLock lock(section_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->app != app) continue;
    it->app = nullptr;
    // A row goes only when both halves are null. The erase invalidates the iterator, so the loop
    // must end here.
    if (it->frame == nullptr) entries_.erase(it);
    return;
  }
}

// The frame joins the row its thread owns or is attached to. Without one it gets a row of its own
// with a null application.
void CAppManager::RegisterFrame(IAppFrame* frame) {
  CCriticalLock lock(section_);
  DWORD me = GetCurrentThreadId();
  for (Entry& e : entries_) {
    if (e.owner_thread == me || std::find(e.attached.begin(), e.attached.end(), me) != e.attached.end()) {
      e.frame = frame;
      return;
    }
  }
  entries_.push_back(Entry{me, nullptr, frame, {}});
}

void CAppManager::UnregisterFrame(IAppFrame* frame) {
  CCriticalLock lock(section_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->frame != frame) continue;
    it->frame = nullptr;
    if (it->app == nullptr) entries_.erase(it);
    return;
  }
}

// The first matching row wins, and out is left untouched when there is none. The lock covers the
// copying only, so the application and frame must outlive the caller's use of the pointers.
bool CAppManager::FindEntry(Entry& out) {
  CCriticalLock lock(section_);
  DWORD me = GetCurrentThreadId();
  for (const Entry& e : entries_) {
    if (e.owner_thread == me || std::find(e.attached.begin(), e.attached.end(), me) != e.attached.end()) {
      // Asked for every device call: the attached list is not copied.
      out.owner_thread = e.owner_thread;
      out.app = e.app;
      out.frame = e.frame;
      out.attached.clear();
      return true;
    }
  }
  return false;
}

// Does nothing when owner_thread has no row, so the owner must have registered first.
void CAppManager::AttachThread(DWORD owner_thread, DWORD thread) {
  CCriticalLock lock(section_);
  for (Entry& e : entries_)
    if (e.owner_thread == owner_thread) e.attached.push_back(thread);
}

std::size_t CAppManager::GetEntryCount() {
  CCriticalLock lock(section_);
  return entries_.size();
}

// Null both for a thread without a row and for a row that holds only a frame.
IAppBase* GetCurrentApp() {
  CAppManager::Entry e;
  return CAppManager::GetInstance()->FindEntry(e) ? e.app : nullptr;
}

HWND GetCurrentWindowHandle() {
  IAppBase* app = GetCurrentApp();
  return app != nullptr ? app->GetWindowHandle() : nullptr;
}

void AttachCurrentThreadToApp(DWORD owner_thread_id) {
  CAppManager::GetInstance()->AttachThread(owner_thread_id, GetCurrentThreadId());
}

// Silently does nothing until the thread has both a registered application and a window object.
void AddWinMsgHook(IWinMsgHook* hook) {
  IAppBase* app = GetCurrentApp();
  if (app == nullptr || app->GetWindow() == nullptr) return;
  app->GetWindow()->AddHook(hook);
}

void RemoveWinMsgHook(IWinMsgHook* hook) {
  IAppBase* app = GetCurrentApp();
  if (app == nullptr || app->GetWindow() == nullptr) return;
  app->GetWindow()->RemoveHook(hook);
}

// ---------------------------------------------------------------------------------------
// CAppBase

CAppBase::CAppBase() { m_CreateWndEvent.Reset(); }

CAppBase::~CAppBase() {
  CThread::RequestStop();
  DestroyWindow();
  CThread::Stop();
}

// IsRunning drains the message queue when called on the application thread, so each pass handles
// the waiting messages before the pause.
void CAppBase::RunLoop() {
  while (IsRunning()) WaitStop(16);
}

// ThreadProc clears window_ before it signals a failure, so a non-null window_ is the success
// result. A timeout is only logged.
bool CAppBase::Run() {
  if (!Start(0)) return false;
  if (m_CreateWndEvent.Wait(kCreateWindowTimeout) == WAIT_TIMEOUT)
    DebugPrint("CAppBase::Run() m_CreateWndEventがタイムアウトした");
  return window_ != nullptr;
}

// Posting returns at once; the request is answered later in OnMessage, on the thread that made the
// window.
void CAppBase::Close() {
  HWND hwnd = GetWindowHandle();
  if (hwnd != nullptr) PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

void CAppBase::Quit() {
  // Set before the post, so that OnMessage finds it and stops without asking CanClose.
  quit_requested_ = true;
  Close();
}

bool CAppBase::IsRunning() {
  // The thread registry may ask from another thread; only the application thread pumps.
  if (GetCurrentThreadId() == GetThreadId()) PumpMessages();
  return CThread::IsRunning();
}

void CAppBase::RequestStop() { CThread::RequestStop(); }

HWND CAppBase::GetWindowHandle() { return window_ != nullptr ? window_->GetHandle() : nullptr; }

// Takes the messages of the calling thread only and returns when the queue is empty instead of
// blocking. WM_QUIT is removed like the rest and ends nothing; the loop ends through RequestStop.
void CAppBase::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

CWindow* CAppBase::MakeWindowObject() { return new CWindow; }

// Makes only the object. The system window comes later, from Create in ThreadProc.
void CAppBase::CreateWindow() {
  DestroyWindow();
  window_ = MakeWindowObject();
}

void CAppBase::DestroyWindow() {
  delete window_;
  window_ = nullptr;
}

// A close request only asks the thread to stop; ThreadProc destroys the window after its loop has
// ended.
LRESULT CAppBase::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    if (main_app_) PostQuitMessage(0);
    return 0;
  }
  if (message != WM_CLOSE) return 0;
  if (quit_requested_) {
    RequestStop();
    return 1;
  }
  CCriticalLock lock(close_section_);
  bool expected = false;
  // The exchange succeeds only from false to true, so a WM_CLOSE that arrives while CanClose is
  // running, here or in another application, is dropped without a second question.
  if (!g_asking_close.compare_exchange_strong(expected, true)) return 1;  // already asking
  bool close = CanClose();
  // Cleared after a refusal too, so that the next close request can ask again.
  g_asking_close = false;
  if (close) RequestStop();
  return 1;
}

void CAppBase::ThreadProc() {
  if (!interval_timer_.IsRunning()) interval_timer_.Start(0);
  CreateWindow();
  quit_requested_ = false;
  // Must follow CreateWindow and precede AddWinMsgHook, which reaches the window through this
  // registration.
  CAppManager::GetInstance()->RegisterApp(this);
  AddWinMsgHook(this);
  CWindowInfo info;
  // Runs before GetWindowInfo and before the system window exists, so it can prepare values the
  // window is created from but has no handle to use.
  OnCreate();
  GetWindowInfo(info);
  if (!window_->Create(info)) {
    // Comes before the event is set, so that Run sees a null window_ and returns false.
    DestroyWindow();
    DebugPrint("CAppBase::ThreadProc() ウィンドウ作成に失敗しました");
    interval_timer_.RequestStop();
    // Without this the program entry would wait for the remaining threads for ever. Done
    // before Run returns, so a caller that stops this thread at once cannot race it.
    if (main_app_) Thread::CThreadManager::GetInstance()->StopAll();
    m_CreateWndEvent.Set();
    CAppManager::GetInstance()->UnregisterApp(this);
    return;
  }
  BringWindowToTop(window_->GetHandle());
  m_CreateWndEvent.Set();
  RunLoop();
  OnExitLoop();
  window_->Destroy();
  // Handles what Destroy left in the queue while the hook is still in place.
  PumpMessages();
  interval_timer_.RequestStop();
  if (main_app_) Thread::CThreadManager::GetInstance()->StopAll();
  RequestStop();
  // Must come before UnregisterApp: the hook is removed through the table, and without the row
  // this would do nothing.
  RemoveWinMsgHook(this);
  CAppManager::GetInstance()->UnregisterApp(this);
}

// ---------------------------------------------------------------------------------------
// CGameAppBase

CGameAppBase::~CGameAppBase() {
  // Stops the thread while this class's part still exists. By the time the base destructor runs,
  // virtual calls made by the thread would no longer reach the overrides here.
  CThread::RequestStop();
  CThread::Stop();
}

CWindow* CGameAppBase::MakeWindowObject() { return new CGameWindowEx(this); }

// ---------------------------------------------------------------------------------------
// CDirectSoundFrame and CAppFrame

namespace {
// Read at the moment a sound frame is built or destroyed, so hooks installed after building affect
// only the release. A null hook is skipped.
std::atomic<CDirectSoundFrame::Hook> g_sound_initialize{nullptr};
std::atomic<CDirectSoundFrame::Hook> g_sound_finalize{nullptr};
}  // namespace

CDirectSoundFrame::CDirectSoundFrame(HWND hwnd) : hwnd_(hwnd) {
  if (Hook h = g_sound_initialize.load()) h(hwnd_);
}

CDirectSoundFrame::~CDirectSoundFrame() {
  if (Hook h = g_sound_finalize.load()) h(hwnd_);
}

void CDirectSoundFrame::SetHooks(Hook initialize, Hook finalize) {
  g_sound_initialize = initialize;
  g_sound_finalize = finalize;
}

// The sound hook runs first, from the initialiser list, before the frame is in the table. The
// three colour depths are asked once here and kept for IsColorDepthSupported.
CAppFrame::CAppFrame() : sound_frame_(GetCurrentWindowHandle()) {
  CAppManager::GetInstance()->RegisterFrame(this);
  app_ = GetCurrentApp();
  hwnd_ = GetCurrentWindowHandle();
  if (app_ != nullptr && app_->GetWindow() != nullptr) {
    IWindow* w = app_->GetWindow();
    supports_16_ = w->IsDisplayModeSupported(16);
    supports_24_ = w->IsDisplayModeSupported(24);
    supports_32_ = w->IsDisplayModeSupported(32);
  }
}

// The frame leaves the table first; the sound release hook runs afterwards, when the member is
// destroyed.
CAppFrame::~CAppFrame() { CAppManager::GetInstance()->UnregisterFrame(this); }

void CAppFrame::Main() {
  while (IsRunning()) Sleep(20);
}

// Looks the application up again for the thread that runs the loop. On a thread without an entry
// app_ becomes null, IsRunning is false and the default Main returns at once.
void CAppFrame::Run() {
  app_ = GetCurrentApp();
  hwnd_ = GetCurrentWindowHandle();
  Main();
}

void CAppFrame::Close() {
  if (app_ != nullptr) app_->Close();
}

void CAppFrame::Quit() {
  if (app_ != nullptr) app_->Quit();
}

bool CAppFrame::IsRunning() { return app_ != nullptr && app_->IsRunning(); }

void CAppFrame::RequestStop() {
  if (app_ != nullptr) app_->RequestStop();
}

bool CAppFrame::SetFullScreen(int mode) {
  if (app_ == nullptr || app_->GetWindow() == nullptr) return false;
  return app_->GetWindow()->SetFullScreen(mode);
}

// Answers from the values kept at construction. A frame built without a window says no to 16, 24
// and 32 but still yes to 0.
bool CAppFrame::IsColorDepthSupported(int bits) {
  switch (bits) {
    case 0:
      return true;
    case 16:
      return supports_16_;
    case 24:
      return supports_24_;
    case 32:
      return supports_32_;
    default:
      return false;
  }
}

bool CAppFrame::IsFullScreen() {
  if (app_ == nullptr || app_->GetWindow() == nullptr) return false;
  return app_->GetWindow()->IsDisplayChanged();
}

int CAppFrame::GetFullScreenMode() {
  if (app_ == nullptr || app_->GetWindow() == nullptr) return 0;
  return app_->GetWindow()->GetFullScreenMode();
}

}  // namespace LumoGameSDK4th::Base::AppFrame
