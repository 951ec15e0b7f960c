// The Spinner's preference node: defaults, what a restart keeps and resets, the frame of each mode
// and the pivot switch of the current character's transform mode.
#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <gtest/gtest.h>

namespace {

int s_characterMode = 0;

class SpinnerPreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    CPreferences::Release();
    PreferencesHooks() = CPreferencesHooks();
    _node = CSpinnerPreferences::Find();
    ASSERT_NE(_node, nullptr);
  }
  void TearDown() override {
    CPreferences::Release();
    PreferencesHooks() = CPreferencesHooks();
  }

  CSpinnerPreferences* _node = nullptr;
};

TEST_F(SpinnerPreferencesTest, RegisteredUnderOrderKeySevenWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(7.0f), 1u);
  EXPECT_EQ(registrations.at(7.0f)->GetDataObjectReg(), CSpinnerPreferences::ClassReg());
  EXPECT_EQ(_node->GetLabel().GetId(), 430);
  EXPECT_EQ(_node->GetMode(), 0);
  EXPECT_EQ(_node->GetTransformMode(), 1);
  EXPECT_EQ(_node->GetPivotMask(), 10u);
  EXPECT_FLOAT_EQ(_node->GetCompensatedScaleCoef(), 0.5f);
  EXPECT_FALSE(_node->GetMoveDiscrete() || _node->GetRotateDiscrete() || _node->GetScaleDiscrete());
  EXPECT_FLOAT_EQ(_node->GetMoveStep(), 0.1f);
  EXPECT_FLOAT_EQ(_node->GetRotateStep(), 45.f);
  EXPECT_FLOAT_EQ(_node->GetScaleStep(), 0.5f);
  for (int mode = 0; mode < CSpinnerPreferences::ModeCount; ++mode)
    EXPECT_EQ(_node->GetOrientation(mode), 0u);
  EXPECT_FALSE(_node->GetStickyAim() || _node->GetStickySecondAxis() ||
               _node->GetStickySecondAxisKeepDirection());
}

TEST_F(SpinnerPreferencesTest, RestartKeepsTheStoredMembersAndResetsModePivotsAndWorldScale) {
  SetMemberValue(_node, CSpinnerPreferences::__Mode, int32_t(4));
  SetMemberValue(_node, CSpinnerPreferences::__TransformMode, int32_t(7));
  SetMemberValue(_node, CSpinnerPreferences::__CompensatedScaleCoef, 0.25f);
  SetMemberValue(_node, CSpinnerPreferences::__StickyAim, true);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxisKeepDirection, true);
  SetMemberValue(_node, CSpinnerPreferences::__RotateDiscrete, true);
  SetMemberValue(_node, CSpinnerPreferences::__RotateStep, 15.f);
  _node->SetPivotValue(1, true);
  _node->SetPivotValue(2, false);
  EXPECT_EQ(_node->GetPivotMask(), 9u);
  {
    CAccessor<CMemberStructAtom<std::array<SpinnerModeOptions, 9>>> options(
        _node, CSpinnerPreferences::__OptionsArray);
    options.Value()[0].Flags = SpinnerModeOptions::FlagWorld;
    options.Value()[1].Flags = SpinnerModeOptions::FlagScreen;
    options.Value()[2].Flags = SpinnerModeOptions::FlagWorld;
    options.Value()[4].Flags = SpinnerModeOptions::FlagWorld | SpinnerModeOptions::FlagMRSFocus;
  }
  CPreferences::Get()->OnDestroy();
  CPreferences::Release();

  _node = CSpinnerPreferences::Find();
  ASSERT_NE(_node, nullptr);
  EXPECT_EQ(_node->GetMode(), 0);
  EXPECT_EQ(_node->GetTransformMode(), 1);
  EXPECT_FLOAT_EQ(_node->GetCompensatedScaleCoef(), 0.25f);
  EXPECT_TRUE(_node->GetStickyAim());
  EXPECT_FALSE(_node->GetStickySecondAxis());
  EXPECT_TRUE(_node->GetStickySecondAxisKeepDirection());
  EXPECT_TRUE(_node->GetRotateDiscrete());
  EXPECT_FLOAT_EQ(_node->GetRotateStep(), 15.f);
  EXPECT_EQ(_node->GetPivotMask(), 10u);
  EXPECT_EQ(_node->GetOrientation(0), CSpinnerPreferences::OrientationWorld);
  EXPECT_EQ(_node->GetOrientation(1), CSpinnerPreferences::OrientationScreen);
  EXPECT_EQ(_node->GetOrientation(2), CSpinnerPreferences::OrientationLocal);
  EXPECT_EQ(_node->GetOptionsArray()[4].Flags, uint32_t(SpinnerModeOptions::FlagMRSFocus));
}

TEST_F(SpinnerPreferencesTest, PivotFollowsTheCurrentCharacterTransformMode) {
  EXPECT_FALSE(_node->IsPivotOn()) << "without the hook that names the current character";
  PreferencesHooks().currentCharacterTransformMode = [] { return s_characterMode; };
  // Whatever an earlier test stored.
  SetMemberValue(_node, CSpinnerPreferences::__StickyAim, false);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxis, true);
  SetMemberValue(_node, CSpinnerPreferences::__StickySecondAxisKeepDirection, false);
  const struct {
    int characterMode;
    bool pivot;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characterMode);
    s_characterMode = c.characterMode;
    EXPECT_EQ(_node->IsPivotOn(), c.pivot);
    EXPECT_EQ(_node->GetTransformFlags(), (c.pivot ? 1 : 0) | 4);
  }
}

}  // namespace
