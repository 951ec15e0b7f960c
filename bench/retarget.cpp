// Retargeting and its name matching.
//
// - BM_RetargetCommand: the retargeting command (aligned mode) carries a 1,000-key walk of a
//   100-joint character (joint i under joint (i - 1) / 2, every joint keyed at every frame) onto a
//   copy with extra joints inside its chains, so four chain nodes (joint 77, the fifth listed, has
//   no child to split from). One run.
// - BM_GlmLoop: what the command cannot do with less: per node of the target (the 100 joints and
//   the chain nodes) and key, one compose of the source key on its reference pose, one
//   product with the inverse of the reference and one decompose, which gives the target's key (the
//   reference poses only translate and the sizes agree, so a matched joint keeps its source's
//   rotation and a chain node its rest).
// Both report nanoseconds per key (keys = joints x frames); the command's ratio to the loop is
// printed at the end. Before timing, each checks that the command's keys, from a first run of the
// command, and the loop's agree: every channel within 1e-5 (a rotation up to its sign).
// - BM_MatchingPass: the name matching of 200 sources against 200 targets whose names differ in
//   case, separator and side writing, with its hierarchy check; BM_ExactNameHashing pairs the same
//   lists by hashing exact names.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "exchange/Retargeting.h"
#include "exchange/SloughToTarget.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/TransformMatrixAccess.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kJoints = 100;
constexpr uint32_t kFrames = 1000;
// Joints below which the target gets one extra joint, halfway to their first child.
constexpr size_t kSplit[] = {3, 10, 21, 40, 77};
constexpr int kRows = 200;

double g_command = 0, g_loop = 0;
constexpr float kTolerance = 1e-5f;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_retarget";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

Vec3f Offset(size_t i) {
  return Vec3f(0.3f * float(i % 3) - 0.3f, 4.f, 0.2f * float(i % 5));
}

CMRSKey KeyOf(size_t joint, uint32_t frame) {
  const float t = 0.02f * float(frame) + 0.1f * float(joint);
  return CMRSKey(Vec3f(0.f, 0.f, joint == 0 ? 0.05f * float(frame) : 0.f),
                 glm::angleAxis(0.3f * std::sin(t), glm::normalize(Vec3f(1.f, 0.5f * std::cos(t), 0.2f))),
                 Vec3f(1.f));
}

CJoint* NewJoint(const QString& name, CDataObject* parent, const Vec3f& offset) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(name));
  joint->SetParent(parent);
  TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess();
  if (access) access->SetMatrix(glm::translate(Mat4f(1.f), offset));
  delete access;
  return joint;
}

// Builds `count` joints as a binary tree under a new character; with `split`, the listed joints'
// first children hang below an extra joint halfway along.
std::vector<CDataObject*> Skeleton(CScene* scene, const char* name, bool split) {
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QString::fromLatin1(name)));
  character->SetParent(scene);
  std::vector<CDataObject*> joints;
  std::vector<CDataObject*> firstChildParent(kJoints, nullptr);
  for (size_t i = 0; i < kJoints; ++i) {
    CDataObject* parent = i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2];
    Vec3f offset = Offset(i);
    const size_t parentIndex = i == 0 ? 0 : (i - 1) / 2;
    const bool firstChild = i != 0 && i == 2 * parentIndex + 1;
    if (split && firstChild &&
        std::find(std::begin(kSplit), std::end(kSplit), parentIndex) != std::end(kSplit)) {
      parent = NewJoint(QStringLiteral("Extra%1").arg(parentIndex), parent, 0.5f * offset);
      offset *= 0.5f;
    }
    joints.push_back(NewJoint(QStringLiteral("Joint%1").arg(i), parent, offset));
  }
  return joints;
}

struct Retargeting {
  CFileObject* document = nullptr;
  CScene* scene = nullptr;
  std::vector<CDataObject*> sources, targets;
};

