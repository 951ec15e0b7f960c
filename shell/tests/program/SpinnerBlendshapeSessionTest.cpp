// The Spinner's blendshape controls in the running program. A character document gets a face (a
// square behind the joints) with three shapes and two face controllers: "U_Brow_L" (upper left by
// its name) with Raise at +1 and an in-between HalfRaise at 0.3 on its up channel and Side on its
// right channel, and "Jaw" (no side), which answers only when all four quadrants are pushed.
// Selecting a face controller turns the Spinner to its face mode; clicks on the quadrants select
// the face controllers that answer them; a placement's dot drags its position along its rail; the
// attenuation slider turns along its arc; in the animation the tween slider rewrites the current
// key. The window is compared with its golden pictures.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/SpinnerCircularSliders.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "views/SpinnerBlendshapeControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using W = CSpinnerDialog;

const std::vector<Vec4f> kCorners = {Vec4f(-30, -30, -2, 1), Vec4f(30, -30, -2, 1), Vec4f(30, 30, -2, 1),
                                     Vec4f(-30, 30, -2, 1)};

class SpinnerBlendshapeSession : public UserSession {
 protected:
  void TearDown() override {
    if (CSpinnerPreferences* spinner = Spinner()) {
      SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(0));
      SetMemberValue(spinner, CSpinnerPreferences::__BlendShapesQuadrantSelection, 0u);
    }
    UserSession::TearDown();
  }
  static CSpinnerPreferences* Spinner() { return CSpinnerPreferences::Find(); }

  void BuildFaces(int context) {
    ASSERT_NE(Open(WriteCharacterDocument("faces.pom", context)), nullptr);
    _walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
    ASSERT_NE(_walker, nullptr);
    Edit([&] {
      _face = AddMesh(_walker, QStringLiteral("Face"), kCorners, {{0, 1, 2}, {0, 2, 3}});
      CBlendshape* raise = Shape("Raise", Vec4f(0, 6, 0, 0));
      CBlendshape* halfRaise = Shape("HalfRaise", Vec4f(0, 2, 0, 0));
      CBlendshape* side = Shape("Side", Vec4f(6, 0, 0, 0));
      _brow = CBlendshapeFn::AddBlendshapeFaceController(_walker, QStringLiteral("U_Brow_L"), _face, true, 0);
      _jaw = CBlendshapeFn::AddBlendshapeFaceController(_walker, QStringLiteral("Jaw"), _face, true, 2);
      CBlendshapeChannel* up = _brow->GetBlendshapeChannelArray()[0];
      SetMemberValue(up->GetBlendshapeInfoArray()[0], CBlendshapeInfoBlendshape::__Blendshape, raise);
      _halfRaise = CBlendshapeFn::AddBlendshapeInfoBlendshape(up, 0.3f, halfRaise);
      SetMemberValue(_brow->GetBlendshapeChannelArray()[2]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, side);
      SetMemberValue(_jaw->GetBlendshapeChannelArray()[1]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, raise);
    });
    ASSERT_NE(_brow, nullptr);
    ASSERT_NE(_jaw, nullptr);
    ASSERT_NE(_halfRaise, nullptr);
    Frame();
  }
  CBlendshape* Shape(const char* name, const Vec4f& offset) {
    return AddShape(_face, QString::fromUtf8(name), offset, 6.f);
  }
  // Makes `object` the only selected object, as a pick in a list does.
  void SelectOnly(CDataObject* object) {
    Edit([&] {
      for (CDataObject* each :
           {static_cast<CDataObject*>(_brow), static_cast<CDataObject*>(_jaw),
            static_cast<CDataObject*>(_halfRaise), static_cast<CDataObject*>(Find(JointNames.at(0)))})
        if (each) CSelection::DeselectObject(each);
      if (object) CSelection::SelectObject(object);
    });
    Frame();
    Frame();
  }

  static QPoint CentreOf(const CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    return QPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  }
  // The window point of a circular slider's dot centre.
  static QPoint ThumbOf(const CRenderSlideCircularData<float>* slider) {
    const QRectangle thumb = slider->GetThumbPosition();
    const QRectangle window = slider->GetWindowRect();
    return QPoint(window.left + thumb.left + thumb.Width() / 2, window.top + thumb.top + thumb.Height() / 2);
  }
  // The window point straight below the slider's centre on its arc (the middle of the arc).
  static QPoint ArcMiddleOf(const CRenderSlideCircularData<float>* slider) {
    const QRectangle window = slider->GetWindowRect();
    return QPoint(window.left, window.top) + slider->GetCentre() + QPoint(0, slider->GetRadius());
  }
  void DragInSteps(QPoint from, QPoint to, int steps = 10) {
    Move(from, Qt::NoButton);
    Press(Qt::LeftButton, from);
    for (int i = 1; i <= steps; ++i) {
      Move(from + (to - from) * i / steps, _held);
      Wait(1);
    }
  }
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }
  testing::AssertionResult WindowMatches(CSpinnerDialog* window, const char* golden) {
    const QImage shown = Frame();
    const QRectangle rect = window->GetWindowRect();
    const int inset = 3;
    return pomtest::MatchesGolden(
        shown.copy(rect.left + inset, rect.top + inset, rect.Width() - 2 * inset, rect.Height() - 2 * inset),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QLatin1String(golden));
  }

  CCharacter* _walker = nullptr;
  CMesh* _face = nullptr;
  CBlendshapeFaceController* _brow = nullptr;
  CBlendshapeFaceController* _jaw = nullptr;
  CBlendshapeInfoBlendshape* _halfRaise = nullptr;
};

