// Automatic binding as the user runs it: a character's document with an unbound body of three
// tubes along its bones; the user clicks the joints and the body and presses "U"; the
// body is bound rigidly and refined to smooth weights in one step, moves under the character,
// follows a turned joint on screen, and one undo takes it all back.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAround = 12;
constexpr float kRadius = 1.6f;

// Joint places of the written character, root first.
const Vec3f kPlaces[] = {Vec3f(0.f, -14.f, 0.f), Vec3f(8.f, -4.f, 0.f), Vec3f(0.f, 6.f, 0.f),
                         Vec3f(5.f, 13.f, 0.f)};

// A tube around each bone, rings a unit apart, each tube its own piece.
void BuildBody(std::vector<Vec4f>& vertices, std::vector<std::vector<uint32_t>>& polygons) {
  for (int bone = 0; bone < 3; ++bone) {
    const Vec3f a = kPlaces[bone], b = kPlaces[bone + 1];
    const Vec3f along = glm::normalize(b - a);
    const Vec3f side = glm::normalize(glm::cross(along, Vec3f(0.f, 0.f, 1.f)));
    const Vec3f depth(0.f, 0.f, 1.f);
    const int rings = static_cast<int>(std::ceil(glm::length(b - a))) + 1;
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int r = 0; r < rings; ++r) {
      const Vec3f centre = a + (b - a) * (static_cast<float>(r) / static_cast<float>(rings - 1));
      for (int s = 0; s < kAround; ++s) {
        const float angle = 2.f * 3.14159265f * static_cast<float>(s) / kAround;
        vertices.emplace_back(centre + kRadius * (std::cos(angle) * side + std::sin(angle) * depth), 1.f);
      }
    }
    for (int r = 0; r + 1 < rings; ++r)
      for (int s = 0; s < kAround; ++s) {
        const uint32_t v = first + static_cast<uint32_t>(r * kAround),
                       n = static_cast<uint32_t>((s + 1) % kAround);
        polygons.push_back(
            {v + static_cast<uint32_t>(s), v + n, v + kAround + n, v + kAround + static_cast<uint32_t>(s)});
      }
  }
}

// Distance from p to the segment a-b.
float ToSegment(const Vec3f& p, const Vec3f& a, const Vec3f& b) {
  const Vec3f ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::length(p - (a + t * ab));
}

bool Logged(size_t from, const QString& start) {
  const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
  return std::any_of(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(),
                     [&](const QString& line) { return line.startsWith(start); });
}

TEST_F(UserSession, PressingUWithTheJointsAndTheBodySelectedBindsTheBodyWhichThenFollowsATurnedJoint) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* hip = Find(JointNames.first());
  ASSERT_NE(hip, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(walker, nullptr);
  Edit([&] {
    std::vector<Vec4f> vertices;
    std::vector<std::vector<uint32_t>> polygons;
    BuildBody(vertices, polygons);
    AddMesh(Scene(), QStringLiteral("Body"), vertices, polygons);
  });
  const QString path = QDir(_folder).filePath(QStringLiteral("unbound.pom"));
  ASSERT_TRUE(Document()->Save(path, nullptr, false, false));
  ASSERT_NE(Open(path), nullptr);
  auto* body = dynamic_cast<CMesh*>(Find(QStringLiteral("Body")));
  ASSERT_NE(body, nullptr);
  ASSERT_FALSE(body->IsSkinned());
  walker = CCharacter::FindCharacter(Find(JointNames.first()));
  ASSERT_NE(walker, nullptr);

  // The user clicks the joints one after the other (Control adds to the selection).
  Frame();
  std::string joints;
  for (int i = 0; i < JointNames.size(); ++i) {
    Click(ScreenOf(JointNames[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    joints += (i ? ", " : "") + JointNames[i].toStdString();
  }
  ASSERT_EQ(Selected(), joints);
  // Control-click on the body's front adds it to the selection.
  const Vec3f along = glm::normalize(kPlaces[3] - kPlaces[2]);
  const Vec3f side = glm::normalize(glm::cross(along, Vec3f(0.f, 0.f, 1.f)));
  const float off = kRadius * 0.8f;
  Click(OnScreen((kPlaces[2] + kPlaces[3]) * 0.5f + off * side + Vec3f(0.f, 0.f, kRadius * 0.6f)),
        Qt::ControlModifier);
  ASSERT_EQ(Selected(), joints + ", Body");
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  Key(Qt::Key_U);
  Wait(50);
  CLogProgressManager::Get()->DeliverThreadRequests();
  EXPECT_TRUE(Logged(before, QStringLiteral("Skinning / Skin bind finished successfully in")));
  EXPECT_TRUE(Logged(before, QStringLiteral("Skinning / Smooth processing finished successfully in")));
  ASSERT_TRUE(body->IsSkinned());
  EXPECT_EQ(CCharacter::FindCharacter(body), walker);
  EXPECT_FALSE(walker->GetStartMode());
  EXPECT_TRUE(body->IsSmoothSkinningProcessed());

  // Every vertex's smooth weights sum to 1 and the nearest bone dominates away from the joints.
  const std::vector<Vec4f>& vertices = body->GetVertexArray();
  const auto& weights = body->GetSkinWeightArray();
  ASSERT_EQ(weights.size(), vertices.size());
  int checked = 0, agreeing = 0;
  for (size_t v = 0; v < vertices.size(); ++v) {
    SCOPED_TRACE(v);
    ASSERT_FALSE(weights[v].WeightArray.empty());
    float sum = 0.f;
    for (const CVertexWeight& w : weights[v].WeightArray) sum += w.Weight;
    EXPECT_NEAR(sum, 1.f, 1e-5);
    const Vec3f p(vertices[v]);
    float distances[3];
    for (int bone = 0; bone < 3; ++bone) distances[bone] = ToSegment(p, kPlaces[bone], kPlaces[bone + 1]);
    const int nearest = static_cast<int>(std::min_element(distances, distances + 3) - distances);
    bool nearJoint = false;
    for (const Vec3f& place : kPlaces) nearJoint = nearJoint || glm::length(p - place) < 4.f;
    if (nearJoint) continue;
    ++checked;
    uint32_t index = 0;
    ASSERT_TRUE(walker->GetJointIndex(static_cast<CJoint*>(Find(JointNames[nearest])), index));
    if (weights[v].WeightArray.front().BoneIndex == index) ++agreeing;
  }
  ASSERT_GT(checked, 0);
  EXPECT_EQ(agreeing, checked);

  // The user turns the second joint by 40 degrees: the body bends with it.
  CJoint* knee = static_cast<CJoint*>(Find(JointNames[1]));
  Edit([&] {
    CAnimStack* rig = walker->GetRigPseudoAnim()->GetCurrentStack();
    auto* track = dynamic_cast<CAnimTrackMRS*>(knee->GetTrack(rig));
    ASSERT_NE(track, nullptr);
    track->GetKeyMRS(0)->SetMRS(
        CMRSKey(Vec3f(0.f), glm::angleAxis(glm::radians(40.f), Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f)));
  });
  // The log bar at the bottom shows the run's duration: left out of the comparison.
  QImage frame = Frame();
  frame = frame.copy(0, 0, frame.width(), frame.height() - 40);
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame, QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/BindSkinPosed.png")));

  // One undo step per command: undoing the turn, then the binding, leaves the body as it was.
  CDataObject* document = Document();
  CUndoRedoManager::Get()->Undo(document);
  CUndoRedoManager::Get()->Undo(document);
  EXPECT_FALSE(body->IsSkinned());
  EXPECT_EQ(CCharacter::FindCharacter(body), nullptr);
}

}  // namespace
