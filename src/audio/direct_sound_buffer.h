// The wrapper through which every sound buffer of a device is driven, and the primary
// buffer. Each operation holds the wrapper's own lock, so a stream thread and the game thread
// may drive one buffer.
#pragma once

#include "core/critical_section.h"
#include "platform/dsound/dsound.h"

namespace LumoGameSDK4th::Base::Sound {

class CDirectSound;

class IDSoundBuffer {
 public:
  virtual bool Create(const WAVEFORMATEX* format, DWORD size, bool notify) = 0;
  virtual void Release() = 0;
  virtual bool SetFormat(const WAVEFORMATEX* format) = 0;
  virtual bool GetFormat(WAVEFORMATEX* format) = 0;
  virtual bool SetVolume(LONG volume) = 0;
  virtual bool GetVolume(LONG* volume) = 0;
  virtual bool SetPan(LONG pan) = 0;
  virtual bool GetPan(LONG* pan) = 0;
  virtual bool SetFrequency(DWORD frequency) = 0;
  virtual bool GetFrequency(DWORD* frequency) = 0;
  virtual bool SetCurrentPosition(DWORD position) = 0;
  virtual bool GetCurrentPosition(DWORD* play_cursor, DWORD* write_cursor) = 0;
  // 1 played, -1 buffer lost, 0 other failure.
  virtual int Play(bool loop) = 0;
  virtual bool Stop() = 0;
  // 1, -1 lost, 0.
  virtual int Lock(DWORD offset, DWORD size, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) = 0;
  virtual bool Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
  // 1 status read and not lost, -1 status says lost, 0 the call failed.
  virtual int GetStatus(DWORD* status) = 0;
  // 1, -1 still lost, 0.
  virtual int Restore() = 0;
  virtual IDirectSoundNotify* GetNotify() = 0;
  virtual ~IDSoundBuffer() = default;
};

class CDirectSoundBuffer : public IDSoundBuffer {
 public:
  explicit CDirectSoundBuffer(CDirectSound* device);
  ~CDirectSoundBuffer() override;
  CDirectSoundBuffer(const CDirectSoundBuffer&) = delete;
  CDirectSoundBuffer& operator=(const CDirectSoundBuffer&) = delete;

  bool Create(const WAVEFORMATEX* format, DWORD size, bool notify) override;
  void Release() override;
  bool SetFormat(const WAVEFORMATEX* format) override;
  bool GetFormat(WAVEFORMATEX* format) override;
  bool SetVolume(LONG volume) override;
  bool GetVolume(LONG* volume) override;
  bool SetPan(LONG pan) override;
  bool GetPan(LONG* pan) override;
  bool SetFrequency(DWORD frequency) override;
  bool GetFrequency(DWORD* frequency) override;
  bool SetCurrentPosition(DWORD position) override;
  bool GetCurrentPosition(DWORD* play_cursor, DWORD* write_cursor) override;
  int Play(bool loop) override;
  bool Stop() override;
  int Lock(DWORD offset, DWORD size, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) override;
  bool Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
  int GetStatus(DWORD* status) override;
  int Restore() override;
  IDirectSoundNotify* GetNotify() override;

  // The platform buffer (null when released); for tests and the primary buffer.
  IDirectSoundBuffer* GetInterface() const { return buffer_; }

 protected:
  bool _Ready() const;

  CDirectSound* device_;
  IDirectSoundBuffer* buffer_ = nullptr;
  IDirectSoundNotify* notify_ = nullptr;
  Thread::CCriticalSection lock_;
};

class CDirectSoundPrimaryBuffer : public CDirectSoundBuffer {
 public:
  explicit CDirectSoundPrimaryBuffer(CDirectSound* device) : CDirectSoundBuffer(device) {}
  ~CDirectSoundPrimaryBuffer() override = default;
  virtual bool CreatePrimary(const WAVEFORMATEX* format);
};

}  // namespace LumoGameSDK4th::Base::Sound
