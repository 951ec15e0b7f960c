// The selected controllers of the character the interface follows, as the time bar asks for them
// to tint the switch keys of the selection.

#include "app/selection/Selection.h"
#include "animation/SpaceSwitchingDialog.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

namespace {

class SelectedControllersTest : public scenetest::SpaceSwitchFixture {
 public:
  void Follow(CCharacter* character) {
    _scene->SetCurrentCharacter(character);
    MakeCurrent();
    CDialogManager::Get()->Init();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), character);
  }

  static std::vector<CObject3D*> Selected(std::vector<CObject3D*> start = {}) {
    CSpaceSwitchingDialog::GetSelectedControllersOfCurrentCharacter(start);
    return start;
  }
};

TEST_F(SelectedControllersTest, TheCurrentCharactersSelectedControllersInControllerOrder) {
  // Selected hand first, then the hip, then a controller of the other character.
  CSelection::SelectObject(_hand);
  CSelection::SelectObject(_hip);
  CSelection::SelectObject(_root);
  Finalize("Select");
  // Without a current character nothing is added.
  EXPECT_TRUE(Selected().empty());

  Follow(_hero);
  ASSERT_LT(_hip->GetControllerIndex(), _hand->GetControllerIndex());
  EXPECT_EQ(Selected(), (std::vector<CObject3D*>{_hip, _hand}));
  // The list is appended to, not replaced.
  EXPECT_EQ(Selected({_prop}), (std::vector<CObject3D*>{_prop, _hip, _hand}));

  Follow(_other);
  EXPECT_EQ(Selected(), (std::vector<CObject3D*>{_root}));
  CSelection::DeselectObject(_root);
  Finalize("Deselect");
  EXPECT_TRUE(Selected().empty());
}

}  // namespace
