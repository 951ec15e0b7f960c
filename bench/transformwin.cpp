// A Spinner zone drag step with the Transform window open against the same step with it closed.
//
// The step is what each mouse move of a Spinner zone drag runs in the animation context: the
// previous execution is reverted, then the transform core turns the selected keys of the selection
// (50 joints of a character, one selected key each in the current layer) about Z. With the window
// open, the step is followed by what the toolkit does after every command: the window's refresh
// (one Update, since the drag changed the keys of every selected track) and the repaint of its
// value edits (each reads its value again). Goal: the open window costs at most 1.2 times the
// closed one.
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/TransformDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderFloatEditBase.h"
#include "views/ActionTransformAxis.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace {

constexpr size_t kTurned = 50;
constexpr int kAxisZ = 2;
constexpr float kSwept = 0.5f;

// Hero > Root > Joint k (selected), one layer keyed at 0, 10 and 20 (30 closes it) with a track per
// joint and the key at 10 selected, shown in the animation context.
struct TurnDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CAnimStack* layer = nullptr;
  std::vector<CJoint*> joints;

  TurnDocument() {
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom("Hero"));
    character->SetParent(scene);
    CJoint* top = Make("Root", character);
    CCharacterPose* pose = character->FindRefPose();
    for (size_t k = 0; k < kTurned; ++k) {
      CJoint* joint = Make(QStringLiteral("Joint%1").arg(k), top);
      pose->SetMatrix(joint->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(k % 7) - 3.f, float(k % 5) - 2.f, 0.f)));
      joints.push_back(joint);
    }
    scene->SetCurrentCharacter(character);
    CAnimation* animation = CAnimation::Create_();
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, animation);
    layer->TimeArrayResize(4);
    for (uint32_t i = 0; i < 4; ++i) layer->TimeArraySetKeyTime(i, int32_t(10 * i));
    for (CJoint* joint : joints) CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joint);
    layer->CleanTrackList();
    auto* keys = CAnimStackSelection::Create_();
    keys->SetParent(layer);
    keys->SetSelectionArray({0, 1, 0, 0});
    animation->SetCurrentStack(layer);
    SetMemberValue(animation, CAnimation::__CurrentTime, int32_t(10));
    SetMemberValue(scene, CScene::__Time, int32_t(10));
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CWorkspaceManager::Get()->ActivateFile(root);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(layer);
    for (CJoint* joint : joints) CSelection::SelectObject(joint);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  }
  ~TurnDocument() {
    CDialogManager::Get()->SetCurrentStack(nullptr);
    CDialogManager::Release();
    CWorkspaceManager::Release();
    root->Destroy();
  }
  static CJoint* Make(const QString& name, CDataObject* parent) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(name));
    joint->SetParent(parent);
    return joint;
  }
};

TurnDocument* turnDocument = nullptr;

TurnDocument& Document() {
  if (!turnDocument) turnDocument = new TurnDocument;
  return *turnDocument;
}

// One drag step: the previous execution reverted, then the turn about Z by `angle`.
void TurnStep(TurnDocument& document, float angle) {
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  const int mode = CSpinnerDialog::GetMRSMode();
  const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  unsigned channels = 0;
  const Mat4f turn = CActionTransformAxis::BuildMatrix(mode, kAxisZ, angle, 0.5f, channels);
  CActionTransformAxis transient;
  transient.TransformFromTransMat(document.scene, mode, spinner->GetOrientation(mode),
                                  spinner->GetTransformFlags(), turn, channels, nullptr, nullptr, false,
                                  nullptr, false, nullptr, true);
}

// The toolkit's work after the command: the window's refresh and the repaint of its value edits.
void AfterCommand(CTransformDialog* window) {
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  for (CRenderControl* control : window->GetEdits())
    if (auto* edit = dynamic_cast<CRenderFloatEditBase*>(control)) edit->RefreshValue();
}

void BM_ZoneDragStepWindowClosed(benchmark::State& state) {
  TurnDocument& document = Document();
  size_t n = 0;
  for (auto _ : state) {
    TurnStep(document, (n++ & 1) ? kSwept : kSwept + 0.1f);
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Turn"), 0);
}
BENCHMARK(BM_ZoneDragStepWindowClosed)->Unit(benchmark::kMillisecond);

void BM_ZoneDragStepWindowOpen(benchmark::State& state) {
  TurnDocument& document = Document();
  CControlHost host;
  auto* window = static_cast<CTransformDialog*>(CTransformDialog::DialogReg.CreateDialog(host.GetRoot()));
  window->RecCallMessageMethod(&CRenderControl::OnSelectionChanged);
  AfterCommand(window);
  if (window->GetShownObject() != document.joints.back() || !window->GetShownTrack()) {
    state.SkipWithError("the window does not show the last selected joint's track");
    return;
  }
  const unsigned updates = window->GetUpdateCount();
  size_t n = 0;
  for (auto _ : state) {
    TurnStep(document, (n++ & 1) ? kSwept : kSwept + 0.1f);
    AfterCommand(window);
    benchmark::ClobberMemory();
  }
  state.counters["updates per step"] =
      benchmark::Counter(double(window->GetUpdateCount() - updates) / double(std::max<size_t>(n, 1)));
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Turn"), 0);
  window->DestroyWindow();
  host.DestroyControls();
}
BENCHMARK(BM_ZoneDragStepWindowOpen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The Spinner's preferences are read from and written to a folder of the run's own.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  CDataObjectContentRegManager::FinalizeAll();
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find())
    SetMemberValue(spinner, CSpinnerPreferences::__ComboMoveRotateMode, false);
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"one Spinner zone drag step on 50 joints with the Transform window open against closed",
        "BM_ZoneDragStepWindowOpen", "BM_ZoneDragStepWindowClosed"}});
  delete turnDocument;
  CPreferences::Release();
  CMRSKeyStaticsManager::Release();
  return result;
}
