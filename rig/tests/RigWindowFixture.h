#pragma once

// A rig window opened without GL on a host of its own, over the stack-commands scene: the set-up,
// tear-down and per-message refresh that the window tests share. `Dialog` is the window's class.

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <memory>

namespace rigtest {

template <class Dialog>
class RigWindowFixture : public stackcommandstest::StackCommandsFixture {
 protected:
  static void SetUpTestSuite() {
    StackCommandsFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  // Opens the window; with `rigContext` the scene is put in the rig's interface context first.
  // Call it under ASSERT_NO_FATAL_FAILURE.
  void OpenWindow(bool rigContext) {
    if (rigContext) {
      SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
      Finalize("Rig context");
    }
    _host = std::make_unique<CControlHost>();
    _window = static_cast<Dialog*>(Dialog::DialogReg.CreateDialog(_host->GetRoot()));
    ASSERT_NE(_window, nullptr);
  }
  void TearDown() override {
    _host.reset();
    CPreferences::Release();
    StackCommandsFixture::TearDown();
  }
  // What the interface does after each message: the command closed, the windows refreshed.
  void Refresh() {
    CUserActionManager::Get()->AfterMessage();
    CDialogManager::Get()->OnAfterCommand();
    _window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }

  std::unique_ptr<CControlHost> _host;
  Dialog* _window = nullptr;
};

}  // namespace rigtest
