// A three-joint chain drawn and picked through the joint drawer, one joint at a time and in one
// pass, as screenshots compared with goldens, ids read back from the picking target, and the GL
// calls recorded by apitrace.

#include "render/GLFunctions.h"
#include "render/JointDrawPlan.h"
#include "render/JointDrawer.h"
#include "render/JointShapes.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/RenderFixture.h"
#include "tests/support/ScreenshotCompare.h"

#include <QCoreApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <map>
#include <string>

namespace {

using namespace jointdraw;

// Hip > Knee > Foot, seen from 70 units in front.
class JointDrawerGL : public RenderFixture {
 protected:
  static constexpr int Count = 3;

  void SetUp() override {
    RenderFixture::SetUp();
    _positions[0] = glm::vec3(-6.f, -13.f, 0.f);
    _positions[1] = glm::vec3(0.f, 2.f, 0.f);
    _positions[2] = glm::vec3(13.f, 10.f, -4.f);
    _rotations[0] = glm::quat(1.f, 0.f, 0.f, 0.f);
    _rotations[1] = glm::angleAxis(glm::radians(30.f), glm::vec3(0.f, 0.f, 1.f));
    _rotations[2] = glm::angleAxis(glm::radians(-45.f), glm::vec3(1.f, 0.f, 0.f));
    _view = glm::lookAt(glm::vec3(0.f, 0.f, 70.f), glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f));
    _projection = glm::perspective(glm::radians(30.f), float(Width) / float(Height), 1.f, 1000.f);
  }

  glm::mat4 RenderMatrix(int i) const {
    return glm::translate(glm::mat4(1.f), _positions[i]) * glm::mat4_cast(_rotations[i]);
  }

  // What joint i draws with: its child (the next joint), its selected parent when asked.
  Input InputFor(int i, int style, uint32_t flags) const {
    Input input;
    input.style = style;
    input.flags = flags;
    input.rotation = _rotations[i];
    input.renderMatrix = RenderMatrix(i);
    input.view = _view;
    input.baseModelView = _view;
    input.callerModelView = _view * input.renderMatrix;
    input.selected = _selected[i];
    input.color = _selected[i] ? RGBAi{192, 192, 192, 255} : RGBAi{7, 199, 107, 255};
    if (i > 0 && _selected[i - 1]) {
      input.parentIsSelectedJoint = true;
      input.toFather = glm::mat4_cast(
          jointshapes::TurnZOnto(glm::inverse(_rotations[i]) * (_positions[i - 1] - _positions[i])));
    }
    if (i + 1 < Count) {
      Child child;
      child.position = glm::vec4(_positions[i + 1], 1.f);
      child.reorient = glm::mat4_cast(
          jointshapes::TurnZOnto(glm::inverse(_rotations[i]) * (_positions[i + 1] - _positions[i])));
      input.children.push_back(child);
    }
    return input;
  }

  void Prepare() {
    _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
    _engine->SetProjectionMatrix(_projection);
    _engine->SetViewMatrix(_view);
    _engine->Clear(RGBAi{0, 0, 0, 0});
    _engine->Clear();
    // As the views draw: depth test and culling on.
    _engine->EnableDepthTest(true);
    _engine->EnableCull(true);
  }

  QImage DrawChain(int style, uint32_t flags) {
    Prepare();
    _engine->Clear(RGBAi{40, 40, 48, 255});
    for (int i = 0; i < Count; ++i) CJointDrawer::Draw(PlanRender(InputFor(i, style, flags), 0));
    // The framebuffer's rows come bottom first; the picture is shown top first.
    return GrabHost().mirrored(false, true);
  }

  // Draws the chain's pick ids from 1 and returns each joint's end id.
  std::vector<uint32_t> PickChain(int style, uint32_t flags) {
    Prepare();
    std::vector<uint32_t> ends;
    uint32_t next = 1;
    for (int i = 0; i < Count; ++i) {
      CJointDrawer::Draw(PlanPick(InputFor(i, style, flags), next));
      ends.push_back(next);
    }
    return ends;
  }

