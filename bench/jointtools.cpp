// The Create Joint tool's drag on a character of 150 joints (a chain of ten limbs of fifteen
// joints) with a bind pose beside its reference pose: one step of the drag as a mouse move runs it
// (the previous step reverted, a joint made under the last joint of a limb, that joint oriented
// toward it in both poses, the selection changed). Goal: well within a frame at 60 Hz (16.7 ms).
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionCreateJoint.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QApplication>

#include <vector>

namespace {

constexpr int kLimbs = 10;
constexpr int kJointsPerLimb = 15;

struct Rig {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  std::vector<CJoint*> joints;

  Rig() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    CCharacterPose* reference = character->FindRefPose();
    for (int limb = 0; limb < kLimbs; ++limb) {
      CDataObject* parent = character;
      for (int j = 0; j < kJointsPerLimb; ++j) {
        CJoint* joint = CJoint::Create_();
        joint->SetName(CAtom(QStringLiteral("Limb%1_%2").arg(limb).arg(j)));
        joint->SetParent(parent);
        const Vec3f offset = j == 0 ? Vec3f(float(limb) * 4.f, 10.f, 0.f) : Vec3f(0.5f, 1.f, 0.25f);
        reference->SetMatrix(joint->GetControllerIndex(), glm::translate(Mat4f(1.f), offset));
        joints.push_back(joint);
        parent = joint;
      }
    }
    CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(character);
    SetMemberValue(character, CCharacter::__CurrentPose, bind);
    scene->SetCurrentCharacter(character);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CWorkspaceManager::Get()->ActivateFile(root);
    // The new joint goes under the end of the last limb, which has no child joint yet.
    CSelection::SelectObject(joints.back());
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  }
};

void BM_CreateJointDragStep(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_jointtools";
  static char* argv[] = {name, nullptr};
  // The step reaches interface code that makes widgets: a widget application (run under xvfb).
  static QApplication* application = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
  benchmark::DoNotOptimize(application);
  static Rig rig;
  CUserActionManager* manager = CUserActionManager::Get();
  manager->BeginInteractiveAction(CActionCreateJoint::ActionInfo);
  manager->BeginMouseAction(CActionCreateJoint::ActionInfo);
  float x = 0.f;
  for (auto _ : state) {
    x += 0.01f;
    manager->ExecuteMouseAction(CParamList(2, new CParameterDirect<CCharacter*>(rig.character),
                                           new CParameterDirect<Vec4f>(Vec4f(40.f + x, 30.f, 2.f, 1.f))),
                                nullptr);
  }
  manager->EndMouseAction();
  manager->EndInteractiveAction();
  state.counters["joints"] = double(rig.character->GetJointArray().GetCount());
}
BENCHMARK(BM_CreateJointDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
