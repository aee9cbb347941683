/*
 * Gives the media type value semantics: each object holds its own malloc'd copy of the format
 * block, freed before it is replaced and again on destruction.
 */
#include <cstdlib>
#include <cstring>

#include "platform/dshow/dshow.h"

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {}

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE{} { *this = other; }

CMediaType& CMediaType::operator=(const CMediaType& other) {
  if (this == &other) return *this;
  ResetFormatBuffer();
  // The base copy also brings over the other object's pointers, so they are cleared before
  // SetFormat, which would otherwise free the source's block.
  static_cast<AM_MEDIA_TYPE&>(*this) = other;
  pbFormat = nullptr;
  cbFormat = 0;
  pUnk = nullptr;
  SetFormat(other.pbFormat, other.cbFormat);
  return *this;
}

CMediaType::~CMediaType() { ResetFormatBuffer(); }

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
  ResetFormatBuffer();
  if (format == nullptr || length == 0) return true;
  pbFormat = static_cast<BYTE*>(std::malloc(length));
  if (pbFormat == nullptr) return false;
  std::memcpy(pbFormat, format, length);
  cbFormat = length;
  return true;
}

void CMediaType::ResetFormatBuffer() {
  std::free(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

void FreeMediaType(AM_MEDIA_TYPE& type) {
  std::free(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
}
