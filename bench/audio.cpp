// Audio hot paths: decoding a three-minute MP3 into the stored format (against ffmpeg decoding the
// same file to 16-bit PCM, the reference), and the waveform of ten minutes of sound (against a plain
// minimum/maximum loop over the same samples).

#include "audio/AudioDecode.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A three-minute stereo MP3 made once by sox (libsox-fmt-mp3).
const QString& Mp3() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("three-minutes.mp3"));
    QProcess::execute(
        QStringLiteral("/usr/bin/sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
         QStringLiteral("2"), file, QStringLiteral("synth"), QStringLiteral("180"),
         QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")});
    return file;
  }();
  return path;
}

void BM_DecodeMp3(benchmark::State& state) {
  std::vector<uint8_t> pcm;
  QString error;
  for (auto _ : state) {
    AudioDecode::DecodeFile(Mp3(), AudioFormat(), pcm, error);
    benchmark::DoNotOptimize(pcm.data());
  }
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: ffmpeg decoding the same file to 16-bit stereo PCM, thrown away.
void BM_DecodeMp3Ffmpeg(benchmark::State& state) {
  for (auto _ : state) {
    QProcess::execute(
        QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), Mp3(), QStringLiteral("-f"),
         QStringLiteral("s16le"), QStringLiteral("-y"), QStringLiteral("/dev/null")});
  }
}
BENCHMARK(BM_DecodeMp3Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<int16_t>& TenMinutes() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> s(size_t(44100) * 600 * 2);
    uint32_t seed = 1;
    for (int16_t& v : s) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int16_t>(seed >> 16);
    }
    return s;
  }();
  return samples;
}

void BM_Waveform10Minutes(benchmark::State& state) {
  const std::vector<int16_t>& samples = TenMinutes();
  for (auto _ : state) {
    AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 2048);
    benchmark::DoNotOptimize(wave.rgba.data());
  }
}
BENCHMARK(BM_Waveform10Minutes)->Unit(benchmark::kMillisecond);

// The floor: one minimum and maximum per column, nothing else.
void BM_PlainMinMax10Minutes(benchmark::State& state) {
  const std::vector<int16_t>& samples = TenMinutes();
  const size_t columns = 1024, per = samples.size() / columns;
  std::vector<int16_t> lo(columns), hi(columns);
  for (auto _ : state) {
    for (size_t c = 0; c < columns; ++c) {
      const auto [mn, mx] =
          std::minmax_element(samples.begin() + long(c * per), samples.begin() + long((c + 1) * per));
      lo[c] = *mn;
      hi[c] = *mx;
    }
    benchmark::DoNotOptimize(lo.data());
    benchmark::DoNotOptimize(hi.data());
  }
}
BENCHMARK(BM_PlainMinMax10Minutes)->Unit(benchmark::kMillisecond);

}  // namespace
