#include "audio/AudioDecode.h"

#include <samplerate.h>
#include <sndfile.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace AudioDecode {

namespace {

struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// The output's channels from `in` frames of `inChannels` channels: mono is duplicated, extra
// channels are dropped.
template <class T>
void MapChannels(const T* in, size_t frames, int inChannels, int outChannels, T* out) {
  for (size_t f = 0; f < frames; ++f) {
    const T* src = in + f * static_cast<size_t>(inChannels);
    T* dst = out + f * static_cast<size_t>(outChannels);
    for (int c = 0; c < outChannels; ++c) dst[c] = src[inChannels == 1 ? 0 : std::min(c, inChannels - 1)];
  }
}

}  // namespace

bool DecodeFile(const QString& path, const AudioFormat& format, std::vector<uint8_t>& pcm, QString& error) {
  pcm.clear();
  if (format.sampleBits != 16 || format.channels < 1 || format.sampleRate <= 0) {
    error = QStringLiteral("unsupported output format");
    return false;
  }
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  const QByteArray native = QFile::encodeName(path);
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(native.constData(), SFM_READ, &info));
  if (!file) {
    error = QString::fromUtf8(sf_strerror(nullptr));
    return false;
  }
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
    error = QStringLiteral("the file describes no sound");
    return false;
  }
  // Samples come as floats scaled to [-1, 1): clipping them on the way back to integers keeps
  // sounds that were encoded a little too loud (common in MP3 and Vorbis) from wrapping around.
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const int outChannels = format.channels;
  const bool sameRate = info.samplerate == format.sampleRate;
  const size_t chunkFrames = 65536;

  if (sameRate) {
    // 16-bit reads keep the samples of a sound already in the output rate exact.
    std::vector<short> in(chunkFrames * static_cast<size_t>(info.channels));
    std::vector<short> out(chunkFrames * static_cast<size_t>(outChannels));
    pcm.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)) * format.BytesPerFrame());
    for (;;) {
      const sf_count_t got = sf_readf_short(file.get(), in.data(), static_cast<sf_count_t>(chunkFrames));
      if (got <= 0) break;
      MapChannels(in.data(), static_cast<size_t>(got), info.channels, outChannels, out.data());
      const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
      pcm.insert(pcm.end(), bytes, bytes + static_cast<size_t>(got) * outChannels * sizeof(short));
    }
  } else {
    std::vector<float> in(chunkFrames * static_cast<size_t>(info.channels));
    std::vector<float> mapped;
    mapped.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)) * outChannels);
    for (;;) {
      const sf_count_t got = sf_readf_float(file.get(), in.data(), static_cast<sf_count_t>(chunkFrames));
      if (got <= 0) break;
      const size_t at = mapped.size();
      mapped.resize(at + static_cast<size_t>(got) * outChannels);
      MapChannels(in.data(), static_cast<size_t>(got), info.channels, outChannels, mapped.data() + at);
    }
    const size_t inFrames = mapped.size() / outChannels;
    const double ratio = double(format.sampleRate) / double(info.samplerate);
    const size_t outCapacity = static_cast<size_t>(std::ceil(double(inFrames) * ratio)) + 16;
    std::vector<float> resampled(outCapacity * outChannels);
    SRC_DATA data;
    std::memset(&data, 0, sizeof data);
    data.data_in = mapped.data();
    data.input_frames = static_cast<long>(inFrames);
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(outCapacity);
    data.src_ratio = ratio;
    if (inFrames > 0) {
      const int failure = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, outChannels);
      if (failure) {
        error = QString::fromUtf8(src_strerror(failure));
        return false;
      }
    }
    const size_t samples = static_cast<size_t>(data.output_frames_gen) * outChannels;
    pcm.resize(samples * sizeof(short));
    std::vector<short> shorts(samples);
    src_float_to_short_array(resampled.data(), shorts.data(), static_cast<int>(samples));
    if (samples) std::memcpy(pcm.data(), shorts.data(), samples * sizeof(short));
  }
  return true;
}

Waveform ComputeWaveform(const int16_t* samples, size_t count, int maxTextureSize) {
  Waveform wave;
  const int maxSize = maxTextureSize > 0 ? maxTextureSize : 2048;
  const int columns = std::max(1, maxSize / 2);
  wave.columns = columns;
  wave.rgba.assign(static_cast<size_t>(columns) * Waveform::Rows * 4, 0);
  // The overall range includes 0, so that silence sits on a line inside the picture.
  int gMin = 0;
  int gMax = 0;
  double squares = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const int v = samples[i];
    gMin = std::min(gMin, v);
    gMax = std::max(gMax, v);
    squares += double(v) * double(v);
  }
  wave.rms = count ? static_cast<float>(std::sqrt(squares / double(count))) : 0.f;
  const unsigned range = gMax - gMin > 0 ? static_cast<unsigned>(gMax - gMin) : 32768u;
  const size_t perColumn = count / static_cast<size_t>(columns);
  const size_t rowBytes = static_cast<size_t>(columns) * 4;
  for (int c = 0; c < columns; ++c) {
    int cMin = 0;
    int cMax = 0;
    if (count >= static_cast<size_t>(columns)) {
      const int16_t* first = samples + static_cast<size_t>(c) * perColumn;
      for (size_t i = 0; i < perColumn; ++i) {
        cMin = std::min<int>(cMin, first[i]);
        cMax = std::max<int>(cMax, first[i]);
      }
    }
    const unsigned lo = (static_cast<unsigned>(cMin - gMin) * 32u) / range;
    unsigned hi = (static_cast<unsigned>(cMax - gMin) * 32u) / range;
    hi = std::min(std::max(hi, lo + 1), 32u);
    for (unsigned r = lo; r < hi; ++r)
      std::memset(&wave.rgba[r * rowBytes + static_cast<size_t>(c) * 4], 255, 4);
  }
  return wave;
}

}  // namespace AudioDecode
