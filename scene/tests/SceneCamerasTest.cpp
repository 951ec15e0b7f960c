// The scene's cameras and view layouts: the default cameras and views, layout changes, the view
// rectangles at every size computation, the curve editor's place, camera deletion and the camera
// upgrades of older documents.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraOrtho.h"
#include "scene/PomeliaView.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

static void PrintTo(const QRectangle& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using scenetest::SceneFixture;

class SceneCamerasTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene->CreateLayouts();
    Finalize("Layouts");
  }

  static CCameraBase* Camera(const CScene* scene, size_t index) {
    return scene->GetCameraList().GetAt(index);
  }
  static QStringList CameraNames(const CScene* scene) {
    QStringList names;
    for (size_t i = 0; i < scene->GetCameraList().GetCount(); ++i)
      names << Camera(scene, i)->GetName().GetName();
    return names;
  }
  // The rectangle of the first view of `scene`'s current layout showing `camera` at 1920 x 1080;
  // the empty rectangle when no view shows it.
  static QRectangle RectShowing(CScene* scene, const CCameraBase* camera) {
    scene->OnSize(1920, 1080);
    QRectangle rect;
    return scene->GetViewRectOfCamera(camera, rect) ? rect : QRectangle();
  }
};

const QStringList DefaultNames{"Perspective", "Front", "Back", "Right", "Left", "Top", "Bottom", "Photo"};
// The four views of layout 3 at 1920 x 1080.
const QRectangle Quadrant[4] = {
    {253, 54, 954, 445}, {961, 54, 1662, 445}, {961, 470, 1662, 861}, {253, 470, 954, 861}};

TEST_F(SceneCamerasTest, ANewSceneShowsItsDefaultCameras) {
  EXPECT_EQ(CameraNames(_scene), DefaultNames);
  EXPECT_TRUE(Camera(_scene, 0)->IsKindOf(CCamera::ClassReg()));
  EXPECT_TRUE(Camera(_scene, 7)->IsKindOf(CCamera::ClassReg()));
  for (size_t i = 1; i < 7; ++i) {
    EXPECT_TRUE(Camera(_scene, i)->IsKindOf(CCameraOrtho::ClassReg()));
    EXPECT_EQ(Camera(_scene, i)->GetLTM(), CCameraOrtho::CameraMatrix(static_cast<int>(i) - 1));
    EXPECT_EQ(Camera(_scene, i)->GetParent(), _scene);
  }
  // Layout 0 shows Perspective, with the focus.
  ASSERT_NE(_scene->GetFocusedView(), nullptr);
  EXPECT_EQ(_scene->GetFocusedView()->m_viewIndex, 0u);
  EXPECT_EQ(_scene->GetFocusedCam(), Camera(_scene, 0));
  EXPECT_EQ(_scene->GetFocusedViewCamIndex(), 0);
  // Layout 3 shows Front, Perspective, Left and Top.
  _scene->ChangeLayout(CScene::LayoutFourViews, -1, -1);
  const size_t shown[4] = {1, 0, 4, 5};
  for (int view = 0; view < 4; ++view)
    EXPECT_EQ(RectShowing(_scene, Camera(_scene, shown[view])), Quadrant[view]);
  // Layout 2 shows Front and Perspective above the curve editor's area.
  _scene->ChangeLayout(CScene::LayoutCurveboard, -1, -1);
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 1)), Quadrant[0]);
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 0)), Quadrant[1]);

  ASSERT_NE(_scene->GetPhotoView(), nullptr);
  EXPECT_EQ(_scene->GetPhotoView()->m_camera, Camera(_scene, 7));
  _scene->SetPhotoCameraPosition(Mat4f(2.f), 42.f);
  EXPECT_FLOAT_EQ(Camera(_scene, 7)->GetTargetDistance(), 42.f);
  CAccessor matrix(Camera(_scene, 7), CCameraBase::___matrix);
  EXPECT_EQ(matrix.Value(), Mat4f(2.f));
}

