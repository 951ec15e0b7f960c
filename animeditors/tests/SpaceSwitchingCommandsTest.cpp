// The space-switching dialog's commands and guards: the key command re-spaces the selected
// controllers' keys keeping their poses, the IK rule refuses switches that would tear a chain, and
// the loop check undoes a change that makes a controller follow its own descendant.

#include "animation/SpaceSwitchingDialog.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "animeditors/SpaceSwitchingActions.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/FileObject.h"
#include "rig/ControllerIK.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_access.hpp>

namespace {

class SpaceSwitchingCommandsTest : public scenetest::SpaceSwitchFixture {
 public:
  void SetUp() override {
    SpaceSwitchFixture::SetUp();
    // The hand keyed at 0 and 10 on the top layer, in its parent's space, turned at 10.
    SetKey(_hand, _top, 0, Move(1.f, 2.f, 0.f));
    SetKey(_hand, _top, 1, Turn(0.4f, Vec3f(1.f, 1.f, 0.f), Vec3f(1.f, 2.f, 3.f)));
    SetKey(_hip, _top, 0, Move(0.f, 1.f, 0.f));
    _walk->SetCurrentStack(_top);
    Finalize("Keys");
    Follow(_hero);
  }
  void TearDown() override {
    CDialogManager::Release();
    SpaceSwitchFixture::TearDown();
  }
  void Follow(CCharacter* character) {
    _scene->SetCurrentCharacter(character);
    MakeCurrent();
    CDialogManager::Get()->Init();
    CDialogManager::Get()->OnAfterCommand();
  }
  static void Modify(CObject3D* space) {
    CActionModifySpaceSwitchingKey action;
    action.Execute(CParamList(1, new CParameterDirect<CObject3D*>(space)), nullptr);
  }
  Mat4f At(CObject3D* object, int frame) const { return object->GetAnimGTT(_walk, frame).matrix; }
  static float Distance(const Mat4f& a, const Mat4f& b) {
    float largest = 0.f;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) largest = std::max(largest, std::abs(a[c][r] - b[c][r]));
    return largest;
  }
  static std::vector<QString> LogSince(size_t first) {
    CLogProgressManager::Get()->Flush();
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    return std::vector<QString>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                all.end());
  }
  static size_t LogCount() {
    CLogProgressManager::Get()->Flush();
    return CLogProgressManager::Get()->GetMessages().size();
  }
};

// "Parent" stores no space, "Character" the character; on an absolute layer the hand keeps its
// pose at the key, and a second run (two requested objects) changes nothing more. On an additive
// layer the key keeps its rotation and scale and its move is re-expressed in the new space's axes:
// the spaces here only move, so the value stays.
TEST_F(SpaceSwitchingCommandsTest, TheKeyCommandReSpacesTheSelectedKeysKeepingThePose) {
  for (bool additive : {false, true}) {
    SCOPED_TRACE(additive ? "additive" : "absolute");
    if (additive) {
      _top->ModifyFlags(CAnimStack::FlagAdditive, 0);
      Finalize("Additive");
    }
    CSelection::SelectObject(_hand);
    Finalize("Select");
    CDialogManager::Get()->OnAfterCommand();
    const Mat4f before = At(_hand, 0);
    const CMRSKey value = Track(_hand, _top)->GetKeyMRS(0)->GetMRS();
    for (CObject3D* space : std::vector<CObject3D*>{_hero, _prop, nullptr}) {
      SCOPED_TRACE(space ? space->GetName().GetName().toStdString() : "Parent");
      for (int run = 0; run < 2; ++run) {
        Modify(space);
        Finalize("Re-space");
        const CKeyMRS* key = Track(_hand, _top)->GetKeyMRS(0);
        EXPECT_EQ(key->GetSpace(), space);
        if (additive)
          EXPECT_TRUE(CMRSKey::IsEqual(key->GetMRS(), value));
        else
          EXPECT_LT(Distance(At(_hand, 0), before), 1e-5f);
      }
    }
    // The key at 10 was not selected: still in its parent's space.
    EXPECT_EQ(Track(_hand, _top)->GetKeyMRS(1)->GetSpace(), nullptr);
    CSelection::DeselectObject(_hand);
    Finalize("Deselect");
  }
}

