// Decoding sound files into the stored PCM format, checked against sox and ffmpeg decoding the same
// files, and the waveform picture drawn on clips.

#include "audio/AudioDecode.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

// Runs a peer program by its full path; its standard output, or a failure naming the package.
QByteArray RunPeer(const QString& program, const QStringList& arguments, const char* package) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package " << package;
    return {};
  }
  process.waitForFinished(60000);
  if (process.exitCode() != 0)
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

QString Sox() {
  return QStringLiteral("/usr/bin/sox");
}

// A 1.5 s sound: a 440 Hz sine at half scale, at `rate` with `channels`, written by sox as `name`.
QString MakeFixture(const QTemporaryDir& dir, const QString& name, int rate, int channels,
                    double seconds = 1.5) {
  const QString path = dir.filePath(name);
  RunPeer(Sox(),
          {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
           QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), path,
           QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"),
           QStringLiteral("vol"), QStringLiteral("0.5")},
          "sox (and libsox-fmt-mp3 for MP3)");
  return path;
}

std::vector<int16_t> AsSamples(const QByteArray& bytes) {
  std::vector<int16_t> samples(static_cast<size_t>(bytes.size()) / 2);
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The level of the difference against the reference's level, in dB, over the common length.
double DifferenceDb(const std::vector<int16_t>& got, const std::vector<int16_t>& reference) {
  const size_t n = std::min(got.size(), reference.size());
  double diff = 0.0, ref = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(got[i]) - double(reference[i]);
    diff += d * d;
    ref += double(reference[i]) * double(reference[i]);
  }
  return 10.0 * std::log10((diff + 1e-9) / (ref + 1e-9));
}

double SoxDurationMs(const QString& path) {
  const QByteArray out = RunPeer(QStringLiteral("/usr/bin/soxi"), {QStringLiteral("-D"), path}, "sox");
  return out.trimmed().toDouble() * 1000.0;
}

class AudioDecodeTest : public ::testing::Test {
 protected:
  QTemporaryDir _dir;
  AudioFormat _format;
};

TEST_F(AudioDecodeTest, LosslessFilesInTheOutputFormatKeepTheirSamplesExactly) {
  for (const char* name : {"tone.wav", "tone.flac"}) {
    SCOPED_TRACE(name);
    const QString path = MakeFixture(_dir, QString::fromLatin1(name), 44100, 2);
    std::vector<uint8_t> pcm;
    QString error;
    ASSERT_TRUE(AudioDecode::DecodeFile(path, _format, pcm, error)) << error.toStdString();
    const QByteArray sox =
        RunPeer(Sox(),
                {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                 QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                 QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-")},
                "sox");
    ASSERT_EQ(pcm.size(), static_cast<size_t>(sox.size()));
    EXPECT_EQ(std::memcmp(pcm.data(), sox.constData(), pcm.size()), 0);
  }
}

// Every file ends up as 16-bit stereo at 44.1 kHz, as long as the file says, and sounds as a
// reference decoder hears it.
TEST_F(AudioDecodeTest, EveryFormatIsStoredAsSixteenBitStereoAt44100) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    double maxDifferenceDb;
  };
  // The lossy files against ffmpeg's decoders, the resampled ones against sox (ffmpeg lowers mono
  // by 3 dB when it spreads it over two channels; sox copies it, as the decoder does).
  const Case cases[] = {
      {"tone.ogg", 44100, 2, -60.0},      {"tone.mp3", 44100, 2, -60.0},
      {"mono22050.wav", 22050, 1, -60.0}, {"stereo48000.wav", 48000, 2, -60.0},
      {"tone.flac", 44100, 2, -200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = MakeFixture(_dir, QString::fromLatin1(c.name), c.rate, c.channels);
    std::vector<uint8_t> pcm;
    QString error;
    ASSERT_TRUE(AudioDecode::DecodeFile(path, _format, pcm, error)) << error.toStdString();
    ASSERT_EQ(pcm.size() % 4, 0u);
    const double ms = double(pcm.size() / 4) * 1000.0 / 44100.0;
    EXPECT_NEAR(ms, SoxDurationMs(path), 1.0);
    const bool lossy = QString::fromLatin1(c.name).endsWith(QLatin1String(".ogg")) ||
                       QString::fromLatin1(c.name).endsWith(QLatin1String(".mp3"));
    const QByteArray reference =
        !lossy ? RunPeer(Sox(),
                         {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                          QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"),
                          QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-r"),
                          QStringLiteral("44100"), QStringLiteral("-")},
                         "sox")
               : RunPeer(QStringLiteral("/usr/bin/ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                          QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100"),
                          QStringLiteral("-")},
                         "ffmpeg");
    const std::vector<int16_t> got = AsSamples(pcm);
    const std::vector<int16_t> ref = AsSamples(reference);
    EXPECT_LT(DifferenceDb(got, ref), c.maxDifferenceDb);
    // Mono reaches both channels alike.
    if (c.channels == 1) {
      for (size_t i = 0; i + 1 < got.size(); i += 2) ASSERT_EQ(got[i], got[i + 1]) << "frame " << i / 2;
    }
  }
}

