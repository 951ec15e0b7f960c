// Undo must be exact on scenes with characters too: random actions on characters and their
// controllers (joints added, erased, moved between characters and to the scene root, moved among
// siblings, erased with siblings, erased and made again under the same parent, moved and renamed,
// fixed objects moved out and back) are undone and redone one by one, and each undo or redo must
// give the saved bytes of the state it returns to. Changes of the current character, animation and
// layer keep no undo step of their own. 40 seeds of 200 actions, on a scene built in memory and on
// the same scene loaded from its bytes.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using scenetest::SceneFixture;

enum class Start { Built, Loaded };

struct PropertyCase {
  uint32_t seed;
  Start start;
};

class CharacterUndoProperty : public SceneFixture, public ::testing::WithParamInterface<PropertyCase> {
 protected:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }

  std::vector<CCharacter*> Characters() const {
    std::vector<CCharacter*> characters;
    for (CDataObject* child : _scene->GetChildren())
      if (child->IsKindOf(CCharacter::ClassReg())) characters.push_back(static_cast<CCharacter*>(child));
    return characters;
  }
  std::vector<CJoint*> Joints() const {
    std::vector<CJoint*> joints;
    _scene->GetChildrenOfKindRec(joints);
    return joints;
  }
  CJoint* AnyJoint() {
    std::vector<CJoint*> joints = Joints();
    return joints.empty() ? nullptr : joints[static_cast<size_t>(Pick(static_cast<int>(joints.size())))];
  }
  // A joint, a character or the scene.
  CDataObject* AnyParent() {
    std::vector<CCharacter*> characters = Characters();
    const int kind = Pick(4);
    if (kind == 0 || characters.empty()) return _scene;
    if (kind == 1) return characters[static_cast<size_t>(Pick(static_cast<int>(characters.size())))];
    CJoint* joint = AnyJoint();
    return joint ? static_cast<CDataObject*>(joint) : _scene;
  }

  // A scene of two characters with controllers, default data and a keyed animation each.
  void BuildScene() {
    for (const char* name : {"Hero", "Villain"}) {
      CCharacter* character = NewCharacter(name);
      CJoint* hip = Joint("Hip", character, Vec3f(0.f, 1.f, 0.f));
      CJoint* knee = Joint("Knee", hip, Vec3f(0.f, -0.5f, 0.f));
      Joint("Foot", knee, Vec3f(0.f, -0.5f, 0.f));
      Joint("Spine", hip, Vec3f(0.f, 0.3f, 0.f));
      character->BuildCharacterDefaultData();
      character->BuildRigAnimation();
      for (const char* animationName : {"Walk", "Run"}) {
        CAnimation* animation = Make<CAnimation>(animationName, character->GetAnimDummy());
        std::vector<CObject3D*> controllers;
        for (size_t i = 0; i < character->GetControllers().GetCount(); ++i)
          controllers.push_back(character->GetControllers().GetAt(i));
        NewKeyedLayer(animation, {0, 10, 20}, controllers);
        NewKeyedLayer(animation, {0, 20}, controllers);
      }
    }
    Finalize("Build");
    if (GetParam().start == Start::Loaded) {
      _scene = LoadBytes(SaveBytes());
      ASSERT_NE(_scene, nullptr);
    }
  }

  void Edit() {
    // Erasures would leave no controllers in the long run: joints are added when few are left.
    if (Joints().size() < 8) {
      CDataObject* parent = AnyParent();
      Make<CJoint>(QStringLiteral("New %1").arg(++_created),
                   parent == _scene ? Characters().front() : parent);
      return;
    }
    switch (Pick(10)) {
      case 0: {
        CDataObject* parent = AnyParent();
        if (parent != _scene) Make<CJoint>(QStringLiteral("New %1").arg(++_created), parent);
        break;
      }
      case 1:
        if (CJoint* joint = AnyJoint()) joint->Erase();
        break;
      case 2: {
        CJoint* joint = AnyJoint();
        CDataObject* parent = AnyParent();
        if (joint && parent != joint->GetParent() && !joint->IsAncestor(parent)) joint->SetParent(parent);
        break;
      }
      case 3: {
        // Away to the scene and back: the joint becomes its parent's last child.
        CJoint* joint = AnyJoint();
        if (!joint || joint->GetParent() == _scene) break;
        CDataObject* parent = joint->GetParent();
        joint->SetParent(_scene);
        joint->SetParent(parent);
        break;
      }
      case 4:
        if (CJoint* joint = AnyJoint())
          SetMemberValue(joint, CObject3D::__LTM,
                         Mat4f(1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f,
                               static_cast<float>(Pick(9)), 0.5f, 0.f, 1.f));
        break;
      case 5:
        if (CJoint* joint = AnyJoint()) joint->SetName(CAtom(QStringLiteral("Bone %1").arg(Pick(5))));
        break;
      case 6: {
        // Siblings erased in one action.
        CJoint* joint = AnyJoint();
        if (!joint) break;
        std::vector<CJoint*> siblings;
        for (CDataObject* child : joint->GetParent()->GetChildren())
          if (child->IsKindOf(CJoint::ClassReg())) siblings.push_back(static_cast<CJoint*>(child));
        std::shuffle(siblings.begin(), siblings.end(), _random);
        siblings.resize(std::min<size_t>(siblings.size(), 3));
        for (CJoint* sibling : siblings) sibling->Erase();
        break;
      }
      case 7: {
        // Erased and made again under the same parent.
        CJoint* joint = AnyJoint();
        if (!joint) break;
        CDataObject* parent = joint->GetParent();
        const CAtom name = joint->GetName();
        joint->Erase();
        Make<CJoint>(name.GetName(), parent);
        break;
      }
      case 8: {
        // A fixed object of a character moved to another place, sometimes back in the same action.
        std::vector<CCharacter*> characters = Characters();
        if (characters.empty()) break;
        CCharacter* character = characters[static_cast<size_t>(Pick(static_cast<int>(characters.size())))];
        CDataObject* fixed = Pick(2) ? static_cast<CDataObject*>(character->FindRefPose())
                                     : static_cast<CDataObject*>(character->GetRigPseudoAnim());
        CDataObject* parent = AnyParent();
        if (!fixed || parent == fixed->GetParent() || fixed->IsAncestor(parent)) break;
        CDataObject* home = fixed->GetParent();
        fixed->SetParent(parent);
        if (Pick(2)) fixed->SetParent(home);
        break;
      }
      default: {
        // Another joint made and erased in the same action: no trace.
        CDataObject* parent = AnyParent();
        if (parent == _scene) break;
        Make<CJoint>("Passing", parent)->Erase();
        break;
      }
    }
  }

  // Changes the current character, or a character's current animation, or an animation's current
  // layer.
  void ChangeCurrent() {
    std::vector<CCharacter*> characters = Characters();
    if (characters.empty()) return;
    CCharacter* character = characters[static_cast<size_t>(Pick(static_cast<int>(characters.size())))];
    std::vector<CAnimation*> animations;
    if (CDummy* folder = character->GetAnimDummy()) folder->GetChildrenOfKindRec(animations);
    switch (Pick(3)) {
      case 0:
        _scene->SetCurrentCharacter(character);
        break;
      case 1:
        if (!animations.empty())
          character->SetCurrentAnim(
              animations[static_cast<size_t>(Pick(static_cast<int>(animations.size())))]);
        break;
      default:
        if (CAnimation* animation = character->GetCurrentAnim()) {
          const auto& stacks = animation->GetStackList();
          if (stacks.GetCount())
            animation->SetCurrentStack(
                stacks.GetAt(static_cast<size_t>(Pick(static_cast<int>(stacks.GetCount())))));
        }
        break;
    }
  }

  std::mt19937 _random{GetParam().seed};
  int _created = 0;
};

