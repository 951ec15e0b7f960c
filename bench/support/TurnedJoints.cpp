/*
 * Builds a character whose joints have short rotation-ready tracks, and imitates dragging the
 * Spinner on the selected ones. Each drag step undoes the open action and applies the whole turn
 * again, so angles do not add up from step to step. A run builds the document, moves to the
 * selected key, drags, ends the drag and releases the document, all inside the application and
 * preferences that RunSpinnerDragBenchmarks sets up.
 */
#include "bench/support/TurnedJoints.h"

#include "animation/AnimStack.h"
#include "app/preferences/Preferences.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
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
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformAxis.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

namespace benchsupport {

namespace {

CJoint* MakeJoint(const QString& name, CDataObject* parent) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(name));
  joint->SetParent(parent);
  return joint;
}

}  // namespace

TurnedJoints BuildTurnedJoints(size_t count, void (*prepare)(TurnedJoints&), size_t selected) {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
  TurnedJoints document;
  document.root = CFileObject::Create_();
  document.scene = CScene::Create_();
  document.scene->SetParent(document.root);
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom("Hero"));
  character->SetParent(document.scene);
  CJoint* top = MakeJoint(QStringLiteral("Root"), character);
  CCharacterPose* pose = character->FindRefPose();
  for (size_t k = 0; k < count; ++k) {
    CJoint* joint = MakeJoint(QStringLiteral("Joint%1").arg(k), top);
    // Spreads the joints over x from -3 to 3 and y from -2 to 2: joint 8 lands at (-2, 1). Places
    // repeat after 35 joints.
    pose->SetMatrix(joint->GetControllerIndex(),
                    glm::translate(Mat4f(1.f), Vec3f(float(k % 7) - 3.f, float(k % 5) - 2.f, 0.f)));
    document.joints.push_back(joint);
  }
  document.scene->SetCurrentCharacter(character);
  document.animation = CAnimation::Create_();
  document.animation->SetParent(character->GetAnimDummy());
  character->SetCurrentAnim(document.animation);
  int index = 0;
  CAnimStack::CreateMRSStack(document.layer, index, document.animation);
  document.layer->TimeArrayResize(4);
  for (uint32_t i = 0; i < 4; ++i) document.layer->TimeArraySetKeyTime(i, int32_t(10 * i));
  for (CJoint* joint : document.joints) {
    document.tracks.push_back(CAnimTrackMRS::Create_());
    document.tracks.back()->SetupAdditionalInfo(document.layer, joint);
  }
  // The tracks were attached directly, so the layer's track list is reset once, after the last of
  // them.
  document.layer->CleanTrackList();
  auto* keys = CAnimStackSelection::Create_();
  keys->SetParent(document.layer);
  // One entry per key: the second, at time 10, is selected, which is the time AtTheSelectedKey
  // moves to.
  keys->SetSelectionArray({0, 1, 0, 0});
  document.animation->SetCurrentStack(document.layer);
  SetMemberValue(document.scene, CScene::__InterfaceContextIndex, uint8_t(1));
  // The callback runs before the undo action is closed and before the managers see the document,
  // so its edits are part of the creation. Selection is still to come at this point.
  if (prepare) prepare(document);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  CWorkspaceManager::Get()->ActivateFile(document.root);
  CDialogManager::Get()->OnFileChanged();
  CDialogManager::Get()->SetCurrentStack(document.layer);
  // `selected` may exceed the number of joints; all of them are then selected.
  for (size_t k = 0; k < document.joints.size() && k < selected; ++k)
    CSelection::SelectObject(document.joints[k]);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  return document;
}

void ReleaseTurnedJoints(TurnedJoints& document) {
  // The dialogs drop the layer first, then the managers go, and the root last, since the layer and
  // scene live under it. Clearing the struct leaves no pointers to destroyed objects.
  CDialogManager::Get()->SetCurrentStack(nullptr);
  CDialogManager::Release();
  CWorkspaceManager::Release();
  document.root->Destroy();
  document = TurnedJoints();
}

void TurnSelection(CScene* scene, int axis, float angle) {
  const int mode = CSpinnerDialog::GetMRSMode();
  const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  unsigned channels = 0;
  // `channels` goes into this call and then on to the transform together with the matrix, so the
  // matrix has to be built first.
  const Mat4f turn = CActionTransformAxis::BuildMatrix(mode, axis, angle, 0.5f, channels);
  CActionTransformAxis transient;
  transient.TransformFromTransMat(scene, mode, spinner->GetOrientation(mode), spinner->GetTransformFlags(),
                                  turn, channels, nullptr, nullptr, false, nullptr, false, nullptr, true);
}

void DragStep(TurnedJoints& document, int axis, float angle) {
  // Takes back the previous step, still in the open action: a step of 30 degrees followed by one
  // of 30.1 ends at 30.1, not 60.1.
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  TurnSelection(document.scene, axis, angle);
}

void AtTheSelectedKey(TurnedJoints& document) {
  // The animation and the scene each hold a time, and both are set so that they agree.
  SetMemberValue(document.animation, CAnimation::__CurrentTime, int32_t(10));
  SetMemberValue(document.scene, CScene::__Time, int32_t(10));
}

size_t DragSteps(benchmark::State& state, TurnedJoints& document, int axis, float angle,
                 const std::function<void()>& after) {
  size_t n = 0;
  for (auto _ : state) {
    // The angle alternates, starting with the larger: for 30 the steps are 30.1, 30, 30.1 and so
    // on, so no step repeats the one before it.
    DragStep(document, axis, (n++ & 1) ? angle : angle + 0.1f);
    if (after) after();
    benchmark::ClobberMemory();
  }
  return n;
}

void EndDrag(TurnedJoints& document) {
  // The last step is undone before the action is closed, so the drag leaves the document as it was
  // before the first step.
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Turn"), 0);
}

int RunSpinnerDragBenchmarks(int argc, char** argv, std::vector<RatioPair> pairs, void (*release)()) {
  // Qt picks its platform when the application is constructed, so this must come first; a value
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is shown just the program name; the benchmark flags stay in argv for RunWithMedianRatios.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The Spinner's preferences are read from and written to a folder of the run's own.
  QTemporaryDir data;
  // Set before the first lookup of the preferences, which would otherwise use the user's own data
  // folder.
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  CDataObjectContentRegManager::FinalizeAll();
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find())
    SetMemberValue(spinner, CSpinnerPreferences::__ComboMoveRotateMode, false);
  const int result = RunWithMedianRatios(argc, argv, std::move(pairs));
  // The benchmarks' documents are released while the application, the preferences and the key
  // adapters still exist. The pointer is called unchecked, so it must not be null.
  release();
  CPreferences::Release();
  CMRSKeyStaticsManager::Release();
  return result;
}

}  // namespace benchsupport
