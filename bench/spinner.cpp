// Dragging a Spinner zone in the animation context: the press begins "TransformAxis", each mouse
// move turns the pixels dragged into a translation and runs the command again from the state of the
// press (the action manager reverts the previous step first), the release closes the undo step.
//
// - A drag of 200 moves on the X zone moving one joint of a 150-joint character whose 20
//   animations hold 3 layers of 200 keys each (every joint keyed in every layer). Goal: one move
//   under 16.7 ms (a frame).
// - The same 200 "TransformAxis" steps run through the action manager without the Spinner, for the
//   cost of the zone's own work (offsets, amount, gizmo state). Goal: the drag at most 1.1 times it.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/HeroDocument.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/SpinnerZone.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformAxis.h"
#include "views/MRSManipulator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr size_t kJoints = 150;
constexpr int kAnimations = 20;
constexpr int kLayers = 3;
constexpr uint32_t kKeys = 200;
constexpr int kMoves = 200;
constexpr size_t kDragged = 40;  // the moved joint, with children below it

// Hero > Joint 0 > ... (joint i under joint (i - 1) / 2); 20 animations of 3 layers keyed at 200
// times (one more entry closes each layer) with a track per joint. The first layer of the first
// animation is current in the animation context; the joint kDragged is selected; the Spinner window
// is open on a host without OpenGL.
struct SpinnerDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  std::vector<CJoint*> joints;
  CAnimStack* layer = nullptr;
  std::unique_ptr<CControlHost> host;
  CSpinnerDialog* window = nullptr;
  CRenderSpinnerZone* zone = nullptr;

  SpinnerDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    CCharacter* character = benchsupport::NewHeroDocument(root, scene);
    CCharacterPose* pose = character->FindRefPose();
    for (size_t i = 0; i < kJoints; ++i) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
      pose->SetMatrix(joint->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)));
      joints.push_back(joint);
    }
    scene->SetCurrentCharacter(character);
    CAnimation* first = nullptr;
    for (int a = 0; a < kAnimations; ++a) {
      CAnimation* animation = CAnimation::Create_();
      animation->SetName(CAtom(QStringLiteral("Anim%1").arg(a)));
      animation->SetParent(character->GetAnimDummy());
      for (int l = 0; l < kLayers; ++l) {
        CAnimStack* stack = nullptr;
        int index = 0;
        CAnimStack::CreateMRSStack(stack, index, animation);
        // The times first, so that the tracks are made with a key per entry.
        stack->TimeArrayResize(kKeys + 1);
        {
          // All the times through one accessor: one record of the array rather than one per key.
          CArrayAccessor<CAnimStackKey> times(stack, CAnimStack::__TimeArray);
          for (uint32_t k = 0; k <= kKeys; ++k) times.Array()[k].Time = int32_t(k * 2);
        }
        for (CJoint* joint : joints) joint->CreateTrack(stack);
        for (CJoint* joint : joints) {
          auto* track = dynamic_cast<CAnimTrackMRS*>(joint->GetTrack(stack));
          if (!track) continue;
          // The keys are written in place: the document is built before anything can be undone.
          for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
            CMRSKey key;
            key.SetTranslation(Vec3f(0.01f * float(k % 7), 0.f, 0.f));
            track->GetKeyMRS(k)->MRS() = key;
          }
          track->CleanCache();
        }
        stack->CleanTrackList();
        if (!layer) layer = stack;
      }
      if (!first) first = animation;
    }
    character->SetCurrentAnim(first);
    first->SetCurrentStack(layer);
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    scene->CreateLayouts();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CWorkspaceManager::Get()->ActivateFile(root);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(layer);
    CSelection::SelectObject(joints[kDragged]);
    CMRSManipulator::Get(scene);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
    if (CPomeliaView* view = scene->GetFocusedView(); view && view->m_camera) {
      view->m_rect = QRectangle(0, 0, 799, 599);
      view->m_camera->UpdateViewMatrix();
      view->m_camera->UpdateProjMatrix();
      view->m_projMatrix = view->m_camera->GetProjMatrix();
    }
    host = std::make_unique<CControlHost>();
    window = dynamic_cast<CSpinnerDialog*>(CSpinnerDialog::DialogReg.CreateDialog(host->GetRoot()));
    window->OnSelectionChanged();
    window->RecCallMessageMethod(&CRenderControl::OnRefresh);
    zone = window->GetZones(CSpinnerDialog::ZonesStandard)[0];
  }
  ~SpinnerDocument() {
    window->DestroyWindow();
    host.reset();
    CDialogManager::Get()->SetCurrentStack(nullptr);
    CDialogManager::Release();
    CWorkspaceManager::Release();
    root->Destroy();
  }

  Vec3f Dragged() const { return Vec3f(joints[kDragged]->GetCurrentGTT().matrix[3]); }
};