TEST_F(SceneCamerasTest, SizeComputationLaysOutTheCurrentLayout) {
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 0)), QRectangle(0, 0, 1919, 1079));
  _scene->ChangeLayout(CScene::LayoutCurveboard, -1, -1);
  _scene->OnSize(1920, 1080);
  QRectangle curves;
  EXPECT_TRUE(_scene->RetrieveCurveboardViewRectOrNot(curves, false));
  EXPECT_EQ(curves, QRectangle(0, 458, 1919, 869));
  // Another layout keeps its last rectangles.
  _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
  _scene->OnSize(1000, 500);
  _scene->ChangeLayout(CScene::LayoutCurveboard, -1, -1);
  EXPECT_TRUE(_scene->RetrieveCurveboardViewRectOrNot(curves, false));
  EXPECT_EQ(curves, QRectangle(0, 458, 1919, 869));

  // An animated camera keeps its ratio in the single view and in the small view.
  CCameraAnimated* shot = Make<CCameraAnimated>("Shot", _scene);
  EXPECT_EQ(shot->GetCameraId(), 7);
  _scene->ChangeLayout(CScene::LayoutSingle, 0, 8);
  EXPECT_EQ(RectShowing(_scene, shot), QRectangle(254, 63, 1665, 856));
  _scene->ChangeLayout(CScene::LayoutTwoViews, 1, 8);
  EXPECT_EQ(RectShowing(_scene, shot), QRectangle(1050, 102, 1585, 401));
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 0)), QRectangle(0, 0, 1919, 1079));
  // The perspective projection takes the aspect of the view that shows the camera.
  shot->UpdateProjMatrix();
  EXPECT_NEAR(shot->GetProjMatrix()[1][1] / shot->GetProjMatrix()[0][0], 536.f / 300.f, 1e-4f);
}

TEST_F(SceneCamerasTest, ChangeLayoutRecordsTheViewsCameraOnlyWhenBothAreGiven) {
  const std::vector<int32_t> defaults{0, 0, 0, 1, 0, 1, 0, 4, 5};
  _scene->ChangeLayout(CScene::LayoutFourViews, -1, 5);
  EXPECT_EQ(_scene->GetViewCamIndices(), defaults);
  EXPECT_EQ(_scene->GetLayoutIndex(), 3);
  ASSERT_NE(_scene->GetFocusedView(), nullptr);
  EXPECT_EQ(_scene->GetFocusedView()->m_viewIndex, 0u);

  CAccessor foreground(_scene, CScene::__CurveboardForeground);
  const bool before = foreground.Value();
  _scene->ChangeLayout(CScene::LayoutFourViews, 2, 5);
  std::vector<int32_t> expected = defaults;
  expected[7] = 5;
  EXPECT_EQ(_scene->GetViewCamIndices(), expected);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(3, 2), 5);
  // View 2 shows Top (the first view that does), Left is shown no more.
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 5)), Quadrant[2]);
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 4)), QRectangle());
  EXPECT_EQ(foreground.Value(), before);

  // A layout or view that does not exist changes no entry and reads camera 0.
  _scene->AdaptViewCamIndices(0, 6, 7);
  _scene->AdaptViewCamIndices(2, 6, 2);
  _scene->AdaptViewCamIndices(4, 6, 3);
  EXPECT_EQ(_scene->GetViewCamIndices(), expected);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(4, 0), 0);
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(-1, 0), 0);

  // What the layout toggle does: the single view takes the focused view's camera.
  _scene->ChangeLayout(CScene::LayoutFourViews, 0, 6);
  EXPECT_EQ(_scene->GetFocusedViewCamIndex(), 6);
  _scene->ChangeLayout(CScene::LayoutSingle, 0, 6);
  EXPECT_EQ(_scene->GetLayoutIndex(), 0);
  EXPECT_EQ(_scene->GetFocusedCam(), Camera(_scene, 6));
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(0, 0), 6);
  _scene->GetFocusedView()->m_focused = false;
  EXPECT_EQ(_scene->GetFocusedView(), nullptr);
  EXPECT_EQ(_scene->GetFocusedCam(), nullptr);
  EXPECT_EQ(_scene->GetFocusedViewCamIndex(), -1);
}