TEST_F(SpinnerBlendshapeSession, AFaceControllerTurnsTheSpinnerToFacesAndTheQuadrantsPickFaceControllers) {
  BuildFaces(0);
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr) << "the Spinner opens with the rigging context's windows";
  ASSERT_EQ(Spinner()->GetMode(), 0);

  SelectOnly(_brow);
  EXPECT_EQ(Spinner()->GetMode(), W::ModeBlendshapeFace);
  for (const CRenderSpinnerBlendshapesQuadrant* quadrant : window->GetQuadrants())
    EXPECT_TRUE(quadrant->IsVisible());
  EXPECT_TRUE(window->GetBlendshapeSliders()->IsVisible());
  EXPECT_TRUE(window->GetAttenuationSlider()->IsVisible());
  EXPECT_FALSE(window->GetButton(W::ButtonMove)->IsVisible());

  const std::vector<CRenderSpinnerBlendshapesQuadrant*>& quadrants = window->GetQuadrants();
  const QPoint upperLeft = PointOn(window, quadrants[0]);
  const QPoint upperRight = PointOn(window, quadrants[1]);
  const QPoint lowerRight = PointOn(window, quadrants[3]);
  ASSERT_NE(upperLeft, QPoint(-1, -1));
  ASSERT_NE(upperRight, QPoint(-1, -1));
  ASSERT_NE(lowerRight, QPoint(-1, -1));

  // Upper left alone: the brow (upper left by its name) answers, the jaw does not.
  SelectOnly(_jaw);
  Click(upperLeft);
  Frame();
  EXPECT_EQ(Spinner()->GetBlendShapesQuadrantSelection(), 1u);
  EXPECT_TRUE(quadrants[0]->IsPushed());
  EXPECT_EQ(Selected(), "U_Brow_L");
  // Control adds the lower right quadrant.
  Click(lowerRight, Qt::ControlModifier);
  Frame();
  EXPECT_EQ(Spinner()->GetBlendShapesQuadrantSelection(), 9u);
  EXPECT_EQ(Selected(), "U_Brow_L");
  // A right press pushes all four: both answer.
  Move(upperRight, Qt::NoButton);
  Press(Qt::RightButton, upperRight);
  Release(Qt::RightButton, upperRight);
  Frame();
  EXPECT_EQ(Spinner()->GetBlendShapesQuadrantSelection(), 15u);
  EXPECT_EQ(Selected(), "U_Brow_L, Jaw");

  // The lower right alone answers no face controller: the selection stays.
  Click(lowerRight);
  Frame();
  EXPECT_EQ(Spinner()->GetBlendShapesQuadrantSelection(), 8u);
  EXPECT_EQ(Selected(), "U_Brow_L, Jaw");

  // A left drag from the upper left across the upper right paints both.
  DragInSteps(upperLeft, upperRight);
  Release(Qt::LeftButton, upperRight);
  Frame();
  EXPECT_EQ(Spinner()->GetBlendShapesQuadrantSelection(), 3u);
  EXPECT_EQ(CRenderSpinnerBlendshapesQuadrant::_lastMouseOver, 0u);
  EXPECT_EQ(Selected(), "U_Brow_L");
  Move(upperLeft + QPoint(-200, 0), Qt::NoButton);
  EXPECT_TRUE(WindowMatches(window, "SpinnerBlendshapeFace.png"));

  // Deselecting ends the face mode: back to the mode that had the focus.
  SelectOnly(nullptr);
  EXPECT_EQ(Spinner()->GetMode(), 0);
  EXPECT_FALSE(quadrants[0]->IsVisible());
  EXPECT_FALSE(window->GetBlendshapeSliders()->IsVisible());
}

