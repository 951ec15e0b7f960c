// The Spinner's face-drawer button: offered only for a selected face controller whose mesh has
// stored faces; a click opens the faces window in the blendshape face mode, a second click closes
// it, and a faces window closed by other means leaves the button released.

#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/FacesThumbnailDialog.h"
#include "mesh/BlendshapePointOfViewActions.h"
#include "mesh/Mesh.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests call the drawer behaviour's own methods instead of sending mouse events, and then read
// the result from the button, the dialog manager and the preferences. The mesh is a single
// triangle that starts without a stored face, so each test adds the faces it needs.
class SpinnerFaceDrawerTest : public meshtest::MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    _character = NewCharacter("Hero");
    _face = NewMesh("Face", 3, {{0, 1, 2}}, _character);
    _controller = Make<CBlendshapeFaceController>("Brow", _character);
    // This links the controller to the mesh on which the tests later store faces; the faces window
    // must find the same mesh from the selection alone.
    SetMemberValue(_controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(_face));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
    _host = std::make_unique<CControlHost>();
    // The button goes to the host's root and the behaviour to the button, so the fixture keeps
    // plain pointers to both and deletes neither.
    _button = new CRenderSpinnerButtonCorolla(_host->GetRoot(), CLocalString(654),
                                              QStringLiteral("Spin_But_ADDFACE.png"));
    _drawer = new CSpinnerBlendshapeOpenBoxFaceDrawerBehavior(_button);
    _button->SetBehavior(_drawer);
  }
  void TearDown() override {
    // The controls go before the dialog manager is released; from here on _button and _drawer must
    // not be used.
    _host.reset();
    // Opening the faces window switches the Spinner's mode, so it is put back to 0 here.
    SetMemberValue(_preferences, CSpinnerPreferences::__Mode, int32_t(0));
    CDialogManager::Release();
    MeshFixture::TearDown();
  }
  void SelectController() {
    CSelection::SelectObject(_controller);
    Finalize("Select");
  }

  CCharacter* _character = nullptr;
  CMesh* _face = nullptr;
  CBlendshapeFaceController* _controller = nullptr;
  CSpinnerPreferences* _preferences = nullptr;
  std::unique_ptr<CControlHost> _host;
  CRenderSpinnerButtonCorolla* _button = nullptr;
  CSpinnerBlendshapeOpenBoxFaceDrawerBehavior* _drawer = nullptr;
};

// The steps build on each other: no selection, then a controller whose mesh has no face, then the
// same controller after one face is stored.
TEST_F(SpinnerFaceDrawerTest, OfferedOnlyForAFaceControllerWithStoredFaces) {
  EXPECT_FALSE(_drawer->IsAvailable()) << "nothing selected";
  SelectController();
  EXPECT_FALSE(_drawer->IsAvailable()) << "no stored face";
  CActionCreateBlendshapeFace::PublicExecute(_face);
  Finalize("Face");
  EXPECT_TRUE(_drawer->IsAvailable());
  // The refresh is called by hand before the button's disabled state is read.
  _button->OnRefresh();
  EXPECT_FALSE(_button->IsDisabled());
}

TEST_F(SpinnerFaceDrawerTest, AClickOpensTheFacesWindowAndASecondClickClosesIt) {
  SelectController();
  CActionCreateBlendshapeFace::PublicExecute(_face);
  Finalize("Face");
  EXPECT_FALSE(_button->IsPushed());
  _drawer->OnDrop(false);
  EXPECT_FALSE(CFacesThumbnailDialog::IsOpen()) << "a release outside";

  _drawer->OnDrop(true);
  ASSERT_TRUE(CFacesThumbnailDialog::IsOpen());
  EXPECT_TRUE(_button->IsPushed());
  EXPECT_EQ(_preferences->GetMode(), CSpinnerPreferences::ModeBlendshapeFace);
  // The grid shows the face of the selected controller's mesh and follows the faces stored later.
  auto* grid = dynamic_cast<CFacesThumbnailDialog*>(
      CDialogManager::Get()->FindDialog(&CFacesThumbnailDialog::DialogReg));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetMesh(), static_cast<CObject3D*>(_face));
  // One face has been stored so far, hence one thumbnail; the second face below must bring the
  // open window to 2 without reopening it.
  EXPECT_EQ(grid->GetThumbnails().size(), 1u);
  CActionCreateBlendshapeFace::PublicExecute(_face);
  Finalize("Second face");
  EXPECT_EQ(grid->GetThumbnails().size(), 2u);
  _drawer->OnDrop(true);
  // The closing is checked only after the host has run DestroyControls, and grid must not be used
  // any more.
  _host->DestroyControls();
  EXPECT_FALSE(CFacesThumbnailDialog::IsOpen());
  EXPECT_FALSE(_button->IsPushed());

  // A faces window the user closes with its own button is no longer the drawer's.
  _drawer->OnDrop(true);
  // The window is looked up again because this is a new one, opened by the third click.
  CRenderDialog* open = CDialogManager::Get()->FindDialog(&CFacesThumbnailDialog::DialogReg);
  ASSERT_NE(open, nullptr);
  open->DestroyWindow();
  _host->DestroyControls();
  EXPECT_FALSE(_button->IsPushed());
  // If the drawer still counted the closed window as its own, this click would be taken as a
  // closing one and open nothing.
  _drawer->OnDrop(true);
  EXPECT_TRUE(CFacesThumbnailDialog::IsOpen()) << "the next click opens a new one";
}

}  // namespace
