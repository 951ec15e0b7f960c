// The weight painter in the running program: it paints in the opened document's scene; a brush
// step over a skinned mesh, with the front faces found in the window's picking data, follows the
// view under the mouse, gives the selected joint of the skin workshop's list its weight where the
// brush lies and leaves the mesh's far corners alone; with a face controller selected it moves the
// face under the brush to that controller.
#include "shell/tests/program/SkinnedBodySession.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/host/CustomControlGL.h"
#include "views/PomeliaViewPainter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST_F(SkinnedBodySession, ABrushStepOnTheFrontFacesPaintsTheSelectedListedJoint) {
  BuildSkinnedBody();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  EXPECT_EQ(painter->m_scene, Scene());

  // The brush a little inside the left corner.
  const QPoint left = OnScreen(Vec3f(-30.f, -10.f, 0.f));
  const QPoint at = left + QPoint(6, -3);
  _host->makeCurrent();
  painter->ClearPaintTargetsMap();
  const bool painted = painter->DoAt(false, at);
  painter->ClearPaintTargetsMap();
  _host->doneCurrent();
  EXPECT_TRUE(painted);
  EXPECT_EQ(painter->m_paintViewIndex, 0);
  const PickList& picks = painter->GetPickList();
  EXPECT_NE(std::find_if(picks.begin(), picks.end(), [&](const auto& pick) { return pick.first == _body; }),
            picks.end());
  ASSERT_EQ(_body->GetSkinWeightArray().size(), 3u);
  EXPECT_NEAR(SecondWeight(0), 0.5f, 1e-5f);
  EXPECT_NEAR(Weight(0, _hipIndex), 0.5f, 1e-5f);
  for (size_t far : {size_t(1), size_t(2)}) EXPECT_FLOAT_EQ(Weight(far, _hipIndex), 1.f) << far;
}

// Whenever the window prepares its picking data the painter takes the view under the mouse: its
// index, rectangle and camera, in each of the four views.
TEST_F(UserSession, ThePainterFollowsTheViewUnderTheMouse) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0, true)), nullptr);
  Frame();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  ASSERT_EQ(painter->m_scene, Scene());
  for (int view : {3, 0, 2, 1}) {
    SCOPED_TRACE(view);
    const QPoint point = InView(view, 0.5f, 0.5f);
    const CPomeliaView* under = Scene()->GetViewUnderPos(point);
    ASSERT_NE(under, nullptr);
    _host->makeCurrent();
    _host->PreparePickingData(true, point, under->m_rect, false);
    _host->doneCurrent();
    EXPECT_EQ(painter->m_paintViewIndex, static_cast<int>(under->m_viewIndex));
    EXPECT_EQ(painter->m_rect, under->m_rect);
    EXPECT_EQ(painter->m_camera, under->m_camera);
  }
}

// With a face controller selected the brush paints zones: over the front faces the window's picking
// data show, the face under the brush moves from the controller that had it to the selected one.
TEST_F(UserSession, AZoneBrushStepOnTheFrontFacesMovesTheFaceToTheSelectedController) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
  ASSERT_NE(walker, nullptr);
  CMesh* face = nullptr;
  CBlendshapeFaceController* brow = nullptr;
  CBlendshapeFaceController* jaw = nullptr;
  Edit([&] {
    face = AddMesh(walker, QStringLiteral("Face"),
                   {Vec4f(-30, -10, 0, 1), Vec4f(30, -10, 0, 1), Vec4f(0, 40, 0, 1)}, {{0, 1, 2}});
    for (CBlendshapeFaceController** controller : {&brow, &jaw}) {
      *controller = CBlendshapeFaceController::Create_();
      (*controller)->SetName(CAtom(controller == &brow ? QStringLiteral("Brow") : QStringLiteral("Jaw")));
      (*controller)->SetParent(walker);
      SetMemberValue(*controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(face));
    }
    SetMemberValue(brow, CBlendshapeFaceController::__InteractiveFaces, std::vector<uint32_t>{0});
    Scene()->SetCurrentCharacter(walker);
    CSelection::SelectObject(jaw);
  });
  Frame();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, false);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, false);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__BlendshapeRadiusFactor, 0.05f);
  const QPoint inside = OnScreen(Vec3f(0.f, 10.f, 0.f));
  _host->makeCurrent();
  const bool painted = CPomeliaViewPainter::Get()->DoAt(false, inside);
  _host->doneCurrent();
  EXPECT_TRUE(painted);
  EXPECT_EQ(jaw->GetInteractiveFaces(), std::vector<uint32_t>{0});
  EXPECT_TRUE(brow->GetInteractiveFaces().empty());
}

}  // namespace
