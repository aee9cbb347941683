// Vertex and pixel shaders assembled at run time from their text; after a lost device they are
// assembled again from the kept text (with a new handle).
#pragma once

#include <string>
#include <vector>

#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DPixelShader : public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DPixelShader();
  ~CD3DPixelShader() override;
  CD3DPixelShader(const CD3DPixelShader&) = delete;
  CD3DPixelShader& operator=(const CD3DPixelShader&) = delete;

  // Assembles `length` bytes of text; true when the device made a shader of it.
  bool CreateShader(const char* text, UINT length);
  void Release();
  DWORD GetHandle() const { return handle_; }

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override;

 private:
  struct Record {
    bool valid = false;
    std::string text;
  };
  DWORD handle_ = 0;
  std::string text_;
  Record record_;
};

class CD3DVertexShader : public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DVertexShader();
  ~CD3DVertexShader() override;
  CD3DVertexShader(const CD3DVertexShader&) = delete;
  CD3DVertexShader& operator=(const CD3DVertexShader&) = delete;

  // The declaration runs up to and including its end token 0xFFFFFFFF.
  bool CreateShader(const char* text, UINT length, const DWORD* declaration);
  void Release();
  DWORD GetHandle() const { return handle_; }

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override;

 private:
  struct Record {
    bool valid = false;
    std::string text;
    std::vector<DWORD> declaration;
  };
  DWORD handle_ = 0;
  std::string text_;
  std::vector<DWORD> declaration_;
  Record record_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