  // The chain drawn (or its pick ids drawn from 1) in one pass of the drawer, as a view draws its
  // joints; `beforeEnd` sees the framebuffer while the pass is still open.
  QImage DrawChainInOnePass(int style, uint32_t flags, bool pick, QImage* beforeEnd = nullptr) {
    Prepare();
    if (!pick) _engine->Clear(RGBAi{40, 40, 48, 255});
    {
      CJointDrawer::Pass pass;
      uint32_t next = 1;
      for (int i = 0; i < Count; ++i)
        CJointDrawer::Draw(pick ? PlanPick(InputFor(i, style, flags), next)
                                : PlanRender(InputFor(i, style, flags), 0));
      if (beforeEnd) *beforeEnd = GrabHost().mirrored(false, true);
    }
    return GrabHost().mirrored(false, true);
  }

  QPoint Screen(const glm::vec3& world) const {
    const glm::vec4 clip = _projection * _view * glm::vec4(world, 1.f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return QPoint(int((ndc.x + 1.f) * 0.5f * Width), int((1.f - ndc.y) * 0.5f * Height));
  }

  uint32_t IdAt(const QPoint& p) {
    const RGBAi c = ReadPixel(p.x(), p.y());
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
  }

  glm::vec3 _positions[Count];
  glm::quat _rotations[Count];
  bool _selected[Count] = {false, false, false};
  glm::mat4 _view{1.f};
  glm::mat4 _projection{1.f};
};

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/") + QLatin1String(name);
}

TEST_F(JointDrawerGL, LightChainWithPivots) {
  _selected[1] = true;
  const QImage image = DrawChain(Light, DisplayJoints | DisplayPivots);
  // The joints' colour at the hip, the selected grey at the knee.
  EXPECT_EQ(image.pixelColor(Screen(_positions[0]) + QPoint(-8, 8)), QColor(7, 199, 107));
  EXPECT_EQ(image.pixelColor(Screen(_positions[1]) + QPoint(-8, 8)), QColor(192, 192, 192));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("joints-light.png")));
}

TEST_F(JointDrawerGL, ClassicChainWithPivots) {
  _selected[1] = true;
  const QImage image = DrawChain(Classic, DisplayJoints | DisplayPivots);
  // Circle outlines: the joint's centre stays empty.
  EXPECT_EQ(image.pixelColor(Screen(_positions[0]) + QPoint(-3, 3)), QColor(40, 40, 48));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("joints-classic.png")));
}

TEST_F(JointDrawerGL, LightChainWithHiddenBones) {
  _selected[0] = true;
  const QImage image = DrawChain(Light, DisplayJoints | HiddenBones);
  // No bone between the knee and the foot.
  EXPECT_EQ(image.pixelColor(Screen((_positions[1] + _positions[2]) * 0.5f)), QColor(40, 40, 48));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("joints-hidden-bones.png")));
}

TEST_F(JointDrawerGL, PicksTheMiddleJointAndItsBone) {
  for (int style : {Light, Classic}) {
    SCOPED_TRACE(style == Light ? "Light" : "Classic");
    const std::vector<uint32_t> ends = PickChain(style, DisplayJoints);
    ASSERT_EQ(ends.size(), 3u);
    // The hip takes its number and one for its bone; so does the knee; the foot one.
    EXPECT_EQ(ends, (std::vector<uint32_t>{3, 5, 6}));
    const uint32_t onJoint = IdAt(Screen(_positions[1]));
    const uint32_t onBone = IdAt(Screen(glm::mix(_positions[1], _positions[2], 0.5f)));
    // Ids from 3 up to 4 are the knee's: element 0 the joint, 1 its bone. A Light joint disc drawn
    // with its bone carries the bone's number.
    EXPECT_EQ(onJoint, style == Light ? 4u : 3u);
    EXPECT_EQ(onBone, 4u);
    EXPECT_EQ(IdAt(QPoint(5, 5)), 0u);
  }
}

// The joints of a pass are drawn when it ends, in one draw per program and state: the pixels are
// those of the joints drawn one by one (the pivots here cross no other joint).
TEST_F(JointDrawerGL, LightChainInOnePass) {
  _selected[1] = true;
  QImage beforeEnd;
  const QImage image = DrawChainInOnePass(Light, DisplayJoints | DisplayPivots, false, &beforeEnd);
  EXPECT_EQ(beforeEnd.pixelColor(Screen(_positions[0]) + QPoint(-8, 8)), QColor(40, 40, 48));
  EXPECT_EQ(image.pixelColor(Screen(_positions[0]) + QPoint(-8, 8)), QColor(7, 199, 107));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("joints-light.png")));
  EXPECT_EQ(CRenderEngine::_actualLineWidth, 1.f);
  EXPECT_EQ(GLF()->glGetError(), GLenum(GL_NO_ERROR));
}

