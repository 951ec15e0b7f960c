// 3D objects and characters: flags, the controller registry through moves, copies, removals, undo
// and redo, and the skinning queries.
#include "animation/Animation.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceHooks.h"
#include "audio/AudioObject.h"
#include "scene/BlendShapesSight.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "scene/ActionSetOrUnsetAsBackground.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "scene/CameraBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A joint that records, when undo or redo tells it of its own change, the controller index it has.
class CIndexProbe : public CJoint {
  POM_DATA_OBJECT(CIndexProbe)

 public:
  static CMemberStructAtom<int> __Tag;
  int _tag = 0;
  // Each undo or redo of a step that changed the tag appends one index, oldest first.
  std::vector<int32_t> indicesHeard;

  // The index is read before the base class reacts, so it is the one in force when the news
  // arrives. The name filter keeps changes to other members of the same step out of the list.
  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override {
    if (name == __Tag) indicesHeard.push_back(GetControllerIndex());
    CJoint::OnUndoMemberChange(name, oldValue);
  }
};

POM_DATA_OBJECT_CLASS(CIndexProbe, CJoint, "Index Probe", 0, "");
POM_MEMBER(CIndexProbe, Tag, _tag, 0);

// A controller that watches the objects named "Watched".
class CWatchingProbe : public CController3D {
  POM_DATA_OBJECT(CWatchingProbe)

 public:
  // The answer depends on the name alone, so a test decides who is watched simply by how it names
  // a joint.
  bool MustBeWatcher(const CObject3D* object) const override {
    return object->GetName().GetName() == QStringLiteral("Watched");
  }
};

POM_DATA_OBJECT_CLASS(CWatchingProbe, CController3D, "Watching Probe", 0, "");

namespace {

using scenetest::SceneFixture;

// The names of "Controllers" in order, and whether each object's index is its position.
std::vector<std::string> Controllers(const CCharacter* character) {
  std::vector<std::string> names;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* object = controllers.GetAt(i);
    // A cleared entry is reported under a name of its own, so a hole left in the registry fails
    // the caller's comparison instead of being skipped.
    names.push_back(object ? object->GetName().GetName().toStdString() : "<null>");
    if (object) {
      // The check sits in the helper, so each comparison of names also proves that the stored
      // indices match the positions, after undo and redo too.
      EXPECT_EQ(object->GetControllerIndex(), static_cast<int32_t>(i)) << names.back();
    }
  }
  return names;
}

using Names = std::vector<std::string>;

class CharacterTest : public SceneFixture {};

TEST_F(CharacterTest, NewObjectDefaultsAndFlags) {
  CObject3D* object = Make<CObject3D>("Folder", _scene);
  EXPECT_EQ(object->GetFlags(), 0x401u);
  EXPECT_EQ(object->GetLTM(), Mat4f(1.f));
  EXPECT_EQ(object->GetControllerIndex(), -1);
  EXPECT_FALSE(object->IsCharacterController());

  // The clear is applied after the set.
  object->ModifyFlags(0x200, 0x200);
  EXPECT_EQ(object->GetFlags() & 0x200, 0u);
  object->ModifyFlags(0x200 | 0x8, 0x400);
  // Starting from 0x401, setting 0x208 gives 0x609, and clearing 0x400 then leaves 0x209.
  EXPECT_EQ(object->GetFlags(), 0x209u);

  // A fixed name may equal a sibling's.
  Make<CObject3D>("Same", _scene);
  // The flag has to be on before the object is named and parented, since that is when a clash with
  // a sibling would be settled. Make would do the parenting too early.
  CObject3D* fixed = CObject3D::Create_();
  fixed->ModifyFlags(CObject3D::FlagFixedName, 0);
  fixed->SetName(CAtom(QStringLiteral("Same")));
  fixed->SetParent(_scene);
  EXPECT_EQ(fixed->GetName().GetName(), QStringLiteral("Same"));

  CJoint* joint = Make<CJoint>("Joint", _scene);
  // Of the two bits in the mask, a joint must have 0x2 set and 0x4 clear.
  EXPECT_EQ(joint->GetFlags() & 0x6, 0x2u);
}

