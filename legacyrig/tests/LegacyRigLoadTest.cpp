// Older documents with first-generation rig controllers and tracks, written by this program with
// the legacy classes and the file version of the older program: what a load leaves of them.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/TangentInfoListBase.h"
#include "app/services/LogProgressManager.h"
#include "legacy/AnimTrack.h"
#include "legacy/AnimTrackRender.h"
#include "legacyrig/LegacyIKController.h"
#include "legacyrig/LegacyIKTracks.h"
#include "legacyrig/LegacyReverseFoot.h"
#include "legacyrig/LegacyRigUpgrade.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/TransformMatrixAccess.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds legacy objects in a live scene, saves them, stamps the bytes with an older file version
// and loads them back, so that the upgrade steps of that version run on them. The pointers kept
// here belong to the live scene; a loaded scene has its own objects, found again by class or by
// name.
class LegacyRigLoadTest : public scenetest::SceneKeysFixture {
 protected:
  // A leg whose ankle stands 1 above the ground and whose plant joint lies on the ground 2 ahead
  // of it (+Z), and a layer keyed at 0, 10 and 20.
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    // Each offset is relative to the parent joint: the heights are 5, then 5 - 2 = 3, then 3 - 2 =
    // 1 for the ankle, then 1 - 1 = 0 for the plant. Tests that expect the shoe at given points
    // rely on these numbers.
    _hip = Joint("hip", _character, Vec3f(0.f, 5.f, 0.f));
    _knee = Joint("knee", _hip, Vec3f(0.f, -2.f, 0.f));
    _ankle = Joint("ankle", _knee, Vec3f(0.f, -2.f, 0.f));
    _plant = Joint("plant", _ankle, Vec3f(0.f, -1.f, 2.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    int index = -1;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
    _stack->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) _stack->TimeArraySetKeyTime(i, static_cast<int32_t>(10 * i));
    Finalize("Leg");
  }

  // Makes a controller whose "String" holds the chain in the order given. Without a parent it goes
  // below the character.
  CIKController* NewIK(const char* name, const std::vector<CObject3D*>& chain,
                       CDataObject* parent = nullptr) {
    auto* ik = Make<CIKController>(name, parent ? parent : _character);
    CRefArrayAccessor<CObject3D> string(ik, CIKController::__String);
    // The largest index appends, so the first object of the chain stays first in the list.
    for (CObject3D* object : chain) string.Insert(0xFFFFFFFFu, object);
    return ik;
  }

  // A legacy IK track of `target` with `keys` keys: key i has pole angle i + 1, flags 1, two
  // reference records and pole tangent mode 0x11; its move/rotate/scale part as the base track's.
  CAnimTrackIK* NewIKTrack(CObject3D* target, uint32_t keys, uint32_t mask) {
    CAnimTrackIK* track = CAnimTrackIK::Create_();
    track->SetupAdditionalInfo(_stack, target);
    SetMemberValue(track, CAnimTrack::__ChannelMask, mask);
    std::vector<CMRSKey> values(keys);
    std::vector<CMRSTangentInfo> modes(keys);
    for (uint32_t i = 0; i < keys; ++i) {
      values[i].translationX = float(i + 1);
      // The nine channels get the modes 1 to 9, all different, so a conversion that swapped two
      // channels would show.
      for (uint32_t c = 0; c < 9; ++c) modes[i].TangentInfo[c].TangentMode = c + 1;
    }
    SetMemberValue(track, CAnimTrack::__KeyList, values);
    SetMemberValue(track, CAnimTrack::__TInList, values);
    SetMemberValue(track, CAnimTrack::__TOutList, values);
    SetMemberValue(track, CAnimTrack::__TangentInfoArray, modes);
    CIKTrackInfo* info = CIKTrackInfo::Create_();
    info->SetParent(track);
    std::vector<IKTrackKey> infos(keys);
    std::vector<float> tangents(keys);
    for (uint32_t i = 0; i < keys; ++i) {
      infos[i].PoleAngle = float(i + 1);
      // The reference angle is the negative of the pole angle, -1 against 1 for key 0, so the two
      // cannot be mistaken for each other.
      infos[i].RefPoleAngle = float(-(int(i) + 1));
      infos[i].Flags = 1;
      infos[i].RefArray.resize(2);
      // Just the second record differs from key to key, with x equal to the key's index; the first
      // keeps its default.
      infos[i].RefArray[1].Translation = Vec4f(float(i), 0.f, 0.f, 1.f);
      infos[i].PoleAngleTangentInfo.TangentMode = 0x11;
      // The pole tangents are 100, 101 and so on, far from the pole angles themselves.
      tangents[i] = float(100 + i);
    }
    SetMemberValue(info, CIKTrackInfo::__InfoList, infos);
    SetMemberValue(info, CIKTrackInfo::__PoleAngleTInList, tangents);
    SetMemberValue(info, CIKTrackInfo::__PoleAngleTOutList, tangents);
    return track;
  }

