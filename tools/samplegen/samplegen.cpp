// Writes the sample characters that the welcome window opens: each a scene document holding one
// character, a skeleton of joints, and an animation whose layer keys a few poses of it. The
// cameras of the scene show the joints. Run at build time:
//
//   pomelia_samplegen <output folder>
//
// writes <output folder>/Nilo.pom and <output folder>/Oskar.pom; exits non-zero on failure.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/TransformMatrixAccess.h"
#include "scene/CameraBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

struct Bone {
  const char* name;
  int parent;  // index in the skeleton, -1 under the character
  Vec3f offset;
};

// One keyed pose: a rotation of some bones about an axis, by angle in radians.
struct Turn {
  int bone;
  Vec3f axis;
  float angle;
};

struct Sample {
  const char* file;
  const char* character;
  const char* animation;
  std::vector<Bone> bones;
  std::vector<int32_t> times;            // key times, the last closing the layer
  std::vector<std::vector<Turn>> poses;  // one per key time
};

CJoint* NewJoint(const char* name, CDataObject* parent, const Vec3f& offset) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(QString::fromUtf8(name)));
  joint->SetParent(parent);
  TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess();
  if (access) access->SetMatrix(glm::translate(Mat4f(1.f), offset));
  delete access;
  return joint;
}

bool Write(const Sample& sample, const QString& folder) {
  CFileObject* document = CFileObject::Create_();
  CCharacter* character = scenedocument::CreateDocumentScene(document);
  if (!character) return false;
  character->SetName(CAtom(QString::fromUtf8(sample.character)));
  std::vector<CJoint*> joints;
  for (const Bone& bone : sample.bones)
    joints.push_back(NewJoint(bone.name,
                              bone.parent < 0 ? static_cast<CDataObject*>(character) : joints[bone.parent],
                              bone.offset));

  CAnimation* animation = CAnimation::Create_();
  animation->SetName(CAtom(QString::fromUtf8(sample.animation)));
  animation->SetParent(character->GetAnimDummy());
  character->SetCurrentAnim(animation);
  CAnimStack* stack = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(stack, index, animation);
  if (!stack) return false;
  stack->TimeArrayResize(static_cast<uint32_t>(sample.times.size()));
  for (uint32_t i = 0; i < sample.times.size(); ++i) stack->TimeArraySetKeyTime(i, sample.times[i]);
  for (size_t b = 0; b < joints.size(); ++b) {
    auto* track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(stack, joints[b]);
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    for (uint32_t key = 0; key < sample.poses.size(); ++key) {
      Quatf rotation(1.f, 0.f, 0.f, 0.f);
      for (const Turn& turn : sample.poses[key])
        if (turn.bone == static_cast<int>(b))
          rotation = glm::angleAxis(turn.angle, glm::normalize(turn.axis));
      accessor.MarkElement(key);
      CKeyMRS* mrs = track->GetKeyMRS(key);
      if (!mrs) return false;
      mrs->SetMRS(CMRSKey(sample.bones[b].offset, rotation, Vec3f(1.f)));
    }
  }

  CScene* scene = scenedocument::SceneOf(character);
  if (!scene) return false;
  for (size_t i = 0; i < scene->GetCameraList().GetCount(); ++i)
    if (CCameraBase* camera = scene->GetCameraList().GetAt(i))
      camera->SetRenderFlag(CCameraBase::RenderJoints, true);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Sample"), 0);

  const QString path = QDir(folder).filePath(QString::fromUtf8(sample.file));
  const bool saved = document->Save(path, nullptr, false, true);
  document->Destroy();
  if (!saved) std::fprintf(stderr, "pomelia_samplegen: cannot write %s\n", qPrintable(path));
  return saved;
}

