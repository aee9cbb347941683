/*
 * Plays a long file through a three-second ring buffer that a worker thread keeps about two
 * seconds ahead of the device. Play, Replay and Restore prepare the reader and ring and start the
 * thread; the thread fills the ring, starts it, refills it each second and, at the end of an
 * unlooped file, drains and rewinds it. Callers and thread share the state under lock_, which the
 * thread drops between steps and while it waits. Stopping the thread therefore means releasing the
 * lock first, and afterwards checking that the buffer still exists.
 */
#include "audio/wave_sound_ds_stream.h"

#include <unistd.h>

#include <cstring>

#include "core/debug_print.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Sound {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {
constexpr int kStreamPriority = 15;  // time-critical
// Losses one run of the thread puts up with; later successful refills don't reset the count.
constexpr int kMaxAttempts = 5;
// One second per refill against two seconds buffered leaves about a second of slack for a late
// wake-up.
constexpr DWORD kRefillPeriodMs = 1000;
constexpr DWORD kDrainPollMs = 10;
// Upper bound on how long a starter blocks; a slower thread carries on by itself.
constexpr DWORD kStartWaitMs = 500;

// Bytes from `from` forward to `to` around a ring of `ring` bytes.
DWORD Ahead(DWORD to, DWORD from, DWORD ring) { return to >= from ? to - from : to + ring - from; }
}  // namespace

CWaveSoundDSStream::CWaveSoundDSStream(CDirectSound* device) : thread_(this), device_(device) {}

CWaveSoundDSStream::~CWaveSoundDSStream() {
  Close();
  thread_.Stop();
}

// `file` serves only as a check of the format, since the caller closes it after this returns.
bool CWaveSoundDSStream::Create(const char* name, CAudioFile* file) {
  if (file == nullptr || file->GetFormat().nAvgBytesPerSec == 0) return false;
  return Open(name);
}

bool CWaveSoundDSStream::Open(const char* name) {
  Close();
  CCriticalLock lock(lock_);
  if (name == nullptr || !reader_.Open(name)) return false;
  WAVEFORMATEX format = reader_.GetFormat();
  if (format.nAvgBytesPerSec == 0) {
    reader_.Close();
    return false;
  }
  buffer_ = new CDirectSoundBuffer(device_);
  // Three seconds of sound: 529200 bytes at 176400 bytes per second.
  if (!buffer_->Create(&format, 3 * format.nAvgBytesPerSec, false)) {
    delete buffer_;
    buffer_ = nullptr;
    reader_.Close();
    return false;
  }
  name_ = name;
  paused_position_ = 0.0;
  loop_ = paused_ = starting_ = 0;
  data_end_ = 0;
  reader_.SeekTime(0.0);
  return true;
}

void CWaveSoundDSStream::Close() {
  bool playing;
  {
    CCriticalLock lock(lock_);
    // A start in progress counts too, as the thread could set the ring going a moment later.
    playing = _RingPlaying() || starting_;
  }
  // Called with the lock released, because Stop takes it and must be able to give it up completely
  // while the thread ends.
  if (playing) Stop();
  thread_.Stop();
  CCriticalLock lock(lock_);
  if (buffer_ != nullptr) {
    buffer_->Release();
    delete buffer_;
    buffer_ = nullptr;
  }
  reader_.Close();
  name_.clear();
  paused_position_ = 0.0;
  loop_ = paused_ = starting_ = 0;
  data_end_ = 0;
}

