// A frame of a character whose limbs are driven by IK controllers: a 60-joint character with IK on
// both arms (shoulder, elbow, hand) and both legs (thigh, knee, ankle, ball) and a look-at on the
// head, keys at frames 0, 50 and 100, every one locked, so that every frame of the layer is solved.
// Per iteration the IK tracks' caches and the joints' per-frame values are dropped, then every
// frame is placed whole (every joint's mixed global transform): time per frame, against the
// 16.7 ms of a frame at 60 Hz, and against the same character and keys without controllers.
// Before timing, the IK side is checked: at every frame each limb's end lies on its controller
// (or, for a controller beyond reach, as near as the stretched limb goes), the head aims at its
// target, and the joints outside the limbs and the head are placed as without controllers. A
// counter gives the solver's iterations per solve of the limbs' cached frames.
//
// The same character with reverse-foot controllers on both legs (thigh, knee, ankle, ball), the
// foot rolling from the heel (-30 degrees at frame 0) over the ball (30 at frame 50) onto the toe
// tip (80 at frame 100), every key locked: every frame solves both legs from the interpolated foot
// angles. Time per frame against the same character with IK controllers on the two legs alone.
// Before timing, the reverse-foot side is checked: at every frame the legs keep their bone lengths,
// at the keys each ankle lies on its foot's ankle marker (as near as the stretched leg goes when the
// marker is beyond reach), and the joints outside the legs are placed as without controllers.

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionAddLooker.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/FabrikSolver.h"
#include "rig/KeyIK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/Looker.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/TransformMatrixAccess.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kJoints = 60;
constexpr int kFrames = 101;  // keys at 0, 50 and 100; the layer closes at 110
const std::vector<int32_t> kTimes = {0, 50, 100, 110};

struct Limb {
  int root;
  int end;
};

// What drives the character's limbs.
enum class Drive {
  None,               // the joints' own keys
  FourIK,             // IK controllers on both arms and both legs, a look-at on the head
  TwoIKLegs,          // IK controllers on the two legs
  TwoReverseFootLegs  // reverse-foot controllers on the two legs
};

// The foot roll of the reverse-foot legs at the layer's entries (the last closes the layer).
const float kRolls[] = {-30.f * 0.017453292f, 30.f * 0.017453292f, 80.f * 0.017453292f, -30.f * 0.017453292f};

// The character in a document, with the controllers of `drive`.
struct Rig {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;
  CAnimation* animation = nullptr;
  CAnimStack* stack = nullptr;
  std::vector<CJoint*> joints;
  std::vector<Limb> limbs;
  std::vector<CControllerIK*> controllers;  // the limbs', then the look-at if any
  CJoint* head = nullptr;
  CLooker* looker = nullptr;

  explicit Rig(Drive drive) {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t{1});
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    BuildSkeleton();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Joints"), 0);

    animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    stack->TimeArrayResize(static_cast<uint32_t>(kTimes.size()));
    for (uint32_t i = 0; i < kTimes.size(); ++i) stack->TimeArraySetKeyTime(i, kTimes[i]);
    // Seeded small turns of every joint at every key.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> angle(-0.25f, 0.25f);
    for (CJoint* joint : joints) {
      CAnimTrackMRS* track = CAnimTrackMRS::Create_();
      track->SetupAdditionalInfo(stack, joint);
      for (uint32_t k = 0; k < kTimes.size(); ++k) {
        const Quatf q = glm::normalize(Quatf(1.f, angle(engine), angle(engine), angle(engine)));
        track->GetKeyMRS(k)->SetMRS(CMRSKey(Vec3f(0.f), q, Vec3f(1.f)));
      }
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Animate"), 0);
    if (drive == Drive::None) return;
    // The legs are the last two limbs.
    if (drive != Drive::FourIK) limbs.erase(limbs.begin(), limbs.end() - 2);
    if (drive == Drive::TwoReverseFootLegs) {
      AddFeet();
      return;
    }

    // The controllers, each moved about its limb's end at every key, every key locked, and with four
    // IK limbs a look-at on the head whose target moves about the point 90 in front of it.
    std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
    for (const Limb& limb : limbs) {
      CControllerIK* controller = CControllerIK::Create_();
      controller->SetParent(character);
      controller->Init(joints[static_cast<size_t>(limb.root)], joints[static_cast<size_t>(limb.end)]);
      controllers.push_back(controller);
    }
    for (CControllerIK* controller : controllers) {
      controller->CreateTrack(stack);
      stack->CleanTrackList();
    }
    if (drive == Drive::FourIK) {
      looker = CActionAddLooker::PublicExecute(head, 2);
      if (!looker) {
        std::fprintf(stderr, "no look-at controller on the head\n");
        std::abort();
      }
      controllers.push_back(looker);
    }
    // The end of the edit runs each new track's first update, which puts the controllers on their
    // chains' ends; the keys written afterwards stay as written.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Controllers"), 0);
    for (CControllerIK* controller : controllers) {
      CAnimTrackIK_VK* track = controller->GetIKTrack(stack);
      const float reach = controller == looker ? 60.f : 1.f;
      for (uint32_t k = 0; k < kTimes.size(); ++k) {
        CKeyIK* key = track->GetKeyIK(k);
        const Vec3f moved = reach * Vec3f(offset(engine), offset(engine), offset(engine));
        key->SetMRS(CMRSKey(key->CKeyMRS::GetMRS().GetTranslation() + moved, key->CKeyMRS::GetMRS().rotation,
                            Vec3f(1.f)));
        key->Flags = CKeyIK::FlagLocked;
        key->SetRefArrayDefaultValues();
      }
      // Every key taken as changed: the next update solves them all.
      track->AddUpdateRequests(0x04);
      track->InvalidateMember(CAnimTrackBase::__KeyList);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Keys"), 0);
  }
  ~Rig() { root->Destroy(); }

  // A reverse foot on each leg, as the add command makes it, rolling at every key, every key locked;
  // the feet's locators and the legs are then placed from the angles.
  void AddFeet() {
    for (const Limb& limb : limbs) {
      CControllerReverseFoot* foot = CActionAddReverseFoot::PublicExecute(
          joints[static_cast<size_t>(limb.root)], joints[static_cast<size_t>(limb.end)]);
      if (!foot) {
        std::fprintf(stderr, "no reverse foot on the leg\n");
        std::abort();
      }
      controllers.push_back(foot);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Feet"), 0);
    for (CControllerIK* controller : controllers) {
      auto* track = dynamic_cast<CAnimTrackReverseFoot_VK*>(controller->GetIKTrack(stack));
      if (!track) {
        std::fprintf(stderr, "a foot has no reverse-foot track\n");
        std::abort();
      }
      for (uint32_t k = 0; k < kTimes.size(); ++k) {
        CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
        key->RollAngle = kRolls[k];
        key->Flags = CKeyIK::FlagLocked;
        key->SetRefArrayDefaultValues();
      }
      // The shoe from the angles, then the legs solved to it, at every key.
      track->AddUpdateRequests(CControllerReverseFoot::RequestAnglesToShoe | CControllerIK::RequestRootSpace);
      track->InvalidateMember(CAnimTrackBase::__KeyList);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Keys"), 0);
    for (CControllerIK* controller : controllers)
      controller->GetIKTrack(stack)->DoUpdateMemberValue(CAnimTrackBase::__KeyList);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Solve"), 0);
  }

  CJoint* Add(const char* name, CDataObject* parent, const Vec3f& offset) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(QString::fromUtf8(name) + QString::number(joints.size())));
    joint->SetParent(parent);
    if (TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess()) {
      access->SetMatrix(glm::translate(Mat4f(1.f), offset));
      delete access;
    }
    joints.push_back(joint);
    return joint;
  }
  int IndexOf(const CJoint* joint) const {
    for (size_t i = 0; i < joints.size(); ++i)
      if (joints[i] == joint) return static_cast<int>(i);
    return -1;
  }

  // Hips, three spine joints, neck, head and six face joints; per side a clavicle, shoulder, elbow,
  // hand and five fingers of three joints, and a thigh, knee, ankle, ball and toe.
  void BuildSkeleton() {
    CJoint* hips = Add("Hips", character, Vec3f(0.f, 10.f, 0.f));
    CJoint* spine = hips;
    for (int i = 0; i < 3; ++i) spine = Add("Spine", spine, Vec3f(0.f, 1.f, 0.f));
    CJoint* neck = Add("Neck", spine, Vec3f(0.f, 1.f, 0.f));
    head = Add("Head", neck, Vec3f(0.f, 0.8f, 0.f));
    CJoint* face = head;
    for (int i = 0; i < 6; ++i) face = Add("Face", face, Vec3f(0.f, 0.1f, 0.1f));
    for (float side : {1.f, -1.f}) {
      CJoint* clavicle = Add("Clavicle", spine, Vec3f(side * 0.5f, 0.5f, 0.f));
      CJoint* shoulder = Add("Shoulder", clavicle, Vec3f(side, 0.f, 0.f));
      CJoint* elbow = Add("Elbow", shoulder, Vec3f(side * 3.f, 0.f, -0.3f));
      CJoint* hand = Add("Hand", elbow, Vec3f(side * 3.f, 0.f, 0.3f));
      limbs.push_back({IndexOf(shoulder), IndexOf(hand)});
      for (int f = 0; f < 5; ++f) {
        CJoint* finger = hand;
        for (int p = 0; p < 3; ++p)
          finger = Add("Finger", finger, Vec3f(side * 0.3f, 0.f, 0.2f * static_cast<float>(f - 2)));
      }
    }
    for (float side : {1.f, -1.f}) {
      CJoint* thigh = Add("Thigh", hips, Vec3f(side, -0.5f, 0.f));
      Add("Knee", thigh, Vec3f(0.f, -4.f, 0.3f));
      Add("Ankle", joints.back(), Vec3f(0.f, -4.f, -0.3f));
      CJoint* ball = Add("Ball", joints.back(), Vec3f(0.f, -0.5f, 1.f));
      Add("Toe", ball, Vec3f(0.f, 0.f, 0.5f));
      limbs.push_back({IndexOf(thigh), IndexOf(ball)});
    }
    if (joints.size() != static_cast<size_t>(kJoints)) {
      std::fprintf(stderr, "the character has %zu joints, not %d\n", joints.size(), kJoints);
      std::abort();
    }
  }

  // Drops what a frame is built from: the IK caches and every track's per-frame values, then the
  // character's placed frames.
  void Drop() {
    for (CControllerIK* controller : controllers) {
      bool cleaned = false;
      controller->GetIKTrack(stack)->CleanInterpolateCache(cleaned);
    }
    CAnimCacheManager::Get(character)->CleanCacheAnim(animation);
  }
  void PlaceEveryFrame() {
    CAnimCacheManager* cache = CAnimCacheManager::Get(character);
    for (int frame = 0; frame < kFrames; ++frame)
      benchmark::DoNotOptimize(&cache->GetOrUpdateCachedFrame(animation, frame));
  }
  Vec3f Position(CObject3D* object, int frame) {
    return Vec3f(
        CAnimCacheManager::Get(character)->GetOrUpdateCachedMixedGTT(object, animation, frame)->matrix[3]);
  }
};

// The rigs, built on first use and destroyed by ReleaseRigs before the program ends (with the key
// channel adapters they built): a document destroyed by the static destructors would outlive the
// object model's per-thread bookkeeping.
std::unique_ptr<Rig>& Held(Drive drive) {
  static std::unique_ptr<Rig> rigs[4];
  return rigs[static_cast<int>(drive)];
}
Rig& RigOf(Drive drive) {
  std::unique_ptr<Rig>& rig = Held(drive);
  if (!rig) rig = std::make_unique<Rig>(drive);
  return *rig;
}
void ReleaseRigs() {
  for (Drive drive : {Drive::TwoReverseFootLegs, Drive::TwoIKLegs, Drive::FourIK, Drive::None})
    Held(drive).reset();
  CMRSKeyStaticsManager::Release();
}

Rig& WithControllers() {
  return RigOf(Drive::FourIK);
}
Rig& WithoutControllers() {
  return RigOf(Drive::None);
}
Rig& WithIKLegs() {
  return RigOf(Drive::TwoIKLegs);
}
Rig& WithReverseFootLegs() {
  return RigOf(Drive::TwoReverseFootLegs);
}

// Whether joint i of `rig` hangs from one of its limbs (the limb's joints included).
std::vector<bool> InLimbs(Rig& rig) {
  std::vector<bool> inLimb(kJoints, false);
  for (const Limb& limb : rig.limbs) {
    for (CDataObject* o = rig.joints[static_cast<size_t>(limb.end)];
         o && o != rig.joints[static_cast<size_t>(limb.root)]; o = o->GetParent())
      if (int i = rig.IndexOf(static_cast<CJoint*>(o)); i >= 0) inLimb[static_cast<size_t>(i)] = true;
    inLimb[static_cast<size_t>(limb.root)] = true;
  }
  for (int i = 0; i < kJoints; ++i)
    for (CDataObject* o = rig.joints[static_cast<size_t>(i)]->GetParent(); o; o = o->GetParent())
      if (int p = rig.IndexOf(dynamic_cast<CJoint*>(o)); p >= 0 && inLimb[static_cast<size_t>(p)])
        inLimb[static_cast<size_t>(i)] = true;
  return inLimb;
}

// The reverse-foot legs keep their bone lengths at every frame and put each ankle on its foot's
// ankle marker at the keys, the ankle rising as the foot rolls from the heel onto the toe tip; the
// joints outside the legs are placed as without controllers.
void CheckFeet(Rig& feet, Rig& plain) {
  feet.Drop();
  plain.Drop();
  const std::vector<bool> inLimb = InLimbs(feet);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (size_t l = 0; l < feet.limbs.size(); ++l) {
      auto* foot = static_cast<CControllerReverseFoot*>(feet.controllers[l]);
      for (uint32_t j = 0; j + 1 < foot->GetNbJoints(); ++j) {
        CObject3D* a = foot->GetJointsString().GetAt(j);
        CObject3D* b = foot->GetJointsString().GetAt(j + 1);
        const float rest = glm::distance(
            plain.Position(plain.joints[static_cast<size_t>(feet.IndexOf(static_cast<CJoint*>(a)))], 0),
            plain.Position(plain.joints[static_cast<size_t>(feet.IndexOf(static_cast<CJoint*>(b)))], 0));
        const float length = glm::distance(feet.Position(a, frame), feet.Position(b, frame));
        if (!(std::fabs(length - rest) < 1e-3f)) {
          std::fprintf(stderr, "frame %d: leg %zu bone %u is %g long instead of %g\n", frame, l, j, length,
                       rest);
          std::abort();
        }
      }
      if (frame % 50 == 0) {
        // A marker beyond the leg's reach is approached as far as the stretched leg goes.
        const Vec3f hip = feet.Position(foot->GetHipJoint(), frame);
        const Vec3f knee = feet.Position(foot->GetKneeJoint(), frame);
        const Vec3f ankle = feet.Position(foot->GetAnkleJoint(), frame);
        const Vec3f marker =
            feet.Position(foot->GetLocator(CControllerReverseFoot::LocatorSkeletonAnkle), frame);
        const float beyond =
            std::max(0.f, glm::distance(hip, marker) - glm::distance(hip, knee) - glm::distance(knee, ankle));
        const float gap = glm::distance(ankle, marker);
        if (!(gap < beyond + 1e-3f * 8.f)) {
          std::fprintf(stderr, "frame %d: ankle %zu is %g away from its marker (%g beyond reach)\n", frame, l,
                       gap, beyond);
          std::abort();
        }
      }
    }
    for (int i = 0; i < kJoints; ++i) {
      if (inLimb[static_cast<size_t>(i)]) continue;
      const float gap = glm::distance(feet.Position(feet.joints[static_cast<size_t>(i)], frame),
                                      plain.Position(plain.joints[static_cast<size_t>(i)], frame));
      if (gap > 1e-5f) {
        std::fprintf(stderr, "frame %d: joint %d differs by %g without the feet\n", frame, i, gap);
        std::abort();
      }
    }
  }
}

