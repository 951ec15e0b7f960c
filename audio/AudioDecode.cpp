#include "audio/AudioDecode.h"

#include <samplerate.h>
#include <sndfile.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The extremes and the sum of squares of `n` samples, folded into `lo`, `hi` and `squares`. The sum
// is exact: a pair of squares fits in 32 unsigned bits, and the pairs are added in 64 bits.
void Scan(const int16_t* s, size_t n, int& lo, int& hi, uint64_t& squares) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128i vmin = _mm_set1_epi16(static_cast<short>(lo));
    __m128i vmax = _mm_set1_epi16(static_cast<short>(hi));
    __m128i sum = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      vmin = _mm_min_epi16(vmin, v);
      vmax = _mm_max_epi16(vmax, v);
      // Four sums of two squares each, at most 2^31: exact as unsigned 32-bit values.
      const __m128i pairs = _mm_madd_epi16(v, v);
      sum = _mm_add_epi64(sum, _mm_unpacklo_epi32(pairs, zero));
      sum = _mm_add_epi64(sum, _mm_unpackhi_epi32(pairs, zero));
    }
    alignas(16) int16_t mins[8], maxs[8];
    alignas(16) uint64_t sums[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(mins), vmin);
    _mm_store_si128(reinterpret_cast<__m128i*>(maxs), vmax);
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), sum);
    for (int k = 0; k < 8; ++k) {
      lo = std::min<int>(lo, mins[k]);
      hi = std::max<int>(hi, maxs[k]);
    }
    squares += sums[0] + sums[1];
  }
#endif
  for (; i < n; ++i) {
    const int v = s[i];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    squares += static_cast<uint64_t>(v * v);
  }
}

}  // namespace

Waveform ComputeWaveform(const int16_t* samples, size_t count, int maxTextureSize) {
  Waveform wave;
  const int maxSize = maxTextureSize > 0 ? maxTextureSize : 2048;
  const int columns = std::max(1, maxSize / 2);
  wave.columns = columns;
  wave.rgba.assign(static_cast<size_t>(columns) * Waveform::Rows * 4, 0);
  // One pass over the samples: each column's extremes (including 0, so that silence sits on a line
  // inside the picture), and the overall ones and the sum of squares from them and the samples
  // after the last column.
  std::vector<int> columnMin(static_cast<size_t>(columns), 0);
  std::vector<int> columnMax(static_cast<size_t>(columns), 0);
  int gMin = 0;
  int gMax = 0;
  uint64_t squares = 0;
  const size_t perColumn = count >= static_cast<size_t>(columns) ? count / static_cast<size_t>(columns) : 0;
  for (int c = 0; c < columns && perColumn; ++c) {
    Scan(samples + static_cast<size_t>(c) * perColumn, perColumn, columnMin[size_t(c)], columnMax[size_t(c)],
         squares);
    gMin = std::min(gMin, columnMin[size_t(c)]);
    gMax = std::max(gMax, columnMax[size_t(c)]);
  }
  const size_t covered = perColumn * static_cast<size_t>(columns);
  Scan(samples + covered, count - covered, gMin, gMax, squares);
  wave.rms = count ? static_cast<float>(std::sqrt(double(squares) / double(count))) : 0.f;
  const unsigned range = gMax - gMin > 0 ? static_cast<unsigned>(gMax - gMin) : 32768u;
  const size_t rowBytes = static_cast<size_t>(columns) * 4;
  wave.low.resize(static_cast<size_t>(columns));
  wave.high.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const unsigned lo = (static_cast<unsigned>(columnMin[size_t(c)] - gMin) * 32u) / range;
    unsigned hi = (static_cast<unsigned>(columnMax[size_t(c)] - gMin) * 32u) / range;
    hi = std::min(std::max(hi, lo + 1), 32u);
    wave.low[size_t(c)] = static_cast<uint8_t>(lo);
    wave.high[size_t(c)] = static_cast<uint8_t>(hi);
    for (unsigned r = lo; r < hi; ++r)
      std::memset(&wave.rgba[r * rowBytes + static_cast<size_t>(c) * 4], 255, 4);
  }
  return wave;
}

}  // namespace AudioDecode