// A biped: hips, spine, chest, neck and head, arms and legs on both sides (left at +X), in
// centimetres, standing on the ground.
std::vector<Bone> Biped(float scale) {
  const float s = scale;
  return {
      {"Hips", -1, Vec3f(0.f, 95.f * s, 0.f)},             // 0
      {"Spine", 0, Vec3f(0.f, 12.f * s, 0.f)},             // 1
      {"Chest", 1, Vec3f(0.f, 15.f * s, 0.f)},             // 2
      {"Neck", 2, Vec3f(0.f, 20.f * s, 0.f)},              // 3
      {"Head", 3, Vec3f(0.f, 10.f * s, 0.f)},              // 4
      {"LeftArm", 2, Vec3f(18.f * s, 15.f * s, 0.f)},      // 5
      {"LeftForeArm", 5, Vec3f(28.f * s, 0.f, 0.f)},       // 6
      {"LeftHand", 6, Vec3f(25.f * s, 0.f, 0.f)},          // 7
      {"RightArm", 2, Vec3f(-18.f * s, 15.f * s, 0.f)},    // 8
      {"RightForeArm", 8, Vec3f(-28.f * s, 0.f, 0.f)},     // 9
      {"RightHand", 9, Vec3f(-25.f * s, 0.f, 0.f)},        // 10
      {"LeftUpLeg", 0, Vec3f(10.f * s, -5.f * s, 0.f)},    // 11
      {"LeftLeg", 11, Vec3f(0.f, -42.f * s, 0.f)},         // 12
      {"LeftFoot", 12, Vec3f(0.f, -43.f * s, 0.f)},        // 13
      {"RightUpLeg", 0, Vec3f(-10.f * s, -5.f * s, 0.f)},  // 14
      {"RightLeg", 14, Vec3f(0.f, -42.f * s, 0.f)},        // 15
      {"RightFoot", 15, Vec3f(0.f, -43.f * s, 0.f)},       // 16
  };
}

const Vec3f kX(1.f, 0.f, 0.f), kY(0.f, 1.f, 0.f), kZ(0.f, 0.f, 1.f);

std::vector<Sample> Samples() {
  // Nilo walks: arms hang down and swing against the legs; the last key repeats the first.
  const std::vector<Turn> hang = {{5, kZ, -1.2f}, {8, kZ, 1.2f}};
  std::vector<Turn> stepLeft = hang, stepRight = hang;
  for (const Turn& t : std::vector<Turn>{{11, kX, -0.5f}, {14, kX, 0.4f}, {12, kX, 0.3f}, {1, kY, 0.15f}})
    stepLeft.push_back(t);
  for (const Turn& t : std::vector<Turn>{{11, kX, 0.4f}, {14, kX, -0.5f}, {15, kX, 0.3f}, {1, kY, -0.15f}})
    stepRight.push_back(t);
  // Oskar waves his right hand above his head.
  const std::vector<Turn> rest = {{5, kZ, -1.2f}, {8, kZ, 1.2f}};
  const std::vector<Turn> up = {{5, kZ, -1.2f}, {8, kZ, -1.1f}, {9, kZ, -0.9f}, {10, kY, 0.4f}};
  const std::vector<Turn> wave = {
      {5, kZ, -1.2f}, {8, kZ, -1.1f}, {9, kZ, -0.5f}, {10, kY, -0.4f}, {4, kZ, 0.2f}};
  return {
      {"Nilo.pom", "Nilo", "Walk", Biped(1.f), {0, 15, 30, 45}, {stepLeft, stepRight, stepLeft, stepLeft}},
      {"Oskar.pom", "Oskar", "Wave", Biped(1.1f), {0, 12, 24, 36, 48}, {rest, up, wave, up, rest}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pomelia_samplegen <output folder>\n");
    return 2;
  }
  // Whatever the object model reads or writes of the user's settings stays in a folder of its own.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Veltrisko");
  QCoreApplication::setApplicationName("Pomelia");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  try {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    for (const Sample& sample : Samples())
      if (!Write(sample, folder)) return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pomelia_samplegen: %s\n", error.what());
    return 1;
  }
  CMRSKeyStaticsManager::Release();
  return 0;
}