TEST_F(SceneCamerasTest, ADamagedListOfCameraIndicesShowsCameraZero) {
  // A document whose "ViewCamIndices" lost entries: the views without one show camera 0.
  {
    CArrayAccessor<int32_t> indices(_scene, CScene::__ViewCamIndices);
    indices.Remove(2, 7);
  }
  _scene->CreateLayouts();
  _scene->ChangeLayout(CScene::LayoutFourViews, -1, -1);
  EXPECT_EQ(_scene->GetFocusedCam(), Camera(_scene, 0));
  EXPECT_EQ(_scene->GetViewCamIndexFromLayoutAndView(3, 3), 0);
  _scene->ChangeLayout(CScene::LayoutFourViews, 3, 5);
  EXPECT_EQ(_scene->GetViewCamIndices(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 5)), Quadrant[3]);
}

TEST_F(SceneCamerasTest, WhereTheCurveEditorGoes) {
  struct Case {
    CScene::ELayout layout;
    uint8_t context;
    bool foreground;
    bool display;
  };
  const Case cases[] = {
      {CScene::LayoutCurveboard, 1, false, true}, {CScene::LayoutCurveboard, 0, false, false},
      {CScene::LayoutFourViews, 1, true, false},  {CScene::LayoutFourViews, 0, true, true},
      {CScene::LayoutSingle, 1, true, true},      {CScene::LayoutSingle, 1, false, false},
  };
  for (const Case& c : cases) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, c.context);
    _scene->ChangeLayout(c.layout, -1, -1);
    SetMemberValue(_scene, CScene::__CurveboardForeground, c.foreground);
    EXPECT_EQ(_scene->CurveboardToDisplay(), c.display) << c.layout << " " << int(c.context) << c.foreground;
    EXPECT_EQ(_scene->IsCurveboardFullscreen(), c.layout != CScene::LayoutCurveboard);
  }

  _scene->ChangeLayout(CScene::LayoutCurveboard, -1, -1);
  _scene->OnSize(1920, 1080);
  QRectangle rect;
  EXPECT_TRUE(_scene->RetrieveCurveboardViewRectOrNot(rect, true));
  EXPECT_EQ(rect, QRectangle(0, 458, 1919, 10869));
  EXPECT_FALSE(_scene->RetrieveSmallViewRectOrNot(rect));

  _scene->ChangeLayout(CScene::LayoutTwoViews, -1, -1);
  _scene->OnSize(1920, 1080);
  rect = QRectangle(1, 2, 3, 4);
  EXPECT_FALSE(_scene->RetrieveCurveboardViewRectOrNot(rect, true));
  EXPECT_EQ(rect, QRectangle(1, 2, 3, 4));
  EXPECT_TRUE(_scene->RetrieveSmallViewRectOrNot(rect));
  EXPECT_EQ(rect, QRectangle(1050, 102, 1585, 401));
}

TEST_F(SceneCamerasTest, DeletingACameraMovesItsViewsToTheFirstRemainingCamera) {
  // The camera shown by view 1 of layout 3.
  _scene->ChangeLayout(CScene::LayoutFourViews, 1, 3);
  Camera(_scene, 3)->Erase();
  Finalize("Erase");
  EXPECT_EQ(_scene->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 0, 3, 4}));
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 0)), Quadrant[1]);
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 3)), Quadrant[2]);  // Left
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 4)), Quadrant[3]);  // Top

  // Camera 0: its views go to what is now first, none keeps the deleted camera.
  CCameraBase* perspective = Camera(_scene, 0);
  CCameraBase* front = Camera(_scene, 1);
  perspective->Erase();
  Finalize("Erase");
  EXPECT_EQ(CameraNames(_scene), (QStringList{"Front", "Back", "Left", "Top", "Bottom", "Photo"}));
  EXPECT_EQ(_scene->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 2, 3}));
  EXPECT_EQ(RectShowing(_scene, front), Quadrant[0]);
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 2)), Quadrant[2]);  // Left
  EXPECT_EQ(RectShowing(_scene, Camera(_scene, 3)), Quadrant[3]);  // Top
  for (CScene::ELayout layout :
       {CScene::LayoutSingle, CScene::LayoutTwoViews, CScene::LayoutCurveboard, CScene::LayoutFourViews}) {
    _scene->ChangeLayout(layout, -1, -1);
    EXPECT_EQ(RectShowing(_scene, perspective), QRectangle()) << layout;
  }
  _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
  EXPECT_EQ(_scene->GetFocusedCam(), front);
}