TEST_F(CharacterTest, ControllersFollowMovesBetweenCharactersTheRootAndBack) {
  CCharacter* first = NewCharacter("First");
  CCharacter* second = NewCharacter("Second");
  CJoint* hip = Make<CJoint>("Hip", first);
  CJoint* knee = Make<CJoint>("Knee", hip);
  CObject3D* folder = Make<CObject3D>("Folder", first);
  Finalize();
  EXPECT_EQ(Controllers(first), (Names{"Hip", "Knee"}));
  EXPECT_EQ(knee->GetOwningCharacter(), first);
  // A plain 3D object under a character is not a controller, so it keeps the index -1 and takes no
  // slot between the joints.
  EXPECT_EQ(folder->GetControllerIndex(), -1);

  knee->SetParent(second);
  Finalize("ToSecond");
  EXPECT_EQ(Controllers(first), (Names{"Hip"}));
  EXPECT_EQ(Controllers(second), (Names{"Knee"}));
  // The joint array is kept alongside the controllers, so a move has to update both lists in both
  // characters.
  EXPECT_EQ(first->GetJointArray().GetCount(), 1u);
  EXPECT_EQ(second->GetJointArray().GetCount(), 1u);

  // To the scene root: removed, no character to add to.
  knee->SetParent(_scene);
  Finalize("ToRoot");
  EXPECT_EQ(Controllers(second), Names{});
  EXPECT_EQ(knee->GetControllerIndex(), -1);
  EXPECT_EQ(knee->GetOwningCharacter(), nullptr);

  // And back under a character: added, nothing to remove.
  knee->SetParent(hip);
  Finalize("Back");
  EXPECT_EQ(Controllers(first), (Names{"Hip", "Knee"}));
  EXPECT_EQ(Controllers(second), Names{});

  // Undo walks the same states back, indices right at every step.
  Undo(_scene);
  // The step "Back" is undone: the knee is at the scene root again, in neither character's
  // registry.
  EXPECT_EQ(Controllers(first), (Names{"Hip"}));
  EXPECT_EQ(knee->GetControllerIndex(), -1);
  Undo(_scene);
  // The step "ToRoot" is undone: the knee returns to the second character as its sole controller,
  // hence index 0.
  EXPECT_EQ(Controllers(second), (Names{"Knee"}));
  EXPECT_EQ(knee->GetControllerIndex(), 0);
  Undo(_scene);
  // The step "ToSecond" is undone, which is the starting state. The redo after it replays that
  // same step, so the knee leaves the first character once more.
  EXPECT_EQ(Controllers(first), (Names{"Hip", "Knee"}));
  EXPECT_EQ(Controllers(second), Names{});
  Redo(_scene);
  EXPECT_EQ(Controllers(first), (Names{"Hip"}));
  EXPECT_EQ(Controllers(second), (Names{"Knee"}));
}

TEST_F(CharacterTest, AMovedCharacterKeepsItsControllers) {
  CDummy* group = Make<CDummy>("Group", _scene);
  CCharacter* character = NewCharacter("Hero");
  CJoint* root = Make<CJoint>("Root", character);
  Make<CJoint>("Spine", root);
  Finalize();
  // The joints keep their parents here and only an ancestor moves. The owning character stays the
  // same, so the registry must neither lose nor repeat them.
  character->SetParent(group);
  Finalize("Move");
  EXPECT_EQ(Controllers(character), (Names{"Root", "Spine"}));
  EXPECT_EQ(root->GetOwningCharacter(), character);
}

TEST_F(CharacterTest, RemovingIndexZeroOfThreeRenumbersTheOthers) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* a = Make<CJoint>("A", character);
  Make<CJoint>("B", character);
  Make<CJoint>("C", character);
  Finalize();
  a->Erase();
  Finalize("Erase");
  // B goes from index 1 to 0 and C from 2 to 1. The undo must put A back at slot 0 rather than
  // append it, or the order would no longer match the one before the erase.
  EXPECT_EQ(Controllers(character), (Names{"B", "C"}));
  EXPECT_EQ(character->GetJointArray().GetCount(), 2u);
  Undo(_scene);
  EXPECT_EQ(Controllers(character), (Names{"A", "B", "C"}));

  // Here the registry entry is removed directly, without erasing the object, and the remaining
  // controllers must be renumbered just the same.
  character->RemoveController(static_cast<CObject3D*>(character->GetControllers().GetAt(0)));
  EXPECT_EQ(Controllers(character), (Names{"B", "C"}));
}