TEST_F(SpinnerBlendshapeSession, ADotDragsItsPlacementAlongItsRailAsOneUndoStep) {
  BuildFaces(0);
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr);
  SelectOnly(_halfRaise);
  EXPECT_EQ(Spinner()->GetMode(), W::ModeBlendshapeSetup) << "a placement of a face controller";
  auto* rails = static_cast<CRenderSpinnerBlendshapesSliders*>(window->GetBlendshapeSliders());
  ASSERT_TRUE(rails->IsVisible());
  EXPECT_EQ(rails->GetButtonCount(), 2u) << "Raise and HalfRaise of the up channel";
  CRenderSpinnerBlendshapesSliderButton* dot = rails->GetButton(_halfRaise);
  ASSERT_NE(dot, nullptr);
  EXPECT_FALSE(dot->IsHorizontal());
  EXPECT_TRUE(dot->IsPositive());
  // At the base interface sizes the dot lies trunc(16 + 0.3 x 49) pixels above the centre.
  const QPoint centre = rails->GetRailCentre();
  EXPECT_EQ(dot->GetLocalRect().top + CRenderEngine::SpinnerSliderDotDimension / 2 - centre.y(), -30);

  auto* attenuation =
      static_cast<CRenderSpinnerCircularSliderBlendshapeChannelAttenuation*>(window->GetAttenuationSlider());
  ASSERT_TRUE(attenuation->IsVisible());
  EXPECT_TRUE(attenuation->IsActive());
  EXPECT_EQ(attenuation->GetObject(), _halfRaise->GetBlendshapeChannel());
  Move(centre + QPoint(-300, 0), Qt::NoButton);
  EXPECT_TRUE(WindowMatches(window, "SpinnerBlendshapeDots.png"));

  // 10 pixels up: 10/47 more.
  const uint32_t depth = UndoDepth();
  QPoint at = CentreOf(dot);
  DragInSteps(at, at + QPoint(0, -10));
  Release(Qt::LeftButton, at + QPoint(0, -10));
  Frame();
  EXPECT_NEAR(_halfRaise->GetPosition(), 0.3f + 10.f / 47.f, 1e-4f);
  EXPECT_EQ(UndoDepth(), depth + 1) << "one drag, one undo step";
  // Far down: the dot stops just above the centre, never crossing it.
  at = CentreOf(dot);
  DragInSteps(at, at + QPoint(0, 120));
  Release(Qt::LeftButton, at + QPoint(0, 120));
  Frame();
  EXPECT_FLOAT_EQ(_halfRaise->GetPosition(), 0.00001f);

  // The attenuation slider: the middle of the arc reads 0.5, past its start it stays at 0.
  at = ThumbOf(attenuation);
  DragInSteps(at, ArcMiddleOf(attenuation));
  Release(Qt::LeftButton, ArcMiddleOf(attenuation));
  Frame();
  const CBlendshapeChannel* channel = _halfRaise->GetBlendshapeChannel();
  EXPECT_FLOAT_EQ(channel->GetAttenuation(), 0.5f);
  at = ThumbOf(attenuation);
  const QPoint pastStart =
      ArcMiddleOf(attenuation) + QPoint(-attenuation->GetRadius(), -attenuation->GetRadius());
  DragInSteps(at, pastStart);
  Release(Qt::LeftButton, pastStart);
  Frame();
  EXPECT_FLOAT_EQ(channel->GetAttenuation(), 0.f);
  const float steps = channel->GetAttenuation() * 100.f;
  EXPECT_FLOAT_EQ(steps, std::round(steps)) << "steps of 0.01";

  // A double click on the slider opens a numeric edit of the attenuation over it; a typed value
  // out of the range is clamped, and Return closes the edit.
  DoubleClick(ThumbOf(attenuation));
  Frame();
  ASSERT_EQ(attenuation->GetChildren().size(), 1u) << "the double click opens an edit";
  CRenderControl* edit = attenuation->GetChildren().front();
  EXPECT_TRUE(edit->HasFocus());
  Type(QStringLiteral(".25"));
  Key(Qt::Key_Return);
  Frame();
  EXPECT_FLOAT_EQ(channel->GetAttenuation(), 0.25f);
  EXPECT_TRUE(attenuation->GetChildren().empty()) << "Return closes the edit";
  DoubleClick(ThumbOf(attenuation));
  Type(QStringLiteral("7"));
  Key(Qt::Key_Return);
  Frame();
  EXPECT_FLOAT_EQ(channel->GetAttenuation(), 1.f) << "clamped to the slider's range";
}

