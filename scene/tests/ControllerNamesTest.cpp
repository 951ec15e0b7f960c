// Unique controller names (taken literally, kept in a per-character index) and left/right
// counterparts.
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "scene/internal/ControllerNameIndex.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A controller whose name is unique over the whole scene, as cameras' are.
class CSceneNamedProbe : public CObject3D {
  POM_DATA_OBJECT(CSceneNamedProbe)

 public:
  // Makes the probe count as a controller, so it takes part in the naming rules the tests below
  // check.
  bool IsCharacterController() const override { return true; }
  // Widens the clash check from one character to the whole scene;
  // SceneWideNamesCountEveryCharacter depends on this override.
  bool NeedsSceneUniqueName() const override { return true; }
};

POM_DATA_OBJECT_CLASS(CSceneNamedProbe, CObject3D, "Scene Named Probe", 0, "");

namespace {

using scenetest::SceneFixture;

// A joint outside any tree, placed among the children of `parent` by hand: what the name rule sees
// for an object about to join.
QString UniqueFor(CCharacter* character, CObject3D* object, const QString& wanted) {
  // Asks only for the name that would be given. Callers pass a parentless joint and must destroy
  // it themselves afterwards.
  return character->GenerateUniqueControllerName(object, CAtom(wanted)).GetName();
}

// Gives each test one character with two sibling parents, a joint and a plain object, so a clash
// under the same parent can be told from one elsewhere in the character.
class ControllerNamesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _limbs = Make<CJoint>(QStringLiteral("Limbs"), _character);
    _other = Make<CObject3D>(QStringLiteral("Other"), _character);
  }
  CCharacter* _character = nullptr;
  CJoint* _limbs = nullptr;
  CObject3D* _other = nullptr;
};

// An underscore is what marks a number: "Arm_01" and even a bare "Arm_" lose their tail, while
// "Arm1" and "12" have no underscore and stay whole.
TEST_F(ControllerNamesTest, BaseNameAndLiteralNumbering) {
  using controllernames::BaseName;
  EXPECT_EQ(BaseName(QStringLiteral("Arm_01")), QStringLiteral("Arm"));
  EXPECT_EQ(BaseName(QStringLiteral("Arm_")), QStringLiteral("Arm"));
  EXPECT_EQ(BaseName(QStringLiteral("Arm1")), QStringLiteral("Arm1"));
  EXPECT_EQ(BaseName(QStringLiteral("12")), QStringLiteral("12"));
  uint64_t n = 0;
  // The number comes back through the last argument, here 12. The match needs the literal base, an
  // underscore and at least one digit, so "a_" fails below.
  EXPECT_TRUE(controllernames::MatchesNumberedName(QStringLiteral("a(_12"), QStringLiteral("a("), n));
  EXPECT_EQ(n, 12u);
  EXPECT_FALSE(controllernames::MatchesNumberedName(QStringLiteral("ab_1"), QStringLiteral("a."), n));
  EXPECT_FALSE(controllernames::MatchesNumberedName(QStringLiteral("a_"), QStringLiteral("a"), n));
}