// Picking in one pass draws exactly the ids of the joints drawn one by one, in both styles.
TEST_F(JointDrawerGL, PickIdsInOnePassAreThoseDrawnOneByOne) {
  for (int style : {Light, Classic}) {
    SCOPED_TRACE(style == Light ? "Light" : "Classic");
    PickChain(style, DisplayJoints);
    const QImage oneByOne = GrabHost().mirrored(false, true);
    const QImage inOnePass = DrawChainInOnePass(style, DisplayJoints, true);
    EXPECT_EQ(inOnePass, oneByOne);
    EXPECT_EQ(IdAt(Screen(glm::mix(_positions[1], _positions[2], 0.5f))), 4u);
  }
}

// A joint drawn through the drawer leaves the engine as it found it, apart from the states the
// plan leaves.
TEST_F(JointDrawerGL, DrawingRestoresTheModelViewStack) {
  Prepare();
  _engine->PushWorldMatrix();
  _engine->MultModelViewMatrix(RenderMatrix(1));
  const std::deque<glm::mat4> before = _engine->GetModelViewMatrixDeque();
  CJointDrawer::Draw(PlanRender(InputFor(1, Classic, DisplayJoints | DisplayPivots), 0));
  EXPECT_EQ(_engine->GetModelViewMatrixDeque(), before);
  EXPECT_EQ(CRenderEngine::_actualLineWidth, 1.f);
  _engine->PopWorldMatrix();
}

// The GL calls of the drawings above, recorded by apitrace: a pass of three Light joints with
// pivots is one indexed draw of triangles and one of line segments from one vertex buffer
// specified once; its triangles are those of discs as fans of 61 points and bones as strips of
// 122.
TEST(JointDrawerTrace, RecordsFansAndStrips) {
  const QString apitrace = QStandardPaths::findExecutable(QStringLiteral("apitrace"));
  ASSERT_FALSE(apitrace.isEmpty()) << "apitrace is missing: install the Debian package apitrace "
                                      "(tools/install-deps.sh lists it)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString trace = dir.filePath(QStringLiteral("joints.trace"));
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // apitrace preloads its wrapper before the sanitizer runtime; Mesa's exit leaves what the leak
  // check cannot attribute.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0:detect_leaks=0");
  process.setProcessEnvironment(env);
  process.start(apitrace, {"trace", "--api", "gl", "--output", trace, QCoreApplication::applicationFilePath(),
                           "--gtest_filter=JointDrawerGL.LightChainInOnePass"});
  ASSERT_TRUE(process.waitForFinished(300000));
  const QString traced = QString::fromLocal8Bit(process.readAll());
  ASSERT_EQ(process.exitCode(), 0) << traced.toStdString();

  QProcess dump;
  dump.setProcessChannelMode(QProcess::SeparateChannels);
  dump.start(apitrace, {"dump", "--color=never", trace});
  ASSERT_TRUE(dump.waitForFinished(300000));
  ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
  const QString calls = QString::fromLocal8Bit(dump.readAllStandardOutput());
  std::map<std::string, int> draws;
  const QRegularExpression draw(QStringLiteral("glDrawElements\\(mode = (GL_\\w+), count = (\\d+)"));
  for (auto it = draw.globalMatch(calls); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    ++draws[(m.captured(1) + ":" + m.captured(2)).toStdString()];
  }
  // Hip and knee: a bone of 120 triangles and two discs of 59; the foot one disc; three tripods of
  // three segments.
  const int triangles = 2 * (120 + 59 + 59) + 59;
  EXPECT_EQ(draws, (std::map<std::string, int>{{"GL_TRIANGLES:" + std::to_string(3 * triangles), 1},
                                               {"GL_LINES:18", 1}}))
      << calls.size();
  EXPECT_EQ(calls.count(QStringLiteral("glBufferData(")), 1);
  EXPECT_EQ(calls.count(QStringLiteral("glDrawArrays(")), 0);
}

}  // namespace