SpinnerDocument* spinnerDocument = nullptr;

SpinnerDocument& Document() {
  if (!spinnerDocument) spinnerDocument = new SpinnerDocument;
  return *spinnerDocument;
}

// The pointer's height at move m of a drag: up 150 pixels and down 50, a pixel a move, so that the
// drag ends away from where it began (a drag that ends where it began changes nothing and leaves
// no undo step).
int Height(int m) {
  return 300 - (m <= 150 ? m : 300 - m);
}

void ZoneDrag(SpinnerDocument& document) {
  CRenderSpinnerZone* zone = document.zone;
  zone->OnLButtonDown(1, QPoint(100, 300), 0);
  zone->OnMouseMove(1, QPoint(100, 300), 0);
  for (int m = 1; m <= kMoves; ++m) zone->OnMouseMove(1, QPoint(100, Height(m)), 0);
  zone->OnLButtonUp(0, QPoint(100, Height(kMoves)), 0);
  // The host closes the drag's command after the message, as one undo step.
  CUserActionManager::Get()->AfterMessage();
}

void CoreDrag(SpinnerDocument& document, float factor) {
  CUserActionManager* actions = CUserActionManager::Get();
  const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  actions->BeginMouseAction(CActionTransformAxis::ActionInfo);
  for (int m = 1; m <= kMoves; ++m)
    actions->ExecuteMouseAction(
        CParamList(6, new CParameterDirect<CScene*>(document.scene), new CParameterDirect<int>(0),
                   new CParameterDirect<unsigned>(spinner->GetOrientation(0)), new CParameterDirect<int>(0),
                   new CParameterDirect<float>(float(300 - Height(m)) * factor),
                   new CParameterDirect<unsigned char>(spinner->GetTransformFlags())),
        nullptr);
  actions->EndMouseAction();
}

void BM_ZoneDragMove(benchmark::State& state) {
  SpinnerDocument& document = Document();
  // The drag must move the joint before anything is timed.
  const Vec3f before = document.Dragged();
  document.zone->OnLButtonDown(1, QPoint(100, 300), 0);
  document.zone->OnMouseMove(1, QPoint(100, 300), 0);
  document.zone->OnMouseMove(1, QPoint(100, 250), 0);
  const Vec3f moved = document.Dragged();
  document.zone->OnLButtonUp(0, QPoint(100, 250), 0);
  CUserActionManager::Get()->AfterMessage();
  // Each drag must leave its own undo step, or the undo after it would take the document apart.
  if (CUndoRedoManager::Get()->GetUndoCmdName(document.root, 0) == CAtom("New")) {
    state.SkipWithError("the zone drag left no undo step");
    return;
  }
  CUndoRedoManager::Get()->Undo(document.root);
  if (std::fabs(moved.x - before.x - 50.f * document.zone->GetMoveFactor()) > 1e-3f) {
    state.SkipWithError("the zone drag did not move the joint");
    return;
  }
  for (auto _ : state) {
    ZoneDrag(document);
    state.PauseTiming();
    if (CUndoRedoManager::Get()->GetUndoCmdName(document.root, 0) == CAtom("New")) {
      state.SkipWithError("the zone drag left no undo step");
      return;
    }
    CUndoRedoManager::Get()->Undo(document.root);
    state.ResumeTiming();
  }
  state.counters["ms_per_move"] =
      benchmark::Counter(double(kMoves) * double(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZoneDragMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransformAxisSteps(benchmark::State& state) {
  SpinnerDocument& document = Document();
  const float factor = document.zone->GetMoveFactor();
  for (auto _ : state) {
    CoreDrag(document, factor);
    state.PauseTiming();
    CUndoRedoManager::Get()->Undo(document.root);
    state.ResumeTiming();
  }
  state.counters["ms_per_move"] =
      benchmark::Counter(double(kMoves) * double(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransformAxisSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The workspace, whose current document the action manager and the dialog manager follow, is a
  // widget: it needs the application object, off-screen unless a platform is chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The Spinner's preferences are read from and written to a folder of the run's own.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  CDataObjectContentRegManager::FinalizeAll();
  if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find()) {
    SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(CSpinnerDialog::ModeMove));
    SetMemberValue(spinner, CSpinnerPreferences::__ComboMoveRotateMode, false);
  }
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"a drag of 200 moves on a Spinner zone against the same TransformAxis steps without the Spinner",
        "BM_ZoneDragMove/real_time", "BM_TransformAxisSteps/real_time"}});
  delete spinnerDocument;
  CPreferences::Release();
  CMRSKeyStaticsManager::Release();
  return result;
}
