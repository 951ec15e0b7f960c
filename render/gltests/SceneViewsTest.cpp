// The scene draws and picks through the views of its current layout: the object and element
// under a window point (with the tolerance block beside it), and the frame of the focused view.
#include "render/gltests/RenderFixture.h"

#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "render/OpenGLRenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "render/ViewRenderer.h"
#include "scene/ElementPredicate.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/type_ptr.hpp>

#include <utility>
#include <vector>

// A 3D object that draws its elements as rectangles given in the clip space of the view that
// picks it (whatever the view's camera), each in the colour of its identifier.
class CClipRectsProbe : public CObject3D {
  POM_DATA_OBJECT(CClipRectsProbe)

 public:
  struct Rect {
    float left, bottom, right, top, depth;
  };
  void RenderPick(unsigned& counter, const CElementPredicate* elements) override {
    QOpenGLFunctions_3_3_Core* gl =
        QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    CRenderEngine* engine = CRenderEngine::Get();
    CShaderProgram* program = CShaderManager::Get()->GetProgram(CShaderManager::DefaultShaderColor);
    program->Activate();
    const glm::mat4 identity(1.f);
    gl->glUniformMatrix4fv(engine->GetUniformLocation("modelViewProjectionMatrix"), 1, GL_FALSE,
                           glm::value_ptr(identity));
    for (unsigned i = 0; i < _rects.size(); ++i, ++counter) {
      if (elements && !(*elements)(this, i)) continue;
      const unsigned char bytes[4] = {
          static_cast<unsigned char>(counter), static_cast<unsigned char>(counter >> 8),
          static_cast<unsigned char>(counter >> 16), static_cast<unsigned char>(counter >> 24)};
      engine->SetColor(bytes);
      const Rect& r = _rects[i];
      // Counter-clockwise: front faces survive culling.
      for (const glm::vec3& p : {glm::vec3(r.left, r.bottom, r.depth), glm::vec3(r.right, r.bottom, r.depth),
                                 glm::vec3(r.right, r.top, r.depth), glm::vec3(r.left, r.top, r.depth)})
        engine->AddVertexAndColor(p);
      engine->Draw(EPrimitive::TriangleFan);
    }
    program->Deactivate();
  }
  std::vector<Rect> _rects;
};
POM_DATA_OBJECT_CLASS(CClipRectsProbe, CObject3D, "Clip Rects Probe", 0, "");

namespace {

// Picks through the views of a document's layouts in the fixture's 800 x 600 window. Every view
// shows `bands`, three side by side over the upper half of the view, and `centre`, a small square
// in front of them in the middle of the view.
class SceneViewsTest : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    RenderFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
  }
  void SetUp() override {
    RenderFixture::SetUp();
    _document = CFileObject::Create_();
    _scene = CScene::Create_();
    _scene->SetParent(_document);
    _scene->CreateLayouts();
    _bands = CClipRectsProbe::Create_();
    _bands->SetParent(_scene);
    _bands->_rects = {
        {-1.f, 0.f, -1.f / 3, 1.f, 0.f}, {-1.f / 3, 0.f, 1.f / 3, 1.f, 0.f}, {1.f / 3, 0.f, 1.f, 1.f, 0.f}};
    _centre = CClipRectsProbe::Create_();
    _centre->SetParent(_scene);
    _centre->_rects = {{-0.1f, -0.1f, 0.1f, 0.1f, -0.5f}};
  }
  void TearDown() override {
    CViewRenderer::Release();
    _document->Destroy();
    RenderFixture::TearDown();
  }
  void Layout(CScene::ELayout layout) {
    _scene->ChangeLayout(layout, -1, -1);
    _scene->OnSize(Width, Height);
  }
  const QRectangle& ViewRect(size_t view) {
    return (*_scene->GetLayoutViews(_scene->GetLayoutIndex()))[view].m_rect;
  }
  // The point at fractions (fx, fy) of the view's width and height from its top left corner.
  QPoint At(size_t view, float fx, float fy) {
    const QRectangle& r = ViewRect(view);
    return QPoint(r.left + int(fx * float(r.Width())), r.top + int(fy * float(r.Height())));
  }
  bool Pick(const QPoint& point, bool tolerance, std::pair<CObject3D*, unsigned>& picked,
            const CElementPredicate* elements = nullptr) {
    picked = {nullptr, 99};
    return _scene->ViewPick(_candidates, point, picked, tolerance, nullptr, elements);
  }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CClipRectsProbe* _bands = nullptr;
  CClipRectsProbe* _centre = nullptr;
  std::vector<std::pair<CObject3D*, unsigned>> _candidates;
};

