// The curve editor docked in layout 2 of the running program, as an animator sees it: a looping
// walk in which the hip moves along x and turns about z and a shot camera of the walker widens its
// field of view. With the hip and the camera selected the editor draws their translation, rotation
// and field-of-view curves, repeated outside the keys because the layer loops; with nothing
// selected it draws nothing. A click selects the key of x at frame 10 (its curve drawn selected, with
// its tangent handles) and a Control click adds the key of the z rotation (its handles lie
// horizontal, without a line); breaking the x key's tangents draws its handle lines stippled.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/AnimTrackSelection.h"
#include "animeditors/Curveboard.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "cameras/AnimTrackCamera.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned ChannelX = 0;
constexpr unsigned ChannelRotateZ = 5;
constexpr unsigned ChannelFOV = 15;

QPoint Rounded(const QPointF& p) {
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

// Pixels of `frame` in `box` (inclusive) near the x channels' red, as the unselected and the
// selected curves of x draw it.
int RedPixels(const QImage& frame, const QRect& box) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      if (!frame.rect().contains(x, y)) continue;
      const QColor c(frame.pixel(x, y));
      if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++count;
    }
  return count;
}

// Pixels of `frame` in `box` of a strong colour, as the channels draw their curves and keys (the
// background and the grid are greyish).
int ColouredPixels(const QImage& frame, const QRect& box) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      if (!frame.rect().contains(x, y)) continue;
      const QColor c(frame.pixel(x, y));
      const int high = std::max({c.red(), c.green(), c.blue()}),
                low = std::min({c.red(), c.green(), c.blue()});
      if (high - low > 50) ++count;
    }
  return count;
}

}  // namespace