// Each limb's end on its controller at every frame, the head aimed at the look-at target, the
// joints outside the limbs and the head as without controllers.
void Check(Rig& ik, Rig& plain) {
  ik.Drop();
  plain.Drop();
  std::vector<bool> inLimb = InLimbs(ik);
  if (ik.looker)
    for (int i = 0; i < kJoints; ++i)
      for (CDataObject* o = ik.joints[static_cast<size_t>(i)]; o; o = o->GetParent())
        if (o == ik.head) inLimb[static_cast<size_t>(i)] = true;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (ik.looker) {
      const Vec3f head = ik.Position(ik.head, frame);
      const Vec3f aimed = glm::normalize(ik.Position(ik.looker->GetChainEndObject(), frame) - head);
      const Vec3f wanted = glm::normalize(ik.Position(ik.looker, frame) - head);
      if (glm::dot(aimed, wanted) < 1.f - 1e-5f) {
        std::fprintf(stderr, "frame %d: the head aims %g rad off its target\n", frame,
                     std::acos(std::min(1.f, glm::dot(aimed, wanted))));
        std::abort();
      }
    }
    for (size_t l = 0; l < ik.limbs.size(); ++l) {
      // A controller beyond the limb's reach is approached as far as the stretched limb goes.
      CObject3D* root = ik.joints[static_cast<size_t>(ik.limbs[l].root)];
      CObject3D* end = ik.joints[static_cast<size_t>(ik.limbs[l].end)];
      float length = 0.f;
      for (CObject3D* o = end; o && o != root;) {
        auto* parent = dynamic_cast<CObject3D*>(o->GetParent());
        if (parent) length += glm::distance(ik.Position(o, frame), ik.Position(parent, frame));
        o = parent;
      }
      const Vec3f goal = ik.Position(ik.controllers[l], frame);
      const float beyond = std::max(0.f, glm::distance(goal, ik.Position(root, frame)) - length);
      const float gap = glm::distance(ik.Position(end, frame), goal);
      if (gap > beyond + 1e-3f * 7.f) {
        std::fprintf(stderr, "frame %d: limb %zu ends %g away from its controller (%g beyond reach)\n", frame,
                     l, gap, beyond);
        std::abort();
      }
    }
    for (int i = 0; i < kJoints; ++i) {
      if (inLimb[static_cast<size_t>(i)]) continue;
      const float gap = glm::distance(ik.Position(ik.joints[static_cast<size_t>(i)], frame),
                                      plain.Position(plain.joints[static_cast<size_t>(i)], frame));
      if (gap > 1e-5f) {
        std::fprintf(stderr, "frame %d: joint %d differs by %g without the controllers\n", frame, i, gap);
        std::abort();
      }
    }
  }
}

