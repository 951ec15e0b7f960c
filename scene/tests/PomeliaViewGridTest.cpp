// The views' ground grid: which lines each colour holds for a grid size and subdivision, the
// direction triangle, the central lines alone; and when a creation drag shows the YZ snap plane.
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Segment = std::pair<glm::vec2, glm::vec2>;

std::vector<Segment> Segments(const std::vector<glm::vec2>& points) {
  std::vector<Segment> out;
  for (size_t i = 0; i + 1 < points.size(); i += 2) out.emplace_back(points[i], points[i + 1]);
  return out;
}

void ExpectSegment(const Segment& actual, const Segment& expected) {
  EXPECT_FLOAT_EQ(actual.first.x, expected.first.x);
  EXPECT_FLOAT_EQ(actual.first.y, expected.first.y);
  EXPECT_FLOAT_EQ(actual.second.x, expected.second.x);
  EXPECT_FLOAT_EQ(actual.second.y, expected.second.y);
}

// The constant coordinate of the lines running along b (a fixed) and of those along a (b fixed)
// that span the whole grid.
void FullLines(const std::vector<glm::vec2>& points, float half, std::multiset<float>& alongB,
               std::multiset<float>& alongA) {
  for (const Segment& s : Segments(points)) {
    if (s.first.x == s.second.x && s.first.y == -half && s.second.y == half) alongB.insert(s.first.x);
    if (s.first.y == s.second.y && s.first.x == -half && s.second.x == half) alongA.insert(s.first.y);
  }
}

TEST(PomeliaViewGrid, SizeFiveWithFiveSubdivisionsHasThirtyUnitsAcross) {
  // Grid size 5 is made even: N = 5 x 6 = 30, half = 15.
  const CPomeliaView::GridLines lines = CPomeliaView::BuildGridLines(30, 5, true, false);

  std::multiset<float> subB, subA;
  FullLines(lines.subdivision, 15.f, subB, subA);
  ASSERT_EQ(lines.subdivision.size(), 24u * 2u * 2u);
  EXPECT_EQ(subB.size(), 24u);
  EXPECT_EQ(subA, subB);
  for (float t : subB) EXPECT_NE(int(t + 15.f) % 5, 0) << t;

  // Edge lines every unit but the centre; the far line along a is broken by the triangle.
  std::multiset<float> edgeB, edgeA;
  FullLines(lines.edge, 15.f, edgeB, edgeA);
  EXPECT_EQ(edgeB, (std::multiset<float>{-15.f, -10.f, -5.f, 5.f, 10.f, 15.f}));
  EXPECT_EQ(edgeA, (std::multiset<float>{-15.f, -10.f, -5.f, 5.f, 10.f}));
  const std::vector<Segment> edges = Segments(lines.edge);
  const std::vector<Segment> triangle(edges.end() - 4, edges.end());
  const std::vector<glm::vec2> path = {
      {-15.f, 15.f}, {-0.75f, 15.f}, {0.f, 15.75f}, {0.75f, 15.f}, {15.f, 15.f}};
  for (size_t i = 0; i < 4; ++i) ExpectSegment(triangle[i], {path[i], path[i + 1]});

  // The central lines at 15, the one along b reaching the triangle's apex.
  const std::vector<Segment> central = Segments(lines.central);
  ASSERT_EQ(central.size(), 2u);
  ExpectSegment(central[0], {{0.f, -15.f}, {0.f, 15.75f}});
  ExpectSegment(central[1], {{-15.f, 0.f}, {15.f, 0.f}});
}

TEST(PomeliaViewGrid, WithoutTheTriangleOrOnTheGroundOnly) {
  struct Case {
    const char* what;
    bool triangle;
    bool groundOnly;
    size_t subdivisionPoints;
    size_t edgePoints;
    float centralEnd;
  } const cases[] = {
      {"no triangle", false, false, 96, 24, 15.f},
      {"ground only", false, true, 0, 0, 15.f},
      {"ground only with the triangle", true, true, 0, 0, 15.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CPomeliaView::GridLines lines = CPomeliaView::BuildGridLines(30, 5, c.triangle, c.groundOnly);
    EXPECT_EQ(lines.subdivision.size(), c.subdivisionPoints);
    EXPECT_EQ(lines.edge.size(), c.edgePoints);
    const std::vector<Segment> central = Segments(lines.central);
    ASSERT_EQ(central.size(), 2u);
    ExpectSegment(central[0], {{0.f, -15.f}, {0.f, c.centralEnd}});
    ExpectSegment(central[1], {{-15.f, 0.f}, {15.f, 0.f}});
  }
}

TEST(PomeliaViewGrid, OneSubdivisionHasEdgeLinesOnly) {
  const CPomeliaView::GridLines lines = CPomeliaView::BuildGridLines(4, 1, false, false);
  EXPECT_TRUE(lines.subdivision.empty());
  std::multiset<float> edgeB, edgeA;
  FullLines(lines.edge, 2.f, edgeB, edgeA);
  EXPECT_EQ(edgeB, (std::multiset<float>{-2.f, -1.f, 1.f, 2.f}));
  EXPECT_EQ(edgeA, edgeB);
}

// A character in its reference pose (no bind pose) with a joint a creation drag holds, in a scene
// whose focused view shows the perspective camera.
class YZSnapPlaneTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene->CreateLayouts();
    _character = Make<CCharacter>("Hero", _scene);
    _joint = Make<CJoint>("Hip", _character);
    _scene->SetCurrentCharacter(_character);
    Finalize("Character");
    CPomeliaView::SetCurrentlyManipulatedObject(_joint);
    _view = _scene->GetFocusedView();
  }
  void TearDown() override {
    CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
    SceneFixture::TearDown();
  }
  void Place(const glm::vec3& position) { _joint->SetRenderGTM(glm::translate(glm::mat4(1.f), position)); }

  CCharacter* _character = nullptr;
  CJoint* _joint = nullptr;
  CPomeliaView* _view = nullptr;
};

TEST_F(YZSnapPlaneTest, ShownForAnObjectHeldOnThePlaneAwayFromTheOrigin) {
  ASSERT_NE(_view, nullptr);
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 4);
  struct Case {
    glm::vec3 position;
    bool shown;
    bool atOrigin;
  } const cases[] = {
      {{0.005f, 10.f, 0.f}, true, false},   {{-0.005f, 0.f, 3.f}, true, false},
      {{0.f, 0.f, 20.f}, true, false},      {{0.0051f, 10.f, 0.f}, false, false},
      {{0.f, 0.f, 0.f}, false, true},       {{0.004f, 0.004f, -0.004f}, true, true},
      {{0.f, 0.f, 0.000001f}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
    Place(c.position);
    EXPECT_EQ(_view->ShowsYZSnapPlane(), c.shown);
    EXPECT_EQ(CPomeliaView::AtGridOrigin(c.position), c.atOrigin);
  }
}

TEST_F(YZSnapPlaneTest, HiddenWithoutADragACharacterOrTheFocusedViewsGrid) {
  Place({0.f, 10.f, 0.f});
  ASSERT_TRUE(_view->ShowsYZSnapPlane());

  _view->m_camera->SetRenderFlag(CCameraBase::RenderGrid, false);
  EXPECT_FALSE(_view->ShowsYZSnapPlane());
  _view->m_camera->SetRenderFlag(CCameraBase::RenderGrid, true);

  _scene->SetCurrentCharacter(nullptr);
  EXPECT_FALSE(_view->ShowsYZSnapPlane());
  _scene->SetCurrentCharacter(_character);

  CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
  EXPECT_FALSE(_view->ShowsYZSnapPlane());
}

}  // namespace