TEST_F(CharacterTest, AnAudioObjectGetsAnIndexButNoJointEntry) {
  CCharacter* character = NewCharacter("Hero");
  Make<CJoint>("Root", character);
  CAudioObject* audio = Make<CAudioObject>("Audio", character);
  Make<CObject3D>("Folder", character);
  EXPECT_EQ(Controllers(character), (Names{"Root", "Audio"}));
  EXPECT_EQ(audio->GetControllerIndex(), 1);
  // The two lists can differ in length, so a controller index must not be used to look something
  // up in the joint array.
  EXPECT_EQ(character->GetJointArray().GetCount(), 1u);
}

TEST_F(CharacterTest, UndoRenumbersBeforeOtherObjectsHearOfTheStep) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* first = Make<CJoint>("First", character);
  auto* probe = Make<CIndexProbe>("Probe", character);
  Finalize();
  ASSERT_EQ(probe->GetControllerIndex(), 1);

  first->SetParent(_scene);
  // The tag is changed in the same step as the move, so that undoing that one step both renumbers
  // the probe and notifies it.
  SetMemberValue(probe, CIndexProbe::__Tag, 7);
  Finalize("Edit");
  ASSERT_EQ(probe->GetControllerIndex(), 0);

  Undo(_scene);
  ASSERT_EQ(probe->indicesHeard.size(), 1u);
  // Undo puts "First" back at 0, which pushes the probe to 1. Hearing 0 here would mean that the
  // probe was told before the registry was restored.
  EXPECT_EQ(probe->indicesHeard[0], 1);
  Redo(_scene);
  ASSERT_EQ(probe->indicesHeard.size(), 2u);
  // On redo "First" leaves again and the probe must already be at 0 when it is told.
  EXPECT_EQ(probe->indicesHeard[1], 0);
}

TEST_F(CharacterTest, ACopiedControllerIsAddedAsNew) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* joint = Make<CJoint>("Arm", character);
  // The flag is cleared on the original, so finding it on the copy below proves that the copy got
  // it by being added, not by inheriting it.
  joint->ModifyFlags(0, CObject3D::FlagNewController);
  Finalize();
  auto* copy = static_cast<CObject3D*>(joint->CopyHierarchy(character));
  ASSERT_NE(copy, nullptr);
  // The copy lands beside its source and has no fixed name, so the clash is settled with a suffix.
  EXPECT_EQ(copy->GetName().GetName(), QStringLiteral("Arm_02"));
  EXPECT_EQ(Controllers(character), (Names{"Arm", "Arm_02"}));
  EXPECT_NE(copy->GetFlags() & CObject3D::FlagNewController, 0u);
}