TEST_F(AudioDecodeTest, FilesThatAreNoSoundAreRefusedWithAReason) {
  const QString text = _dir.filePath(QStringLiteral("notes.wav"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("RIFF this is not a sound at all");
  file.close();
  for (const QString& path : {text, _dir.filePath(QStringLiteral("missing.wav"))}) {
    std::vector<uint8_t> pcm{1, 2, 3};
    QString error;
    EXPECT_FALSE(AudioDecode::DecodeFile(path, _format, pcm, error));
    EXPECT_TRUE(pcm.empty());
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST_F(AudioDecodeTest, WaveformColumnsFollowTheTextureSize) {
  const std::vector<int16_t> samples(4096, 0);
  struct Case {
    int maxTextureSize;
    int columns;
  };
  for (const Case c : {Case{0, 1024}, Case{2048, 1024}, Case{8192, 4096}, Case{16384, 8192}}) {
    const AudioDecode::Waveform wave =
        AudioDecode::ComputeWaveform(samples.data(), samples.size(), c.maxTextureSize);
    EXPECT_EQ(wave.columns, c.columns) << c.maxTextureSize;
    EXPECT_EQ(wave.rgba.size(), size_t(c.columns) * 32 * 4);
  }
}

bool Lit(const AudioDecode::Waveform& wave, int column, int row) {
  return wave.rgba[(size_t(row) * wave.columns + column) * 4 + 3] == 255;
}

std::pair<int, int> LitRows(const AudioDecode::Waveform& wave, int column) {
  int lo = -1, hi = -1;
  for (int r = 0; r < 32; ++r)
    if (Lit(wave, column, r)) {
      if (lo < 0) lo = r;
      hi = r;
    }
  return {lo, hi};
}

TEST_F(AudioDecodeTest, ASineLightsTheRowsBetweenItsExtremesInEachColumn) {
  // Four columns (texture size 8), each a quarter period of a full-scale sine: rising, falling ...
  const int columns = 4;
  const size_t perColumn = 1000;
  std::vector<int16_t> samples(columns * perColumn);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        static_cast<int16_t>(std::lround(32000.0 * std::sin(2.0 * pi * double(i) / double(samples.size()))));
  const AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 8);
  ASSERT_EQ(wave.columns, 4);
  // Range -32000 .. 32000: row of 0 is 16. The first half is positive, the second negative.
  EXPECT_EQ(LitRows(wave, 0), std::make_pair(16, 31));
  EXPECT_EQ(LitRows(wave, 1), std::make_pair(16, 31));
  EXPECT_EQ(LitRows(wave, 2), std::make_pair(0, 15));
  EXPECT_EQ(LitRows(wave, 3), std::make_pair(0, 15));
  // The root mean square of a sine is its peak over the square root of 2.
  EXPECT_NEAR(wave.rms, 32000.0 / std::sqrt(2.0), 30.0);
}

TEST_F(AudioDecodeTest, FewerSamplesThanColumnsLightTheRowOfSilence) {
  const std::vector<int16_t> samples{-100, 100, -300, 300};
  const AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 0);
  // g_min -300, range 600: level 0 is row (300 * 32) / 600 = 16, in every column.
  for (int c : {0, 500, 1023}) EXPECT_EQ(LitRows(wave, c), std::make_pair(16, 16));
  // Nothing above 0: the level 0 is row 32, outside the picture, so silent columns stay dark while
  // the negative ones light every row.
  std::vector<int16_t> negative(2048, 0);
  std::fill(negative.begin(), negative.begin() + 1024, int16_t(-5));
  const AudioDecode::Waveform low = AudioDecode::ComputeWaveform(negative.data(), negative.size(), 0);
  EXPECT_EQ(LitRows(low, 3), std::make_pair(0, 31));
  EXPECT_EQ(LitRows(low, 1000), std::make_pair(-1, -1));
}

TEST_F(AudioDecodeTest, EachSampleCountsInItsOwnColumnAndSamplesPastTheLastColumnOnlyInTheRange) {
  // Four columns (texture size 8) of 13 samples, then 5 samples that no column takes. Column 0 peaks
  // at its last sample, column 1 dips at its eighth, and the samples past the columns hold the
  // largest value: it widens the range without lighting a column.
  std::vector<int16_t> samples(4 * 13 + 5, 0);
  samples[12] = 1000;
  samples[13 + 7] = -1000;
  samples[4 * 13 + 4] = 3000;
  const AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 8);
  ASSERT_EQ(wave.columns, 4);
  // Range -1000 .. 3000: level 0 is row 1000 * 32 / 4000 = 8, level 1000 row 16.
  EXPECT_EQ(LitRows(wave, 0), std::make_pair(8, 15));
  EXPECT_EQ(LitRows(wave, 1), std::make_pair(0, 7));
  EXPECT_EQ(LitRows(wave, 2), std::make_pair(8, 8));
  EXPECT_EQ(LitRows(wave, 3), std::make_pair(8, 8));
  EXPECT_NEAR(wave.rms, std::sqrt(11e6 / 57.0), 1e-2);
}

TEST_F(AudioDecodeTest, TheRootMeanSquareOfFullScaleSamplesIsExact) {
  // The most negative sample squared twice is 2^31: sums of squares must not wrap.
  for (const int16_t level : {int16_t(-32768), int16_t(32767)}) {
    for (const size_t count : {size_t(7), size_t(64), size_t(4099)}) {
      const std::vector<int16_t> samples(count, level);
      const AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 0);
      EXPECT_FLOAT_EQ(wave.rms, std::abs(float(level))) << level << " x " << count;
    }
  }
}

TEST_F(AudioDecodeTest, TheLoudnessThresholdIsSixTenthsOfFullScale) {
  for (const auto& [level, loud] : {std::pair{19660, false}, std::pair{19661, true}}) {
    const std::vector<int16_t> samples(4096, static_cast<int16_t>(level));
    const AudioDecode::Waveform wave = AudioDecode::ComputeWaveform(samples.data(), samples.size(), 0);
    EXPECT_EQ(wave.rms > AudioDecode::LoudRms, loud) << level;
  }
}

}  // namespace
