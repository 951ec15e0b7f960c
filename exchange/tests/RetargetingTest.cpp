// Retargeting of animations between characters: the source tree reshaped after the target's
// hierarchy, the size ratio of the two skeletons, and the keys written on the target in aligned
// and local mode.
#include "exchange/Retargeting.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "app/services/LogProgressManager.h"
#include "exchange/SloughToTarget.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/TransformMatrixAccess.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using scenetest::SceneKeysFixture;

// The joints of one test character by role. spine1 stays null for the plain skeleton of hips,
// spine and head, so only tests that asked for the extra joint may use it.
struct Skeleton {
  CCharacter* character = nullptr;
  CJoint* hips = nullptr;
  CJoint* spine = nullptr;
  CJoint* spine1 = nullptr;  // only with the extra joint
  CJoint* head = nullptr;
};

Quatf AboutX(float degrees) {
  return glm::angleAxis(glm::radians(degrees), Vec3f(1.f, 0.f, 0.f));
}

class RetargetingTest : public SceneKeysFixture {
 protected:
  // Hips at (0, 10, 0), spine 2 above, head 2 above the spine, all times `scale`; with `extra`, a
  // joint Spine1 halfway between the spine and the head, which keeps its place.
  Skeleton MakeSkeleton(const char* name, float scale = 1.f, bool extra = false) {
    Skeleton s;
    s.character = NewCharacter(name);
    s.hips = Joint("Hips", s.character, Vec3f(0.f, 10.f, 0.f) * scale);
    s.spine = Joint("Spine", s.hips, Vec3f(0.f, 2.f, 0.f) * scale);
    CDataObject* above = s.spine;
    // The extra joint splits the distance from spine to head in two: 1 + 1 instead of 2, times the
    // scale. The head therefore stands at the same height either way, and the two kinds of
    // skeleton differ in hierarchy but not in shape.
    if (extra) above = s.spine1 = Joint("Spine1", s.spine, Vec3f(0.f, 1.f, 0.f) * scale);
    s.head = Joint("Head", above, Vec3f(0.f, extra ? 1.f : 2.f, 0.f) * scale);
    Finalize("Skeleton");
    return s;
  }
  // A walk of three keys: the hips move forward, the spine bends about x.
  CAnimStack* MakeWalk(const Skeleton& s, uint32_t flags = 0) {
    // The walk hangs under the character's animation dummy, which is also where the tests look for
    // the retargeted copies and count the children.
    auto* walk = Make<CAnimation>("Walk", s.character->GetAnimDummy());
    CAnimStack* stack = NewKeyedLayer(walk, {0, 10, 20}, {s.hips, s.spine, s.head});
    // At keys 0, 1 and 2 the hips are at z 0, 1 and 2 and the spine is bent by 0, 10 and 20
    // degrees. Key 2 therefore shows a scaling or turning error most clearly. The head has a track
    // too, but its keys stay as the new layer made them.
    for (uint32_t i = 0; i < 3; ++i) {
      SetKey(stack, s.hips, i, CMRSKey(Vec3f(0.f, 0.f, float(i)), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
      SetKey(stack, s.spine, i, CMRSKey(Vec3f(0.f), AboutX(10.f * float(i)), Vec3f(1.f)));
    }
    if (flags) stack->ModifyFlags(flags, 0);
    Finalize("Walk");
    return stack;
  }
  static void SetKey(CAnimStack* stack, CObject3D* object, uint32_t index, const CMRSKey& value) {
    TrackIn(stack, object)->GetKeyMRS(index)->SetMRS(value);
  }
  // A missing track or key gives a default key instead of a null dereference, so callers can
  // compare directly. The stack itself must not be null, which is why the tests assert on the
  // layer first.
  static CMRSKey KeyOf(CAnimStack* stack, CObject3D* object, uint32_t index) {
    CAnimTrackMRS* track = TrackIn(stack, object);
    return track && track->GetKeyMRS(index) ? track->GetKeyMRS(index)->GetMRS() : CMRSKey();
  }
  static std::vector<CDataObject*> Controllers(const CCharacter* character) {
    std::vector<CDataObject*> list;
    for (size_t i = 0; i < character->GetControllers().GetCount(); ++i)
      list.push_back(character->GetControllers()[i]);
    return list;
  }
  // Sources and their exact-name targets.
  static void Pair(const Skeleton& a, const Skeleton& b, std::vector<CDataObject*>& sources,
                   std::vector<CDataObject*>& matched) {
    // After the matching, matched runs parallel to sources: matched[i] is the target joint for
    // sources[i]. The tests and the paste command rely on this shared index.
    sources = Controllers(a.character);
    std::vector<CDataObject*> targets = Controllers(b.character);
    CSloughToTargetMatching::POAN_MatchTargetWithSlough(sources, matched, targets);
  }
  // Looks only at direct children and returns the first with that name, so an animation inside a
  // retargeting folder is not found from the dummy above it.
  static CDataObject* ChildNamed(const CDataObject* parent, const QString& name) {
    for (CDataObject* child : parent->GetChildren())
      if (child->GetName().GetName() == name) return child;
    return nullptr;
  }
  // The first layer of the animation `name` in the folder.
  static CAnimStack* LayerIn(const CDataObject* folder, const char* name) {
    // A child that is missing or is no animation ends as null through the cast, so callers need
    // only one check. The folder must exist.
    auto* animation = dynamic_cast<CAnimation*>(ChildNamed(folder, QString::fromUtf8(name)));
    return animation && animation->GetStackList().GetCount() ? animation->GetStackList()[0] : nullptr;
  }
  static void ExpectKeysNear(const CMRSKey& a, const CMRSKey& b, float translationScale = 1.f) {
    // Only a's translation is scaled before the comparison; rotation and scale must agree as they
    // are, since a larger skeleton changes distances but not angles.
    EXPECT_NEAR(glm::length(a.GetTranslation() * translationScale - b.GetTranslation()), 0.f, 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so a tolerance of 1e-5 lets through
    // about half a degree.
    EXPECT_NEAR(std::abs(glm::dot(a.rotation, b.rotation)), 1.f, 1e-5f);
    EXPECT_NEAR(glm::length(a.GetScale() - b.GetScale()), 0.f, 1e-5f);
  }
  static Mat4f Composed(const RetargetNode* node) {
    Mat4f m(1.f);
    // Climbs to the root, putting each parent's matrix on the left, so the result is root * ... *
    // node. A null node gives the identity.
    for (; node; node = node->parent) m = node->key.Compose() * m;
    return m;
  }
};

TEST_F(RetargetingTest, IdenticalSkeletonsReproduceEveryKey) {
  const Skeleton a = MakeSkeleton("A");
  const Skeleton b = MakeSkeleton("B");
  CAnimStack* source = MakeWalk(a);
  std::vector<CDataObject*> sources, matched;
  Pair(a, b, sources, matched);
  ASSERT_EQ(matched.size(), 3u);

  RetargetHierarchy h1, h2;
  for (size_t i = 0; i < sources.size(); ++i)
    h1.AddObject(static_cast<CObject3D*>(sources[i]), static_cast<CObject3D*>(matched[i]));
  // The second hierarchy is built with the roles swapped: the target's joints are its objects and
  // the source's joints their counterparts. It gives the alignment the target's tree to follow.
  for (size_t i = 0; i < sources.size(); ++i)
    h2.AddObject(static_cast<CObject3D*>(matched[i]), static_cast<CObject3D*>(sources[i]));
  h1.AlignToTarget(h1.Root(), h2.Root(), CMRSKey());
  h1.ComputeSizeRatio();
  EXPECT_EQ(h1.ChainNodeCount(), 0u);
  EXPECT_FLOAT_EQ(h1.sizeRatio, 1.f);
  // Exact equality is meant here: between identical skeletons no joint may get even a
  // rounding-sized rotation offset.
  for (const auto& [object, node] : h1.nodeOfObject)
    EXPECT_EQ(node->rotationOffset, Quatf(1.f, 0.f, 0.f, 0.f));

  // The third argument chooses aligned mode (true) or local mode (false). With the last one true
  // the copy goes into a folder named after the source character; the tests that pass false find
  // it directly under the animation dummy.
  CActionPastePOAN::PublicExecute(&sources, &matched, true, true, true);
  Finalize("Paste");
  const CDataObject* folder = ChildNamed(b.character->GetAnimDummy(), QStringLiteral("Retargeted From A"));
  ASSERT_NE(folder, nullptr);
  CAnimStack* built = LayerIn(folder, "Walk");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetTimeArraySize(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(built->GetTimeArray()[i].Time, source->GetTimeArray()[i].Time);
    for (const auto& [from, to] : {std::pair<CJoint*, CJoint*>{a.hips, b.hips}, {a.spine, b.spine}})
      ExpectKeysNear(KeyOf(source, from, i), KeyOf(built, to, i));
  }
  // The command also makes the new animation the target character's current one.
  EXPECT_EQ(b.character->GetCurrentAnim(), built->GetAnimation());
}

TEST_F(RetargetingTest, ATargetTwiceAsLargeDoublesTheMoves) {
  const Skeleton a = MakeSkeleton("A");
  const Skeleton b = MakeSkeleton("B", 2.f);
  CAnimStack* source = MakeWalk(a);
  std::vector<CDataObject*> sources, matched;
  Pair(a, b, sources, matched);
  RetargetHierarchy h1;
  for (size_t i = 0; i < sources.size(); ++i)
    h1.AddObject(static_cast<CObject3D*>(sources[i]), static_cast<CObject3D*>(matched[i]));
  h1.ComputeSizeRatio();
  // The ratio is target over source: the hips' offset goes from 10 to 20 and the spine's from 2 to
  // 4, which gives 2.
  EXPECT_FLOAT_EQ(h1.sizeRatio, 2.f);

  CActionPastePOAN::PublicExecute(&sources, &matched, true, true, false);
  Finalize("Paste");
  CAnimStack* built = LayerIn(b.character->GetAnimDummy(), "Walk");
  ASSERT_NE(built, nullptr);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // At key 2 the source's hips are at z 2, so the target's must be at 4. The spine's keys have
    // no translation, so the next check needs no factor.
    ExpectKeysNear(KeyOf(source, a.hips, i), KeyOf(built, b.hips, i), 2.f);
    ExpectKeysNear(KeyOf(source, a.spine, i), KeyOf(built, b.spine, i));
  }
}

TEST_F(RetargetingTest, AnExtraTargetJointInsertsOneChainNodeKeepingTheComposedTransforms) {
  const Skeleton a = MakeSkeleton("A");
  const Skeleton b = MakeSkeleton("B", 1.3f, true);
  std::vector<CDataObject*> sources, matched;
  Pair(a, b, sources, matched);
  RetargetHierarchy h1, h2;
  for (size_t i = 0; i < sources.size(); ++i)
    h1.AddObject(static_cast<CObject3D*>(sources[i]), static_cast<CObject3D*>(matched[i]));
  for (size_t i = 0; i < sources.size(); ++i)
    if (matched[i]) h2.AddObject(static_cast<CObject3D*>(matched[i]), static_cast<CObject3D*>(sources[i]));
  // Taken before the alignment, which reshapes h1 in place.
  const Mat4f before = Composed(h1.NodeOf(a.head));
  h1.AlignToTarget(h1.Root(), h2.Root(), CMRSKey());
  EXPECT_EQ(h1.ChainNodeCount(), 1u);
  const RetargetNode* head = h1.NodeOf(a.head);
  ASSERT_NE(head->parent, nullptr);
  // The inserted node stands for a joint that only the target has: it has no source object, just
  // the target joint Spine1. It sits directly above the head, and the product of the keys down to
  // the head must not change with it.
  EXPECT_EQ(head->parent->object, nullptr);
  EXPECT_EQ(head->parent->target, b.spine1);
  const Mat4f after = Composed(head);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(before[c][r], after[c][r], 1e-6f) << c << r;
}

TEST_F(RetargetingTest, TwoRunsMakeTwoFoldersAndScaleZeroStays) {
  const Skeleton a = MakeSkeleton("A");
  const Skeleton b = MakeSkeleton("B");
  CAnimStack* source = MakeWalk(a);
  // A key of scale zero composes to a matrix that has no inverse and from which no rotation can be
  // read back, so it must survive as exactly zero. The scale of 3 on the next key shows that
  // ordinary scales still come through.
  SetKey(source, a.head, 1, CMRSKey(Vec3f(0.f), AboutX(30.f), Vec3f(0.f)));
  SetKey(source, a.head, 2, CMRSKey(Vec3f(0.f), AboutX(30.f), Vec3f(3.f)));
  Finalize("Scale");
  std::vector<CDataObject*> sources, matched;
  Pair(a, b, sources, matched);
  CActionPastePOAN::PublicExecute(&sources, &matched, true, true, true);
  CActionPastePOAN::PublicExecute(&sources, &matched, true, true, true);
  Finalize("Paste");
  std::vector<QString> names;
  for (CDataObject* child : b.character->GetAnimDummy()->GetChildren())
    names.push_back(child->GetName().GetName());
  // The target had no animations before, so the two children are the folders of the two runs. The
  // second run must not write into the first one's folder; its name keeps the same beginning but
  // differs.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], QStringLiteral("Retargeted From A"));
  EXPECT_NE(names[1], names[0]);
  EXPECT_TRUE(names[1].startsWith(QStringLiteral("Retargeted From A")));
  CAnimStack* built = LayerIn(ChildNamed(b.character->GetAnimDummy(), names[0]), "Walk");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(KeyOf(built, b.head, 1).GetScale(), Vec3f(0.f));
  EXPECT_NEAR(glm::length(KeyOf(built, b.head, 2).GetScale() - Vec3f(3.f)), 0.f, 1e-5f);
}

TEST_F(RetargetingTest, LocalModeKeepsTheDeltasOfAdditiveLayersOnly) {
  const Skeleton a = MakeSkeleton("A");
  for (const bool additive : {false, true}) {
    SCOPED_TRACE(additive);
    const Skeleton b = MakeSkeleton(additive ? "B2" : "B1");
    // The target's spine is turned a quarter about z in its reference pose.
    TransformMatrixAccessBase* access = b.spine->GetRefPoseEditMatrixAccess();
    // Setting the matrix replaces the whole local transform, so the spine's offset of 2 is given
    // again and only its rotation changes.
    access->SetMatrix(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                      glm::mat4_cast(glm::angleAxis(glm::radians(90.f), Vec3f(0.f, 0.f, 1.f))));
    // The caller owns the access object it was handed and has to delete it.
    delete access;
    Finalize("Turn");
    CAnimStack* source = MakeWalk(a, additive ? uint32_t(CAnimStack::FlagAdditive) : 0u);
    std::vector<CDataObject*> sources, matched;
    Pair(a, b, sources, matched);
    CActionPastePOAN::PublicExecute(&sources, &matched, false, true, false);
    Finalize("Paste");
    CAnimStack* built = LayerIn(b.character->GetAnimDummy(), "Walk");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->IsAdditive(), additive);
    const float same =
        std::abs(glm::dot(KeyOf(built, b.spine, 2).rotation, KeyOf(source, a.spine, 2).rotation));
    // An additive layer's keys are copied unchanged despite the turned reference pose. In an
    // ordinary layer the key must be converted: 0.99 is the cosine of about 8 degrees, half the
    // angle between the rotations, so they must differ by more than about 16 degrees.
    if (additive)
      EXPECT_NEAR(same, 1.f, 1e-5f);
    else
      EXPECT_LT(same, 0.99f);
    // The source character is shared by both passes, so its walk is removed before the next pass
    // makes another.
    source->GetAnimation()->Erase();
    Finalize("Clean");
  }
}

// Tangent modes travel with the keys; a Custom tangent (the only stored one) is copied, in aligned
// mode scaled by the size ratio like the translation it belongs to.
TEST_F(RetargetingTest, TangentModesAndCustomTangentsFollowTheKeys) {
  struct Case {
    const char* name;
    float scale;
    bool aligned;
  };
  const Skeleton a = MakeSkeleton("A");
  CAnimStack* source = MakeWalk(a);
  CAnimTrackMRS* hips = TrackIn(source, a.hips);
  for (unsigned c = 0; c < 3; ++c) {
    hips->SetTangentOutType(1, c, CTangentInfo::Custom);
    hips->SetTangentInType(1, c, CTangentInfo::Linear);
  }
  // The third value, 0.3, is the one followed through the command; it lies along z, the direction
  // in which the hips move.
  hips->BuildTangentKeyFromChannelValues(1, false, {0.f, 0.f, 0.3f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f});
  Finalize("Tangents");
  for (const Case& test : {Case{"B1", 1.f, true}, Case{"B2", 2.f, true}, Case{"B3", 1.f, false}}) {
    SCOPED_TRACE(test.name);
    const Skeleton b = MakeSkeleton(test.name, test.scale);
    std::vector<CDataObject*> sources, matched;
    Pair(a, b, sources, matched);
    CActionPastePOAN::PublicExecute(&sources, &matched, test.aligned, true, false);
    Finalize("Paste");
    CAnimStack* built = LayerIn(b.character->GetAnimDummy(), "Walk");
    ASSERT_NE(built, nullptr);
    CAnimTrackMRS* track = TrackIn(built, b.hips);
    ASSERT_NE(track, nullptr);
    for (unsigned c = 0; c < 3; ++c) {
      EXPECT_EQ(track->GetTangentOutType(1, c), int(CTangentInfo::Custom)) << c;
      EXPECT_EQ(track->GetTangentInType(1, c), int(CTangentInfo::Linear)) << c;
      // Key 0 was left with the types it was created with, so this checks that they are carried
      // over as well, not just the ones set by hand.
      EXPECT_EQ(track->GetTangentOutType(0, c), hips->GetTangentOutType(0, c)) << c;
    }
    std::vector<float> out;
    track->ConvertTangentKeyToChannelValues(1, false, out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_NEAR(out[0], 0.f, 1e-5f);
    EXPECT_NEAR(out[1], 0.f, 1e-5f);
    // B2 is twice as large, so 0.3 becomes 0.6. The other two cases have scale 1 and must keep
    // 0.3, one in aligned and one in local mode.
    EXPECT_NEAR(out[2], 0.3f * test.scale, 1e-5f);
  }
}

TEST_F(RetargetingTest, NoTargetCharacterPostsAnErrorAndCreatesNothing) {
  const Skeleton a = MakeSkeleton("A");
  MakeWalk(a);
  // The lists have equal length but the only target is null, so there is no character to write to.
  // The call must return without throwing.
  std::vector<CDataObject*> sources{a.hips}, targets{nullptr};
  CActionPastePOAN::PublicExecute(&sources, &targets, true, true, true);
  std::vector<CDataObject*> shorter;
  // Here the target list is empty against one source; a list that is too short is a caller's
  // mistake and throws.
  EXPECT_THROW(CActionPastePOAN::PublicExecute(&sources, &shorter, true, true, true), std::out_of_range);
  // The one child is the source's own walk, so neither call has left an animation or folder
  // behind.
  EXPECT_EQ(a.character->GetAnimDummy()->GetChildCount(), 1u);
}

}  // namespace
