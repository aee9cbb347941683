/*
 * Assembles shader text into device shaders and carries them across a device reset. CreateShader
 * keeps its source beside the handle; OnLostDevice moves that source into record_ and deletes the
 * handle, and OnResetDevice assembles it again. A handle_ of 0 means there is no shader.
 */
#include "gfx3d/d3d_shader.h"

#include "core/debug_print.h"
#include "gfx3d/d3d_device.h"
#include "platform/d3d8/d3dx8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;

namespace {

// Assembles the text; null after printing the message of the class on failure.
ID3DXBuffer* Assemble(const char* text, UINT length, const char* who) {
  ID3DXBuffer* compiled = nullptr;
  HRESULT hr = D3DXAssembleShader(text, length, 0, nullptr, &compiled, nullptr);
  if (FAILED(hr) || compiled == nullptr) {
    // A buffer can only be present here beside a failed result; it is released so that it does not
    // leak.
    if (compiled != nullptr) compiled->Release();
    DebugPrint("%s D3DXAssembleShader()に失敗[APIReturnValue:%s]", who, GetD3DErrorString(hr).c_str());
    return nullptr;
  }
  return compiled;
}

}  // namespace

// ---- Pixel shader ----

CD3DPixelShader::CD3DPixelShader() { RegisterRestore3DResource(this); }

CD3DPixelShader::~CD3DPixelShader() {
  UnregisterRestore3DResource(this);
  Release();
}

// The old shader goes first, so a failed call leaves none. Release also clears text_ and record_,
// so the text passed in must not point into either.
bool CD3DPixelShader::CreateShader(const char* text, UINT length) {
  Release();
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr || text == nullptr) return false;
  ID3DXBuffer* compiled = Assemble(text, length, "CD3DPixelShader::CreateShader()");
  if (compiled == nullptr) return false;
  handle_ = device->CreatePixelShader(static_cast<const DWORD*>(compiled->GetBufferPointer()));
  compiled->Release();
  text_.assign(text, length);
  return handle_ != 0;
}

void CD3DPixelShader::Release() {
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr && handle_ != 0) {
    // Unbinds the shader while its handle still exists, so the device is not left with a deleted
    // one set.
    if (device->GetPixelShader() == handle_) device->SetPixelShader(0);
    device->DeletePixelShader(handle_);
  }
  handle_ = 0;
  text_.clear();
  record_ = Record();
}

void CD3DPixelShader::OnLostDevice() {
  // A second loss before the reset stops here and leaves the waiting record intact.
  if (handle_ == 0) return;
  // Copied before Release, which empties both text_ and record_.
  std::string kept = text_;
  Release();
  record_.text = std::move(kept);
  record_.valid = true;
}

void CD3DPixelShader::OnResetDevice() {
  if (!record_.valid) return;
  std::string kept = std::move(record_.text);
  record_ = Record();
  CreateShader(kept.data(), static_cast<UINT>(kept.size()));
}

void CD3DPixelShader::OnDestroyDevice() { Release(); }

// ---- Vertex shader ----

CD3DVertexShader::CD3DVertexShader() { RegisterRestore3DResource(this); }

CD3DVertexShader::~CD3DVertexShader() {
  UnregisterRestore3DResource(this);
  Release();
}

bool CD3DVertexShader::CreateShader(const char* text, UINT length, const DWORD* declaration) {
  Release();
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr || text == nullptr || declaration == nullptr) return false;
  ID3DXBuffer* compiled = Assemble(text, length, "CD3DVertexShader::CreateShader()");
  if (compiled == nullptr) return false;
  std::vector<DWORD> decl;
  // Copies the tokens up to and including the end token, so a declaration of three tokens plus
  // D3DVSD_END() gives four entries. The caller must supply that end token, as nothing else stops
  // the loop.
  for (const DWORD* token = declaration;; ++token) {
    decl.push_back(*token);
    if (*token == D3DVSD_END()) break;
  }
  handle_ = device->CreateVertexShader(decl.data(), static_cast<const DWORD*>(compiled->GetBufferPointer()));
  compiled->Release();
  text_.assign(text, length);
  declaration_ = std::move(decl);
  return handle_ != 0;
}

void CD3DVertexShader::Release() {
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr && handle_ != 0) {
    if (device->GetVertexShader() == handle_) device->SetVertexShader(0);
    device->DeleteVertexShader(handle_);
  }
  handle_ = 0;
  text_.clear();
  declaration_.clear();
  record_ = Record();
}

void CD3DVertexShader::OnLostDevice() {
  if (handle_ == 0) return;
  // Text and declaration are saved together, since creating the shader again needs both.
  Record kept{true, text_, declaration_};
  Release();
  record_ = std::move(kept);
}

void CD3DVertexShader::OnResetDevice() {
  if (!record_.valid) return;
  // Moved into a local because CreateShader calls Release, which would clear the record while its
  // pointers are in use.
  Record kept = std::move(record_);
  record_ = Record();
  CreateShader(kept.text.data(), static_cast<UINT>(kept.text.size()), kept.declaration.data());
}

void CD3DVertexShader::OnDestroyDevice() { Release(); }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