bool CWaveSoundDSStream::_RingPlaying() {
  DWORD status = 0;
  return _Ready() && buffer_->GetStatus(&status) == 1 && (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

// The caller must hold the lock exactly once. With a second level held, Leave would not free it,
// and the thread could never take it to see the stop request. Others may change the sound while
// the lock is out, so test _Ready afterwards.
void CWaveSoundDSStream::_StopThread(CCriticalLock& lock) {
  thread_.RequestStop();
  // The thread takes the lock around each step: let it finish that step.
  lock.Leave();
  thread_.Stop();
  lock.Enter();
}

// Brings an open sound back to its freshly opened state, keeping the file, the ring and the
// volume. The lock must be held. Pause saves what it needs beforehand.
void CWaveSoundDSStream::_Rewind() {
  paused_position_ = 0.0;
  loop_ = paused_ = starting_ = 0;
  data_end_ = 0;
  reader_.SeekTime(0.0);
  if (buffer_ != nullptr) buffer_->SetCurrentPosition(0);
}

bool CWaveSoundDSStream::_StartThread(CCriticalLock& lock, const char* failure) {
  // Reset before the start, or a quick thread's signal could be wiped out and the wait would run
  // its full time.
  started_.Reset();
  if (!thread_.Start(kStreamPriority)) {
    starting_ = 0;
    DebugPrint("%s", failure);
    return false;
  }
  // The thread's first act is to take this lock, so waiting with it held would just time out. On
  // success the lock stays released.
  lock.Leave();
  started_.Wait(kStartWaitMs);
  return true;
}

// Called with the lock held and returns with it held, but lets go of it in between; the result
// says whether there is still a buffer to start.
bool CWaveSoundDSStream::_EndPreviousRun(CCriticalLock& lock) {
  if (_RingPlaying() || starting_) {
    lock.Leave();
    Stop();
    lock.Enter();
  } else {
    // A thread may still be at work on a ring that no longer plays (draining a lost ring): it
    // needs this lock to end, so it is stopped here with the lock released, not by the start.
    _StopThread(lock);
  }
  return _Ready();
}

bool CWaveSoundDSStream::Play(bool loop, double start) {
  CCriticalLock lock(lock_);
  if (!_Ready()) return false;
  if (!_EndPreviousRun(lock)) return false;
  paused_position_ = 0.0;
  loop_ = loop ? 1 : 0;
  paused_ = 0;
  // Makes IsPlaying true from here until the thread has the ring running.
  starting_ = 1;
  data_end_ = 0;
  // The start time goes into the reader alone; the ring begins at byte 0 whatever the position in
  // the file.
  reader_.SeekTime(start);
  buffer_->SetCurrentPosition(0);
  return _StartThread(lock, "CWaveSoundDSStream::Play() サウンド再生スレッド作成失敗");
}

bool CWaveSoundDSStream::Stop() {
  CCriticalLock lock(lock_);
  bool result = _Ready();
  if (_Ready() && _RingPlaying()) {
    LONG volume = 0;
    buffer_->GetVolume(&volume);
    // The fade runs under the lock, so the thread can't refill or restart the ring meanwhile.
    RampVolumeDown(buffer_);
    buffer_->SetVolume(DSBVOLUME_MIN);
    result = buffer_->Stop();
    buffer_->SetVolume(volume);
  }
  // The ring is silent by now, and the thread tests its running flag each time it takes the lock,
  // so it ends without starting the ring again.
  _StopThread(lock);
  _Rewind();
  return result;
}

bool CWaveSoundDSStream::Pause() {
  CCriticalLock lock(lock_);
  if (!_Ready() || paused_) return false;
  // Read before the ring stops and _Rewind resets the reader. It also precedes the fade, so Replay
  // repeats those last 20 ms or so.
  double position = GetPosition();
  bool result = true;
  if (_RingPlaying()) {
    LONG volume = 0;
    buffer_->GetVolume(&volume);
    RampVolumeDown(buffer_);
    buffer_->SetVolume(DSBVOLUME_MIN);
    result = buffer_->Stop();
    buffer_->SetVolume(volume);
  }
  _StopThread(lock);
  BYTE loop = loop_;
  _Rewind();
  loop_ = loop;
  paused_ = 1;
  paused_position_ = position;
  return result;
}

// Starts again at the position Pause stored. With no pause before it that position is 0, so the
// sound begins at its start.
bool CWaveSoundDSStream::Replay() {
  CCriticalLock lock(lock_);
  if (!_Ready()) return false;
  if (!_EndPreviousRun(lock)) return false;
  double position = paused_position_;
  paused_ = 0;
  starting_ = 1;
  data_end_ = 0;
  SetPosition(position);
  paused_position_ = 0.0;
  buffer_->SetCurrentPosition(0);
  return _StartThread(lock, "CWaveSoundDSStream::Replay() サウンド再生スレッド作成失敗");
}

// Moves the reader only: the next fill decodes from there. Replay uses it before the thread
// exists.
bool CWaveSoundDSStream::SetPosition(double seconds) {
  CCriticalLock lock(lock_);
  return reader_.SeekTime(seconds);
}

double CWaveSoundDSStream::GetPosition() {
  CCriticalLock lock(lock_);
  DWORD n = reader_.GetFormat().nAvgBytesPerSec;
  if (!_Ready() || n == 0) return 0.0;
  DWORD play = 0;
  DWORD write = 0;
  if (!buffer_->GetCurrentPosition(&play, &write)) return 0.0;
  // The reader is ahead of the ear by what is decoded but unplayed. With 176400 bytes per second,
  // data_end_ at 100000 and play at 276400, that is 352800 bytes, so a reader at 5.0 seconds means
  // 3.0 are being heard.
  DWORD ahead = Ahead(data_end_, play, 3 * n);
  double position = reader_.GetCurrentTime() - static_cast<double>(ahead) / n;
  // A looping reader may already be back at the start: 0.5 minus 2.0 gives -1.5, which in a
  // 10-second file is 8.5.
  if (position < 0.0) position += reader_.GetTotalTime();
  return position;
}

bool CWaveSoundDSStream::SetVolume(int volume) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetVolume(volume);
}

int CWaveSoundDSStream::GetVolume() {
  CCriticalLock lock(lock_);
  LONG v = 0;
  return _Ready() && buffer_->GetVolume(&v) ? v : 0;
}

bool CWaveSoundDSStream::SetPan(int pan) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetPan(pan);
}

