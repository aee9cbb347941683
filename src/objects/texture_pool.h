// Shares pictures loaded from files: the first request for a name loads it, later ones get the
// same texture with one more reference, and the last release frees it. Loader threads use it
// too, so every operation runs under the pool's lock, except the reading and upload of a new
// picture, which runs outside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/critical_section.h"
#include "gfx3d/texture_multi.h"

namespace LumoGameSDK4th::GameBase {

class CTexturePool {
 public:
  // Set on every pooled picture before it loads.
  static constexpr DWORD kColorKey = 0xFF00FF00u;

  CTexturePool() = default;
  virtual ~CTexturePool();
  CTexturePool(const CTexturePool&) = delete;
  CTexturePool& operator=(const CTexturePool&) = delete;

  // Names compare byte for byte (letter case counts); the flag is the colour-key switch of the
  // load and part of the key. Null when the file cannot be loaded.
  Base::Graphics::Graphics3D::CTextureMulti* GetTexture(const char* fileName, bool flag);
  // A texture the pool does not hold is ignored.
  void ReleaseTexture(Base::Graphics::Graphics3D::ITexture* texture);
  void Clear();
  // Drops every picture from video memory; entries, names and references stay.
  void UnloadAll();
  // Loads every entry again from its file; a picture that fails stays empty.
  void ReloadAll();

  // Entries now held, and the references of one texture (0 when not pooled).
  int GetEntryCount();
  int GetReferenceCount(Base::Graphics::Graphics3D::ITexture* texture);

 private:
  struct Entry {
    int references = 1;
    std::string file_name;
    bool flag = false;
    DWORD color_key = kColorKey;
    Base::Graphics::Graphics3D::CTextureMulti texture;
  };

  // The entry of a name and flag; null when none. Under the lock.
  Entry* _Find(const char* fileName, bool flag);

  std::vector<std::unique_ptr<Entry>> entries_;
  Base::Thread::CCriticalSection section_;
};

}  // namespace LumoGameSDK4th::GameBase