TEST_F(UserSession, TheDockedCurveEditorDrawsTranslationRotationAndFieldOfViewCurves) {
  ASSERT_NE(Open(WriteCharacterDocument("layout2.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.track, nullptr);
  CObject3D* hip = found.hip;
  CCharacter* walker = CCharacter::FindCharacter(hip);
  CAnimStack* layer = found.layer;
  CAnimTrackMRS* hipTrack = found.track;

  // The walk loops; the hip turns 30 degrees at frame 10 and back; the shot camera's field of view
  // goes 20, 34, 20 degrees. The hip and the camera are selected.
  CCameraAnimated* camera = nullptr;
  Edit([&] {
    layer->ModifyFlags(CAnimStack::FlagLoop, 0);
    for (uint32_t k = 0; k < hipTrack->GetKeyCount(); ++k)
      hipTrack->SetValue(k, TrackTypeMRS::RotateZ, k == 1 ? 30.f : 0.f);
    camera = pomtest::MakeNamed<CCameraAnimated>("Shot", walker);
    camera->CreateTrack(layer);
    layer->CleanTrackList();
    auto* cameraTrack = dynamic_cast<CAnimTrackCamera*>(camera->GetTrack(layer));
    ASSERT_NE(cameraTrack, nullptr);
    for (uint32_t k = 0; k < cameraTrack->GetKeyCount(); ++k)
      cameraTrack->SetFOVValue(ChannelFOV, k, k == 1 ? 34.f : 20.f);
    CSelectionManager::Get(Scene())->DeselectAllControllers();
    CSelection::SelectObject(hip);
    CSelection::SelectObject(camera);
  });
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->GetTrack(layer), nullptr);

  // F3 docks the curve editor, whose first rebuild frames the three curves.
  // F3 docks the curve editor; the user closes the Picker that stands over its keys.
  ASSERT_TRUE(DockCurveEditor());
  Frame();
  CCurveboard* board = CCurveboard::GetInstance();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->IsVisible());
  ASSERT_EQ(board->GetTracks().GetCount(), 2u);
  const int hipIndex = board->GetTracks()[0]->GetTarget() == hip ? 0 : 1;
  ASSERT_EQ(board->GetTracks()[static_cast<size_t>(hipIndex)]->GetTarget(), hip);
  ASSERT_EQ(board->GetTracks()[static_cast<size_t>(1 - hipIndex)]->GetTarget(), camera);
  QRectangle area;
  ASSERT_TRUE(Scene()->RetrieveCurveboardViewRectOrNot(area, false));

  // Every key of the three curves lies in the editor's view.
  const struct {
    int track;
    unsigned channel;
  } curves[] = {{hipIndex, ChannelX}, {hipIndex, ChannelRotateZ}, {1 - hipIndex, ChannelFOV}};
  std::vector<QPoint> keyPoints;
  for (const auto& curve : curves)
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(testing::Message() << "channel " << curve.channel << " key " << k);
      QPointF p;
      ASSERT_TRUE(board->GetKeyPoint(curve.track, curve.channel, k, p));
      EXPECT_TRUE(p.x() > area.left && p.x() < area.right && p.y() > area.top && p.y() < area.bottom);
      keyPoints.push_back(Rounded(p));
    }

  // Nothing selected: no track, and nothing drawn where the keys were (the window stays).
  Edit([&] { CSelectionManager::Get(Scene())->DeselectAllControllers(); });
  const QImage empty = Frame();
  EXPECT_EQ(board->GetTracks().GetCount(), 0u);
  EXPECT_EQ(board->GetLastPaintedVertexCount(), 0u);
  for (const QPoint& p : keyPoints)
    EXPECT_EQ(ColouredPixels(empty, QRect(p, p).adjusted(-3, -3, 3, 3)), 0) << testing::PrintToString(p);
  Edit([&] {
    CSelection::SelectObject(hip);
    CSelection::SelectObject(camera);
  });
  const QImage shown = Frame();
  ASSERT_EQ(board->GetTracks().GetCount(), 2u);
  for (const QPoint& p : keyPoints)
    EXPECT_GT(ColouredPixels(shown, QRect(p, p).adjusted(-3, -3, 3, 3)), 0) << testing::PrintToString(p);

  // A click on the key of x at frame 10 selects it; a Control click adds the z rotation's key.
  QPointF xKey, zKey;
  ASSERT_TRUE(board->GetKeyPoint(hipIndex, ChannelX, 1, xKey));
  ASSERT_TRUE(board->GetKeyPoint(hipIndex, ChannelRotateZ, 1, zKey));
  Click(Rounded(xKey));
  Click(Rounded(zKey), Qt::ControlModifier);
  auto* selection = static_cast<CAnimTrackSelection*>(hipTrack->GetChild(CAnimTrackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  ASSERT_GE(selection->GetSelectionArray().size(), 2u);
  EXPECT_EQ(selection->GetSelectionArray()[1][1], (1u << ChannelX) | (1u << ChannelRotateZ));
  const QImage unified = Frame();

  // The handle line of the selected x key, left of it: whole while the tangents are unified,
  // stippled once they are broken.
  QPointF in, out;
  ASSERT_TRUE(board->GetHandlePoints(hipIndex, ChannelX, 1, in, out));
  const QRect handle = QRect(Rounded(in), Rounded(xKey)).normalized().adjusted(-1, -1, 1, 1);
  ASSERT_GT(handle.width(), 20) << "the handle lies apart from its key";
  Edit([&] { hipTrack->SetTangentUnified(1, ChannelX, false); });
  const QImage broken = Frame();
  EXPECT_LT(RedPixels(broken, handle), RedPixels(unified, handle) * 3 / 4)
      << "broken tangents draw their lines stippled";

  // As the user sees it: the looping translation, rotation and field-of-view curves, the x curve
  // selected with its broken tangents, the rotation key's horizontal handles.
  EXPECT_TRUE(pomtest::MatchesGolden(
      broken.copy(area.left, area.top, area.Width(), area.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/CurveEditorLayout2.png")));
}
