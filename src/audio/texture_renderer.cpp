/*
 * Takes RGB24 frames from the filter graph and keeps them in a pair of textures for the game to
 * draw. CheckMediaType limits what can be connected, SetMediaType works out the frame layout and
 * creates the textures, and DoRenderSample converts each sample into the back texture before
 * making it the front one. The index front_ is shared between delivery and drawing; front_lock_
 * covers its reads and writes but not the pixel copy.
 */
#include "audio/texture_renderer.h"

#include <cstdlib>

namespace LumoGameSDK4th::Base::Multimedia {
namespace {

// The source bytes are blue, green, red, and alpha is set to opaque: bytes 10 20 30 in hex become
// FF302010.
inline DWORD ToA8R8G8B8(const BYTE* bgr) {
  return 0xFF000000u | (static_cast<DWORD>(bgr[2]) << 16) | (static_cast<DWORD>(bgr[1]) << 8) | bgr[0];
}
// Keeps the top five bits of each colour and sets the alpha bit, so pure red becomes 0xFC00.
inline WORD ToA1R5G5B5(const BYTE* bgr) {
  return static_cast<WORD>(0x8000u | ((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3));
}
// Keeps the top four bits of each colour under full alpha, so pure red becomes 0xFF00.
inline WORD ToA4R4G4B4(const BYTE* bgr) {
  return static_cast<WORD>(0xF000u | ((bgr[2] >> 4) << 8) | ((bgr[1] >> 4) << 4) | (bgr[0] >> 4));
}

// One pass over the frame: four pixels a step, then the rest of the row.
template <class Pixel, Pixel (*Convert)(const BYTE*)>
void CopyRows(const BYTE* source, int width, int height, int stride, bool top_down, BYTE* dest, int pitch,
              int dest_width, int dest_height) {
  // A frame larger than the texture is cropped, not scaled.
  const int columns = width < dest_width ? width : dest_width;
  for (int r = 0; r < height; ++r) {
    // Bottom-up rows start with the picture's last row.
    const int y = top_down ? r : height - 1 - r;
    // Skips and does not break, because a bottom-up frame begins with the rows that fall outside:
    // with 480 rows into 256, row 0 maps to 479, and row 224 is the first that fits, at 255.
    if (y >= dest_height) continue;
    const BYTE* s = source + static_cast<std::size_t>(r) * stride;
    Pixel* d = reinterpret_cast<Pixel*>(dest + static_cast<std::size_t>(y) * pitch);
    int x = 0;
    // Ten columns take two rounds of four here and leave two for the loop below.
    for (; x + 4 <= columns; x += 4, s += 12) {
      d[x] = Convert(s);
      d[x + 1] = Convert(s + 3);
      d[x + 2] = Convert(s + 6);
      d[x + 3] = Convert(s + 9);
    }
    for (; x < columns; ++x, s += 3) d[x] = Convert(s);
  }
}

}  // namespace

bool CopyRgb24Frame(const BYTE* source, int width, int height, int stride, bool top_down, BYTE* dest, int pitch,
                    int dest_width, int dest_height, D3DFORMAT format) {
  if (source == nullptr || dest == nullptr || width <= 0 || height <= 0) return false;
  // The format is chosen once for the frame, so the pixel loops carry no test for it.
  switch (format) {
    case D3DFMT_A8R8G8B8:
      CopyRows<DWORD, ToA8R8G8B8>(source, width, height, stride, top_down, dest, pitch, dest_width, dest_height);
      return true;
    case D3DFMT_A1R5G5B5:
      CopyRows<WORD, ToA1R5G5B5>(source, width, height, stride, top_down, dest, pitch, dest_width, dest_height);
      return true;
    case D3DFMT_A4R4G4B4:
      CopyRows<WORD, ToA4R4G4B4>(source, width, height, stride, top_down, dest, pitch, dest_width, dest_height);
      return true;
    default:
      return false;
  }
}

CTextureRenderer::CTextureRenderer(LPUNKNOWN outer, HRESULT* result)
    : CBaseVideoRenderer(CLSID_TextureRenderer, "Texture Renderer", outer, result) {}

CTextureRenderer::~CTextureRenderer() = default;

HRESULT CTextureRenderer::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  if (!IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo)) return E_INVALIDARG;
  // Refusing other subtypes makes the graph look for a decoder or converter that delivers RGB24.
  if (!IsEqualGUID(*type->Type(), MEDIATYPE_Video) || !IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_RGB24))
    return E_FAIL;
  return S_OK;
}

HRESULT CTextureRenderer::SetMediaType(const CMediaType* type) {
  if (type == nullptr || type->Format() == nullptr || type->FormatLength() < sizeof(VIDEOINFOHEADER))
    return E_INVALIDARG;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
  width_ = info->bmiHeader.biWidth;
  height_ = std::abs(info->bmiHeader.biHeight);
  // A negative height is a top-down picture.
  top_down_ = info->bmiHeader.biHeight < 0;
  // Rows are padded to four bytes: a width of 101 needs 303 bytes and takes 304.
  stride_ = (width_ * 3 + 3) & ~3;
  for (auto& texture : textures_) texture.Create(width_, height_, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  return S_OK;
}

HRESULT CTextureRenderer::DoRenderSample(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  BYTE* bits = nullptr;
  if (FAILED(sample->GetPointer(&bits)) || bits == nullptr) return E_FAIL;
  // A buffer too short for the full frame is refused before a texture is touched, so the copy does
  // not read past its end.
  if (sample->GetSize() < stride_ * height_) return E_FAIL;
  int back;
  {
    Thread::CCriticalLock lock(front_lock_);
    // The index changes only at the end of this method, so the choice still holds after the lock
    // is released.
    back = front_ == 0 ? 1 : 0;
  }
  // The frame goes into the texture the game is not drawing, which then becomes the front
  // one: the newest frame is the one shown, the last one of the movie included.
  Graphics::Graphics3D::CD3DTexture& texture = textures_[back];
  if (!texture.Lock()) return E_FAIL;
  SIZE size{};
  // The copy uses the texture's own size, pitch and format, which need not match the frame's.
  texture.GetSize(&size);
  bool copied = CopyRgb24Frame(bits, width_, height_, stride_, top_down_, texture.GetBits(), texture.GetPitch(),
                               size.cx, size.cy, texture.GetFormat());
  texture.Unlock();
  // After a failed copy the previous frame stays in front.
  if (copied) {
    Thread::CCriticalLock lock(front_lock_);
    front_ = back;
  }
  return S_OK;
}

Graphics::Graphics3D::CD3DTexture* CTextureRenderer::GetFrontTexture() {
  Thread::CCriticalLock lock(front_lock_);
  // The result moves between the two textures as frames arrive, so it should be fetched anew for
  // each drawn frame.
  return &textures_[front_];
}

}  // namespace LumoGameSDK4th::Base::Multimedia
