// The time bar's curve-editor column with the curve editor shown, and its two play buttons (the
// play switch in both loop modes), drawn on a real context and compared with their golden picture.

#include "animeditors/TimelineButtons.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/gltests/AnimEditorFixture.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <memory>

namespace {

using E = CInterfaceDrawEngine;

// Builds everything the buttons read before any of them exists: the scene's curve editor flag, the
// dialog manager's idea of the current scene, and the host whose root the buttons hang from. A
// test creates its buttons on that root, refreshes them and then draws them itself.
class TimelineButtonsGL : public AnimEditorGL {
 protected:
  void SetUp() override {
    AnimEditorGL::SetUp();
    SetMemberValue(_scene, CScene::__CurveboardForeground, true);
    // The flag change is closed as a finished action before the dialog manager is notified. The
    // test's first assertion checks that the manager's current scene is this one, since the
    // buttons would otherwise be refreshed against another scene or none.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    // Source-alpha blending mixes the see-through parts of the button images with the cleared
    // background.
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
  }
  void TearDown() override {
    // The host goes before the preferences and the scene. Releasing the preferences also drops the
    // play mode that the test wrote there.
    _host.reset();
    CPreferences::Release();
    AnimEditorGL::TearDown();
  }
  // The grab arrives bottom row first, so it is flipped vertically to match the golden picture.
  QImage Grab() { return GrabHost().mirrored(false, true); }

  std::unique_ptr<CControlHost> _host;
};

TEST_F(TimelineButtonsGL, CurveColumnAndPlayButtons) {
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), _scene);
  auto* column = new CRenderButtonCurves(_host->GetRoot(), CLocalString(705),
                                         QStringLiteral("TimeLine_But_CURVES%1.png"), QString());
  column->MoveWindow(20, 20);
  auto* play = new CRenderButtonPlaySwitch(CRenderButtonPlay::PlayAnimation, _host->GetRoot(),
                                           CLocalString(716), QStringLiteral("TimeLine_But_PLAY_ANIM.png"),
                                           QStringLiteral("TimeLine_But_PLAY_ANIM_Pushed.png"),
                                           QStringLiteral("TimeLine_But_PLAY_ANIM_Aux.png"),
                                           QStringLiteral("TimeLine_But_PLAY_ANIM_Aux_Pushed.png"));
  play->MoveWindow(80, 20);
  auto* looping = new CRenderButtonPlaySwitch(CRenderButtonPlay::PlayAnimation, _host->GetRoot(),
                                              CLocalString(716), QStringLiteral("TimeLine_But_PLAY_ANIM.png"),
                                              QStringLiteral("TimeLine_But_PLAY_ANIM_Pushed.png"),
                                              QStringLiteral("TimeLine_But_PLAY_ANIM_Aux.png"),
                                              QStringLiteral("TimeLine_But_PLAY_ANIM_Aux_Pushed.png"));
  looping->MoveWindow(110, 20);
  auto* range = new CRenderButtonPlay(CRenderButtonPlay::PlayTimeBarRange, _host->GetRoot(),
                                      CLocalString(717), QStringLiteral("TimeLine_But_PLAY_RANGE.png"),
                                      QStringLiteral("TimeLine_But_PLAY_RANGE_Pushed.png"));
  range->MoveWindow(140, 20);
  // A missing image stops the test here, before a null texture is drawn.
  ASSERT_NE(column->GetButton(CRenderButtonCurves::ButtonClose)->GetTexture(), nullptr);
  ASSERT_NE(play->GetTexture(), nullptr);

  // The order matters: both play switches are built with the same arguments and differ only in the
  // preference in force at their refresh. The first is refreshed under the initial mode and shows
  // pair 0, the second after the mode becomes 1 and shows pair 1. Refreshing the first one again
  // after the change would lose the contrast.
  column->OnRefresh();
  play->OnRefresh();
  SetMemberValue(CPreferences::Get()->GetPrefNode<CGeneralPreferences>(), CGeneralPreferences::__PlayAnimMode,
                 uint8_t{1});
  looping->OnRefresh();
  EXPECT_EQ(play->GetShownPair(), 0);
  EXPECT_EQ(looping->GetShownPair(), 1);

  // Rectangle edges are inclusive, hence the minus one on both sides.
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  column->Render();
  play->Render();
  looping->Render();
  range->Render();
  const QImage image = Grab();
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("timeline-buttons.png")));
}

}  // namespace