// The solver's iterations for the limbs' solves of the cached frames, rebuilt from the same inputs:
// the chain at the keys, its tangents, the interpolated references and the goals.
double IterationsPerSolve(Rig& rig) {
  long solves = 0;
  long iterations = 0;
  for (size_t l = 0; l < rig.limbs.size(); ++l) {
    CControllerIK* controller = rig.controllers[l];
    CAnimTrackIK_VK* track = controller->GetIKTrack(rig.stack);
    std::vector<CObject3D*> objects;
    for (size_t i = 0; i < controller->GetJointsString().GetCount(); ++i)
      objects.push_back(controller->GetJointsString().GetAt(i));
    const int n = static_cast<int>(kTimes.size());
    std::vector<CKeyIK> snapshots(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      for (CObject3D* object : objects) {
        snapshots[static_cast<size_t>(k)].RefArray.push_back(
            IKBaseRefInfo::FromKey(object->GetLTK(rig.stack, static_cast<unsigned>(k))));
      }
    const auto index = [&](int k) { return std::min(std::max(k, 0), n - 2); };
    std::vector<CKeyIK> out(static_cast<size_t>(n)), in(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      out[static_cast<size_t>(k)].RefArray.resize(objects.size());
      in[static_cast<size_t>(k)].RefArray.resize(objects.size());
      track->ComputeStringTangent(
          out[static_cast<size_t>(k)], in[static_cast<size_t>(k)], objects, k, rig.stack,
          float(kTimes[static_cast<size_t>(index(k - 1))]), snapshots[size_t(index(k - 1))],
          float(kTimes[static_cast<size_t>(index(k))]), snapshots[size_t(index(k))],
          float(kTimes[static_cast<size_t>(index(k + 1))]), snapshots[size_t(index(k + 1))]);
    }
    for (int frame = 1; frame < kFrames; ++frame) {
      const int j = frame <= kTimes[1] ? 0 : 1;
      const float s = float(frame - kTimes[size_t(j)]) / float(kTimes[size_t(j) + 1] - kTimes[size_t(j)]);
      std::vector<IKBaseRefInfo> refs(objects.size());
      for (size_t i = 0; i < objects.size(); ++i)
        refs[i].HermiteInterpolate(snapshots[size_t(j)].RefArray[i], snapshots[size_t(j) + 1].RefArray[i],
                                   out[size_t(j)].RefArray[i], in[size_t(j) + 1].RefArray[i], s);
      auto* parent = dynamic_cast<CObject3D*>(objects[0]->GetParent());
      const CMRSKey base = CMRSKey::Decompose(parent->GetPartiallyMixedCTT(rig.stack, frame).matrix);
      const CMRSKey goal = CMRSKey::Decompose(controller->GetPartiallyMixedCTT(rig.stack, frame).matrix);
      std::vector<CMRSKey> keys;
      Quatf end(1.f, 0.f, 0.f, 0.f);
      Fabrik::FabrikStats stats;
      Fabrik::Solve(base, refs, 0.f, goal, keys, end, 0, Quatf(1.f, 0.f, 0.f, 0.f),
                    std::vector<bool>(objects.size() - 1, true), &stats);
      iterations += stats.iterations;
      ++solves;
    }
  }
  return solves ? static_cast<double>(iterations) / static_cast<double>(solves) : 0.;
}

// Places every frame of `rig` from dropped caches per iteration; the counter is the time per frame.
void TimeFrames(benchmark::State& state, Rig& rig) {
  for (auto _ : state) {
    rig.Drop();
    rig.PlaceEveryFrame();
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameWithIK(benchmark::State& state) {
  Rig& rig = WithControllers();
  Check(rig, WithoutControllers());
  TimeFrames(state, rig);
  state.counters["iterations_per_solve"] = IterationsPerSolve(rig);
}
BENCHMARK(BM_FrameWithIK)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutControllers(benchmark::State& state) {
  Rig& rig = WithoutControllers();
  TimeFrames(state, rig);
}
BENCHMARK(BM_FrameWithoutControllers)->Unit(benchmark::kMillisecond);

void BM_FrameWithReverseFootLegs(benchmark::State& state) {
  Rig& rig = WithReverseFootLegs();
  CheckFeet(rig, WithoutControllers());
  TimeFrames(state, rig);
}
BENCHMARK(BM_FrameWithReverseFootLegs)->Unit(benchmark::kMillisecond);

void BM_FrameWithIKLegs(benchmark::State& state) {
  Rig& rig = WithIKLegs();
  Check(rig, WithoutControllers());
  TimeFrames(state, rig);
}
BENCHMARK(BM_FrameWithIKLegs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"a frame with four IK limbs and a look-at against the same character without controllers",
        "BM_FrameWithIK", "BM_FrameWithoutControllers"},
       {"a frame with two reverse-foot legs rolling heel to toe against two IK legs",
        "BM_FrameWithReverseFootLegs", "BM_FrameWithIKLegs"}});
  ReleaseRigs();
  return result;
}