int CWaveSoundDSStream::GetPan() {
  CCriticalLock lock(lock_);
  LONG v = 0;
  return _Ready() && buffer_->GetPan(&v) ? v : 0;
}

bool CWaveSoundDSStream::SetFrequency(DWORD frequency) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetFrequency(frequency);
}

DWORD CWaveSoundDSStream::GetFrequency() {
  CCriticalLock lock(lock_);
  DWORD v = 0;
  return _Ready() && buffer_->GetFrequency(&v) ? v : 0;
}

bool CWaveSoundDSStream::IsPlaying() {
  int result;
  DWORD status = 0;
  {
    CCriticalLock lock(lock_);
    if (!_Ready()) return false;
    result = buffer_->GetStatus(&status);
    if (result != -1) return result == 1 && ((status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING)) || starting_);
  }
  // The restore stops and restarts the thread, so it runs without the lock held here.
  Restore();
  CCriticalLock lock(lock_);
  if (!_Ready()) return false;
  result = buffer_->GetStatus(&status);
  return result == 1 && ((status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING)) || starting_);
}

bool CWaveSoundDSStream::IsPaused() {
  CCriticalLock lock(lock_);
  return paused_ != 0;
}

bool CWaveSoundDSStream::IsLoop() {
  CCriticalLock lock(lock_);
  return loop_ != 0;
}

double CWaveSoundDSStream::GetLength() {
  CCriticalLock lock(lock_);
  return _Ready() ? reader_.GetTotalTime() : 0.0;
}

std::string CWaveSoundDSStream::GetFileName() {
  CCriticalLock lock(lock_);
  return name_;
}

// Returns 1 when an unlooped file ended in this stretch, 0 when more follows and -1 when the ring
// can't be locked. `decoded` leaves out the silence used as padding, which is how the caller
// learns where the sound really ends.
int CWaveSoundDSStream::FillBuffer(DWORD offset, DWORD size, DWORD* decoded) {
  CCriticalLock lock(lock_);
  *decoded = 0;
  if (!_Ready()) return -1;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  // A stretch across the ring's end comes back in two parts: 352800 bytes from offset 400000 in a
  // 529200-byte ring give 129200 and then 223600 from the start.
  if (buffer_->Lock(offset, size, &p1, &n1, &p2, &n2) != 1) return -1;
  bool ended = false;
  bool end = false;
  DWORD got = reader_.Read(p1, n1, loop_ != 0, &end);
  *decoded += got;
  if (!loop_ && end) ended = true;
  // Without this, sound from an earlier lap would be heard after a short read.
  std::memset(static_cast<BYTE*>(p1) + got, 0, n1 - got);
  if (p2 != nullptr && n2 != 0) {
    if (ended) {
      // The file ended in the first part, so the reader isn't asked again.
      std::memset(p2, 0, n2);
    } else {
      got = reader_.Read(p2, n2, loop_ != 0, &end);
      *decoded += got;
      if (!loop_ && end) ended = true;
      std::memset(static_cast<BYTE*>(p2) + got, 0, n2 - got);
    }
  }
  buffer_->Unlock(p1, n1, p2, n2);
  ++fills_;
  return ended ? 1 : 0;
}

int CWaveSoundDSStream::_WriteBufferZero(DWORD offset, DWORD size) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  if (!_Ready() || buffer_->Lock(offset, size, &p1, &n1, &p2, &n2) != 1) {
    DebugPrint("CWaveSoundDSStream::_WriteBufferZero() Lock()に失敗しました");
    return -1;
  }
  if (p1 != nullptr) std::memset(p1, 0, n1);
  if (p2 != nullptr) std::memset(p2, 0, n2);
  buffer_->Unlock(p1, n1, p2, n2);
  return 0;
}

