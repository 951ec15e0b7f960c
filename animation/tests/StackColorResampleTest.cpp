// Layer colours and the retiming of time arrays, against tables and against independent Python
// computations (colorsys, and numpy in single precision).

#include "animation/ResampleTimes.h"
#include "animation/StackColor.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The grey passed in as the interface colour: layer 0 must return it unchanged, while the other
// layers are checked against colours computed from their hue alone.
const RGBAi kGrey{153, 153, 153, 255};

// Runs a Python script with Debian's interpreter and returns its whitespace-separated output.
QStringList RunPython(const char* script, const QStringList& arguments = {}) {
  // The EXPECT checks don't stop this function, and a failed run still returns whatever was
  // printed. Callers therefore assert the size of the list before they index it.
  const QString python = QStringLiteral("/usr/bin/python3");
  EXPECT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python, QStringList{"-c", script} + arguments);
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromLatin1(process.readAllStandardOutput()).split(QRegExp("\\s+"), Qt::SkipEmptyParts);
}

// The hue is the fractional part of sin(i) plus the golden constant, in degrees, and a negative
// sum stays negative. For i = 4, sin is about -0.7568, the sum -0.1388 and the hue -49.96, not
// 310.04.
TEST(StackColor, HuesKeepTheSignOfTheGoldenSum) {
  const float expected[] = {165.42f, 189.84f, 273.30f, -49.96f};
  for (unsigned i = 1; i <= 4; ++i) EXPECT_NEAR(StackColorHue(i), expected[i - 1], 0.01f) << i;
}

TEST(StackColor, FirstLayerTakesTheInterfaceGreyAndOthersAreOpaque) {
  const RGBAi first = GenerateStackColorValue(0, kGrey);
  EXPECT_EQ(first.r, 153);
  EXPECT_EQ(first.a, 255);
  const RGBAi one = GenerateStackColorValue(1, kGrey);
  // Channels are truncated, not rounded: hue 165.42 gives about 82.9, 197.6 and 169.7, hence 82,
  // 197 and 169.
  EXPECT_EQ((std::vector<int>{one.r, one.g, one.b, one.a}), (std::vector<int>{82, 197, 169, 255}));
}

TEST(StackColor, BytesMatchPythonColorsys) {
  // math.fmod keeps the sign as C does, whereas Python's % wraps a negative hue into 0 to 360
  // before colorsys takes it.
  const char* script =
      "import colorsys, math\n"
      "for i in range(1, 51):\n"
      "    x = math.fmod(math.sin(i), 1.0) + 0.6180340051651001\n"
      "    h = math.fmod(x, 1.0) * 360.0\n"
      "    r, g, b = colorsys.hls_to_rgb((h % 360.0) / 360.0, 0.55, 0.5)\n"
      "    print(r * 255, g * 255, b * 255)\n";
  const QStringList values = RunPython(script);
  ASSERT_EQ(values.size(), 150);
  for (unsigned i = 1; i <= 50; ++i) {
    const RGBAi c = GenerateStackColorValue(i, kGrey);
    const int bytes[] = {c.r, c.g, c.b};
    // The script prints unrounded channels, so a truncated byte may lie almost 1 below them.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(bytes[k], values[static_cast<int>((i - 1) * 3 + k)].toDouble(), 1.0) << i << " " << k;
    EXPECT_EQ(c.a, 255);
  }
}

TEST(Resample, SnapsToTheNearerNewFrame) {
  struct Case {
    int newRate, oldRate;
    std::vector<int32_t> before, after;
  };
  // From 30 to 24, frame 1 falls at 0.8 of a new frame and goes to 1; from 60 to 24 it falls at
  // 0.4 and goes to 0. Negative frames end at 0.
  const Case cases[] = {
      {24, 30, {0, 5, 10, 1, 2, 30, 31}, {0, 4, 8, 1, 2, 24, 25}},
      {24, 60, {1}, {0}},
      {30, 24, {-3, 0, 24}, {0, 0, 30}},
  };
  for (const Case& c : cases)
    for (size_t i = 0; i < c.before.size(); ++i)
      EXPECT_EQ(ResampleFrame(c.before[i], c.newRate, c.oldRate), c.after[i])
          << c.oldRate << "->" << c.newRate;
}