TEST_F(SceneViewsTest, ObjectAndElementUnderThePointInTheFourViewLayout) {
  Layout(CScene::LayoutFourViews);
  ASSERT_FALSE(ViewRect(1).IsEmpty());
  std::pair<CObject3D*, unsigned> picked;
  const struct {
    float fx, fy;
    CClipRectsProbe* object;
    unsigned element;
  } cases[] = {
      {0.1f, 0.2f, _bands, 0}, {0.5f, 0.1f, _bands, 1}, {0.9f, 0.45f, _bands, 2}, {0.5f, 0.5f, _centre, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Pick(At(1, c.fx, c.fy), false, picked)) << c.fx << "," << c.fy;
    EXPECT_EQ(picked.first, c.object) << c.fx << "," << c.fy;
    EXPECT_EQ(picked.second, c.element) << c.fx << "," << c.fy;
    // Only the view under the point drew: the bands end at 4, the square (identifier 4) at 5.
    ASSERT_EQ(_candidates.size(), 2u);
    EXPECT_EQ(_candidates[0], std::make_pair(static_cast<CObject3D*>(_bands), 4u));
    EXPECT_EQ(_candidates[1], std::make_pair(static_cast<CObject3D*>(_centre), 5u));
  }
  // Views 0 and 3 pick the same way in their own rectangles.
  ASSERT_TRUE(Pick(At(3, 0.9f, 0.1f), false, picked));
  EXPECT_EQ(picked, std::make_pair(static_cast<CObject3D*>(_bands), 2u));
}

TEST_F(SceneViewsTest, ToleranceFindsWhatLiesJustBesideThePoint) {
  Layout(CScene::LayoutFourViews);
  const QRectangle& r = ViewRect(0);
  // Three rows below the bands' lower edge, at the first band; far below it nothing is near.
  const QPoint near(r.left + r.Width() / 6, r.top + r.Height() / 2 + 3);
  const QPoint far(r.left + r.Width() / 6, r.bottom - 20);
  std::pair<CObject3D*, unsigned> picked;
  EXPECT_FALSE(Pick(near, false, picked));
  EXPECT_EQ(picked.first, nullptr);
  ASSERT_TRUE(Pick(near, true, picked));
  EXPECT_EQ(picked, std::make_pair(static_cast<CObject3D*>(_bands), 0u));
  EXPECT_FALSE(Pick(far, true, picked));
  // Between the views no view draws.
  EXPECT_FALSE(Pick(QPoint((ViewRect(0).right + ViewRect(1).left) / 2, r.top + 10), true, picked));
  EXPECT_TRUE(_candidates.empty());
}

TEST_F(SceneViewsTest, PointsOffTheWindowAreClampedOrRefused) {
  Layout(CScene::LayoutSingle);
  std::pair<CObject3D*, unsigned> picked;
  ASSERT_TRUE(Pick(QPoint(Width / 10, Height / 10), false, picked));
  EXPECT_EQ(picked, std::make_pair(static_cast<CObject3D*>(_bands), 0u));
  EXPECT_EQ(_candidates.size(), 2u);
  // Points right of or below the window are clamped to its edge; left of or above it pick nothing.
  ASSERT_TRUE(Pick(QPoint(Width + 50, 10), false, picked));
  EXPECT_EQ(picked, std::make_pair(static_cast<CObject3D*>(_bands), 2u));
  EXPECT_FALSE(Pick(QPoint(-3, 100), true, picked));
  EXPECT_EQ(picked.first, nullptr);
  EXPECT_FALSE(Pick(QPoint(100, -3), true, picked));
}

TEST_F(SceneViewsTest, ElementPredicateLeavesRejectedElementsUndrawn) {
  Layout(CScene::LayoutSingle);
  struct NotMiddle : CElementPredicate {
    bool operator()(const CObject3D*, unsigned element) const override { return element != 1; }
  } notMiddle;
  std::pair<CObject3D*, unsigned> picked;
  EXPECT_FALSE(Pick(At(0, 0.5f, 0.2f), false, picked, &notMiddle));
  ASSERT_TRUE(Pick(At(0, 0.9f, 0.2f), false, picked, &notMiddle));
  EXPECT_EQ(picked, std::make_pair(static_cast<CObject3D*>(_bands), 2u));
}

TEST_F(SceneViewsTest, NothingWithoutAMainWindow) {
  Layout(CScene::LayoutSingle);
  SetRenderHostProviderForTest(false);
  std::pair<CObject3D*, unsigned> picked;
  EXPECT_FALSE(Pick(At(0, 0.5f, 0.5f), true, picked));
  EXPECT_EQ(picked.first, nullptr);
}

TEST_F(SceneViewsTest, FocusedViewAloneIsFramedAndTheSingleViewIsNot) {
  Layout(CScene::LayoutFourViews);
  const RGBAi light{224, 224, 224, 255}, cleared{0, 0, 0, 255};
  auto edge = [&](size_t view) {
    const QRectangle& r = ViewRect(view);
    return ReadPixel(r.left, (r.top + r.bottom) / 2);
  };
  _scene->DrawViewFrames();
  EXPECT_TRUE(SameColor(light, edge(0)));
  EXPECT_TRUE(SameColor(cleared, edge(2)));

  _engine->Clear(RGBAi{0, 0, 0, 255});
  ASSERT_TRUE(_scene->UpdateFocusedViewStatus(0, At(2, 0.5f, 0.5f)));
  _scene->DrawViewFrames();
  EXPECT_TRUE(SameColor(cleared, edge(0)));
  EXPECT_TRUE(SameColor(light, edge(2)));

  // The single view of a camera without a fixed ratio covers the window: no frame.
  _engine->Clear(RGBAi{0, 0, 0, 255});
  Layout(CScene::LayoutSingle);
  _scene->DrawViewFrames();
  EXPECT_TRUE(SameColor(cleared, ReadPixel(0, Height / 2)));
}

}  // namespace