// Making the hip follow the hand (its own descendant) cannot be evaluated: the check undoes the
// change, says why, and leaves every character's animation and the frame as they were.
TEST_F(SpaceSwitchingCommandsTest, TheLoopCheckUndoesAChangeThatFollowsADescendant) {
  CAnimation* otherBefore = _other->GetCurrentAnim();
  CAnimation* second = Make<CAnimation>("Run", _other->GetAnimDummy());
  NewKeyedLayer(second, {0, 5}, {});
  Finalize("Second animation");
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  document->SetCurrentFrame(7);

  EXPECT_FALSE(CSpaceSwitchingDialog::CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(false));
  Finalize("No loop");

  const CMRSKey stored = Track(_hip, _top)->GetKeyMRS(0)->GetMRS();
  CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(_hand, {0}, {Track(_hip, _top)}, nullptr, true, nullptr);
  ASSERT_EQ(Track(_hip, _top)->GetKeyMRS(0)->GetSpace(), _hand);
  const size_t lines = LogCount();
  EXPECT_TRUE(CSpaceSwitchingDialog::CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(false));
  Finalize("Loop");
  EXPECT_EQ(Track(_hip, _top)->GetKeyMRS(0)->GetSpace(), nullptr);
  EXPECT_TRUE(CMRSKey::IsEqual(Track(_hip, _top)->GetKeyMRS(0)->GetMRS(), stored));
  const std::vector<QString> log = LogSince(lines);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().contains("hierachical / space loop")) << log.back().toStdString();
  EXPECT_EQ(_hero->GetCurrentAnim(), _walk);
  EXPECT_EQ(_other->GetCurrentAnim(), otherBefore);
  EXPECT_EQ(document->GetCurrentFrame(), 7);
}

// A chain joint may not switch at all; an IK controller, the chain root and their ancestors may
// not take a space of another character, but may within their own.
TEST_F(SpaceSwitchingCommandsTest, TheIKRuleRefusesSwitchesThatTearAChain) {
  CControllerIK* ik = CControllerIK::Create_();
  ik->SetParent(_hero);
  ik->Init(_spine, _hand);
  Finalize("IK");
  CDialogManager::Get()->OnAfterCommand();
  const struct {
    const char* name;
    CObject3D* selected;
    CCharacter* target;
    const char* text;
  } cases[] = {
      {"chain joint, own character", _hand, _hero, "a joint of an ik / rf chain"},
      {"IK controller, other character", ik, _other,
       "an ik / rf controller or an ancestor of an ik / rf controller"},
      {"IK controller, own character", ik, _hero, nullptr},
      {"ancestor of the chain root, other character", _hip, _other, "an ik / rf chain root or an ancestor"},
      {"ancestor of the chain root, own character", _hip, _hero, nullptr},
      {"not in a chain, other character", _prop, _other, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSelection::SelectObject(c.selected);
    Finalize("Select");
    const size_t lines = LogCount();
    const bool refused =
        CSpaceSwitchingDialog::IsControllerToBeSpaceSwitchedInConflictWithIkController(c.target, nullptr);
    const std::vector<QString> log = LogSince(lines);
    EXPECT_EQ(refused, c.text != nullptr);
    if (c.text) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_TRUE(log[0].startsWith("Error / ")) << log[0].toStdString();
      EXPECT_TRUE(log[0].contains(c.text)) << log[0].toStdString();
    } else {
      EXPECT_TRUE(log.empty());
    }
    CSelection::DeselectObject(c.selected);
    Finalize("Deselect");
  }
}

}  // namespace