TEST(Resample, SlowerRateRemovesEntriesThatMeetAndKeepsTheClosingOne) {
  std::vector<int32_t> times{0, 1, 2, 3, 60};
  const std::vector<TimeArrayEdit> edits = PlanResample(times, 24, 60);
  // 0 stays, 1 meets 0 and goes, 2 moves to 1, 3 meets it and goes, 60 moves to 24.
  EXPECT_EQ(times, (std::vector<int32_t>{0, 1, 24}));
  ASSERT_EQ(edits.size(), 5u);
  // Each position counts in the array as the earlier edits left it: once entry 1 is removed, the
  // old entry 2 is moved at position 1.
  EXPECT_EQ(edits[1].kind, TimeArrayEdit::Remove);
  EXPECT_EQ(edits[1].position, 1u);
  EXPECT_EQ(edits[2].kind, TimeArrayEdit::Move);
  EXPECT_EQ(edits[2].position, 1u);
  EXPECT_EQ(edits[2].time, 1);
  EXPECT_EQ(edits[3].kind, TimeArrayEdit::Remove);
  EXPECT_EQ(edits[3].position, 2u);

  // Everything meets at 0: the closing entry still stays.
  std::vector<int32_t> crowded{0, 1, 1};
  PlanResample(crowded, 24, 100);
  EXPECT_EQ(crowded, (std::vector<int32_t>{0, 0}));
}

// Working downwards keeps a growing time from landing on a later entry that has not moved yet:
// with 4 and 5 going from 24 to 30, 4 becomes 5 while the old 5 must already be 6.
TEST(Resample, FasterRateMovesFromTheLastEntryDown) {
  std::vector<int32_t> times{0, 12, 24};
  const std::vector<TimeArrayEdit> edits = PlanResample(times, 30, 24);
  EXPECT_EQ(times, (std::vector<int32_t>{0, 15, 30}));
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].position, 2u);
  EXPECT_EQ(edits[2].position, 0u);
}

// Every pair of the frame-rate table over frames 0 to 1000 against numpy in float32.
TEST(Resample, AllRatePairsMatchNumpyFloat32) {
  // The new frame times are summed step by step in float32, so their rounding error builds up as
  // frames advance; multiplying instead could pick another frame near a tie. An exact tie goes to
  // the lower frame.
  const char* script =
      "import numpy as np\n"
      "rates = [24, 25, 30, 50, 60, 100]\n"
      "for new in rates:\n"
      "    for old in rates:\n"
      "        if new == old: continue\n"
      "        a = np.float32(1000) / np.float32(old)\n"
      "        b = np.float32(1000) / np.float32(new)\n"
      "        sums = [np.float32(0)]\n"
      "        while sums[-1] < np.float32(1000) * a: sums.append(np.float32(sums[-1] + b))\n"
      "        out = []\n"
      "        for t in range(1001):\n"
      "            s = np.float32(np.float32(t) * a)\n"
      "            k = next(i for i, u in enumerate(sums) if not u < s)\n"
      "            u = sums[k]\n"
      "            if u == 0: out.append(0); continue\n"
      "            lo = np.float32(u - b)\n"
      "            pick = u if np.float32(u - s) < np.float32(s - lo) else lo\n"
      "            out.append(int(np.float32(np.float32(pick / b) + np.float32(0.5))))\n"
      "        print(new, old, *out)\n";
  const QStringList values = RunPython(script);
  // Six rates give 30 ordered pairs, and each row holds the new rate, the old rate and 1001
  // frames.
  ASSERT_EQ(values.size(), 30 * 1003);
  int mismatches = 0;
  for (int row = 0; row < 30; ++row) {
    const int base = row * 1003;
    const int newRate = values[base].toInt(), oldRate = values[base + 1].toInt();
    // Every mismatch is counted, but only the first nine are reported one by one.
    for (int t = 0; t <= 1000; ++t)
      if (ResampleFrame(t, newRate, oldRate) != values[base + 2 + t].toInt() && ++mismatches < 10)
        ADD_FAILURE() << oldRate << "->" << newRate << " frame " << t;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
