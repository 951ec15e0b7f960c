#pragma once

// A character (a hip, a hand below it, a prop beside it, and a controller driving the hip and the
// hand as its functional group) with an animation followed by the dialog manager, in the animation
// context: shared by the tests of the Stacker's key commands and of the layer commands, which run
// the commands as the interface and a replayed log do and undo them.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A controller whose functional group 0 is the objects it drives.
class CGroupDriverForTest : public CController3D {
  POM_DATA_OBJECT(CGroupDriverForTest)

 public:
  void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const override {
    if (group == 0) out.insert(out.end(), driven.begin(), driven.end());
  }
  std::vector<CObject3D*> driven;
};

namespace stackcommandstest {

using Times = std::vector<int32_t>;

class StackCommandsFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 10.f, 0.f));
    _hand = Joint("Hand", _hip, Vec3f(4.f, 0.f, 0.f));
    _prop = Joint("Prop", _character, Vec3f(9.f, 0.f, 0.f));
    _driver = Make<CGroupDriverForTest>("Driver", _character);
    _driver->driven = {_hip, _hand};
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    Finalize("Rig");
    _scene->SetCurrentCharacter(_character);
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
    Finalize("Animation context");
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _animation);
  }
  void TearDown() override {
    CUserActionManager::Release();
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  // A keyed layer at the bottom of the animation with entries at `times` (the last closing it) and
  // a move/rotate/scale track for each of `objects`, key i of each translated by i + 1 along X.
  CAnimStack* Layer(const Times& times, const std::vector<CObject3D*>& objects = {}) {
    CAnimStack* stack = NewKeyedLayer(_animation, {0}, {});
    // At the bottom, whatever the current layer is.
    {
      CRefArrayAccessor<CAnimStack> accessor(_animation, CAnimation::__StackList);
      accessor.Remove(stack);
      accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), stack);
    }
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
    for (CObject3D* object : objects) CAnimTrackMRS::Create_()->SetupAdditionalInfo(stack, object);
    stack->CleanTrackList();
    for (CObject3D* object : objects) {
      CAnimTrackMRS* track = TrackIn(stack, object);
      for (uint32_t i = 0; i < track->GetKeyCount(); ++i)
        track->GetKeyMRS(i)->SetMRS(
            CMRSKey(Vec3f(float(i + 1), 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
      track->CleanCache();
    }
    Finalize("Layer");
    return stack;
  }
  // The layer becomes the current one (and the only selected one).
  void MakeCurrentLayer(CAnimStack* stack) {
    _animation->SetCurrentStack(stack);
    Finalize("Current layer");
    CDialogManager::Get()->OnAfterCommand();
  }
  void SelectLayers(const std::vector<CAnimStack*>& stacks) {
    _animation->ClearSelectedStackList();
    CRefArrayAccessor<CAnimStack> accessor(_animation, CAnimation::__SelectedStackList);
    for (CAnimStack* stack : stacks)
      accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), stack);
    Finalize("Layer selection");
  }
  void SelectKeys(CAnimStack* stack, const std::vector<uint8_t>& keys) {
    auto* selection = static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
    if (!selection) {
      selection = CAnimStackSelection::Create_();
      selection->SetParent(stack);
    }
    selection->SetSelectionArray(keys);
    Finalize("Key selection");
  }
  void SelectObjects(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // The time bar's frame.
  void At(int frame) {
    SetMemberValue(_scene, CScene::__Time, int32_t(frame));
    SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(frame));
    Finalize("Time");
  }
  int Now() const { return _scene->GetCurrentTimeOnTimeLine(); }

  // Runs the command by its registered name as a button or key does; false when it is disabled.
  // `lines` receives the log lines the run added.
  bool RunSelf(const char* name, std::vector<QString>* lines = nullptr) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const size_t before = manager->GetLogLines().size();
    const bool ran = manager->ExecuteActionSelf(CAtom(QString::fromLatin1(name)));
    manager->AfterMessage();
    if (lines)
      lines->assign(manager->GetLogLines().begin() + static_cast<long>(before), manager->GetLogLines().end());
    return ran;
  }
  // Runs the command with `params`, as a replayed log does.
  static void Run(const CUserActionInfoBase& info, const CParamListBase& params) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    manager->ExecuteAction(info, params, nullptr);
    manager->AfterMessage();
  }
  void UndoLast() { CUndoRedoManager::Get()->Undo(_scene->GetFileRoot<CFileObject>()); }

  static Times TimesOf(const CAnimStack* stack) {
    Times times;
    for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
    return times;
  }
  static std::vector<uint8_t> KeySelection(const CAnimStack* stack) {
    auto* selection = static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
    return selection ? selection->GetSelectionArray() : std::vector<uint8_t>();
  }
  static float XOf(const CAnimStack* stack, const CObject3D* object, uint32_t key) {
    return TrackIn(stack, object)->GetKeyMRS(key)->GetMRS().translationX;
  }
  std::vector<CAnimStack*> Rows() const {
    std::vector<CAnimStack*> rows;
    for (size_t i = 0; i < _animation->GetStackList().GetCount(); ++i)
      rows.push_back(_animation->GetStackList().GetAt(i));
    return rows;
  }
  // The layers' names in list order (undo brings erased layers back as new objects).
  std::vector<QString> RowNames() const {
    std::vector<QString> names;
    for (CAnimStack* stack : Rows()) names.push_back(stack->GetName().GetName());
    return names;
  }
  std::vector<CAnimStack*> SelectedRows() const {
    std::vector<CAnimStack*> rows;
    for (size_t i = 0; i < _animation->GetSelectedStackList().GetCount(); ++i)
      rows.push_back(_animation->GetSelectedStackList().GetAt(i));
    return rows;
  }
  // The targets of the layer's tracks, in controller order.
  static std::vector<CObject3D*> Tracked(const CAnimStack* stack) {
    std::vector<CObject3D*> objects;
    for (CAnimTrackBase* track : *stack->GetTrackList())
      if (track) objects.push_back(track->GetTarget());
    return objects;
  }
  static size_t ErrorCount() {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    const std::vector<int>& modes = log->GetModes();
    return static_cast<size_t>(std::count(modes.begin(), modes.end(), int(CLogProgressManager::LogError)));
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
  CGroupDriverForTest* _driver = nullptr;
  CAnimation* _animation = nullptr;
};

}  // namespace stackcommandstest