TEST_F(CharacterTest, SkinningQueries) {
  CCharacter* character = NewCharacter("Hero");
  // Without meshes.
  EXPECT_FALSE(character->HasAllSkinnedMeshesLocked());
  EXPECT_FALSE(character->HasASkinnedMesh());
  EXPECT_FALSE(character->HasASkinnedMeshWithoutPomelia());

  CMesh* body = Make<CMesh>("Body", character);
  CMesh* head = Make<CMesh>("Head", body);
  EXPECT_TRUE(character->HasAllSkinnedMeshesLocked());  // nothing skinned
  // Neither mesh is skinned yet, but both lack the Pomelia mark, and that alone is enough for this
  // answer.
  EXPECT_TRUE(character->HasASkinnedMeshWithoutPomelia());
  SetMemberValue(body, CMesh::__Skinned, true);
  SetMemberValue(body, CMesh::__SkinnedWithPomelia, true);
  SetMemberValue(head, CMesh::__SkinnedWithPomelia, true);
  EXPECT_TRUE(character->HasASkinnedMesh());
  EXPECT_FALSE(character->HasASkinnedMeshWithoutPomelia());
  // The body is now skinned and not locked, which is enough to turn the answer from true to false.
  EXPECT_FALSE(character->HasAllSkinnedMeshesLocked());
  EXPECT_FALSE(character->HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed());
  SetMemberValue(body, CMesh::__SkinnedMeshIsLocked, true);
  SetMemberValue(head, CMesh::__SmoothSkinningProcessed, true);
  // Locking the body suffices: the head was never marked as skinned, so its lock does not count.
  EXPECT_TRUE(character->HasAllSkinnedMeshesLocked());
  // The body is the skinned mesh but the head carries the smooth mark, so that mark counts even on
  // a mesh whose own skinned member is unset.
  EXPECT_TRUE(character->HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed());

  // The start mode counts only in the rigging context.
  SetMemberValue(character, CCharacter::__StartMode, true);
  EXPECT_TRUE(character->IsStartMode());
  // The character's own member stays true; changing the scene's context index is enough to switch
  // the answer.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  EXPECT_FALSE(character->IsStartMode());
}

TEST_F(CharacterTest, DirtyFlagsComputeToTrue) {
  CCharacter* character = NewCharacter("Hero");
  // Each flag starts from false, so the true read back can come only from the update. Recomputing
  // marks the data as modified, and it takes an explicit write to clear the mark.
  for (const auto* member : {&CCharacter::__RigidModified, &CCharacter::__SmoothModified}) {
    SetMemberValue(character, *member, false);
    character->UpdateMemberValue(*member);
    CAccessor accessor(character, *member);
    EXPECT_TRUE(accessor.Value());
  }
}

TEST_F(CharacterTest, DeletedReferencesAreCleared) {
  CCharacter* character = NewCharacter("Hero");
  CAudioObject* audio = Make<CAudioObject>("Audio", character);
  {
    CAccessor accessor(character, CCharacter::__AudioObject);
    // The reference is written straight into the member, so its later clearing is due to the erase
    // alone and not to some setter's bookkeeping.
    accessor.Value() = audio;
  }
  Finalize();
  _scene->SetCurrentCharacter(character);
  Finalize();
  audio->Erase();
  Finalize("Erase");
  // The erased object must vanish from both places that knew it: the character's reference and its
  // controller registry.
  EXPECT_EQ(character->GetAudioObject(), nullptr);
  EXPECT_EQ(Controllers(character), Names{});
  character->Erase();
  Finalize("Erase");
  EXPECT_EQ(_scene->GetCurrentCharacter(), nullptr);
}

TEST_F(CharacterTest, BackgroundMarksOnlyWhatCanBeBackground) {
  CCharacter* character = NewCharacter("Hero");
  CMesh* skinned = Make<CMesh>("Skinned", character);
  SetMemberValue(skinned, CMesh::__Skinned, true);
  CMesh* prop = Make<CMesh>("Prop", _scene);
  CJoint* joint = Make<CJoint>("Root", character);
  Finalize();
  // The prop is left out on purpose. It could be a background, as checked further down, so it is
  // the selection that keeps it unmarked.
  for (CDataObject* object : std::vector<CDataObject*>{skinned, character, joint})
    CSelection::SelectObject(object);
  Finalize("Select");
  CActionSetOrUnsetAsBackground::Apply(_scene, true);
  EXPECT_TRUE(character->IsBackground());
  // The skinned mesh and the joint are selected like the character but refuse the flag, so one
  // selection can be applied in part.
  EXPECT_EQ(skinned->GetFlags() & CObject3D::FlagBackground, 0u);
  EXPECT_EQ(joint->GetFlags() & CObject3D::FlagBackground, 0u);
  EXPECT_EQ(prop->GetFlags() & CObject3D::FlagBackground, 0u);  // not selected
  EXPECT_TRUE(prop->CanBeSetAsBackground());
  CActionSetOrUnsetAsBackground::Apply(_scene, false);
  EXPECT_FALSE(character->IsBackground());
}