// A free name is kept as it is. A taken one becomes its base name plus one more than the highest
// number found, starting at 02 and padded to two digits.
TEST_F(ControllerNamesTest, SiblingRules) {
  struct Case {
    std::vector<QString> siblings;
    QString wanted;
    QString expected;
  };
  // For example, "Arm_03" taken gives base "Arm", highest number 3, hence "Arm_04". With only
  // "Arm_02" present, "Arm" is free and stays unnumbered.
  const std::vector<Case> cases = {
      {{"Arm"}, "Arm", "Arm_02"},
      {{"Arm", "Arm_05"}, "Arm", "Arm_06"},
      {{"Arm_03"}, "Arm_03", "Arm_04"},
      {{"Leg", "Leg_1"}, "Leg", "Leg_02"},
      {{"Arm_02"}, "Arm", "Arm"},
      {{"Arm", "Arm_09"}, "Arm", "Arm_10"},
      // Characters that mean something in regular expressions are plain text.
      {{"Arm(", "Arm(_05"}, "Arm(", "Arm(_06"},
      {{"[a-", "[a-_02"}, "[a-", "[a-_03"},
      {{"a.c", "abc_07"}, "a.c", "a.c_02"},
      {{"(a+)+", QString(30, QLatin1Char('a')) + "!"}, "(a+)+", "(a+)+_02"},
  };
  for (const Case& c : cases) {
    // Each case gets a parent of its own, and its siblings are made in list order, each name still
    // being free when it is used.
    CJoint* parent = Make<CJoint>(QStringLiteral("Parent"), _character);
    for (const QString& name : c.siblings) Make<CJoint>(name, parent);
    CJoint* joining = CJoint::Create_();
    // Named while still without a parent, so that the clash arises in SetParent, which is where
    // the joint gets its new name.
    joining->SetName(CAtom(c.wanted));
    joining->SetParent(parent);
    EXPECT_EQ(joining->GetName().GetName(), c.expected) << c.wanted.toStdString();
    // Erasing the parent takes the siblings with it. Joints count across the whole character, so
    // an "Arm" left from the first case would spoil the later case that expects "Arm" to be free.
    parent->Erase();
  }
}

TEST_F(ControllerNamesTest, OtherParentsCountOnlyForTheSameClass) {
  Make<CObject3D>(QStringLiteral("Arm"), _other);  // another class, another parent
  CJoint* joint = Make<CJoint>(QStringLiteral("Arm"), _limbs);
  EXPECT_EQ(joint->GetName().GetName(), QStringLiteral("Arm"));
  CJoint* second = Make<CJoint>(QStringLiteral("Arm"), _other);  // same class elsewhere
  EXPECT_EQ(second->GetName().GetName(), QStringLiteral("Arm_02"));

  // A mesh named Arm_05 elsewhere does not raise a joint's number.
  Make<CMesh>(QStringLiteral("Arm_05"), _other);
  // The highest number among joints is 2, so the result is 03; counting the mesh would have given
  // 06.
  CJoint* third = Make<CJoint>(QStringLiteral("Arm"), _limbs);
  EXPECT_EQ(third->GetName().GetName(), QStringLiteral("Arm_03"));

  // A blendshape keeps its name.
  Make<CBlendshape>(QStringLiteral("Smile"), _limbs);
  auto* shape = Make<CBlendshape>(QStringLiteral("Smile"), _limbs);
  EXPECT_EQ(shape->GetName().GetName(), QStringLiteral("Smile"));
}

TEST_F(ControllerNamesTest, SceneWideNamesCountEveryCharacter) {
  CCharacter* villain = NewCharacter("Villain");
  Make<CSceneNamedProbe>(QStringLiteral("Target"), villain);
  // The name is free within this character, so only a scene-wide search can produce "_02".
  auto* target = Make<CSceneNamedProbe>(QStringLiteral("Target"), _character);
  EXPECT_EQ(target->GetName().GetName(), QStringLiteral("Target_02"));
  // A joint only looks within its character.
  Make<CJoint>(QStringLiteral("Spine"), villain);
  EXPECT_EQ(Make<CJoint>(QStringLiteral("Spine"), _character)->GetName().GetName(), QStringLiteral("Spine"));
}

