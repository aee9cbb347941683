/*
 * Reads stored PCM from a RIFF/WAVE file, using the file's own position as the play position. Open
 * checks the tag, copies the format and calls _FindData, which records where the samples start and
 * how many bytes there are. SeekTime and the end of a Read call _FindData again, so it doubles as
 * the rewind. When it fails it closes the reader, so callers of it must expect the file to be
 * gone.
 */
#include "audio/audio_file_wave.h"

#include <algorithm>
#include <cstring>

#include "audio/wave_format.h"
#include "core/debug_print.h"

namespace LumoGameSDK4th::Base::Sound {

using Auxiliary::DebugPrint;

CAudioFileWAVE::~CAudioFileWAVE() { Close(); }

bool CAudioFileWAVE::Open(const char* name) {
  Close();
  if (!file_.Load(name)) {
    Close();
    return false;
  }
  char tag[4] = {};
  if (file_.Read(tag, 1, 4) != 4 || std::memcmp(tag, wave::kRiffTag, 4) != 0) {
    DebugPrint("CAudioFileWAVE::Open() RIFFファイルではありません : %s", name);
    Close();
    return false;
  }
  file_.Seek(static_cast<int32_t>(wave::kFormatBodyOffset), 0);
  // The 16-byte body of the "fmt " chunk goes straight into the head of the record.
  std::memset(&format_, 0, sizeof(format_));
  file_.Read(&format_, 1, wave::kFormatBodySize);
  format_.cbSize = 18;
  // A missing data chunk does not make Open fail, but the reader is closed by then: IsOpen() is
  // false, the format is zeroed and Read delivers nothing.
  if (!_FindData()) DebugPrint("CAudioFileWAVE::Open() dataチャンクが見つかりません : %s", name);
  return true;
}

bool CAudioFileWAVE::_FindData() {
  const uint32_t file_size = file_.GetSize();
  if (file_.IsOpen() && file_size > wave::kDataSearchStart && file_.Seek(static_cast<int32_t>(wave::kDataSearchStart), 0)) {
    uint32_t remaining = file_size - wave::kDataSearchStart;
    while (remaining > 4) {
      char word[4] = {};
      uint32_t got = file_.Read(word, 1, 4);
      remaining -= std::min(remaining, got);
      // The scan moves in 4-byte steps, so the tag is found only at a multiple of 4 from the
      // search start. At least one byte must follow the size field: with 8 bytes left, the tag
      // leaves 4 and the search gives up.
      if (got < 4 || remaining <= 4) break;
      if (std::memcmp(word, wave::kDataTag, 4) != 0) continue;
      uint8_t size_bytes[4] = {};
      if (file_.Read(size_bytes, 1, 4) != 4) break;
      uint32_t size = static_cast<uint32_t>(size_bytes[0]) | (static_cast<uint32_t>(size_bytes[1]) << 8) |
                      (static_cast<uint32_t>(size_bytes[2]) << 16) | (static_cast<uint32_t>(size_bytes[3]) << 24);
      // The position just after the size field is the first sample. If that is 44 in a 1044-byte
      // file, a header size of 5000 is cut to 1000.
      data_start_ = file_.Tell();
      // The size in the header is not trusted: only bytes the file holds are data.
      data_size_ = std::min(size, file_size - std::min(file_size, data_start_));
      return true;
    }
  }
  // Giving up: the reader stays without format and data.
  Close();
  return false;
}

void CAudioFileWAVE::Close() {
  data_size_ = 0;
  data_start_ = 0;
  std::memset(&format_, 0, sizeof(format_));
  file_.Close();
}

uint32_t CAudioFileWAVE::_BytesToMilliseconds(uint64_t bytes) const {
  if (format_.nAvgBytesPerSec == 0) return 0;
  // The 64-bit product keeps long files from overflowing. At 176400 bytes per second, 88200 bytes
  // give 500 ms; fractions of a millisecond are dropped.
  return static_cast<uint32_t>(bytes * 1000u / format_.nAvgBytesPerSec);
}

double CAudioFileWAVE::GetTotalTime() { return _BytesToMilliseconds(data_size_) / 1000.0; }

double CAudioFileWAVE::GetCurrentTime() {
  if (!file_.IsOpen()) return 0.0;
  uint32_t pos = file_.Tell();
  return _BytesToMilliseconds(pos > data_start_ ? pos - data_start_ : 0) / 1000.0;
}

bool CAudioFileWAVE::SeekTime(double seconds) {
  if (!file_.IsOpen() || data_start_ == 0) return false;
  if (!_FindData()) return false;
  double ms = seconds > 0.0 ? seconds * 1000.0 : 0.0;
  // At 176400 bytes per second, 3 ms gives 529 bytes, which a 4-byte frame rounds down to 528.
  uint64_t offset = static_cast<uint64_t>(ms) * format_.nAvgBytesPerSec / 1000u;
  // Whole sample frames only: an offset inside a frame swaps bytes and channels.
  if (format_.nBlockAlign > 1) offset -= offset % format_.nBlockAlign;
  // A time past the end lands on the data end, where the next Read ends or wraps.
  offset = std::min<uint64_t>(offset, data_size_);
  return file_.Seek(static_cast<int32_t>(data_start_ + offset), 0);
}

uint32_t CAudioFileWAVE::Read(void* buffer, uint32_t length, bool loop, bool* end) {
  if (end != nullptr) *end = false;
  if (buffer == nullptr || length == 0 || data_start_ + data_size_ == 0 || !file_.IsOpen()) return 0;
  if (data_size_ == 0) {
    if (!loop && end != nullptr) *end = true;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  const uint32_t data_end = data_start_ + data_size_;
  uint32_t total = 0;
  bool read_since_rewind = true;
  while (total < length) {
    uint32_t pos = file_.Tell();
    // A position outside the samples restarts at the first one; exactly data_end is allowed and
    // makes want 0 below.
    if (pos < data_start_ || pos > data_end) {
      file_.Seek(static_cast<int32_t>(data_start_), 0);
      pos = data_start_;
    }
    uint32_t want = std::min(length - total, data_end - pos);
    uint32_t got = want ? file_.Read(out + total, 1, want) : 0;
    total += got;
    if (got > 0) read_since_rewind = true;
    // A request filled exactly to the data end does not report the end yet. With 1000 bytes read
    // 500 at a time, the third call returns 0 and sets it.
    if (got == want && total == length) break;
    // The data end, or a short read, which counts as the end of the data.
    _FindData();
    // The file is already back at the first sample, so a further Read after the end starts over.
    if (!loop) {
      if (end != nullptr) *end = true;
      return total;
    }
    if (!read_since_rewind || !file_.IsOpen()) break;  // nothing readable: do not spin
    read_since_rewind = false;
  }
  return total;
}

uint32_t CAudioFileWAVE::GetFileSize() { return file_.GetSize(); }
bool CAudioFileWAVE::IsOpen() { return file_.IsOpen(); }

}  // namespace LumoGameSDK4th::Base::Sound
