/*
 * Builds sound files in memory and puts them on disk. MakeSamples produces interleaved 16-bit
 * samples, MakeWave or MakeOgg turns them into a complete file image, and WriteFile stores the
 * image. The samples carry neither channel count nor rate, so the caller must give the same values
 * to MakeSamples and to the function that encodes its result.
 */
#include "soundgen.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/wave_format.h"

namespace soundgen {
namespace {

namespace wave = LumoGameSDK4th::Base::Sound::wave;

// Low byte first, as RIFF wants, whatever the machine's own order: 0xAC44 goes out as 44 AC. Bits
// above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The parameter takes exactly four characters with no closing zero, so a literal such as "data",
// which has five, does not compile.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[4]) {
  for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

std::vector<std::int16_t> MakeSamples(const Signal& signal, int channels, int rate, std::size_t frames) {
  std::vector<std::int16_t> out;
  out.reserve(frames * static_cast<std::size_t>(channels));
  const double two_pi = 6.283185307179586;
  for (std::size_t k = 0; k < frames; ++k) {
    std::int16_t v = 0;
    switch (signal.kind) {
      case Signal::Kind::kTone:
        // An amplitude of 1 peaks at 32767; a larger one would not fit in 16 bits.
        v = static_cast<std::int16_t>(
            std::lround(32767.0 * signal.amplitude * std::sin(two_pi * signal.frequency * static_cast<double>(k) / rate)));
        break;
      case Signal::Kind::kCounting:
        // The count wraps: frame 32767 holds 32767, frame 32768 holds -32768, and frame 65536
        // starts again at 0.
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(k));
        break;
      case Signal::Kind::kSilence:
        break;
    }
    for (int c = 0; c < channels; ++c) {
      bool negate = signal.kind == Signal::Kind::kCounting && c == 1;
      // Negated in 32 bits, where 32768 fits; cast back, it is -32768 again, so in that frame both
      // channels hold the same value.
      out.push_back(negate ? static_cast<std::int16_t>(-static_cast<std::int32_t>(v)) : v);
    }
  }
  return out;
}

std::vector<std::uint8_t> MakeWave(const std::vector<std::int16_t>& samples, int channels, int rate,
                                   const WaveOptions& options) {
  const std::uint32_t bytes_per_sample = options.bits == 8 ? 1 : 2;
  const std::uint32_t block_align = static_cast<std::uint32_t>(channels) * bytes_per_sample;
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size()) * bytes_per_sample;
  // The 8 bytes are the extra chunk's own tag and size field, which the RIFF size has to count
  // along with its body.
  const std::uint32_t extra = options.extra_chunk_bytes ? options.extra_chunk_bytes + 8 : 0;
  std::vector<std::uint8_t> out;
  PutTag(out, wave::kRiffTag);
  // A RIFF size leaves out its own tag and size field, hence the 8 taken off. It uses the real
  // data length even when another one is claimed below.
  Put32(out, wave::kCanonicalHeaderSize - 8 + extra + data_bytes);
  PutTag(out, wave::kWaveTag);
  PutTag(out, wave::kFormatTag);
  Put32(out, wave::kFormatBodySize);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<std::uint32_t>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate) * block_align);
  Put16(out, block_align);
  Put16(out, bytes_per_sample * 8);
  if (options.extra_chunk_bytes) {
    out.insert(out.end(), {'L', 'I', 'S', 'T'});
    Put32(out, options.extra_chunk_bytes);
    out.insert(out.end(), options.extra_chunk_bytes, 0);
  }
  PutTag(out, wave::kDataTag);
  Put32(out, options.claimed_data_bytes ? options.claimed_data_bytes : data_bytes);
  for (std::int16_t s : samples) {
    if (options.bits == 8) {
      // Keeps the high byte and shifts it into the unsigned range: -32768 becomes 0, 0 becomes 128
      // and 32767 becomes 255.
      out.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    } else {
      Put16(out, static_cast<std::uint16_t>(s));
    }
  }
  return out;
}

std::vector<std::uint8_t> MakeOgg(const std::vector<std::int16_t>& samples, int channels, int rate, float quality) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "soundgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial number is fixed, so it does not make the file differ from one run to the next.
  ogg_stream_init(&os, 0x50554E44);
  auto put_page = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comment, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comment);
  ogg_stream_packetin(&os, &header_code);
  // Flushing closes the page even though it is not full, because Vorbis audio has to begin on a
  // fresh page after the three headers.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);

  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  const std::size_t chunk = 1024;
  std::size_t done = 0;
  bool finished = false;
  while (!finished) {
    // 2500 frames go in as 1024, 1024 and 452, and the next round finds 0 left. Writing 0 tells
    // the encoder that the input has ended, so it can finish its last blocks.
    std::size_t n = std::min(chunk, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          // libvorbis takes one float array per channel, so the samples are split up here and
          // scaled to -1 up to just under 1.
          buffer[c][i] = samples[(done + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // One write may complete no block or several, so blocks, packets and pages are each drained
    // before more samples go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          put_page(page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // Ends the loop even if no page marked as the last has come out yet; the flush below writes
    // what the stream still holds.
    if (n == 0) finished = true;
  }
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);
  // The order matters: the block and the encoder state go before vi, which the encoder state still
  // refers to.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Written beside the target and renamed over it, so a failed run (a build step cut short)
// never leaves a half file that looks newer than its source.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write. It can fail itself, since
  // buffered bytes may reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace soundgen
