// The Stacker's create and delete buttons on the recording engine: they take the frame picture of
// the dialog whatever image they showed.
#include "animation/AnimStack.h"
#include "animeditors/StackerDialog.h"
#include "objectmodel/Atom.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/tests/AnimEditorScene.h"
#include "scene/Joint.h"
#include "tests/support/NamedObject.h"
#include "tests/support/RecordingEngine.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The selection hooks set in SetUp capture nothing, so they read the selected object from here.
// SetUp points it at the hand and TearDown clears it before the scene goes.
const CDataObject* s_selected = nullptr;

// Hero (Hip > Hand) with its current animation "Walk"; the hand is the selected controller.
class StackerButtons : public testing::Test, public AnimEditorScene {
 protected:
  static void SetUpTestSuite() { SetUpSuite(); }
  static void TearDownTestSuite() { TearDownSuite(); }
  // SetUp reads _hand right after SetUpScene, so the joint has to exist by then.
  void AddJoints() override { _hand = pomtest::MakeNamed<CJoint>("Hand", _hip); }

  void SetUp() override {
    SetUpScene();
    ObjectModelHooks().isSelected = [](const CDataObject* o) { return o == s_selected; };
    ObjectModelHooks().isLastSelected = [](const CDataObject* o) { return o == s_selected; };
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    s_selected = _hand;
    // The dialog manager hears of the selection and the finished command before the test builds
    // its dialog, and only after the hooks and s_selected are in place.
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
    _host = std::make_unique<CControlHost>();
  }

  void TearDown() override {
    // The host goes before the scene. Left to the fixture's destructor, its controls would outlive
    // the scene they were built on.
    _host.reset();
    s_selected = nullptr;
    TearDownScene();
  }

  // As a member it is in place before SetUp and lasts until after TearDown, so building and
  // removing the scene and the host both happen within its lifetime.
  RecordingEngineScope _recording;
  std::unique_ptr<CControlHost> _host;
  CJoint* _hand = nullptr;
};

TEST_F(StackerButtons, TakeTheFramePicture) {
  CAnimStack* layer = NewLayer({0, 10}, RGBAi{40, 60, 120, 255}, false);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layer"), 0);
  auto* dialog = new CStackerDialog(_host->GetRoot());
  // Without these checks a missing default image would equal the null that texture starts with
  // below, and the comparison could pass with no picture at all.
  ASSERT_NE(dialog->GetDefaultButtonImage(), nullptr);
  ASSERT_NE(dialog->GetAudioButtonImage(), nullptr);
  CRenderButtonStampBox* create = dialog->GetCreateButton();
  // The create button first gets a different image, so finding the default one afterwards shows
  // that the update replaced it. The delete button keeps what the dialog gave it.
  create->UpdateImageFile(dialog->GetAudioButtonImage());
  layer->StackerDialogUpdateButtons(dialog, create, dialog->GetDeleteButton());
  for (CRenderButtonStampBox* button : {create, dialog->GetDeleteButton()}) {
    InterfaceTexture* texture = nullptr;
    button->GetMainTexture(texture);
    EXPECT_EQ(texture, dialog->GetDefaultButtonImage());
  }
}

}  // namespace
