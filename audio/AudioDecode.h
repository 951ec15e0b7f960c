#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The PCM layout in which sounds are kept and played: interleaved signed little-endian integer
// samples. The audio manager negotiates it with the output device (normally 2 channels, 16 bits,
// 44100 Hz).
struct AudioFormat {
  int channels = 2;
  int sampleRate = 44100;
  int sampleBits = 16;

  int BytesPerFrame() const { return channels * sampleBits / 8; }
  bool operator==(const AudioFormat& other) const {
    return channels == other.channels && sampleRate == other.sampleRate && sampleBits == other.sampleBits;
  }
};

namespace AudioDecode {

// Decodes the whole sound file at `path` (WAV, AIFF, FLAC, OGG/Vorbis, Opus, MP3) and converts it
// to `format` (16-bit samples only): the sample rate through a band-limited resampler, mono
// duplicated to both channels, channels beyond the output's dropped. Sounds already in the output
// rate keep their samples bit for bit. False, with `error` saying why and `pcm` empty, when the file
// cannot be opened or decoded.
bool DecodeFile(const QString& path, const AudioFormat& format, std::vector<uint8_t>& pcm, QString& error);

// The waveform picture of 16-bit samples (`count` values, channels interleaved): `columns` columns
// of 32 rows, RGBA, row 0 standing for the lowest sample; column c lights the rows between the
// minimum and the maximum of its share of the samples (and of 0). `maxTextureSize` 0 counts as 2048;
// the picture is half of it wide. `low` and `high` give each column's lit rows as the range
// [low, high). `rms` receives the root mean square of all samples.
struct Waveform {
  int columns = 0;
  static constexpr int Rows = 32;
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> low, high;
  float rms = 0.f;
};
Waveform ComputeWaveform(const int16_t* samples, size_t count, int maxTextureSize);

// Above this root mean square (0.6 of full scale) a sound is probably clipped or too loud.
constexpr float LoudRms = 19660.8f;

}  // namespace AudioDecode
