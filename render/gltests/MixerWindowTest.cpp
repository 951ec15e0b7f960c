// The Mixer window drawn on a real context with three layers (additive, hidden, sound), compared
// with its golden picture: the command buttons above the rows, each row's show switch (an ear for
// the sound layer), edit-lock switch (none for the sound layer), name and weight slider.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/MixerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "audio/AnimStackAudio.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/gltests/AnimEditorFixture.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/InterfaceManager.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <memory>

namespace {

using E = CInterfaceDrawEngine;

class MixerWindowGL : public AnimEditorGL {
 protected:
  void SetUp() override {
    AnimEditorGL::SetUp();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
  }
  void TearDown() override {
    _host.reset();
    AnimEditorGL::TearDown();
  }
  QImage Grab() { return GrabHost().mirrored(false, true); }

  std::unique_ptr<CControlHost> _host;
};

TEST_F(MixerWindowGL, ThreeLayers) {
  CAnimStack* additive = NewLayer({0, 10}, RGBAi{40, 60, 120, 255});
  CAnimStack* hidden = NewLayer({0, 10}, RGBAi{230, 200, 90, 255});
  CAnimStack* sound = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_walk, sound, static_cast<int>(_walk->GetStackList().GetCount()), 0,
                         QStringLiteral("Sound"));
  additive->SetName(CAtom("Arms"));
  hidden->SetName(CAtom("Legs"));
  additive->ModifyFlags(CAnimStack::FlagAdditive, 0);
  hidden->ModifyFlags(0, CAnimStack::FlagVisible);
  SetMemberValue(additive, CAnimStack::__Opacity, 0.75f);
  SetMemberValue(hidden, CAnimStack::__Opacity, 0.3f);
  SetMemberValue(sound, CAnimStack::__Opacity, 1.f);
  _walk->SetCurrentStack(additive);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
  CDialogManager::Get()->OnSelectionChanged();
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _walk);

  auto* mixer = dynamic_cast<CMixerDialog*>(CMixerDialog::DialogReg.CreateDialog(_host->GetRoot()));
  ASSERT_NE(mixer, nullptr);
  // As wide as the tool windows are in the program.
  mixer->ResizeWindow(CRenderEngine::ControlWindowWidth, mixer->GetLocalRect().Height());
  CInterfaceManager::Get()->UpdatePlacement(mixer);
  mixer->MoveWindow(20, 20);
  _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
  CStackerListCtrl* list = mixer->GetList();
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetEditButtons()[2], nullptr);
  EXPECT_FALSE(mixer->GetCreateButton()->IsDisabled());
  _host->GetRoot()->RefreshAll();
  // The window's cached picture is drawn with the host's projection again.
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  mixer->Render();
  const QImage image = Grab();
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("mixer-window.png")));
}

}  // namespace
