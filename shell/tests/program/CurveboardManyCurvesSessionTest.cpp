// The curve editor with many curves in the running program: a longer layer in which every channel
// of the four joints moves (36 curves over 240 frames, thousands of segments in one pass, which the
// editor draws on the CPU into one texture). The curves are drawn whole across the view, in their
// channels' colours; a click on a curve selects its keys and a click on a key selects that key. The
// same curves drawn as OpenGL lines and as the image agree to within a pixel.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "animeditors/Curveboard.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int kKeyStep = 10;
constexpr uint32_t kKeys = 25;  // time entries 0 to 240, the last one closing the layer

QPoint Rounded(const QPointF& p) {
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

// The value of channel `channel` of joint `joint` at key `key`: every channel moves, the hip's x far
// above all the others so that its curve stands apart.
float KeyValue(size_t joint, unsigned channel, uint32_t key) {
  const float a = 0.9f * float(key) + 0.4f * float(channel) + 1.3f * float(joint);
  if (joint == 0 && channel == TrackTypeIndexMRS::TranslateX) return key % 2 ? 120.f : 80.f;
  if (channel >= TrackTypeIndexMRS::ScaleX) return 1.f + 0.5f * std::sin(a);
  if (channel >= TrackTypeIndexMRS::RotateX) return 25.f * std::sin(a);
  return 20.f * std::sin(a);
}

// Columns of `frame` in `box` with at least one pixel of a strong colour, as the channels draw their
// curves (the background and the grid are greyish).
int ColouredColumns(const QImage& frame, const QRect& box) {
  int columns = 0;
  for (int x = box.left(); x <= box.right(); ++x)
    for (int y = box.top(); y <= box.bottom(); ++y) {
      const QColor c(frame.pixel(x, y));
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 50) {
        ++columns;
        break;
      }
    }
  return columns;
}

// A second layer of the walk, keys every 10 frames to 230 and the close at 240, every channel of
// the four joints keyed; it is made current, the time bar shows it whole and `selected` of the
// joints are selected. The curve editor is then docked.
class ManyCurvesSession : public UserSession {
 protected:
  void OpenManyCurves(const QString& fileName, size_t selected) {
    ASSERT_NE(Open(WriteCharacterDocument(fileName, 1)), nullptr);
    hip = Find(JointNames[0]);
    ASSERT_NE(hip, nullptr);
    CCharacter* walker = CCharacter::FindCharacter(hip);
    ASSERT_NE(walker, nullptr);
    for (const QString& name : JointNames) joints.push_back(Find(name));
    CAnimStack* layer = nullptr;
    Edit([&] {
      CAnimation* walk = walker->GetCurrentAnim();
      ASSERT_NE(walk, nullptr);
      int index = 0;
      CAnimStack::CreateMRSStack(layer, index, walk);
      layer->TimeArrayResize(kKeys);
      for (uint32_t k = 0; k < kKeys; ++k) layer->TimeArraySetKeyTime(k, int32_t(k) * kKeyStep);
      for (CObject3D* joint : joints) CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joint);
      layer->CleanTrackList();
      for (size_t j = 0; j < joints.size(); ++j) {
        auto* track = dynamic_cast<CAnimTrackMRS*>(joints[j]->GetTrack(layer));
        ASSERT_NE(track, nullptr);
        for (uint32_t k = 0; k < track->GetKeyCount(); ++k)
          for (unsigned ch = TrackTypeIndexMRS::TranslateX; ch <= TrackTypeIndexMRS::ScaleZ; ++ch)
            track->SetValue(k, 1u << ch, KeyValue(j, ch, k));
      }
      walk->SetCurrentStack(layer);
      CTimeBarInfo range;
      range.start = range.visibleStart = 0;
      range.end = range.visibleLength = int32_t(kKeys - 1) * kKeyStep;
      Scene()->SetTimeBarInfo(range);
      CSelectionManager::Get(Scene())->DeselectAllControllers();
      for (size_t j = 0; j < selected; ++j) CSelection::SelectObject(joints[j]);
    });
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(DockCurveEditor());
    Frame();
    board = CCurveboard::GetInstance();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->IsVisible());
    ASSERT_EQ(board->GetTracks().GetCount(), selected);
    ASSERT_TRUE(Scene()->RetrieveCurveboardViewRectOrNot(area, false));
  }

  // Thin segments the editor's pass draws: one per channel and frame shown.
  size_t SegmentsShown() const {
    size_t segments = 0;
    for (const CCurveboard::CurveCache& cache : board->GetCache())
      for (size_t s = 0; s + 1 < cache.GetSampleCount(); ++s) {
        const float x = board->GetMapping().TimeToX(float(s));
        if (x >= float(area.left) && x <= float(area.right)) segments += cache.channelCount;
      }
    return segments;
  }

  void TearDown() override {
    CCurveboard::SetImageMinSegments(4096);
    UserSession::TearDown();
  }

  CObject3D* hip = nullptr;
  std::vector<CObject3D*> joints;
  CCurveboard* board = nullptr;
  QRectangle area;
};

