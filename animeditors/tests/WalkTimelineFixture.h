#pragma once
// A scene in the animation context with the character Hero current and its animation Walk current,
// the dialog manager following it, for the tests of the time bar; layers of Walk are added with
// their time entries and key selection. The dialog manager and the preferences are released after
// each test.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <vector>

class WalkTimelineFixture : public ActionTest {
 public:
  using Times = std::vector<int32_t>;
  using Bytes = std::vector<uint8_t>;

 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _scene = Make<CScene>(QStringLiteral("Scene"));
    _document->SetScene(_scene);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _hero = Make<CCharacter>(QStringLiteral("Hero"), _scene);
    _walk = Make<CAnimation>(QStringLiteral("Walk"), _hero->GetAnimDummy());
    _hero->SetCurrentAnim(_walk);
    _scene->SetCurrentCharacter(_hero);
    CloseSetUpStep();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _walk);
  }
  void TearDown() override {
    CDialogManager::Release();
    CPreferences::Release();
    ActionTest::TearDown();
  }

  // A new layer of "Walk" with entries at `times` (the last one closing), made the current layer;
  // with `selected`, its key selection.
  CAnimStack* Layer(const Times& times, const Bytes& selected = {}, bool loop = false, bool hidden = false) {
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, _walk);
    layer->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) layer->TimeArraySetKeyTime(i, times[i]);
    if (loop) layer->ModifyFlags(CAnimStack::FlagLoop, 0);
    if (hidden) layer->ModifyFlags(0, CAnimStack::FlagVisible);
    _walk->SetCurrentStack(layer);
    if (!selected.empty()) {
      auto* selection = CAnimStackSelection::Create_();
      selection->SetParent(layer);
      selection->SetSelectionArray(selected);
    }
    CloseSetUpStep();
    CDialogManager::Get()->SetCurrentStack(layer);
    return layer;
  }

  void SetNow(int time) {
    _scene->SetCurrentTimeOnTimeLine(time);
    CloseSetUpStep();
  }
  static const std::vector<QString>& LogLines() { return CUserActionManager::Get()->GetLogLines(); }

  CScene* _scene = nullptr;
  CCharacter* _hero = nullptr;
  CAnimation* _walk = nullptr;
};
