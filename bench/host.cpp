// The GL host's render-timer tick (run under xvfb-run): a tick with nothing invalidated, which
// must cost next to nothing, against a full frame of the main screen (view background, document
// tab, log bar with a line, progress bar) drawn into the host's multisampled framebuffer and
// finished with glFinish. Then a frame of the main screen showing a 200-joint character whose
// animation plays ("Play" with the real clock: each frame is a render-timer tick that moves the
// shown frame, then the drawing), against the same frame with nothing playing.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "scene/MRSKey.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/host/CustomControlGL.h"
#include "scene/CameraBase.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

CCustomControlGL* Host() {
  static CCustomControlGL* host = [] {
    CCustomControlGL* h = pombench::StartGLHost("bench_host", 800, 600);
    CLogProgressManager::Get()->PostLogMessage(QStringLiteral("Scene ready"),
                                               CLogProgressManager::LogInformation, false);
    CLogProgressManager::Get()->UpdateProgress(40.f);
    h->grabFramebuffer();
    QCoreApplication::processEvents();
    return h;
  }();
  return host;
}

void BM_RenderTimerTickNothingInvalidated(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  const int frames = host->GetFrameCount();
  for (auto _ : state) host->NeedUpdateRender();
  QCoreApplication::processEvents();
  if (host->GetFrameCount() != frames) state.SkipWithError("the idle ticks drew a frame");
}

void BM_FullFrameOfTheMainScreen(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
    host->Render();
    gl->glFinish();
  }
  host->doneCurrent();
}

constexpr int JointCount = 200;

CJoint* NewJoint(CDataObject* parent, int index) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(QStringLiteral("Joint%1").arg(index)));
  joint->SetParent(parent);
  return joint;
}

// A document in the animation context showing, in one perspective view, a character of 200 joints
// (a spine of 40 with four limbs of 40, each joint 4 units from its parent and slightly turned)
// whose current animation turns every joint: one layer keyed at frames 0, 12 and 24, closing at 36.
// It is written to a file and opened as a user opens a scene.
CFileObject* CharacterDocument() {
  static CFileObject* opened = []() -> CFileObject* {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(document);
    scene->CreateLayouts();
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    SetMemberValue(scene, CScene::__FrameRate, uint32_t(24));
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Bench")));
    character->SetParent(scene);
    scene->SetCurrentCharacter(character);
    std::vector<CJoint*> joints;
    CDataObject* parent = character;
    for (int i = 0; i < 40; ++i) parent = joints.emplace_back(NewJoint(parent, i));
    for (int limb = 0; limb < 4; ++limb) {
      parent = joints[static_cast<size_t>(limb * 10 + 5)];
      for (int i = 0; i < 40; ++i)
        parent = joints.emplace_back(NewJoint(parent, static_cast<int>(joints.size())));
    }
    CCharacterPose* pose = character->FindRefPose();
    for (int i = 0; i < JointCount && pose; ++i) {
      const Mat4f turn = glm::rotate(Mat4f(1.f), 0.15f * static_cast<float>(i % 7), Vec3f(0.3f, 1.f, 0.2f));
      const Mat4f local = glm::translate(turn, Vec3f(0.f, 4.f, 0.f));
      pose->SetMatrix(joints[static_cast<size_t>(i)]->GetControllerIndex(), local);
      joints[static_cast<size_t>(i)]->SetLTM(local);
    }
    scene->ChangeLayout(CScene::LayoutSingle, 0, 0);
    CCameraBase* camera = scene->GetCameraList()[0];
    SetMemberValue(camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(40.f, 120.f, 650.f)));
    camera->SetRenderFlag(CCameraBase::RenderJoints, true);

    CAnimation* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Sway")));
    animation->SetParent(character->GetAnimDummy());
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, animation);
    const int32_t times[] = {0, 12, 24, 36};
    layer->TimeArrayResize(4);
    for (uint32_t i = 0; i < 4; ++i) layer->TimeArraySetKeyTime(i, times[i]);
    for (size_t j = 0; j < joints.size(); ++j) {
      CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joints[j]);
      auto* track = dynamic_cast<CAnimTrackMRS*>(joints[j]->GetTrack(layer));
      if (!track) continue;
      for (uint32_t k = 0; k < track->GetKeyCount(); ++k)
        track->SetValue(k, TrackTypeMRS::RotateZ, (k % 2 ? 8.f : -8.f) + 0.1f * static_cast<float>(j % 5));
    }
    character->SetCurrentAnim(animation);

    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("character.pom"));
    const bool saved = document->Save(path, nullptr, false, false);
    document->Destroy();
    if (!saved) return nullptr;
    CFileObject* loaded = CWorkspaceManager::Get()->LoadFile(path, false);
    // The application closes the command of every GUI message: the open makes the dialogs follow
    // the document, its character and its animation.
    CUserActionManager::Get()->AfterMessage();
    if (auto* loadedScene = loaded ? static_cast<CScene*>(CWorkspaceManager::GetSceneOf(loaded)) : nullptr)
      // The host here is no main window, whose size the frame would read.
      loadedScene->OnSize(Host()->width(), Host()->height());
    QCoreApplication::processEvents();
    return loaded;
  }();
  return opened;
}

// Runs "Play" as its shortcut does; true when playback now runs as `playing` asks.
bool SetPlaying(CCustomControlGL* host, bool playing) {
  if ((host->GetPlayMode() != 0) != playing) {
    CUserActionManager::Get()->ExecuteAction(CAtom(QStringLiteral("Play")), CParamList(), nullptr);
    CUserActionManager::Get()->AfterMessage();
    // The command switches playback on the GUI thread once it has finished.
    QCoreApplication::processEvents();
  }
  return (host->GetPlayMode() != 0) == playing;
}

// One frame as the render timer makes it: the tick (which moves the shown frame while playing),
// then the frame drawn into the host's framebuffer, finished.
void CharacterFrames(benchmark::State& state, bool playing) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  if (!CharacterDocument()) {
    state.SkipWithError("the character document could not be written or opened");
    return;
  }
  if (!SetPlaying(host, playing)) {
    state.SkipWithError(playing ? "\"Play\" does not start playback" : "playback does not stop");
    return;
  }
  // The frames the views drew: how often the shown frame changed from one drawing to the next.
  CFileObject* document = CWorkspaceManager::Get()->GetCurrentDocument();
  int shown = document->GetCurrentFrame();
  int changes = 0;
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  for (auto _ : state) {
    host->NeedUpdateRender();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
    host->Render();
    gl->glFinish();
    if (document->GetCurrentFrame() != shown) {
      shown = document->GetCurrentFrame();
      ++changes;
    }
  }
  host->doneCurrent();
  state.counters["frame changes"] = changes;
  SetPlaying(host, false);
  QCoreApplication::processEvents();
}

void BM_FrameWithA200JointCharacterPlaying(benchmark::State& state) {
  CharacterFrames(state, true);
}

void BM_FrameWithA200JointCharacterNothingPlaying(benchmark::State& state) {
  CharacterFrames(state, false);
}

BENCHMARK(BM_RenderTimerTickNothingInvalidated);
BENCHMARK(BM_FullFrameOfTheMainScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithA200JointCharacterNothingPlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithA200JointCharacterPlaying)->Unit(benchmark::kMillisecond);

}  // namespace