uint32_t LongHistory() {
  return 1000;
}

TEST_P(CharacterUndoProperty, EveryUndoAndRedoGivesTheSavedBytesOfItsState) {
  CUndoRedoManager::SetUndoStackMaxSizeSource(&LongHistory);
  BuildScene();
  CDataObject* document = _scene->GetFileRootObject();
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  // For each action that kept an undo step, the bytes right before and right after it. A change of
  // the current character, animation or layer waits in a step of its own that undo and redo carry
  // along with the next step that modifies the document: undoing that step gives the bytes from
  // right before it, redoing the step below it the bytes from right after that one.
  std::vector<QByteArray> before;
  std::vector<QByteArray> after;
  QByteArray latest = SaveBytes();
  for (int action = 0; action < 200; ++action) {
    const CAtom name(QStringLiteral("Action %1").arg(action));
    const bool current = Pick(6) == 0;
    if (current) {
      ChangeCurrent();
    } else {
      for (int i = 1 + Pick(3); i > 0; --i) Edit();
    }
    manager->FinalizeAction(name, 0);
    const QByteArray bytes = SaveBytes();
    if (manager->GetUndoCmdName(document, 0) == name) {
      ASSERT_FALSE(current) << "a change of the current character, animation or layer kept an undo step";
      before.push_back(latest);
      after.push_back(bytes);
    } else if (!current) {
      ASSERT_EQ(bytes, latest) << "an action without undo step changed the stored document";
    }
    latest = bytes;
  }
  ASSERT_GT(after.size(), 100u);

  for (size_t step = after.size(); step-- > 0;) {
    ASSERT_TRUE(manager->CanUndo(document));
    manager->Undo(document);
    ASSERT_EQ(SaveBytes(), before[step]) << "after undoing step " << step;
  }
  // Below lie only the steps that built the scene.
  EXPECT_NE(manager->GetUndoCmdName(document, 0).GetName().left(7), QStringLiteral("Action "));
  for (size_t step = 0; step < after.size(); ++step) {
    ASSERT_TRUE(manager->CanRedo(document));
    manager->Redo(document);
    ASSERT_EQ(SaveBytes(), after[step]) << "after redoing step " << step;
  }
  EXPECT_FALSE(manager->CanRedo(document));
  CUndoRedoManager::SetUndoStackMaxSizeSource(nullptr);
}

std::vector<PropertyCase> Cases() {
  std::vector<PropertyCase> cases;
  for (Start start : {Start::Built, Start::Loaded})
    for (uint32_t seed = 1; seed <= 40; ++seed) cases.push_back({seed, start});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CharacterUndoProperty, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) {
                           return std::string(info.param.start == Start::Built ? "Built" : "Loaded") +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