  // A first-generation reverse foot on the leg with seven named locators and three IK controllers.
  CReverseFootController* NewFirstGenerationFoot(size_t legJoints = 4, size_t locators = 7, size_t iks = 3) {
    auto* foot = Make<CReverseFootController>("OldFoot", _character);
    {
      CRefArrayAccessor<CJoint> leg(foot, CReverseFootController::__LegSkeleton);
      const CJoint* joints[4] = {_hip, _knee, _ankle, _plant};
      for (size_t i = 0; i < legJoints && i < 4; ++i) leg.Insert(0xFFFFFFFFu, const_cast<CJoint*>(joints[i]));
    }
    CObject3D* parent = foot;
    // The locators form a chain: the first is a child of the foot, and each later one is a child
    // of the one before it. The shoe list holds them in the same order, Old0 to Old6 for a full
    // shoe.
    for (size_t i = 0; i < locators; ++i) {
      auto* locator = Make<CReverseFootLocator>(QStringLiteral("Old%1").arg(i), parent);
      CRefArrayAccessor<CReverseFootLocator> shoe(foot, CReverseFootController::__Shoe);
      shoe.Insert(0xFFFFFFFFu, locator);
      parent = locator;
    }
    for (size_t i = 0; i < iks; ++i) {
      // The IK controllers are children of the character and not of the foot, which only refers to
      // them. Erasing the foot therefore does not remove them through the tree.
      auto* ik = Make<CIKControllerForRF>(QStringLiteral("FootIK%1").arg(i), _character);
      {
        CRefArrayAccessor<CObject3D> string(ik, CIKController::__String);
        string.Insert(0, _ankle);
      }
      CRefArrayAccessor<CIKControllerForRF> list(foot, CReverseFootController::__IKs);
      list.Insert(0xFFFFFFFFu, ik);
    }
    SetMemberValue(foot, CReverseFootController::__DecoratorAxis, uint8_t{3});
    return foot;
  }

