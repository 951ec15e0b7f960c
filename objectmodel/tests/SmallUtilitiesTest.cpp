/*
 * Checks four independent utilities of the object model: regular-expression matching, mouse drag
 * tracking, path and whole-file helpers, and colour conversion. Most tests walk a table of inputs
 * and expected results, and a scoped trace names the failing row. The drag tests share a fixture
 * that owns a real widget and feeds pointer positions to one cycle object, so within a test each
 * expectation depends on the moves before it. The file tests work in temporary folders, and one
 * forks a child process to provoke a failing write.
 */
#include "objectmodel/Colors.h"
#include "objectmodel/FileUtils.h"
#include "objectmodel/MouseCycle.h"
#include "objectmodel/Regex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Regular expressions

// U+1F600, outside the Basic Multilingual Plane: two UTF-16 units, one character.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

TEST(Regex, MatchesWithCaptures) {
  struct Case {
    const char* name;
    QString pattern;
    QString text;
    bool matches;
    // Pairs of start and end positions in UTF-16 units: the whole match first, then each group.
    // For "2020.3.-13" the groups are 0-4, 5-6 and 7-10. A group that matched nothing gives an
    // empty pair such as 0, 0, while one that took no part gives -1, -1. A row may list fewer
    // pairs than the pattern has; only those listed are compared.
    std::vector<int> offsets;  // the first pairs written
  };
  const Case cases[] = {
      {"numbered name", "^Bone_([0-9]+)$", "Bone_02", true, {0, 7, 5, 7}},
      {"numbered name, other base", "^Bone_([0-9]+)$", "Hand_02", false, {}},
      {"version", "^(-?[0-9]*)\\.(-?[0-9]+)\\.(-?[0-9]+)$", "2020.3.-13", true, {0, 10, 0, 4, 5, 6, 7, 10}},
      {"version, empty year",
       "^(-?[0-9]*)\\.(-?[0-9]+)\\.(-?[0-9]+)$",
       ".3.13",
       true,
       {0, 5, 0, 0, 1, 2, 3, 5}},
      {"$ before a final line feed", "^(-?[0-9]*)\\.(-?[0-9]+)\\.(-?[0-9]+)$", "20.3.13\n", true, {0, 7}},
      {"version, missing part", "^(-?[0-9]*)\\.(-?[0-9]+)\\.(-?[0-9]+)$", "2020.3", false, {}},
      {"case-sensitive", "^abc$", "ABC", false, {}},
      {"match not at the start", "b+", "aabbbc", true, {2, 5}},
      {"group that took no part", "^(a)|(b)$", "b", true, {0, 1, -1, -1, 0, 1}},
      {"text ends at its first NUL", "^abc$", QString::fromUtf16(u"abc\0def", 7), true, {0, 3}},
      {"empty pattern", "", "anything", true, {0, 0}},
      {"empty text", "^$", "", true, {0, 0}},
      // Outside the BMP each character is one code unit, for '.', for quantifiers and in offsets.
      {"dot takes a whole character",
       "^(.)(.)x$",
       kSmiley + QString::fromUtf8("é") + "x",
       true,
       {0, 3, 0, 1, 1, 2}},
      {"quantifier repeats a whole character",
       "^a" + kSmiley + "+(b)$",
       "a" + kSmiley + kSmiley + "b",
       true,
       {0, 4, 3, 4}},
      {"class of characters beyond the BMP",
       QString::fromUcs4(U"^[\U0001F600-\U0001F64F]{2}$"),
       QString::fromUcs4(U"\U0001F601\U0001F64F"),
       true,
       {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRegex regex(c.pattern);
    int offsets[30];
    // The filler differs from -1, which a group that took no part writes, so an untouched entry
    // can be told from a written one.
    std::fill(std::begin(offsets), std::end(offsets), -99);
    EXPECT_EQ(regex.Match(c.text, offsets, 30), c.matches);
    if (c.matches)
      EXPECT_EQ(std::vector<int>(offsets, offsets + c.offsets.size()), c.offsets);
    else
      EXPECT_EQ(offsets[0], -99);  // nothing written without a match
    // A caller that wants only the yes or no may pass no vector at all; the answer must not
    // change.
    EXPECT_EQ(regex.Match(c.text, nullptr, 0), c.matches);
  }
}

TEST(Regex, BadPatternNeverMatches) {
  // An unclosed class, an unclosed group, reversed repeat bounds and a lone trailing backslash:
  // none of them compiles. Construction must still succeed, and the failure shows only as Match
  // returning false.
  for (const char* pattern : {"([a-", "(", "a{2,1}", "\\"}) {
    SCOPED_TRACE(pattern);
    CRegex regex(pattern);
    int offsets[6] = {-99, -99, -99, -99, -99, -99};
    // This text equals the first pattern, so falling back to a literal comparison would be
    // noticed. The empty text below does the same for a fallback to an empty pattern.
    EXPECT_FALSE(regex.Match("([a-", offsets, 6));
    EXPECT_FALSE(regex.Match("", offsets, 6));
    EXPECT_EQ(offsets[0], -99);
  }
}

TEST(Regex, ShortOffsetVectorStillMatches) {
  // Room for the whole match only: the captures are dropped, the scratch third is left alone.
  CRegex regex("^(a)(b)(c)$");
  int offsets[3] = {-99, -99, -99};
  EXPECT_TRUE(regex.Match("abc", offsets, 3));
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 3);
  EXPECT_EQ(offsets[2], -99);
}

// ---------------------------------------------------------------------------------------------
// Mouse drag tracking

class MouseCycleTest : public testing::Test {
 protected:
  void SetUp() override {
    widget.setGeometry(40, 70, 300, 200);
    // Qt lets only visible widgets grab the mouse, so the drag tests need the widget shown.
    widget.show();
  }
  void TearDown() override {
    // The grab is application-wide state; one left over from a test that stopped in mid-drag would
    // upset the next test's check for no grabber.
    if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
  }
  // Feeds one move; returns whether it is to be applied, and the point as the cycle left it.
  std::tuple<bool, int, int> Move(int x, int y) {
    // The cycle rewrites x and y in place, from a position to a movement once a drag runs, so the
    // call comes before the result is built.
    const bool apply = cycle.CycleMouseMove(x, y);
    return {apply, x, y};
  }
  QWidget widget;
  // Declared after the widget because it is constructed from it, and therefore also destroyed
  // before it.
  CMouseCycle cycle{widget};
};

using Step = std::tuple<bool, int, int>;

TEST_F(MouseCycleTest, WithoutCycleMovesPassUnchanged) {
  EXPECT_EQ(Move(12, 34), Step(true, 12, 34));
  // Ending or losing a cycle that never began must be harmless and leave later moves untouched.
  cycle.CaptureLost();
  cycle.EndCycle();
  EXPECT_EQ(Move(-5, 7), Step(true, -5, 7));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(MouseCycleTest, DragStartsAtFivePixelsAndGrabsTheMouse) {
  // Three ways over the threshold from the press at (100, 100): 5 to the right, 5 upwards, and 6
  // downwards with only 3 sideways. The same cycle object is reused, so each round also proves
  // that the one before left no state.
  for (const auto& [sx, sy] : {std::pair(105, 100), std::pair(100, 95), std::pair(97, 106)}) {
    SCOPED_TRACE(testing::Message() << sx << "," << sy);
    cycle.BeginCycle(100, 100, false, false);
    EXPECT_EQ(Move(103, 100), Step(false, 103, 100));
    EXPECT_EQ(Move(100, 104), Step(false, 100, 104));
    // The threshold applies to each axis by itself: this point is about 5.7 pixels away in a
    // straight line, but only 4 on either axis, so no drag starts.
    EXPECT_EQ(Move(96, 96), Step(false, 96, 96));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The move that reaches 5 pixels starts the drag and is not a movement itself.
    EXPECT_EQ(Move(sx, sy), Step(false, sx, sy));
    EXPECT_EQ(QWidget::mouseGrabber(), &widget);
    // Each later move is the movement since the one before.
    EXPECT_EQ(Move(sx + 3, sy - 2), Step(true, 3, -2));
    EXPECT_EQ(Move(sx + 5, sy - 2), Step(true, 2, 0));
    cycle.EndCycle();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(Move(1, 2), Step(true, 1, 2));
  }
}

TEST_F(MouseCycleTest, ImmediateStartsAtOnceWithoutGrab) {
  cycle.BeginCycle(100, 100, true, false);
  EXPECT_EQ(Move(101, 100), Step(false, 101, 100));
  // The one-pixel move above already started the drag and was swallowed; this one is measured from
  // it: 104 - 101 = 3 and 99 - 100 = -1.
  EXPECT_EQ(Move(104, 99), Step(true, 3, -1));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // An immediate cycle survives the loss of the capture.
  cycle.CaptureLost();
  EXPECT_EQ(Move(104, 109), Step(true, 0, 10));
  cycle.EndCycle();
  EXPECT_EQ(Move(7, 7), Step(true, 7, 7));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(MouseCycleTest, AccumulateMeasuresFromTheDragStart) {
  cycle.BeginCycle(100, 100, false, true);
  EXPECT_EQ(Move(110, 100), Step(false, 110, 100));
  // The origin is (110, 100), where the drag started, not the press at (100, 100). It stays fixed,
  // so the results are totals: 112 - 110 = 2, then 115 - 110 = 5, then 109 - 110 = -1.
  EXPECT_EQ(Move(112, 101), Step(true, 2, 1));
  EXPECT_EQ(Move(115, 105), Step(true, 5, 5));
  EXPECT_EQ(Move(109, 100), Step(true, -1, 0));
  cycle.EndCycle();

  // Raw deltas add up from the press, whether the pointer moved or not.
  cycle.BeginCycle(100, 100, true, true);
  int dx = 3, dy = 1;
  cycle.OnRawInput(dx, dy);
  EXPECT_EQ(std::pair(dx, dy), std::pair(3, 1));
  dx = 2, dy = -4;
  cycle.OnRawInput(dx, dy);
  // The arguments come back as the running sum: 3 + 2 = 5 and 1 - 4 = -3.
  EXPECT_EQ(std::pair(dx, dy), std::pair(5, -3));
  cycle.EndCycle();

  // Without accumulate the deltas pass unchanged.
  cycle.BeginCycle(100, 100, true, false);
  dx = 2, dy = -4;
  cycle.OnRawInput(dx, dy);
  // Feeds the first call's output in again; a cycle that still accumulated would return (4, -8).
  cycle.OnRawInput(dx, dy);
  EXPECT_EQ(std::pair(dx, dy), std::pair(2, -4));
}

TEST_F(MouseCycleTest, CaptureLostEndsTheDrag) {
  cycle.BeginCycle(100, 100, false, false);
  EXPECT_EQ(Move(120, 100), Step(false, 120, 100));
  EXPECT_EQ(QWidget::mouseGrabber(), &widget);
  cycle.CaptureLost();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // The position comes back as it is, not as a movement of 10, so the cycle is really over.
  EXPECT_EQ(Move(130, 100), Step(true, 130, 100));

  // Lost before the drag started: the press is forgotten.
  cycle.BeginCycle(100, 100, false, false);
  cycle.CaptureLost();
  // 30 pixels from the press would have started a drag and returned false if the press were still
  // remembered.
  EXPECT_EQ(Move(130, 100), Step(true, 130, 100));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Paths and whole files

TEST(FileUtils, MakeRelative) {
  struct Case {
    const char* from;
    const char* to;
    const char* relative;
  };
  // The first path is a folder, with or without a trailing slash, and the second a file. From
  // /a/b/c the common part is /a, so two levels go up before d/e.png. Dot and dot-dot parts are
  // resolved before comparing.
  const Case cases[] = {
      {"/a/b/c", "/a/d/e.png", "../../d/e.png"}, {"/a/d", "/a/d/e.png", "e.png"},
      {"/a/d/", "/a/d/e.png", "e.png"},          {"/a/d/.", "/a/d/sub/e.png", "sub/e.png"},
      {"/x", "/a/e.png", "../a/e.png"},          {"/a/b/../d", "/a/d/e.png", "e.png"},
      {"/a/d", "/a/b/../d/./e.png", "e.png"},    {"/données/ä", "/données/b/ü.png", "../b/ü.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(make_relative(c.from, c.to), c.relative);
  }
  // Relative paths are taken against the current folder.
  EXPECT_EQ(make_relative(QDir::currentPath().toStdString(), "sub/f.txt"), "sub/f.txt");
  EXPECT_EQ(make_relative("sub", "f.txt"), "../f.txt");
}

TEST(FileUtils, SaveThenReadWholeFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QString::fromUtf8("données ü.bin"));
  std::vector<unsigned char> bytes;
  // Since 7 is odd, the values run through all 256 bytes, line ends and zeros included, so any
  // text translation would show. The size also exceeds 65536.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<unsigned char>(i * 7));
  bytes[10] = 0;

  ASSERT_TRUE(fs::BruteSaveFile(path, bytes));
  // Old content makes sure that reading replaces the vector instead of appending to it.
  std::vector<unsigned char> read = {1, 2, 3};
  ASSERT_TRUE(fs::BruteReadFile(path, read));
  EXPECT_EQ(read, bytes);

  // Saving again replaces the whole content, a shorter one included.
  const std::vector<unsigned char> shorter = {9, 8, 7};
  ASSERT_TRUE(fs::BruteSaveFile(path, shorter));
  ASSERT_TRUE(fs::BruteReadFile(path, read));
  EXPECT_EQ(read, shorter);

  ASSERT_TRUE(fs::BruteSaveFile(path, {}));
  EXPECT_EQ(QFile(path).size(), 0);
  // QFile also reports size 0 for a file that does not exist; this successful read proves that the
  // empty file was created.
  ASSERT_TRUE(fs::BruteReadFile(path, read));
  EXPECT_TRUE(read.empty());
}

TEST(FileUtils, FailuresLeaveTheBytesAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<unsigned char> before = {4, 5, 6};
  std::vector<unsigned char> bytes = before;
  EXPECT_FALSE(fs::BruteReadFile(dir.filePath("missing.bin"), bytes));
  EXPECT_FALSE(fs::BruteReadFile(dir.path(), bytes));  // a folder
  EXPECT_EQ(bytes, before);

  EXPECT_FALSE(fs::BruteSaveFile(dir.filePath("no/such/folder/f.bin"), before));
  EXPECT_FALSE(fs::BruteSaveFile(dir.path(), before));
}

// A write cut short (a full disk; here a file-size limit of 50 bytes, in a child process) fails.
TEST(FileUtils, SaveReportsAWriteCutShort) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("cut.bin");
  // The limit binds the process that sets it, so a child takes it and the test process can go on
  // writing files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{50, 50};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    // Exit code 0 means the save failed as wanted, 1 that it claimed success, 2 that the limit
    // could not be set. _exit skips destructors and exit handlers, so the child does not delete
    // the temporary folder the parent still owns.
    _exit(fs::BruteSaveFile(path, std::vector<unsigned char>(100, 1)) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // The exit code is meaningful only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the save must fail at the size limit";
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(Colors, ValueTypes) {
  static_assert(sizeof(RGBAf) == 16 && sizeof(RGBAi) == 4 && sizeof(HSVAf) == 16);
  const RGBAi opaque;
  EXPECT_EQ(opaque.r + opaque.g + opaque.b, 0);
  EXPECT_EQ(opaque.a, 255);
}

TEST(Colors, RGBtoHSL) {
  struct Case {
    RGBAf rgb;
    HSVAf hsl;
  };
  // Despite the function names, v holds the lightness, (max + min) / 2, so pure red gives 0.5. For
  // (0.9, 0.8, 0.7) it is 0.8, the saturation is 0.2 / (1 - |2 * 0.8 - 1|) = 0.5 and the hue 60 *
  // 0.1 / 0.2 = 30 degrees. Greys have no hue and get 0 for both hue and saturation.
  const Case cases[] = {
      {{1, 0, 0, 1}, {0, 1, 0.5f, 1}},
      {{0, 1, 0, 0.5f}, {120, 1, 0.5f, 0.5f}},
      {{0, 0, 1, 0}, {240, 1, 0.5f, 0}},
      {{1, 1, 0, 1}, {60, 1, 0.5f, 1}},
      {{0, 1, 1, 1}, {180, 1, 0.5f, 1}},
      {{1, 0, 1, 1}, {300, 1, 0.5f, 1}},
      {{0.3f, 0.3f, 0.3f, 1}, {0, 0, 0.3f, 1}},
      {{1, 1, 1, 1}, {0, 0, 1, 1}},
      {{0, 0, 0, 1}, {0, 0, 0, 1}},
      {{0.2f, 0.1f, 0.1f, 1}, {0, 1.f / 3, 0.15f, 1}},
      {{0.9f, 0.8f, 0.7f, 1}, {30, 0.5f, 0.8f, 1}},
      {{0.5f, 0.25f, 1, 1}, {260, 1, 0.625f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b);
    const HSVAf hsl = RGBtoHSV(c.rgb);
    // Hue is in degrees, up to 360, so its float rounding error is larger than that of the 0 to 1
    // components.
    EXPECT_NEAR(hsl.h, c.hsl.h, 1e-3f);
    EXPECT_NEAR(hsl.s, c.hsl.s, 1e-5f);
    EXPECT_NEAR(hsl.v, c.hsl.v, 1e-5f);
    EXPECT_EQ(hsl.a, c.hsl.a);
    const RGBAf back = HSVtoRGB(hsl);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    EXPECT_EQ(back.a, c.rgb.a);
  }
}

TEST(Colors, RoundTripOverTheCube) {
  const float steps[] = {0.f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.99f, 1.f};
  for (float r : steps)
    for (float g : steps)
      for (float b : steps) {
        SCOPED_TRACE(testing::Message() << r << " " << g << " " << b);
        const HSVAf hsl = RGBtoHSV({r, g, b, 0.4f});
        ASSERT_GE(hsl.h, 0.f);
        // The upper bound is exclusive: red has the single hue 0, never 360.
        ASSERT_LT(hsl.h, 360.f);
        ASSERT_GE(hsl.s, 0.f);
        // Rounding in the division may push a full saturation slightly over 1.
        ASSERT_LE(hsl.s, 1.f + 1e-6f);
        const RGBAf back = HSVtoRGB(hsl);
        ASSERT_NEAR(back.r, r, 1e-5f);
        ASSERT_NEAR(back.g, g, 1e-5f);
        ASSERT_NEAR(back.b, b, 1e-5f);
      }
}

TEST(Colors, ComponentWrapsHueOnce) {
  const float m1 = 0.2f, m2 = 0.8f;
  struct Case {
    float hue, value;
  };
  // The value climbs from m1 to m2 over 0-60 degrees, stays there until 180, falls back by 240 and
  // then stays at m1. At 30 it is 0.2 + 0.6 * 30 / 60 = 0.5. Hues one turn outside are wrapped:
  // -30 counts as 330 and 390 as 30.
  const Case cases[] = {{-30, m1},   {0, m1},   {30, 0.5f}, {60, m2},  {120, m2},  {179, m2},
                        {210, 0.5f}, {240, m1}, {300, m1},  {360, m1}, {390, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    EXPECT_NEAR(ConvertHSVComponent(m1, m2, c.hue), c.value, 1e-6f);
  }
}

}  // namespace