// Pixels of `a` in `box` with no pixel of `b` within one pixel around them whose colour is within
// `tolerance` in every component: where a curve of one is missing or moved in the other.
int Unmatched(const QImage& a, const QImage& b, const QRect& box, int tolerance) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c(a.pixel(x, y));
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          if (!b.rect().contains(x + dx, y + dy)) continue;
          const QColor d(b.pixel(x + dx, y + dy));
          matched = std::abs(c.red() - d.red()) <= tolerance &&
                    std::abs(c.green() - d.green()) <= tolerance &&
                    std::abs(c.blue() - d.blue()) <= tolerance;
        }
      if (!matched) ++count;
    }
  return count;
}

TEST_F(ManyCurvesSession, TheCurveEditorDrawsAndPicksThousandsOfCurveSegments) {
  OpenManyCurves("many.pom", JointNames.size());
  if (HasFatalFailure()) return;
  const QImage frame = Frame();
  // Far more segments in one pass than the editor draws as lines.
  EXPECT_GE(SegmentsShown(), 2 * CCurveboard::GetImageMinSegments());

  // Every key of every curve lies in the view, and the curves run through every column between the
  // first and the last key (no gap where the image's bands of columns meet).
  int hipIndex = -1;
  for (size_t t = 0; t < board->GetTracks().GetCount(); ++t)
    if (board->GetTracks()[t]->GetTarget() == hip) hipIndex = int(t);
  ASSERT_GE(hipIndex, 0);
  QPointF first, last;
  ASSERT_TRUE(board->GetKeyPoint(hipIndex, TrackTypeIndexMRS::TranslateX, 0, first));
  ASSERT_TRUE(board->GetKeyPoint(hipIndex, TrackTypeIndexMRS::TranslateX, int(kKeys) - 2, last));
  for (int t = 0; t < int(joints.size()); ++t)
    for (unsigned ch = TrackTypeIndexMRS::TranslateX; ch <= TrackTypeIndexMRS::ScaleZ; ++ch)
      for (int k : {0, int(kKeys) - 2}) {
        QPointF p;
        ASSERT_TRUE(board->GetKeyPoint(t, ch, k, p));
        EXPECT_TRUE(p.x() >= area.left && p.x() <= area.right && p.y() >= area.top && p.y() <= area.bottom)
            << "track " << t << " channel " << ch << " key " << k;
      }
  const QRect span(Rounded(first).x(), area.top, Rounded(last).x() - Rounded(first).x() + 1, area.Height());
  ASSERT_GT(span.width(), 200);
  EXPECT_EQ(ColouredColumns(frame, span), span.width());

  // As the user sees it: the 36 curves in their channels' colours over the grid.
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(area.left, area.top, area.Width(), area.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/CurveEditorMany.png")));

  // A click on the hip's x curve halfway between keys 5 and 6 (high above every other curve)
  // selects that curve's keys.
  const auto& cache = board->GetCache()[size_t(hipIndex)];
  const int slot = cache.SlotOf(TrackTypeIndexMRS::TranslateX);
  ASSERT_GE(slot, 0);
  const int frameHalfway = 5 * kKeyStep + kKeyStep / 2;
  const float value = cache.values[size_t(frameHalfway) * cache.channelCount + size_t(slot)];
  const QPoint onCurve(int(std::lround(board->GetMapping().TimeToX(float(frameHalfway)))),
                       int(std::lround(board->GetMapping().ValueToY(value))));
  CAnimTrackBase* hipTrack = board->GetTracks()[size_t(hipIndex)];
  Click(onCurve);
  auto* selection = static_cast<CAnimTrackSelection*>(hipTrack->GetChild(CAnimTrackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  ASSERT_GE(selection->GetSelectionArray().size(), size_t(kKeys) - 1);
  for (uint32_t k = 0; k + 1 < kKeys; ++k)
    EXPECT_EQ(selection->GetSelectionArray()[k][1], 1u << TrackTypeIndexMRS::TranslateX) << "key " << k;

  // A click on a key of the hip's x curve selects that key alone.
  QPointF key;
  ASSERT_TRUE(board->GetKeyPoint(hipIndex, TrackTypeIndexMRS::TranslateX, 3, key));
  Click(Rounded(key));
  for (uint32_t k = 0; k + 1 < kKeys; ++k)
    EXPECT_EQ(selection->GetSelectionArray()[k][1], k == 3 ? 1u << TrackTypeIndexMRS::TranslateX : 0u)
        << "key " << k;
}

// A whole repaint with nothing changed shows the curves' image of the frame before without drawing
// it again, and the same picture; a moved key draws it anew with the curve moved, and the key put
// back shows the first picture again.
TEST_F(ManyCurvesSession, ARepaintReusesTheCurvesImageUntilTheCurvesChange) {
  OpenManyCurves("kept.pom", JointNames.size());
  if (HasFatalFailure()) return;
  const QRect box(area.left, area.top, area.Width(), area.Height());
  auto wholeFrame = [&] {
    _host->Invalidate();
    return Frame().copy(box);
  };
  const QImage first = wholeFrame();
  const unsigned shown = CCurveboard::GetCurveImagesShown(), drawn = CCurveboard::GetCurveImagesDrawn();
  const QImage again = wholeFrame();
  EXPECT_GT(CCurveboard::GetCurveImagesShown(), shown);
  EXPECT_EQ(CCurveboard::GetCurveImagesDrawn(), drawn);
  EXPECT_EQ(again, first);

  // Key 5 of the hip's x curve raised: the image is drawn again and the curve's pixels move.
  auto* track = dynamic_cast<CAnimTrackMRS*>(hip->GetTrack(board->GetStack()));
  ASSERT_NE(track, nullptr);
  const float value = KeyValue(0, TrackTypeIndexMRS::TranslateX, 5);
  Edit([&] { track->SetValue(5, 1u << TrackTypeIndexMRS::TranslateX, value - 30.f); });
  const QImage moved = wholeFrame();
  EXPECT_GT(CCurveboard::GetCurveImagesDrawn(), drawn);
  EXPECT_NE(moved, first);
  Edit([&] { track->SetValue(5, 1u << TrackTypeIndexMRS::TranslateX, value); });
  EXPECT_EQ(wholeFrame(), first);
}

// The curves of two joints (18 curves, a few thousand segments) drawn as OpenGL lines and as the
// CPU-drawn image agree to within a pixel, but for the odd pixel where lines cross; a curve moved by
// two pixels or the x curves left out differ far beyond that.
TEST_F(ManyCurvesSession, LinesAndTheImageDrawTheSameCurves) {
  OpenManyCurves("both.pom", 2);
  if (HasFatalFailure()) return;
  const size_t segments = SegmentsShown();
  ASSERT_GT(segments, 2000u);
  CCurveboard::SetImageMinSegments(std::numeric_limits<size_t>::max());
  const QImage lines = Frame();
  CCurveboard::SetImageMinSegments(1);
  const QImage image = Frame();
  // The curves' pixels: the area where either draws a strong colour.
  const QRect box(area.left, area.top, area.Width(), area.Height());
  const int curvePixels = [&] {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c(image.pixel(x, y));
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 50) ++count;
      }
    return count;
  }();
  ASSERT_GT(curvePixels, 5000);
  constexpr int kTolerance = 24;
  const int apart = Unmatched(lines, image, box, kTolerance) + Unmatched(image, lines, box, kTolerance);
  // Measured: 9 of some 31,000 curve pixels, where lines cross.
  EXPECT_LT(apart, curvePixels / 1000) << "of " << curvePixels << " curve pixels";

  // What the comparison catches: the image moved down by two rows, and the lines without x.
  QImage moved = image.copy(0, -2, image.width(), image.height());
  EXPECT_GT(Unmatched(lines, moved, box, kTolerance), curvePixels / 20);
  Edit([&] { SetMemberValue(Scene(), CScene::__CurveboardChannelDisplay, uint32_t(0x1FEu)); });
  CCurveboard::SetImageMinSegments(std::numeric_limits<size_t>::max());
  const QImage withoutX = Frame();
  EXPECT_GT(Unmatched(image, withoutX, box, kTolerance), curvePixels / 50);
}

}  // namespace