  // The objects are written as they stand and only the version in the bytes is changed, as that
  // number decides which upgrade steps act.
  CScene* Load(short year, short package, short minor, short wip) {
    return LoadBytes(pomtest::WithFileVersion(SaveBytes(), year, package, minor, wip));
  }
  static std::vector<QString> LogSince(size_t first) {
    // Flushing first brings messages still waiting into the list. The start is capped at the
    // list's size, so a log that has become shorter gives an empty result and no range past its
    // end.
    CLogProgressManager::Get()->Flush();
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    return std::vector<QString>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                all.end());
  }
  // Taken before a load, this is the mark from which LogSince returns the load's own messages.
  static size_t LogCount() {
    CLogProgressManager::Get()->Flush();
    return CLogProgressManager::Get()->GetMessages().size();
  }
  static size_t CountContaining(const std::vector<QString>& lines, const QString& text) {
    size_t count = 0;
    // Lines are counted and not occurrences, so a line that holds the text twice adds one.
    for (const QString& line : lines) count += line.contains(text) ? 1 : 0;
    return count;
  }
  template <class T>
  static std::vector<T*> Below(const CDataObject* object) {
    std::vector<T*> found;
    object->GetChildrenOfKindRec(found);
    return found;
  }
  // The classes of every object of the document below `scene` that only older documents hold.
  static std::vector<std::string> LegacyClassesBelow(const CDataObject* scene) {
    std::vector<CDataObject*> all;
    scene->GetChildrenOfKindRec(all);
    // IsKindOf also accepts derived classes, so the base track class stands here for the more
    // special legacy tracks, and CIKController for the controllers of a reverse foot.
    const CDataObjectRegBase* legacy[] = {CAnimTrack::ClassReg(),
                                          CIKTrackInfo::ClassReg(),
                                          CReverseFootTrackInfo::ClassReg(),
                                          CReverseFootTrackInfo2::ClassReg(),
                                          CIKController::ClassReg(),
                                          CReverseFootController::ClassReg(),
                                          CReverseFootController2::ClassReg(),
                                          CReverseFootLocator::ClassReg()};
    std::vector<std::string> found;
    for (const CDataObject* object : all)
      for (const CDataObjectRegBase* reg : legacy)
        if (object->IsKindOf(reg)) found.push_back(object->GetName().GetName().toStdString());
    return found;
  }
  static CCharacter* CharacterOf(const CScene* scene) {
    return static_cast<CCharacter*>(scene->GetChild(CCharacter::ClassReg()));
  }
  // Gives the first object with the name in the order of the walk, or null. A test that an
  // intermediate name has vanished relies on the null.
  static CObject3D* Named(const CDataObject* root, const char* name) {
    for (CObject3D* object : Below<CObject3D>(root))
      if (object->GetName() == CAtom(name)) return object;
    return nullptr;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _ankle = nullptr;
  CJoint* _plant = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

// A piece of text 982, looked for inside each log line, so whatever surrounds it in the message
// does not matter.
const QString kOldIKWarning = QStringLiteral("This file is old and its IK keys can't be read");

// Documents up to -1.3.6.4 lose their first-generation IK controllers after one warning; later
// ones convert them.
TEST_F(LegacyRigLoadTest, OldIKControllersAreErasedWithOneWarningUpToTheirLastVersion) {
  const struct {
    const char* name;
    int iks;
    short version[4];
    size_t warnings;
    size_t currentIKs;
  } cases[] = {
      {"two IKs at -1.3.6.4", 2, {-1, 3, 6, 4}, 1, 0},
      {"no IK at -1.3.6.4", 0, {-1, 3, 6, 4}, 0, 0},
      {"one IK at -1.3.6.5", 1, {-1, 3, 6, 5}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one live scene, so the controllers of the case before are erased first;
    // otherwise the case without any would still hold two.
    for (CIKController* ik : Below<CIKController>(_character)) ik->Erase();
    for (int i = 0; i < c.iks; ++i) NewIK(i == 0 ? "ArmIK" : "LegIK", {_hip, _knee});
    Finalize("Old IKs");
    const size_t before = LogCount();
    CScene* loaded = Load(c.version[0], c.version[1], c.version[2], c.version[3]);
    ASSERT_NE(loaded, nullptr);
    // Two controllers still give a single warning, since the step posts it once before its loop.
    EXPECT_EQ(CountContaining(LogSince(before), kOldIKWarning), c.warnings);
    EXPECT_TRUE(LegacyClassesBelow(loaded).empty());
    EXPECT_EQ(Below<CControllerIK>(loaded).size(), c.currentIKs);
  }
}

// A legacy IK controller becomes a current one on the same chain end points, keeping its name,
// decoration axis and local matrix; its IK track becomes a current IK track with the IK values.
TEST_F(LegacyRigLoadTest, LegacyIKControllerAndTrackBecomeCurrentOnes) {
  // With one joint in the chain, root and end are the same object, which is why both are expected
  // to be the knee below.
  CIKController* ik = NewIK("MyOldIK", {_knee});
  SetMemberValue(ik, CIKController::__DecoratorAxis, uint8_t{4});
  const Mat4f ltm = glm::translate(Mat4f(1.f), Vec3f(1.f, 2.f, 3.f));
  SetMemberValue(ik, CObject3D::__LTM, ltm);
  NewIKTrack(ik, 3, 0x3FF);
  Finalize("Old IK");

  CScene* loaded = Load(19, 2, 0, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(LegacyClassesBelow(loaded).empty());
  const std::vector<CControllerIK*> iks = Below<CControllerIK>(loaded);
  ASSERT_EQ(iks.size(), 1u);
  CControllerIK* current = iks[0];
  EXPECT_EQ(current->GetName().GetName(), "MyOldIK");
  EXPECT_EQ(current->GetChainRootObject(), Named(loaded, "knee"));
  EXPECT_EQ(current->GetChainEndObject(), Named(loaded, "knee"));
  EXPECT_EQ(current->GetDecoratorAxis(), 4u);
  EXPECT_EQ(current->GetLTM(), ltm);

  // The walk's layer holds the converted track (the rig layer has the new controller's own).
  const auto* walk = static_cast<CAnimation*>(CharacterOf(loaded)->GetAnimDummy()->GetFirstChild());
  std::vector<CAnimTrackIK_VK*> tracks = Below<CAnimTrackIK_VK>(walk);
  ASSERT_EQ(tracks.size(), 1u);
  CAnimTrackIK_VK* track = tracks[0];
  EXPECT_EQ(track->GetTarget(), current);
  EXPECT_EQ(track->GetChannelMask(), 0x3FFu);
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const CKeyIK* key = track->GetKeyIK(i);
    ASSERT_NE(key, nullptr);
    // The move/rotate/scale value and the reference pole angle are the IK controller's to solve
    // again once it is up; the stored IK values and tangent modes are the document's.
    EXPECT_EQ(key->PoleAngle, float(i + 1));
    EXPECT_EQ(key->Flags, 1u);
    ASSERT_EQ(key->RefArray.size(), 2u);
    EXPECT_EQ(key->RefArray[1].Translation.x, float(i));
    const CTangentInfoListBase* modes = track->GetTangentInfoList(i);
    ASSERT_NE(modes, nullptr);
    for (uint32_t c = 0; c < 9; ++c) EXPECT_EQ(modes->TangentInfoChannels[c].TangentMode, c + 1) << c;
    // The pole angle's mode follows the nine move, rotate and scale modes as the tenth entry, so
    // the list must hold more than nine before index 9 is read.
    ASSERT_GT(modes->TangentInfoChannels.size(), 9u);
    EXPECT_EQ(modes->TangentInfoChannels[9].TangentMode, 0x11u);
  }
}

TEST_F(LegacyRigLoadTest, ChannelMasksOfTheLegacyControllers) {
  uint32_t ik = 0x3FF;
  NewIK("IK", {_knee})->UpdateAvailableTrackMask(ik);
  // 0x3FF has bits 0 to 9 set and 0x23F lacks bits 6, 7 and 8: the controller drops the last three
  // of the nine base channels and keeps the tenth.
  EXPECT_EQ(ik, 0x23Fu);
  uint32_t foot = 0x1FFF;
  Make<CReverseFootController2>("RF", _character)->UpdateAvailableTrackMask(foot);
  // 0x1FFF is thirteen bits, and all of them stay available.
  EXPECT_EQ(foot, 0x1FFFu);
}

// The second-generation set-up of a first-generation foot: its leg, its names, and the shoe
// around a controller standing under the ankle facing the plant, 2 ahead.
TEST_F(LegacyRigLoadTest, FirstGenerationFootBecomesSecondGenerationAroundTheLeg) {
  CReverseFootController* old = NewFirstGenerationFoot();
  Finalize("Old foot");
  // Called directly on the live scene and not through a load, so old and new foot stand side by
  // side and both can be examined.
  CReverseFootController2* foot = TranslateFirstGenerationReverseFoot(*old);
  ASSERT_NE(foot, nullptr);
  ASSERT_EQ(foot->GetLegSkeleton().GetCount(), 4u);
  EXPECT_EQ(foot->GetLegSkeleton().GetAt(0), _hip);
  EXPECT_EQ(foot->GetLegSkeleton().GetAt(3), _plant);
  EXPECT_EQ(foot->GetName().GetName(), "OldFoot");
  // The old foot is still there, because only the document step erases it. It carries the
  // intermediate name, which leaves "OldFoot" to the new one.
  EXPECT_EQ(old->GetName().GetName(), "RFCOldToDestroy_BeingRenamed");
  ASSERT_EQ(foot->GetShoe().GetCount(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(foot->GetShoe().GetAt(i)->GetName().GetName(), QStringLiteral("Old%1").arg(i));
    // The prefix is exactly 36 characters long, so anything that follows it in the name is not
    // compared.
    EXPECT_EQ(old->GetShoe().GetAt(i)->GetName().GetName().left(36), "RFCOldToDestroy_LocatorsBeingRenamed");
  }
  // The sole in the controller's frame: the product of the locators' local matrices.
  CCharacterPose* pose = _character->GetCurrentPose();
  // The matrices are read from the current pose, else the bind pose, else the reference pose;
  // without any pose the object's own local matrix serves.
  if (!pose) pose = _character->FindBindPose();
  if (!pose) pose = _character->FindRefPose();
  auto local = [pose](const CObject3D* object) {
    return pose ? pose->GetMatrixOrLTM(object) : object->GetLTM();
  };
  const Mat4f controller = local(foot);
  // The ankle stands at x = 0, z = 0 and height 1, so its point on the ground is the origin. The
  // third column, the controller's forward axis, has to point along +Z to the plant.
  EXPECT_LT(glm::distance(Vec3f(controller[3]), Vec3f(0.f, 0.f, 0.f)), 1e-4f);
  EXPECT_LT(glm::distance(Vec3f(controller[2]), Vec3f(0.f, 0.f, 1.f)), 1e-4f);
  // Points in the controller's frame, where the ankle is at z = 0 and the plant at z = 2: one lies
  // 1 behind the ankle, two lie 1 to either side at half the way, and the last lies 1 beyond the
  // plant.
  const Vec3f expected[4] = {{0.f, 0.f, -1.f}, {1.f, 0.f, 1.f}, {-1.f, 0.f, 1.f}, {0.f, 0.f, 3.f}};
  Mat4f running(1.f);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Each locator is the child of the one before it, so multiplying the local matrices in list
    // order gives its place in the controller's frame. The order of the factors matters, with the
    // parent on the left.
    running = running * local(foot->GetShoe().GetAt(i));
    EXPECT_LT(glm::distance(Vec3f(running[3]), expected[i]), 1e-4f);
  }
  // The set-up computes the plant's roll axis only, so the axis of the toes keeps its zero
  // default.
  EXPECT_EQ(foot->GetRollAxisToes(), Vec4f(0.f));
  EXPECT_TRUE(std::isfinite(foot->GetRollAxisPlant().x));
}

// A whole first-generation document: after the load only current controllers remain, named as
// the old ones, and the intermediate names are gone.
TEST_F(LegacyRigLoadTest, FirstGenerationDocumentLoadsIntoCurrentControllers) {
  NewFirstGenerationFoot();
  Finalize("Old foot");
  CScene* loaded = Load(1, 1, 0, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(LegacyClassesBelow(loaded).empty()) << LegacyClassesBelow(loaded).size();
  EXPECT_EQ(Named(loaded, "RFCOldToDestroy_BeingRenamed"), nullptr);
  const std::vector<CControllerReverseFoot*> feet = Below<CControllerReverseFoot>(loaded);
  ASSERT_EQ(feet.size(), 1u);
  EXPECT_EQ(feet[0]->GetName().GetName(), "OldFoot");
  // The plant was the last joint of the old leg and ends up as the ball joint of the current foot.
  EXPECT_EQ(feet[0]->GetBallJoint(), Named(loaded, "plant"));
  // The 3 was set on the first-generation foot and so has passed through both conversions.
  EXPECT_EQ(feet[0]->GetDecoratorAxis(), 3u);
}

// Documents that break what the conversion expects still load, with a warning naming the
// controller, and leave no legacy object and no NaN behind.
TEST_F(LegacyRigLoadTest, DamagedFirstGenerationFeetAreSkippedWithAWarning) {
  // Each case breaks one thing: a leg without its fourth joint, a shoe one locator short, one IK
  // controller fewer than the track info is copied from, or a plant straight below the ankle,
  // which leaves no horizontal direction to face.
  const struct {
    const char* name;
    size_t legJoints, locators, iks;
    bool vertical;
  } cases[] = {
      {"three leg joints", 3, 7, 3, false},
      {"six locators", 4, 6, 3, false},
      {"two IK controllers", 4, 7, 2, false},
      {"ankle above the plant", 4, 7, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The foot goes before the IK controllers, because deleting one it refers to would erase it
    // too. The second list is gathered only after that, so it holds no pointer to an object
    // already gone.
    for (CDataObject* object : Below<CReverseFootController>(_character)) object->Erase();
    for (CDataObject* object : Below<CIKController>(_character)) object->Erase();
    SetMemberValue(_plant, CObject3D::__Flags, _plant->GetFlags());
    {
      // The matrix is set again in every case, so the upright leg of one case cannot leak into
      // another. The access object is the caller's to delete.
      TransformMatrixAccessBase* access = _plant->GetRefPoseEditMatrixAccess();
      access->SetMatrix(
          glm::translate(Mat4f(1.f), c.vertical ? Vec3f(0.f, -1.f, 0.f) : Vec3f(0.f, -1.f, 2.f)));
      delete access;
    }
    CReverseFootController* old = NewFirstGenerationFoot(c.legJoints, c.locators, c.iks);
    // A reverse-foot track with a first-generation info whose lists are shorter than its keys.
    CAnimTrackReverseFoot* track = CAnimTrackReverseFoot::Create_();
    track->SetupAdditionalInfo(_stack, old);
    // Three keys against two info entries: the conversion has to cope with a key that has no entry
    // of its own.
    SetMemberValue(track, CAnimTrack::__KeyList, std::vector<CMRSKey>(3));
    auto* info = FirstInfoOf<CReverseFootTrackInfo>(*track);
    ASSERT_NE(info, nullptr);
    SetMemberValue(info, CReverseFootTrackInfo::__InfoList, std::vector<ReverseFootTrackKey>(2));
    Finalize("Damaged");
    const size_t before = LogCount();
    CScene* loaded = Load(1, 1, 0, 0);
    ASSERT_NE(loaded, nullptr);
    const std::vector<QString> log = LogSince(before);
    // The text stops before the closing quote, so a name that continues after "OldFoot" matches
    // too. More than one warning is accepted, as several steps may each give theirs.
    EXPECT_GE(CountContaining(log, QStringLiteral("reverse foot \"OldFoot")), 1u);
    EXPECT_TRUE(LegacyClassesBelow(loaded).empty());
    // A direction of zero length, once normalised, would spread NaN through the matrices, so all
    // sixteen values of every loaded object are checked.
    for (CObject3D* object : Below<CObject3D>(loaded))
      for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) EXPECT_TRUE(std::isfinite(object->GetLTM()[col][row]));
  }
}

TEST_F(LegacyRigLoadTest, FootInfoInitKeepsFiveReferenceRecords) {
  CReverseFootTrackInfo2* info = Make<CReverseFootTrackInfo2>("Info", _stack);
  std::vector<ReverseFootTrackKey2> keys(2);
  keys[0].IKTrackKeySub.RefArray.resize(7);
  keys[0].IKTrackKeySub.RefArray[4].Translation.x = 4.f;
  keys[1].IKTrackKeySub.RefArray.resize(2);
  SetMemberValue(info, CReverseFootTrackInfo2::__InfoList, keys);
  // Asking for three keys where two exist lengthens the list. The first key's seven records are
  // cut to five, the second key's two are filled up to five, and the new third key gets five as
  // well.
  info->Init(nullptr, 3);
  ASSERT_EQ(info->InfoList.size(), 3u);
  for (const ReverseFootTrackKey2& key : info->InfoList) EXPECT_EQ(key.IKTrackKeySub.RefArray.size(), 5u);
  // Index 4 is the last record that survives the cut, so its value shows that the records are kept
  // and not made anew.
  EXPECT_EQ(info->InfoList[0].IKTrackKeySub.RefArray[4].Translation.x, 4.f);
  EXPECT_EQ(info->InfoList[2].RollAngleTangentInfo.TangentMode, 256u);
  // A count of zero empties the list.
  info->Init(nullptr, 0);
  EXPECT_TRUE(info->InfoList.empty());
}

// From 19.3.1.0 on the legacy objects are read and left alone.
TEST_F(LegacyRigLoadTest, DocumentsFrom19310AreNotTouched) {
  NewIK("IK", {_knee});
  CAnimTrack::Create_()->SetupAdditionalInfo(_stack, _knee);
  CAnimTrackRenderIK::Create_()->SetupAdditionalInfo(_stack, _hip);
  Finalize("Old");
  CScene* loaded = Load(19, 3, 1, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Below<CIKController>(loaded).size(), 1u);
  // Two are counted because the render track is a kind of CAnimTrack as well; the next line finds
  // it alone under its own class.
  EXPECT_EQ(Below<CAnimTrack>(loaded).size(), 2u);
  EXPECT_EQ(Below<CAnimTrackRenderIK>(loaded).size(), 1u);
}

}  // namespace