TEST_F(SceneCamerasTest, ViewsShowTheSameCamerasAfterADeletionAndAReload) {
  // Deleting camera 3 turns the entry holding 5 (Top) into 4.
  Camera(_scene, 3)->Erase();
  Finalize("Erase");
  EXPECT_EQ(_scene->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 0, 3, 4}));
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  loaded->CreateLayouts();
  EXPECT_EQ(loaded->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 0, 3, 4}));
  loaded->ChangeLayout(CScene::LayoutFourViews, -1, -1);
  EXPECT_EQ(Camera(loaded, 3)->GetName().GetName(), "Left");
  EXPECT_EQ(Camera(loaded, 4)->GetName().GetName(), "Top");
  EXPECT_EQ(RectShowing(loaded, Camera(loaded, 3)), Quadrant[2]);
  EXPECT_EQ(RectShowing(loaded, Camera(loaded, 4)), Quadrant[3]);
}

TEST_F(SceneCamerasTest, OlderDocumentsGetTheirCamerasUpgraded) {
  CCameraBase* front = _scene->GetCameraList().GetAt(1);
  CCameraBase* photo = _scene->GetCameraList().GetAt(7);
  front->SetName(CAtom(QStringLiteral("Side")));
  front->SetLTM(Mat4f(2.f));
  photo->SetName(CAtom(QStringLiteral("Face")));
  Finalize();
  const QByteArray bytes = SaveBytes();

  // 19.2.0.0: a ninth camera is added and erased again, the names and orthographic matrices of
  // cameras 0 to 6 are reset, the photo camera keeps its name.
  CScene* old = LoadBytes(pomtest::WithFileVersion(bytes, 19, 2, 0, 0));
  ASSERT_NE(old, nullptr);
  QStringList expected = DefaultNames;
  expected[7] = "Face";
  EXPECT_EQ(CameraNames(old), expected);
  EXPECT_EQ(old->GetCameraList().GetAt(1)->GetLTM(), CCameraOrtho::CameraMatrix(0));
  int cameraChildren = 0;
  for (CDataObject* child : old->GetChildren())
    cameraChildren += child->IsKindOf(CCameraBase::ClassReg()) ? 1 : 0;
  EXPECT_EQ(cameraChildren, 8);

  // 20.2.1.0: matrices reset, names kept.
  CScene* matrices = LoadBytes(pomtest::WithFileVersion(bytes, 20, 2, 1, 0));
  ASSERT_NE(matrices, nullptr);
  EXPECT_EQ(matrices->GetCameraList().GetAt(1)->GetName().GetName(), "Side");
  EXPECT_EQ(matrices->GetCameraList().GetAt(1)->GetLTM(), CCameraOrtho::CameraMatrix(0));

  // 20.2.2.0 and newer change no camera.
  for (const QByteArray& data : {pomtest::WithFileVersion(bytes, 20, 2, 2, 0), bytes}) {
    CScene* recent = LoadBytes(data);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->GetCameraList().GetCount(), 8u);
    EXPECT_EQ(recent->GetCameraList().GetAt(1)->GetName().GetName(), "Side");
    EXPECT_EQ(recent->GetCameraList().GetAt(1)->GetLTM(), Mat4f(2.f));
  }

  // A document without cameras gets the default ones and the default camera indices.
  CScene* bare = NewScene();
  CScene* filled = LoadBytes(SaveBytes(bare));
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(CameraNames(filled), DefaultNames);
  EXPECT_EQ(filled->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 0, 4, 5}));
}

}  // namespace