TEST_F(ControllerNamesTest, TheIndexFollowsRenamesMovesErasureUndoAndLoads) {
  CJoint* arm = Make<CJoint>(QStringLiteral("Arm"), _limbs);
  // Closes the creation as its own undo step, so that undoing the rename later leaves the joint
  // alive and the pointer usable.
  Finalize();
  arm->SetName(CAtom(QStringLiteral("Wing")));
  Finalize("Rename");
  EXPECT_EQ(Make<CJoint>(QStringLiteral("Arm"), _limbs)->GetName().GetName(), QStringLiteral("Arm"));
  EXPECT_EQ(Make<CJoint>(QStringLiteral("Wing"), _limbs)->GetName().GetName(), QStringLiteral("Wing_02"));
  Finalize("Add");
  // Takes back the two joints added last, which frees "Wing_02" and the second "Arm".
  Undo(_scene);
  Undo(_scene);  // the rename: the joint is "Arm" again
  EXPECT_EQ(arm->GetName().GetName(), QStringLiteral("Arm"));
  CJoint* probe = CJoint::Create_();
  EXPECT_EQ(UniqueFor(_character, probe, QStringLiteral("Arm")), QStringLiteral("Arm_02"));
  EXPECT_EQ(UniqueFor(_character, probe, QStringLiteral("Wing")), QStringLiteral("Wing"));
  probe->Destroy();

  // Leaving the character must free the name there, although the joint still exists in the scene.
  arm->SetParent(_scene);
  Finalize("Out");
  EXPECT_EQ(Make<CJoint>(QStringLiteral("Arm"), _limbs)->GetName().GetName(), QStringLiteral("Arm"));

  // The saved character holds the "Arm" just made, so the loaded one must know that name without
  // any edit having been made to it.
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  CCharacter* character = loaded->GetCurrentCharacter();
  ASSERT_NE(character, nullptr);
  CJoint* fresh = CJoint::Create_();
  EXPECT_EQ(UniqueFor(character, fresh, QStringLiteral("Arm")), QStringLiteral("Arm_02"));
  fresh->Destroy();
}

TEST_F(ControllerNamesTest, FindSymmetrical) {
  const CMirrorMatch match = CMirrorPreferences::BuildMirrorMatch(
      CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
      CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
      CMirrorPreferences::DefaultPrefixListUpDown);
  QString mirrored = QStringLiteral("LeftArm");
  // The name is rewritten in place. These are assertions because the lookups below make sense only
  // if the default lists pair "LeftArm" with "RightArm".
  ASSERT_TRUE(match.GetSymmetricalName(mirrored, nullptr));
  ASSERT_EQ(mirrored, QStringLiteral("RightArm"));

  CJoint* left = Make<CJoint>(QStringLiteral("LeftArm"), _limbs);
  CJoint* right = Make<CJoint>(QStringLiteral("RightArm"), _limbs);
  CJoint* leftLeg = Make<CJoint>(QStringLiteral("LeftLeg"), _limbs);
  CMesh* rightLeg = Make<CMesh>(QStringLiteral("RightLeg"), _character);
  CJoint* spine = Make<CJoint>(QStringLiteral("Spine"), _limbs);
  CJoint* side = Make<CJoint>(QStringLiteral("LeftHand"), _limbs);
  CJoint* finger = Make<CJoint>(QStringLiteral("Finger"), side);

  EXPECT_EQ(_character->FindSymmetrical(left, match), right);
  EXPECT_EQ(_character->FindSymmetrical(right, match), left);
  EXPECT_EQ(_character->FindSymmetrical(leftLeg, match), nullptr);  // only a mesh bears the name
  // A name without a side, under ancestors without one, is its own counterpart.
  EXPECT_EQ(_character->FindSymmetrical(spine, match), spine);
  EXPECT_EQ(_character->FindSymmetrical(finger, match), nullptr);  // under a sided ancestor
  EXPECT_FALSE(CCharacter::GetTaggedParent(spine, match));
  EXPECT_TRUE(CCharacter::GetTaggedParent(finger, match));

  // Among candidates, any class counts.
  EXPECT_EQ(_character->FindSymmetrical(leftLeg, match, {spine, rightLeg}), rightLeg);
  // A candidate list replaces the search through the character, so a list without "RightLeg" finds
  // nothing.
  EXPECT_EQ(_character->FindSymmetrical(leftLeg, match, {spine}), nullptr);
}

}  // namespace
