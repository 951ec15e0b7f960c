// The skin workshop's state of a scene: one info object per scene, made on first demand, and the
// weight locks of the listed joints.
#include "app/selection/Selection.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "scene/Character.h"
#include "scene/Joint.h"

#include <gtest/gtest.h>

namespace {

class SkinWorkshopInfoTest : public meshtest::MeshFixture {};

TEST_F(SkinWorkshopInfoTest, EachSceneGetsOneInfoObjectOnFirstDemand) {
  EXPECT_EQ(CSkinWorkshopInfo::GetInfo(nullptr), nullptr);
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetParent(), _scene);
  EXPECT_EQ(info->GetName().GetName(), QStringLiteral("SkinWorkshopInfo"));
  EXPECT_EQ(CSkinWorkshopInfo::GetInfo(_scene), info);
  int infos = 0;
  for (CDataObject* child : _scene->GetChildren())
    infos += child->IsKindOf(CSkinWorkshopInfo::ClassReg()) ? 1 : 0;
  EXPECT_EQ(infos, 1);
}

TEST_F(SkinWorkshopInfoTest, MakingTheInfoOnDemandLeavesASavedDocumentUnmodified) {
  // The weight list asks for the info when it first draws, between commands: the addition must
  // neither modify the document nor join the next command's step.
  CJoint* joint = Joint("Hip", NewCharacter("Rig"), Vec3f(0.f));
  Finalize("Rig");
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  undo->OnFileSaved(document);
  const size_t steps = undo->GetStack(document)->GetStepCount();
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  ASSERT_NE(info, nullptr);
  Finalize("Next");
  EXPECT_FALSE(undo->IsModified(document));
  EXPECT_EQ(undo->GetStack(document)->GetStepCount(), steps);
  // A lock set afterwards is a change, and undoing it brings the saved state back.
  info->SetWeightTable({{joint}});
  info->SetLocked(joint, true);
  Finalize("Lock");
  EXPECT_TRUE(undo->IsModified(document));
  Undo(_scene);
  EXPECT_FALSE(undo->IsModified(document));
  EXPECT_EQ(CSkinWorkshopInfo::GetInfo(_scene), info);
  EXPECT_EQ(info->GetLockedJointArray().GetCount(), 0u);
}

TEST_F(SkinWorkshopInfoTest, LocksFollowTheListTheOverrideAndTheLastSelectedJoint) {
  CCharacter* character = NewCharacter("Rig");
  CJoint* listed = Joint("Listed", character, Vec3f(0.f));
  CJoint* locked = Joint("Locked", listed, Vec3f(0.f, 1.f, 0.f));
  CJoint* unlisted = Joint("Unlisted", listed, Vec3f(1.f, 0.f, 0.f));
  Finalize("Rig");
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  Finalize("Info");
  // Before the weight list has listed anything only the stored locked joints are locked.
  EXPECT_FALSE(info->IsLocked(listed));
  info->SetWeightTable({{listed}, {locked}});
  SetMemberValue(info, CSkinWorkshopInfo::__LockedStateArray, std::vector<uint8_t>{0, 1});
  Finalize("Lock");
  EXPECT_FALSE(info->IsLocked(listed));
  EXPECT_TRUE(info->IsLocked(locked));
  EXPECT_TRUE(info->IsLocked(unlisted));
  // The last selected joint is never locked.
  CSelection::SelectObject(locked);
  Finalize("Select");
  EXPECT_FALSE(info->IsLocked(locked));
  EXPECT_TRUE(info->IsLocked(unlisted));
  // The override unlocks every joint.
  info->SetLockOverride(true);
  EXPECT_FALSE(info->IsLocked(unlisted));
  info->SetLockOverride(false);
  EXPECT_TRUE(info->IsLocked(unlisted));
}

}  // namespace