TEST_F(CharacterTest, WatchersAreRebuiltOnDemandAndForgetDeletedControllers) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* watched = Make<CJoint>("Watched", character);
  CJoint* other = Make<CJoint>("Other", character);
  auto* first = Make<CWatchingProbe>("First", character);
  auto* second = Make<CWatchingProbe>("Second", character);
  Finalize();
  watched->SetLTM(Mat4f(2.f));  // opens the step that records the invalidations
  // Invalidating the list makes the next GetWatchers ask the controllers again which of them want
  // to watch this object.
  watched->InvalidateMember(CObject3D::__Watchers);
  other->InvalidateMember(CObject3D::__Watchers);
  Finalize();
  const CReferenceArray<CObject3D>& watchers = watched->GetWatchers();
  ASSERT_EQ(watchers.GetCount(), 2u);
  // The watchers come in the order of the controllers, so "First" precedes "Second".
  EXPECT_EQ(watchers.GetAt(0), first);
  EXPECT_EQ(watchers.GetAt(1), second);
  // This list was invalidated as well, but neither probe accepts the name "Other", so the rebuild
  // leaves it empty.
  EXPECT_EQ(other->GetWatchers().GetCount(), 0u);
  first->Erase();
  Finalize("Erase");
  // The list is not invalidated by hand this time: erasing a watcher must be enough to drop it.
  ASSERT_EQ(watched->GetWatchers().GetCount(), 1u);
  EXPECT_EQ(watched->GetWatchers().GetAt(0), second);
}

TEST_F(CharacterTest, AConstrainedObjectIsDeletedOnlyWithItsController) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* joint = Make<CJoint>("Arm", character);
  auto* controller = Make<CController3D>("IK", character);
  joint->SetConstraint(controller);
  Finalize();
  EXPECT_TRUE(joint->CanSelect());
  // While the constraint holds, deleting, reparenting and editing the pivot are refused, though
  // the joint can still be selected.
  EXPECT_FALSE(joint->CanDelete());
  EXPECT_FALSE(joint->CanReparent());
  EXPECT_FALSE(joint->CanEditPivot());
  CSelection::SelectObject(controller);
  Finalize("Select");
  // The joint itself is not selected. Having its controller in the selection is what lifts the
  // refusal, since both can then go together.
  EXPECT_TRUE(joint->CanDelete());
}

TEST_F(CharacterTest, ADeletedCameraLeavesTheListAndMergesLeaveCamerasOut) {
  CCameraBase* first = Make<CCameraBase>("First", _scene);
  CCameraBase* second = Make<CCameraBase>("Second", _scene);
  {
    // The cameras are put in the list by hand. The single entry left after the erase shows that
    // nothing else added them to it.
    CRefArrayAccessor<CCameraBase> accessor(_scene, CScene::__CameraList);
    accessor.Insert(0, first);
    accessor.Insert(1, second);
  }
  Finalize();
  first->Erase();
  Finalize("Erase");
  ASSERT_EQ(_scene->GetCameraList().GetCount(), 1u);
  EXPECT_EQ(_scene->GetCameraList().GetAt(0), second);

  // This is the predicate that the scene's services install. It tests by kind, so cameras of
  // derived classes are kept out of a merge too.
  auto keptOut = WorkspaceHooks().isKeptOutOfMerge;
  ASSERT_NE(keptOut, nullptr);
  EXPECT_TRUE(keptOut(second));
  EXPECT_TRUE(keptOut(_scene->GetChild(CBlendShapesSight::ClassReg())));
  EXPECT_FALSE(keptOut(NewCharacter("Hero")));
}

}  // namespace

