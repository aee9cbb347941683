/*
 * Plays the part of a single audio file while a reader chosen by file extension does the work.
 * Open creates the reader and opens the file with it, and the other calls are forwarded. With no
 * reader they return zero, false or kTypeNone, so they may be called before Open and after Close.
 */
#include "audio/audio_file.h"

#include <cstring>
#include <string>

#include "audio/audio_file_ogg.h"
#include "audio/audio_file_wave.h"

namespace LumoGameSDK4th::Base::Sound {

namespace {
// The extension after the last dot, ASCII letters lower-cased; "." never occurs as a
// Shift-JIS trail byte, so a byte search is safe.
std::string LowerExtension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return std::string();
  // Only the last dot counts: "theme.v2.OGG" gives "ogg". A name without a dot gives an empty text
  // and so gets the WAVE reader.
  std::string ext(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}
}  // namespace

CAudioFile::~CAudioFile() { Close(); }

void CAudioFile::CreateAudioFile(const char* name) {
  Close();
  if (LowerExtension(name) == "ogg") {
    reader_ = new CAudioFileOGG;
  } else {
    reader_ = new CAudioFileWAVE;
  }
}

bool CAudioFile::Open(const char* name) {
  if (name == nullptr) return false;
  CreateAudioFile(name);
  if (!reader_->Open(name)) {
    // Drops the reader that failed, so the object is back in its closed state.
    Close();
    return false;
  }
  return true;
}

void CAudioFile::Close() {
  delete reader_;
  reader_ = nullptr;
}

double CAudioFile::GetTotalTime() { return reader_ ? reader_->GetTotalTime() : 0.0; }
WAVEFORMATEX CAudioFile::GetFormat() { return reader_ ? reader_->GetFormat() : WAVEFORMATEX{}; }
double CAudioFile::GetCurrentTime() { return reader_ ? reader_->GetCurrentTime() : 0.0; }
bool CAudioFile::SeekTime(double seconds) { return reader_ ? reader_->SeekTime(seconds) : false; }

uint32_t CAudioFile::Read(void* buffer, uint32_t length, bool loop, bool* end) {
  if (reader_ == nullptr) {
    // Without a reader the end flag is false, so only the returned 0 shows that nothing was read.
    if (end != nullptr) *end = false;
    return 0;
  }
  return reader_->Read(buffer, length, loop, end);
}

uint32_t CAudioFile::GetFileSize() { return reader_ ? reader_->GetFileSize() : 0; }
bool CAudioFile::IsOpen() { return reader_ ? reader_->IsOpen() : false; }
int CAudioFile::GetType() { return reader_ ? reader_->GetType() : kTypeNone; }

}  // namespace LumoGameSDK4th::Base::Sound