// The caller holds the lock and has checked _Ready. Settings and position come from the old ring,
// so they are read before Release.
bool CWaveSoundDSStream::_RebuildRing(bool stop_first) {
  const CDirectSoundConfig::_InnerConfig& config = CDirectSoundConfig::GetInnerConfig();
  WAVEFORMATEX format = reader_.GetFormat();
  if (stop_first) buffer_->Stop();
  int volume = GetVolume();
  int pan = config.pan_control ? GetPan() : 0;
  DWORD frequency = config.frequency_control ? GetFrequency() : 0;
  double position = GetPosition();
  double paused_position = paused_position_;
  BYTE paused = paused_;
  BYTE loop = loop_;
  buffer_->Release();
  if (!buffer_->Create(&format, 3 * format.nAvgBytesPerSec, false)) return false;
  // Back to the position being heard, so sound decoded but not yet played is decoded again into
  // the new ring.
  reader_.SeekTime(position);
  buffer_->SetCurrentPosition(0);
  buffer_->SetVolume(volume);
  if (config.pan_control) buffer_->SetPan(pan);
  if (config.frequency_control) buffer_->SetFrequency(frequency);
  paused_ = paused;
  paused_position_ = paused_position;
  loop_ = loop;
  // With the cursor at 0 as well, nothing counts as unplayed and GetPosition equals the reader's
  // time.
  data_end_ = 0;
  return true;
}

// The thread's own recovery. It can't use Restore, which waits for the thread to end and would
// wait for itself; it rebuilds the ring and lets ThreadProc loop round to fill and start it.
bool CWaveSoundDSStream::_RestoreInnerThread() {
  CCriticalLock lock(lock_);
  DebugPrint("CWaveSoundDSStream::_RestoreInnerThread()");
  if (!_Ready() || reader_.GetFormat().nAvgBytesPerSec == 0) return false;
  DWORD status = 0;
  if (buffer_->GetStatus(&status) == 1) return true;
  if (!_RebuildRing(true)) return false;
  starting_ = 1;
  return true;
}

bool CWaveSoundDSStream::Restore() {
  CCriticalLock lock(lock_);
  DebugPrint("CWaveSoundDSStream::Restore()");
  if (!_Ready() || reader_.GetFormat().nAvgBytesPerSec == 0) return false;
  DWORD status = 0;
  if (buffer_->GetStatus(&status) == 1) return true;
  // A lost ring reads as stopped; the stream was playing when its thread was at work.
  bool was_playing = thread_.IsRunning() || starting_;
  if (was_playing) buffer_->Stop();
  // The thread must be gone before the ring is replaced, as it writes to the same buffer.
  _StopThread(lock);
  if (!_Ready() || !_RebuildRing(false)) return false;
  starting_ = 0;
  if (!was_playing) return true;
  starting_ = 1;
  return _StartThread(lock, "CWaveSoundDSStream::Restore() サウンド再生スレッド作成失敗");
}

// Call without the lock, or nobody could stop or query the sound during the wait.
void CWaveSoundDSStream::_Wait(DWORD milliseconds) {
  const DWORD until = timeGetTime() + milliseconds;
  // The deadline is stored before waiting_ is set, so IsIdleAt never pairs a new wait with an old
  // deadline.
  wait_until_ = until;
  waiting_ = true;
  if (!platform::IsManualClock()) {
    thread_.WaitStop(milliseconds);
  } else {
    // On a stepped clock, wake exactly when the clock reaches this deadline (a relative
    // time-out would count from whenever the wait began), so a test that steps the clock
    // knows what the thread has done by then. A stop request clears the running flag.
    while (thread_.IsRunning() && static_cast<std::int32_t>(until - timeGetTime()) > 0) usleep(100);
  }
  waiting_ = false;
}

bool CWaveSoundDSStream::IsIdleAt(DWORD now) {
  if (!thread_.IsRunning()) return true;
  // The signed difference keeps the comparison right when the clock wraps between now and the
  // deadline.
  return waiting_.load() && static_cast<std::int32_t>(wait_until_.load() - now) > 0;
}