namespace {

TEST_F(SkinWorkshopInfoTest, LockChangesAreUndone) {
  // The info made in a step that changes the document, as when the weight list first lists joints.
  NewCharacter("Rig");
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  Finalize("Rig");
  SetMemberValue(info, CSkinWorkshopInfo::__LockedStateArray, std::vector<uint8_t>{0, 1});
  Finalize("Lock");
  Undo(_scene);
  EXPECT_TRUE(info->GetLockedStateArray().empty());
  Redo(_scene);
  EXPECT_EQ(info->GetLockedStateArray(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(SkinWorkshopInfoTest, TheLocksAreSavedWithTheSceneAndTheListStartsEmptyAfterLoading) {
  CJoint* joint = Joint("Listed", NewCharacter("Rig"), Vec3f(0.f));
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  info->SetWeightTable({{joint}});
  SetMemberValue(info, CSkinWorkshopInfo::__LockedStateArray, std::vector<uint8_t>{1});
  Finalize("Lock");
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  CSkinWorkshopInfo* read = nullptr;
  for (CDataObject* child : loaded->GetChildren())
    if (child->IsKindOf(CSkinWorkshopInfo::ClassReg())) read = static_cast<CSkinWorkshopInfo*>(child);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(CSkinWorkshopInfo::GetInfo(loaded), read);
  EXPECT_EQ(read->GetLockedStateArray(), std::vector<uint8_t>{1});
  EXPECT_TRUE(read->GetWeightTable().empty());
  EXPECT_FALSE(read->GetLockOverride());
}

TEST_F(SkinWorkshopInfoTest, ALockSetSavedAndReloadedIsStillSetWhateverTheListOrder) {
  CCharacter* character = NewCharacter("Rig");
  CJoint* hip = Joint("Hip", character, Vec3f(0.f));
  CJoint* knee = Joint("Knee", hip, Vec3f(0.f, -1.f, 0.f));
  CJoint* foot = Joint("Foot", knee, Vec3f(0.f, -2.f, 0.f));
  Finalize("Rig");
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  info->SetWeightTable({{hip}, {knee}, {foot}});
  info->SetLocked(knee, true);
  Finalize("Lock");
  EXPECT_EQ(info->GetLockedStateArray(), (std::vector<uint8_t>{0, 1, 0}));
  ASSERT_EQ(info->GetLockedJointArray().GetCount(), 1u);

  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  CSkinWorkshopInfo* read = CSkinWorkshopInfo::GetInfo(loaded);
  ASSERT_EQ(read->GetLockedJointArray().GetCount(), 1u);
  CJoint* readKnee = read->GetLockedJointArray()[0];
  ASSERT_NE(readKnee, nullptr);
  EXPECT_EQ(readKnee->GetName().GetName(), QStringLiteral("Knee"));
  CJoint* readHip = static_cast<CJoint*>(readKnee->GetParent());
  // Before the list is rebuilt: the stored lock holds, the other joints are free.
  EXPECT_TRUE(read->IsLocked(readKnee));
  EXPECT_FALSE(read->IsLocked(readHip));
  // A rebuilt list in another order keeps the lock with its joint.
  read->SetWeightTable({{readKnee}, {readHip}});
  EXPECT_TRUE(read->IsLocked(readKnee));
  EXPECT_FALSE(read->IsLocked(readHip));
}

TEST_F(SkinWorkshopInfoTest, FreeingAJointClearsBothStoredListsAndIsUndone) {
  CCharacter* character = NewCharacter("Rig");
  CJoint* hip = Joint("Hip", character, Vec3f(0.f));
  CJoint* knee = Joint("Knee", hip, Vec3f(0.f, -1.f, 0.f));
  Finalize("Rig");
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  info->SetWeightTable({{hip}, {knee}});
  info->SetLocked(hip, true);
  Finalize("Lock");
  info->SetLocked(hip, false);
  Finalize("Free");
  EXPECT_FALSE(info->IsLocked(hip));
  EXPECT_EQ(info->GetLockedStateArray(), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(info->GetLockedJointArray().GetCount(), 0u);
  Undo(_scene);
  EXPECT_TRUE(info->IsLocked(hip));
}

}  // namespace
