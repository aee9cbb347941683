/*
 * Decodes an Ogg Vorbis stream to 16-bit PCM by letting vorbisfile pull its bytes through static
 * callbacks, which get the reader object back as their data source and work on its file_. Open
 * loads the file, attaches the decoder and derives the PCM format; Read, SeekTime and the time
 * queries then share the decoder's single position. A non-null file_ marks an attached decoder,
 * and Close takes both down together.
 */
#include "audio/audio_file_ogg.h"

#include <cstring>

#include "core/debug_print.h"

namespace LumoGameSDK4th::Base::Sound {

using Auxiliary::DebugPrint;

namespace {
// A damaged stream may report holes without end; after this many in a row it is over.
constexpr int kMaxErrorsInARow = 16;
}  // namespace

CAudioFileOGG::CAudioFileOGG() { std::memset(&vorbis_, 0, sizeof(vorbis_)); }

CAudioFileOGG::~CAudioFileOGG() { Close(); }

size_t CAudioFileOGG::_ReadCallback(void* ptr, size_t size, size_t count, void* source) {
  auto* self = static_cast<CAudioFileOGG*>(source);
  if (self->file_ == nullptr) return 0;
  return self->file_->Read(ptr, static_cast<uint32_t>(size), static_cast<uint32_t>(count));
}

int CAudioFileOGG::_SeekCallback(void* source, ogg_int64_t offset, int origin) {
  auto* self = static_cast<CAudioFileOGG*>(source);
  if (self->file_ == nullptr) return -1;
  // Only the low 32 bits reach the file layer; a small negative offset survives this, as -5
  // becomes 0xFFFFFFFB and then -5 again.
  return self->file_->Seek(static_cast<int32_t>(offset & 0xFFFFFFFF), origin) ? 0 : -1;
}

int CAudioFileOGG::_CloseCallback(void* source) {
  auto* self = static_cast<CAudioFileOGG*>(source);
  // Closes the file but keeps the object: file_ is deleted by Close(), after the decoder has let
  // go of it.
  if (self->file_ != nullptr) self->file_->Close();
  return 0;
}

long CAudioFileOGG::_TellCallback(void* source) {
  auto* self = static_cast<CAudioFileOGG*>(source);
  if (self->file_ == nullptr) return -1;
  return static_cast<long>(self->file_->Tell());
}

bool CAudioFileOGG::Open(const char* name) {
  Close();
  file_ = new File::CFile;
  if (!file_->Load(name)) {
    delete file_;
    file_ = nullptr;
    return false;
  }
  ov_callbacks callbacks;
  callbacks.read_func = _ReadCallback;
  callbacks.seek_func = _SeekCallback;
  callbacks.close_func = _CloseCallback;
  callbacks.tell_func = _TellCallback;
  // The decoder keeps this pointer for its callbacks, so the reader must stay at the same address
  // while it is open.
  if (ov_open_callbacks(this, &vorbis_, nullptr, 0, callbacks) != 0) {
    DebugPrint("CAudioFileOGG::Open() Ogg Vorbisファイルではありません : %s", name);
    // A failed open has already cleared the decoder state without closing the file.
    std::memset(&vorbis_, 0, sizeof(vorbis_));
    delete file_;
    file_ = nullptr;
    return false;
  }
  // Looping and SeekTime both depend on ov_time_seek, so a stream that cannot seek is refused
  // here.
  if (ov_seekable(&vorbis_) == 0) {
    DebugPrint("CAudioFileOGG::Open() シークできません : %s", name);
    Close();
    return false;
  }
  vorbis_info* info = ov_info(&vorbis_, -1);
  if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
    DebugPrint("CAudioFileOGG::Open() フォーマットが不正です : %s", name);
    Close();
    return false;
  }
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = static_cast<WORD>(info->channels);
  format_.nSamplesPerSec = static_cast<DWORD>(info->rate);
  format_.wBitsPerSample = 16;
  // Two bytes per channel: stereo at 44100 Hz gives a 4-byte frame and 176400 bytes per second.
  format_.nBlockAlign = static_cast<WORD>(format_.nChannels * 2);
  format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
  format_.cbSize = 0;
  ov_time_seek(&vorbis_, 0.0);
  return true;
}

void CAudioFileOGG::Close() {
  if (file_ != nullptr) {
    // Must run before file_ is deleted, because ov_clear calls _CloseCallback, which still uses
    // it.
    ov_clear(&vorbis_);
    std::memset(&vorbis_, 0, sizeof(vorbis_));
    delete file_;
    file_ = nullptr;
  }
  std::memset(&format_, 0, sizeof(format_));
}

double CAudioFileOGG::GetTotalTime() {
  if (file_ == nullptr) return 0.0;
  // vorbisfile reports errors as negative values; callers get 0 instead.
  double t = ov_time_total(&vorbis_, -1);
  return t > 0.0 ? t : 0.0;
}

double CAudioFileOGG::GetCurrentTime() {
  if (file_ == nullptr) return 0.0;
  double t = ov_time_tell(&vorbis_);
  return t > 0.0 ? t : 0.0;
}

bool CAudioFileOGG::SeekTime(double seconds) {
  return file_ != nullptr && ov_time_seek(&vorbis_, seconds) == 0;
}

uint32_t CAudioFileOGG::Read(void* buffer, uint32_t length, bool loop, bool* end) {
  if (end != nullptr) *end = false;
  if (file_ == nullptr || buffer == nullptr || length == 0) return 0;
  auto* out = static_cast<char*>(buffer);
  uint32_t count = 0;
  int errors = 0;
  bool read_since_rewind = true;
  while (count < length) {
    int bitstream = 0;
    // ov_read may deliver less than was asked, hence the loop. The arguments 0, 2, 1 select
    // little-endian, 16-bit, signed samples.
    long got = ov_read(&vorbis_, out + count, static_cast<int>(length - count), 0, 2, 1, &bitstream);
    if (got > 0) {
      count += static_cast<uint32_t>(got);
      errors = 0;
      read_since_rewind = true;
      continue;
    }
    // Fifteen errors in a row are skipped; the sixteenth falls through and is handled like the end
    // of the stream.
    if (got < 0) {
      // A hole or a bad link: skip it; it never takes from what was delivered.
      if (++errors < kMaxErrorsInARow) continue;
    }
    // The end of the stream.
    if (!loop || !read_since_rewind) {
      // Also reached with loop set, when a whole pass after a rewind gave no bytes; without that
      // test an empty stream would rewind forever.
      if (end != nullptr) *end = true;
      return count;
    }
    read_since_rewind = false;
    if (ov_time_seek(&vorbis_, 0.0) != 0) {
      if (end != nullptr) *end = true;
      return count;
    }
  }
  return count;
}

uint32_t CAudioFileOGG::GetFileSize() { return file_ ? file_->GetSize() : 0; }
bool CAudioFileOGG::IsOpen() { return file_ != nullptr && file_->IsOpen(); }

}  // namespace LumoGameSDK4th::Base::Sound