// Each turn of the outer loop is one attempt to play from the reader's current position: fill,
// start, refill, drain. The returns are a stop request, a sound that can't play, the end of the
// file or too many losses; only a lost ring leads to another turn.
void CWaveSoundDSStream::ThreadProc() {
  for (int attempt = 1;; ++attempt) {
    CCriticalLock lock(lock_);
    if (!thread_.IsRunning()) return;
    const DWORD n = reader_.GetFormat().nAvgBytesPerSec;
    if (!_Ready() || n == 0) {
      starting_ = 0;
      return;
    }
    const DWORD ring = 3 * n;
    const DWORD low_mark = n;
    const DWORD target = 2 * n;
    // Dropping and retaking the lock gives a waiting Stop or Pause its chance; the running flag is
    // tested after every retake.
    lock.Leave();

    lock.Enter();
    if (!thread_.IsRunning()) return;
    bool lost = false;
    bool ended = false;
    DWORD next_write = 0;
    // The first fill covers two of the three seconds, so the rest has to be silent.
    _WriteBufferZero(0, ring);
    DWORD play = 0;
    DWORD write = 0;
    buffer_->GetCurrentPosition(&play, &write);
    DWORD decoded = 0;
    int filled = FillBuffer(write, target, &decoded);
    // next_write counts the padding and data_end_ only real sound: from cursor 0 with 100000 bytes
    // left in the file they become 352800 and 100000.
    next_write = (write + target) % ring;
    data_end_ = (write + decoded) % ring;
    if (filled == -1) {
      DebugPrint("CWaveSoundDSStream::ThreadProc() バッファ初期化中にロスト");
      lost = true;
    } else if (filled == 1) {
      ended = true;
    }

    if (!lost) {
      lock.Leave();
      lock.Enter();
      if (!thread_.IsRunning()) return;
      // The ring loops even when the sound doesn't; the end of the file is handled by the draining
      // below.
      if (buffer_->Play(true) != 1) lost = true;
    }

    if (!lost) {
      starting_ = 0;
      lock.Leave();
      started_.Set();
      _Wait(kRefillPeriodMs);
      while (!ended) {
        lock.Enter();
        if (!thread_.IsRunning()) return;
        // With the write cursor at 176400 and next_write at 352800, 176400 bytes are still ahead,
        // so 176400 more are written and next_write wraps to 0.
        buffer_->GetCurrentPosition(&play, &write);
        // After a long stall this is 0 or "negative"; the refused lock then takes the loss path.
        DWORD size = target - Ahead(next_write, write, ring);
        filled = FillBuffer(next_write, size, &decoded);
        if (filled == -1) {
          lost = true;
          // Leaves with the lock held, as the recovery at the bottom expects; the end-of-file
          // break leaves with it released.
          break;
        }
        data_end_ = (next_write + decoded) % ring;
        next_write = (next_write + size) % ring;
        lock.Leave();
        if (filled == 1) break;
        _Wait(kRefillPeriodMs);
      }
      if (filled == 1) ended = true;
    }

    if (ended && !lost) {
      // Draining: the file has ended; the ring still holds its last part.
      lock.Enter();
      if (!thread_.IsRunning()) return;
      buffer_->GetCurrentPosition(&play, &write);
      // With the data end at or behind the cursor, the cursor wraps once before it can pass.
      bool must_wrap = data_end_ <= play;
      lock.Leave();
      lock.Enter();
      if (!thread_.IsRunning()) return;
      for (;;) {
        DWORD previous = play;
        buffer_->GetCurrentPosition(&play, &write);
        DWORD ahead = Ahead(next_write, write, ring);
        // The ring keeps looping while the last sound plays, so silence is laid ahead of the
        // cursor to cover old data. With 170000 bytes ahead, 182800 are cleared.
        if (ahead <= low_mark) {
          DWORD size = target - ahead;
          _WriteBufferZero(next_write, size);
          next_write = (next_write + size) % ring;
        }
        if (must_wrap) {
          if (play < previous) {
            must_wrap = false;
            continue;
          }
        } else if (data_end_ < play || play < previous) {
          // Over on either sign: the cursor is past data_end_, or it wrapped, which shows it
          // passed an end near the top of the ring between two polls.
          buffer_->Stop();
          _Rewind();
          return;
        }
        lock.Leave();
        _Wait(kDrainPollMs);
        lock.Enter();
        if (!thread_.IsRunning()) return;
      }
    }

    // The ring was lost (the lock is held here).
    if (!thread_.IsRunning()) return;
    // The rebuild comes before the count is tested, so the fifth loss ends the thread even if the
    // ring came back.
    if (!_RestoreInnerThread() || attempt >= kMaxAttempts) {
      // Otherwise IsPlaying could go on reporting a start that will not come.
      starting_ = 0;
      return;
    }
  }
}

}  // namespace LumoGameSDK4th::Base::Sound