namespace {

// The fixed objects of a character moved into a folder that then moves to another character, the
// first character erased, and all of it undone and redone: every pose follows the character above
// it (its own move or an ancestor's), and none reaches a character that is gone.
TEST_F(CharacterTest, FixedObjectsMovedAwayAndBackByUndoFollowTheirCharacter) {
  // The object is looked up by a function because each case builds a fresh first character, and
  // the object exists only once that character does.
  struct Case {
    const char* name;
    std::function<CDataObject*(CCharacter* character)> fixed;
  };
  const std::vector<Case> cases = {
      {"__RefPose", [](CCharacter* c) -> CDataObject* { return c->FindRefPose(); }},
      {"__RefPoseOld", [](CCharacter* c) -> CDataObject* { return c->FindRefPoseOld(); }},
      {"__RigAnim", [](CCharacter* c) -> CDataObject* { return c->GetRigPseudoAnim(); }},
      {"__BindPoses", [](CCharacter* c) -> CDataObject* { return c->GetBindPosesDummy(); }},
  };
  // A joint added under `parent` in a new action adds one matrix to every pose under `character`.
  const auto expectPosesFollow = [](CCharacter* character, CDataObject* parent, const char* joint) {
    // The search goes through all levels, so it also finds poses that arrived inside the moved
    // folder. Sizes are noted before the joint is added.
    std::vector<CCharacterPose*> poses;
    character->GetChildrenOfKindRec(poses);
    std::vector<size_t> sizes;
    for (CCharacterPose* pose : poses) sizes.push_back(pose->GetMatrices().size());
    Make<CJoint>(joint, parent);
    Finalize(joint);
    for (size_t i = 0; i < poses.size(); ++i) {
      // The growth must be exactly one: a pose that lost its character would not grow, and one
      // listening twice would grow by two.
      EXPECT_EQ(poses[i]->GetMatrices().size(), sizes[i] + 1) << poses[i]->GetName().GetName().toStdString();
    }
    // The number of poses is returned so that callers can demand at least one; with none, the loop
    // above would pass without checking anything.
    return poses.size();
  };
  // Undo may re-create an erased character at another address, so the test looks it up again by
  // name instead of trusting its old pointer. Only direct children of the scene are searched.
  const auto characterNamed = [this](const char* name) -> CCharacter* {
    for (CDataObject* child : _scene->GetChildren())
      if (child->GetName() == CAtom(name) && child->IsKindOf(CCharacter::ClassReg()))
        return static_cast<CCharacter*>(child);
    return nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCharacter* first = NewCharacter("First");
    CJoint* hip = Make<CJoint>("Hip", first);
    Make<CJoint>("Knee", hip);
    first->BuildCharacterDefaultData();
    // The rig animation is asked for explicitly because the "__RigAnim" case needs it to exist
    // before the lookup.
    first->BuildRigAnimation();
    CCharacter* second = NewCharacter("Second");
    CJoint* root = Make<CJoint>("Root", second);
    CDummy* folder = Make<CDummy>("Folder", first);
    Finalize("Build");
    CDataObject* fixed = c.fixed(first);
    ASSERT_NE(fixed, nullptr);

    fixed->SetParent(folder);
    Finalize("IntoFolder");
    folder->SetParent(second);
    Finalize("FolderToSecond");
    first->Erase();
    Finalize("EraseFirst");
    // Adding "Spine" ends a step of its own. Since "Build" there are now five steps: into the
    // folder, folder to second, first erased, and this one make four.
    EXPECT_GE(expectPosesFollow(second, root, "Spine"), 1u);

    // Back to the fixed object under the first character (re-created by undo), and forth again.
    for (int i = 0; i < 4; ++i) Undo(_scene);
    first = characterNamed("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(fixed->GetParent(), first);
    // Redoing the same four steps ends after "Spine", with the first character gone and the fixed
    // object below the second one again.
    for (int i = 0; i < 4; ++i) Redo(_scene);
    second = characterNamed("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_GE(expectPosesFollow(second, root, "Neck"), 1u);
    // "Neck" added one more step, so it takes five undos to get back to the state after "Build".
    for (int i = 0; i < 5; ++i) Undo(_scene);
    first = characterNamed("First");
    ASSERT_NE(first, nullptr);
    // The first character is whole again, so a joint added anywhere under it must reach its poses,
    // including those that had been away.
    EXPECT_GE(expectPosesFollow(first, first->GetFirstChild(), "Toe"), 1u);

    // Both characters are erased so that the next case can use the same names and the lookup by
    // name can't find leftovers.
    first->Erase();
    characterNamed("Second")->Erase();
    Finalize("Clear");
  }
}

}  // namespace
