// A wave sound streamed through a 3-second ring buffer that a thread of its own refills
// every second while the ring plays in a loop (files of 3 seconds or more).
#pragma once

#include <atomic>
#include <string>

#include "audio/wave_sound_ds.h"
#include "core/event.h"
#include "core/thread.h"

namespace LumoGameSDK4th::Base::Sound {

class CWaveSoundDSStream : public IWaveSoundDSBase {
 public:
  explicit CWaveSoundDSStream(CDirectSound* device);
  ~CWaveSoundDSStream() override;
  CWaveSoundDSStream(const CWaveSoundDSStream&) = delete;
  CWaveSoundDSStream& operator=(const CWaveSoundDSStream&) = delete;

  bool Open(const char* name) override;
  void Close() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetPosition(double seconds) override;
  double GetPosition() override;
  bool SetVolume(int volume) override;
  int GetVolume() override;
  bool SetPan(int pan) override;
  int GetPan() override;
  bool SetFrequency(DWORD frequency) override;
  DWORD GetFrequency() override;
  bool IsPlaying() override;
  bool IsPaused() override;
  bool IsLoop() override;
  double GetLength() override;
  std::string GetFileName() override;
  bool Restore() override;
  bool Create(const char* name, CAudioFile* file) override;

  // Fills of the ring so far (tests).
  unsigned GetFillCount() const { return fills_.load(); }
  // True when the thread is not running or is parked in a wait that ends after `now` on the
  // clock: everything due up to `now` is done (tests step the clock with it).
  bool IsIdleAt(DWORD now);
  CDirectSoundBuffer* GetBuffer() const { return buffer_; }

  // Returns 1 when a sound without loop reached its end, 0 otherwise, -1 when the ring is
  // lost or missing; `decoded` gets the bytes read from the file.
  int FillBuffer(DWORD offset, DWORD size, DWORD* decoded);

 private:
  // The refill thread. The stream's own Stop and the thread's Stop differ, so the thread is
  // a member rather than a base.
  class StreamThread : public Thread::CThread {
   public:
    explicit StreamThread(CWaveSoundDSStream* owner) : owner_(owner) {}
    void ThreadProc() override { owner_->ThreadProc(); }

   private:
    CWaveSoundDSStream* owner_;
  };

  void ThreadProc();
  // The thread's wait on its stop event, marked for IsIdleAt.
  void _Wait(DWORD milliseconds);
  int _WriteBufferZero(DWORD offset, DWORD size);
  bool _RestoreInnerThread();
  // Saves the state, rebuilds the ring and puts the state back (both restores).
  bool _RebuildRing(bool stop_first);
  bool _Ready() const { return device_ != nullptr && buffer_ != nullptr; }
  // The ring's own playing state, without restoring a lost ring.
  bool _RingPlaying();
  void _StopThread(Thread::CCriticalLock& lock);
  void _Rewind();
  bool _StartThread(Thread::CCriticalLock& lock, const char* failure);
  // Before a start: ends the previous run and its thread; false when the ring went meanwhile.
  bool _EndPreviousRun(Thread::CCriticalLock& lock);

  StreamThread thread_;
  CDirectSound* device_;
  CDirectSoundBuffer* buffer_ = nullptr;
  std::string name_;
  CAudioFile reader_;
  BYTE loop_ = 0;
  BYTE paused_ = 0;
  BYTE starting_ = 0;
  DWORD data_end_ = 0;
  double paused_position_ = 0.0;
  Thread::CEventManual started_;
  Thread::CCriticalSection lock_;
  std::atomic<unsigned> fills_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<DWORD> wait_until_{0};
};

}  // namespace LumoGameSDK4th::Base::Sound