TEST_F(SpinnerBlendshapeSession, TheTweenSliderRewritesTheKeyAndSpringsBack) {
  BuildFaces(1);
  WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.layer, nullptr);
  ASSERT_NE(walk.track, nullptr);
  Edit([&] { Scene()->SetCurrentTimeOnTimeLine(10); });
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr);
  // The face modes belong to the rigging context: here a face controller leaves the Spinner in the
  // mode that had the focus, without quadrants.
  SelectOnly(_brow);
  EXPECT_EQ(Spinner()->GetMode(), 0);
  EXPECT_FALSE(window->GetQuadrants()[0]->IsVisible());
  EXPECT_TRUE(window->GetButton(W::ButtonMove)->IsVisible());
  SelectOnly(nullptr);

  Click(ScreenOf(JointNames.at(0)));
  Frame();
  Frame();
  ASSERT_EQ(Selected(), JointNames.at(0).toStdString());
  CRenderSpinnerCircularSliderTweenMachine* tween = window->GetTweenSlider();
  ASSERT_TRUE(tween->IsVisible()) << "the animation context's current layer";
  ASSERT_EQ(tween->GetObject(), walk.layer);
  auto hipX = [&](uint32_t key) { return walk.track->GetKeyMRS(key)->GetMRS().translationX; };
  ASSERT_FLOAT_EQ(hipX(1), Stride);

  // Dragged to the start of the arc: the key at frame 10 takes the previous key's pose.
  const uint32_t depth = UndoDepth();
  const QPoint start = ThumbOf(tween);
  const QPoint pastStart = ArcMiddleOf(tween) + QPoint(-tween->GetRadius(), -tween->GetRadius());
  DragInSteps(start, pastStart);
  EXPECT_TRUE(tween->IsDragging());
  EXPECT_FLOAT_EQ(walk.layer->GetTweenage(), 0.f);
  EXPECT_EQ(tween->GetValueForPrinting(), QStringLiteral("-100%"));
  EXPECT_FLOAT_EQ(hipX(1), 0.f);
  EXPECT_TRUE(WindowMatches(window, "SpinnerTweenDragged.png"));
  Release(Qt::LeftButton, pastStart);
  Frame();
  EXPECT_FLOAT_EQ(walk.layer->GetTweenage(), 0.5f) << "springs back to the middle";
  EXPECT_FLOAT_EQ(hipX(1), 0.f) << "the rewritten key stays";
  EXPECT_EQ(UndoDepth(), depth + 1);
}

}  // namespace
