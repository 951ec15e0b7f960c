// The scene's hit tests over the views of its current layout at 1920 x 1080, and the audio it hands
// over on every repaint.
#include "audio/AudioManager.h"
#include "audio/AudioObject.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests lay the scene out at a fixed size, probe it with points in pixels and follow the
// focused view by its index. Layout must run before any probe, since the points are chosen for the
// rectangles of that layout and size. The audio test uses no points and watches the shared audio
// manager instead.
class SceneViewDrawingTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene->CreateLayouts();
  }
  void Layout(CScene::ELayout layout) {
    _scene->ChangeLayout(layout, -1, -1);
    _scene->OnSize(1920, 1080);
  }
  // Gives -1 when no view has the focus, which no expected index equals.
  int Focused() {
    CPomeliaView* view = _scene->GetFocusedView();
    return view ? static_cast<int>(view->m_viewIndex) : -1;
  }
};

TEST_F(SceneViewDrawingTest, CurveEditorAreaOfLayoutTwoIsNoViewForFocusOrHitTests) {
  Layout(CScene::LayoutCurveboard);
  // The first point has y 600, below the curve area's top edge at 458; the second has y 200 and so
  // lies above that area.
  const QPoint inCurves(960, 600), inView1(1300, 200);
  int index = -1;
  EXPECT_FALSE(_scene->IsInViews(inCurves, index));
  EXPECT_EQ(index, -1);
  // The area is still found by position, even though IsInViews refuses it.
  ASSERT_NE(_scene->GetViewUnderPos(inCurves), nullptr);
  EXPECT_EQ(_scene->GetViewUnderPos(inCurves)->m_rect, QRectangle(0, 458, 1919, 869));
  EXPECT_FALSE(_scene->UpdateFocusedViewStatus(0, inCurves));
  EXPECT_EQ(Focused(), 0);
  EXPECT_TRUE(_scene->IsInViews(inView1, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(_scene->UpdateFocusedViewStatus(0, inView1));
  EXPECT_EQ(Focused(), 1);
}

TEST_F(SceneViewDrawingTest, ControlClickKeepsTheFocusInTheAnimationContextOnly) {
  Layout(CScene::LayoutFourViews);
  const QPoint inView2(1300, 600);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  // With flag 0x8 the focus stays on view 0 in context 1, while the same press moves it to view 2
  // in context 0.
  EXPECT_FALSE(_scene->UpdateFocusedViewStatus(0x8, inView2));
  EXPECT_EQ(Focused(), 0);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  EXPECT_TRUE(_scene->UpdateFocusedViewStatus(0x8, inView2));
  EXPECT_EQ(Focused(), 2);
  // Pressing again in the focused view changes nothing.
  EXPECT_FALSE(_scene->UpdateFocusedViewStatus(0, inView2));
  EXPECT_EQ(Focused(), 2);
}

TEST_F(SceneViewDrawingTest, EveryRepaintHandsTheAudioOfTheFrameOver) {
  CCharacter* hero = NewCharacter("Hero");
  Make<CAudioObject>("Voice", hero);
  CAudioManager& audio = CAudioManager::Get();
  audio.ClearAudibleList();
  // The manager is shared, so the count is compared with its value just before the call and not
  // with a fixed number.
  const size_t before = audio.GetRequestCount();
  _scene->RenderAudio();
  // The list of this frame (nothing: no audio tracks) was handed over.
  EXPECT_TRUE(audio.GetAudibleList().empty());
  EXPECT_EQ(audio.GetRequestCount(), before + 1);
}

}  // namespace
