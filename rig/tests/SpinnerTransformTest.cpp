// The Spinner's angle drags on rig controller keys: the foot's roll, twist and bank snap to 0 near
// it and stay within the scene's limits, the pole turns by the drag and remembers a right-button
// drag until the solve, only the selected keys change (the first key without a key selection), and each drag
// is undone at once.

#include "animation/AnimStackSelection.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "rig/ActionSpinnerTransform.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <vector>

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

class SpinnerTransformTest : public rigtest::ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    CSelection::SelectObject(_foot);
    Finalize("Select");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
  }
  void TearDown() override {
    CActionSpinnerTransform::_clickFlag = 1;
    CDialogManager::Release();
    ReverseFootFixture::TearDown();
  }

  // The drag, its undo step closed unless `close` is false.
  template <class Action>
  void Drag(int type, float amount, bool close = true) {
    Action action;
    action.Execute(CParamList(6, new CParameterDirect<CScene*>(_scene), new CParameterDirect<int>(0),
                              new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(type),
                              new CParameterDirect<float>(amount), new CParameterDirect<unsigned char>(0)),
                   nullptr);
    if (close) Finalize("Drag");
  }
  CKeyReverseFoot* Key(uint32_t key) const {
    return _foot->GetReverseFootTrack(_stack)->GetKeyReverseFoot(key);
  }
  void SelectKeys(const std::vector<uint8_t>& keys) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_stack);
    selection->SetSelectionArray(keys);
    Finalize("Key selection");
  }
};

TEST_F(SpinnerTransformTest, FootAnglesSnapToZeroAndStayWithinTheSceneLimits) {
  const struct {
    const char* name;
    int type;
    float start, amount, expected;
  } cases[] = {
      {"roll ending within the snap threshold", 0, 0.2f, -0.15f, 0.f},
      {"roll just outside it", 0, 0.f, 6.f * kDegToRad, 6.f * kDegToRad},
      {"roll beyond the full roll", 0, 1.f, 1.f, 85.f * kDegToRad},
      {"roll back beyond its maximum", 0, -0.5f, -1.f, -60.f * kDegToRad},
      {"twist beyond its maximum", 1, 0.f, -2.f, -60.f * kDegToRad},
      {"bank within its limits", 2, 0.3f, 0.2f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKeyReverseFoot* key = Key(0);
    float* angle = c.type == 0 ? &key->RollAngle : c.type == 1 ? &key->TwistAngle : &key->BankAngle;
    *angle = c.start;
    Drag<CActionSpinnerReverseFoot>(c.type, c.amount);
    key = Key(0);
    angle = c.type == 0 ? &key->RollAngle : c.type == 1 ? &key->TwistAngle : &key->BankAngle;
    EXPECT_NEAR(*angle, c.expected, 1e-6f);
    *angle = 0.f;
  }
}

TEST_F(SpinnerTransformTest, OnlyTheSelectedKeysTurnAndTheFirstOneWithoutSelection) {
  Drag<CActionSpinnerReverseFoot>(0, 0.5f);
  EXPECT_FLOAT_EQ(Key(0)->RollAngle, 0.5f);
  EXPECT_FLOAT_EQ(Key(1)->RollAngle, 0.f);
  SelectKeys({0, 1, 1, 0});
  Drag<CActionSpinnerReverseFoot>(2, 0.4f);
  EXPECT_FLOAT_EQ(Key(0)->BankAngle, 0.f);
  EXPECT_FLOAT_EQ(Key(1)->BankAngle, 0.4f);
  EXPECT_FLOAT_EQ(Key(2)->BankAngle, 0.4f);
  // An unknown angle changes nothing.
  Drag<CActionSpinnerReverseFoot>(7, 0.4f);
  EXPECT_FLOAT_EQ(Key(1)->BankAngle, 0.4f);
  EXPECT_FLOAT_EQ(Key(1)->RollAngle, 0.f);
  Undo(_character);
  Undo(_character);
  EXPECT_FLOAT_EQ(Key(1)->BankAngle, 0.f);
  EXPECT_FLOAT_EQ(Key(2)->BankAngle, 0.f);
}

TEST_F(SpinnerTransformTest, PoleTurnsByTheDragAndRemembersTheRightButton) {
  const struct {
    int clickFlag;
    bool rightFlag;
    // A right-button drag asks, a left one withdraws; a rotate-ball drag leaves the flag as it is
    // (the previous step's solve has consumed it).
  } drags[] = {{4, true}, {1, false}, {2, false}};
  float pole = Key(0)->PoleAngle;
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.clickFlag);
    CActionSpinnerTransform::_clickFlag = drag.clickFlag;
    Drag<CActionSpinnerPoleVectorRF>(0, 0.25f, false);
    pole += 0.25f;
    EXPECT_FLOAT_EQ(Key(0)->PoleAngle, pole);
    // The request is read, and consumed, by the solve when the step closes.
    EXPECT_EQ((Key(0)->Flags & CKeyIK::FlagKeepEndRotation) != 0, drag.rightFlag);
    Finalize("Drag");
  }
  // The IK pole command leaves reverse feet to their own command.
  Drag<CActionSpinnerPoleVectorIK>(0, 0.25f);
  EXPECT_FLOAT_EQ(Key(0)->PoleAngle, pole);
  Undo(_character);
  EXPECT_FLOAT_EQ(Key(0)->PoleAngle, pole - 0.25f);
}

TEST_F(SpinnerTransformTest, NothingWithoutACurrentLayer) {
  CDialogManager::Get()->SetCurrentStack(nullptr);
  Drag<CActionSpinnerReverseFoot>(0, 0.5f);
  EXPECT_FLOAT_EQ(Key(0)->RollAngle, 0.f);
}

}  // namespace