Retargeting& Scene() {
  static Retargeting made = [] {
    EnsureApplication();
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    Retargeting r;
    r.document = pomtest::NewEmptyDocument();
    pomtest::MakeCurrent(r.document);
    r.scene = CScene::Create_();
    r.scene->SetParent(r.document);
    r.sources = Skeleton(r.scene, "Source", false);
    r.targets = Skeleton(r.scene, "Target", true);
    auto* source = static_cast<CCharacter*>(r.sources[0]->GetParent());
    CAnimation* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(source->GetAnimDummy());
    CAnimStack* stack = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    for (CDataObject* joint : r.sources) static_cast<CJoint*>(joint)->CreateTrack(stack);
    stack->TimeArrayResize(kFrames);
    for (uint32_t k = 0; k < kFrames; ++k) stack->TimeArraySetKeyTime(k, int32_t(k));
    for (size_t t = 0; t < r.sources.size(); ++t) {
      auto* track = static_cast<CAnimTrackMRS*>(static_cast<CJoint*>(r.sources[t])->GetTrack(stack));
      for (uint32_t k = 0; k < kFrames; ++k) track->GetKeyMRS(k)->MRS() = KeyOf(t, k);
      track->CleanCache();
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    return r;
  }();
  return made;
}

// The target's nodes in the order of its tree, each with its source joint (-1 for a chain node),
// and the translation of its reference pose.
struct TargetNode {
  CDataObject* joint = nullptr;
  int source = -1;
  Vec3f offset{0.f};
};

std::vector<TargetNode> TargetNodes(const Retargeting& r) {
  std::vector<TargetNode> nodes;
  std::vector<CDataObject*> pending{r.targets[0]};
  while (!pending.empty()) {
    CDataObject* joint = pending.back();
    pending.pop_back();
    TargetNode node;
    node.joint = joint;
    const auto found = std::find(r.targets.begin(), r.targets.end(), joint);
    node.source = found == r.targets.end() ? -1 : int(found - r.targets.begin());
    node.offset = static_cast<CJoint*>(joint)->GetRefPoseLTK().GetTranslation();
    nodes.push_back(node);
    for (CDataObject* child : joint->GetChildren()) pending.push_back(child);
  }
  return nodes;
}

// The loop's work for every key: out[node * kFrames + frame].
void GlmRetarget(const std::vector<TargetNode>& nodes, const std::vector<CMRSKey>& sourceKeys,
                 const std::vector<Mat4f>& inverseRefs, std::vector<CMRSKey>& out) {
  const CMRSKey rest;
  for (uint32_t k = 0; k < kFrames; ++k)
    for (size_t n = 0; n < nodes.size(); ++n) {
      const CMRSKey& key = nodes[n].source < 0 ? rest : sourceKeys[size_t(nodes[n].source) * kFrames + k];
      const Mat4f local = glm::scale(glm::translate(Mat4f(1.f), nodes[n].offset + key.GetTranslation()) *
                                         glm::mat4_cast(key.rotation),
                                     key.GetScale());
      Vec3f scale, translation, skew;
      Quatf rotation;
      glm::vec4 perspective;
      glm::decompose(inverseRefs[n] * local, scale, rotation, translation, skew, perspective);
      out[n * kFrames + k] = CMRSKey(translation, rotation, scale);
    }
}

struct GlmInputs {
  std::vector<TargetNode> nodes;
  std::vector<CMRSKey> sourceKeys;
  std::vector<Mat4f> inverseRefs;
};

GlmInputs MakeGlmInputs(const Retargeting& r) {
  GlmInputs inputs;
  inputs.nodes = TargetNodes(r);
  inputs.sourceKeys.resize(kJoints * kFrames);
  for (size_t j = 0; j < kJoints; ++j)
    for (uint32_t k = 0; k < kFrames; ++k) inputs.sourceKeys[j * kFrames + k] = KeyOf(j, k);
  for (const TargetNode& node : inputs.nodes)
    inputs.inverseRefs.push_back(glm::inverse(glm::translate(Mat4f(1.f), node.offset)));
  return inputs;
}

float Difference(const CMRSKey& a, const CMRSKey& b) {
  const float sign = glm::dot(a.rotation, b.rotation) < 0.f ? -1.f : 1.f;
  const Quatf q = a.rotation - sign * b.rotation;
  float d = std::max({std::abs(q.x), std::abs(q.y), std::abs(q.z), std::abs(q.w)});
  for (const Vec3f& v : {a.GetTranslation() - b.GetTranslation(), a.GetScale() - b.GetScale()})
    d = std::max({d, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
  return d;
}

// Runs the command once and compares the keys it gives the target with the loop's. Empty when
// they agree, else what differs.
std::string CheckAgreement() {
  static const std::string verdict = [] {
    Retargeting& r = Scene();
    CActionPastePOAN::PublicExecute(&r.sources, &r.targets, true, true, true);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Paste"), 0);
    auto* character = static_cast<CCharacter*>(r.targets[0]->GetParent());
    std::vector<CAnimation*> animations;
    if (CDataObject* folder = character->GetAnimDummy()) folder->GetChildrenOfKindRec(animations);
    if (animations.size() != 1 || animations[0]->GetStackList().GetCount() != 1)
      return std::string("the command did not make one animation of one layer");
    CAnimStack* stack = animations[0]->GetStackList()[0];
    const GlmInputs inputs = MakeGlmInputs(r);
    std::vector<CMRSKey> out(inputs.nodes.size() * kFrames);
    GlmRetarget(inputs.nodes, inputs.sourceKeys, inputs.inverseRefs, out);
    float worst = 0.f;
    for (size_t n = 0; n < inputs.nodes.size(); ++n) {
      // A chain node without a track stays at its reference pose: the rest key.
      auto* track = dynamic_cast<CAnimTrackMRS*>(static_cast<CJoint*>(inputs.nodes[n].joint)->GetTrack(stack));
      if (track ? track->GetKeyCount() < kFrames : inputs.nodes[n].source >= 0)
        return "no track of " + inputs.nodes[n].joint->GetName().GetName().toStdString();
      for (uint32_t k = 0; k < kFrames; ++k) {
        const CKeyMRS* key = track ? track->GetKeyMRS(k) : nullptr;
        const float d = track && !key ? 1.f : Difference(key ? key->GetMRS() : CMRSKey(), out[n * kFrames + k]);
        worst = std::max(worst, d);
        if (d > kTolerance)
          return "key " + std::to_string(k) + " of " + inputs.nodes[n].joint->GetName().GetName().toStdString() +
                 " differs by " + std::to_string(d);
      }
    }
    std::printf("retargeting: the command's keys and the loop's agree, largest difference %.2g\n", double(worst));
    return std::string();
  }();
  return verdict;
}

void BM_RetargetCommand(benchmark::State& state) {
  Retargeting& r = Scene();
  if (const std::string verdict = CheckAgreement(); !verdict.empty()) {
    state.SkipWithError(verdict.c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CActionPastePOAN::PublicExecute(&r.sources, &r.targets, true, true, true);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Paste"), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    g_command = seconds * 1e9 / double(kJoints * kFrames);
  }
  state.counters["ns_per_key"] = g_command;
}
BENCHMARK(BM_RetargetCommand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlmLoop(benchmark::State& state) {
  if (const std::string verdict = CheckAgreement(); !verdict.empty()) {
    state.SkipWithError(verdict.c_str());
    return;
  }
  const GlmInputs inputs = MakeGlmInputs(Scene());
  std::vector<CMRSKey> out(inputs.nodes.size() * kFrames);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    GlmRetarget(inputs.nodes, inputs.sourceKeys, inputs.inverseRefs, out);
    benchmark::DoNotOptimize(out.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    g_loop = seconds * 1e9 / double(kJoints * kFrames);
  }
  state.counters["ns_per_key"] = g_loop;
}
BENCHMARK(BM_GlmLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Rows {
  std::vector<CDataObject*> sources, targets;
};

// Sources named like "LeftArm12", targets the same joints named like "arm_L_12", both in one chain.
Rows& MatchingRows() {
  static Rows rows = [] {
    CScene* scene = Scene().scene;
    Rows made;
    CCharacter* a = CCharacter::Create_();
    a->SetParent(scene);
    CCharacter* b = CCharacter::Create_();
    b->SetParent(scene);
    const char* parts[] = {"Arm", "Leg", "Hand", "Foot", "Finger"};
    for (int i = 0; i < kRows; ++i) {
      const bool left = i % 2 == 0;
      const QString part = QString::fromLatin1(parts[(i / 2) % 5]);
      const int number = i / 10;
      made.sources.push_back(NewJoint(
          QStringLiteral("%1%2%3").arg(left ? "Left" : "Right", part).arg(number),
          made.sources.empty() ? static_cast<CDataObject*>(a) : made.sources.back(), Vec3f(0.f, 1.f, 0.f)));
    }
    for (int i = 0; i < kRows; ++i) {
      const bool left = i % 2 == 0;
      const QString part = QString::fromLatin1(parts[(i / 2) % 5]).toLower();
      made.targets.push_back(NewJoint(
          QStringLiteral("%1_%2_%3").arg(part, left ? "L" : "R").arg(i / 10),
          made.targets.empty() ? static_cast<CDataObject*>(b) : made.targets.back(), Vec3f(0.f, 1.f, 0.f)));
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rows"), 0);
    return made;
  }();
  return rows;
}

void BM_MatchingPass(benchmark::State& state) {
  Rows& rows = MatchingRows();
  size_t matched = 0;
  for (auto _ : state) {
    CSloughToTargetMatching matching;
    // The pass and its hierarchy check.
    matching.Initialize(rows.sources, rows.targets);
    matched = 0;
    for (CDataObject* target : matching.Targets()) matched += target != nullptr;
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = double(matched);
}
BENCHMARK(BM_MatchingPass)->Unit(benchmark::kMillisecond);

void BM_ExactNameHashing(benchmark::State& state) {
  Rows& rows = MatchingRows();
  for (auto _ : state) {
    std::unordered_map<QString, CDataObject*> byName;
    for (CDataObject* target : rows.targets) byName.emplace(target->GetName().GetName(), target);
    std::vector<CDataObject*> matches(rows.sources.size(), nullptr);
    for (size_t i = 0; i < rows.sources.size(); ++i) {
      const auto found = byName.find(rows.sources[i]->GetName().GetName());
      if (found != byName.end()) matches[i] = found->second;
    }
    benchmark::DoNotOptimize(matches.data());
  }
}
BENCHMARK(BM_ExactNameHashing)->Unit(benchmark::kMicrosecond);

struct Report {
  ~Report() {
    if (g_command > 0 && g_loop > 0)
      std::printf("retargeting: %.1f ns per key, glm loop %.1f ns per key, ratio %.2f\n", g_command, g_loop,
                  g_command / g_loop);
  }
} g_report;

}  // namespace
