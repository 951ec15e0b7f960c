// Automatic binding of a body to a 60-joint skeleton.
//
// - The body: six closed tubes (two legs, two arms, a trunk and a neck) meeting without
//   intersecting, about 100,000 vertices, around six chains of ten joints.
// - Rigid binding by bone distance and by voxels, then the smooth refinement, on one thread and on
//   every core (the weights are the same bits; the tests check it).
// - The skinning inside the refinement's pose loop on a merged mesh of 1 million vertices with 4
//   influences each, against a plain copy of the same bytes (positions and influences read,
//   positions written) in the same run: bytes per second of both.
// - The default binding (rigid, then smooth) of the body against Blender's automatic weights
//   (`parent_set(type='ARMATURE_AUTO')` on the same body and an armature of the same joints, timed
//   by Blender alone): both times, and how far the weights agree (the dominant joint per vertex,
//   and the mean of half the L1 distance between the two weight lists of a vertex).
#include "Kestrune/bench/BlenderRun.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/ActionBindSkin.h"
#include "skinning/ActionBindSkinEx.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rig {
  CFileObject* document = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  std::vector<CJoint*> joints;
  std::vector<uint32_t> indices;
  std::vector<Vec3f> places;
};

// Six chains of ten joints: from the pelvis down both legs, from the chest along both arms, up the
// trunk and up the neck.
Rig MakeRig() {
  CDataObjectContentRegManager::FinalizeAll();
  Rig rig;
  rig.document = CFileObject::Create_();
  rig.document->SetUndoSuspended(true);
  rig.scene = CScene::Create_();
  rig.scene->SetParent(rig.document);
  rig.character = CCharacter::Create_();
  rig.character->SetParent(rig.scene);
  const struct Chain {
    Vec3f start, step;
  } chains[] = {
      {Vec3f(-2.f, 0.f, 0.f), Vec3f(0.f, -1.8f, 0.f)},  {Vec3f(2.f, 0.f, 0.f), Vec3f(0.f, -1.8f, 0.f)},
      {Vec3f(-4.f, 16.f, 0.f), Vec3f(-1.6f, 0.f, 0.f)}, {Vec3f(4.f, 16.f, 0.f), Vec3f(1.6f, 0.f, 0.f)},
      {Vec3f(0.f, 1.f, 0.f), Vec3f(0.f, 1.6f, 0.f)},    {Vec3f(0.f, 18.f, 0.f), Vec3f(0.f, 0.6f, 0.f)}};
  CCharacterPose* pose = rig.character->FindRefPose();
  for (const Chain& chain : chains) {
    CDataObject* parent = rig.character;
    Vec3f previous(0.f);
    for (int j = 0; j < 10; ++j) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("J%1").arg(rig.joints.size())));
      joint->SetParent(parent);
      const Vec3f place = chain.start + chain.step * static_cast<float>(j);
      const Mat4f local = glm::translate(Mat4f(1.f), place - previous);
      if (pose) pose->SetMatrix(joint->GetControllerIndex(), local);
      joint->SetLTM(local);
      rig.joints.push_back(joint);
      rig.places.push_back(place);
      parent = joint;
      previous = place;
    }
  }
  for (CJoint* joint : rig.joints) {
    uint32_t index = 0;
    rig.character->GetJointIndex(joint, index);
    rig.indices.push_back(index);
  }
  return rig;
}

// A closed tube around the chain's first to last joint: `rings` rings of `around` vertices and two
// caps.
CMesh* Tube(CDataObject* parent, const Vec3f& a, const Vec3f& b, float radius, int rings, int around) {
  CMesh* mesh = CMesh::Create_();
  mesh->SetParent(parent);
  const Vec3f along = glm::normalize(b - a);
  const Vec3f helper = std::fabs(along.z) < 0.9f ? Vec3f(0.f, 0.f, 1.f) : Vec3f(1.f, 0.f, 0.f);
  const Vec3f u = glm::normalize(glm::cross(along, helper)), w = glm::cross(along, u);
  std::vector<Vec4f> positions;
  for (int r = 0; r < rings; ++r) {
    const Vec3f centre = a + (b - a) * (static_cast<float>(r) / static_cast<float>(rings - 1));
    for (int s = 0; s < around; ++s) {
      const float angle = 2.f * float(M_PI) * static_cast<float>(s) / static_cast<float>(around);
      positions.emplace_back(centre + radius * (std::cos(angle) * u + std::sin(angle) * w), 1.f);
    }
  }
  positions.emplace_back(a, 1.f);
  positions.emplace_back(b, 1.f);
  const uint32_t bottom = static_cast<uint32_t>(positions.size() - 2), top = bottom + 1;
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  auto add = [&](std::initializer_list<uint32_t> vertices) {
    CPolygon polygon;
    for (uint32_t v : vertices) {
      polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(v);
    }
    polygons.push_back(polygon);
  };
  for (uint32_t r = 0; r + 1 < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(around); ++s) {
      const uint32_t n = (s + 1) % around, v = r * around;
      add({v + s, v + n, v + around + n, v + around + s});
    }
  for (uint32_t s = 0; s < static_cast<uint32_t>(around); ++s) {
    const uint32_t n = (s + 1) % around, last = (rings - 1) * around;
    add({bottom, n, s});
    add({top, last + s, last + n});
  }
  SetMemberValue(mesh, CMesh::__VertexArray, positions);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  return mesh;
}

// The rig and its body of about 100,000 vertices, unbound.
std::vector<CMesh*> Body(Rig& rig) {
  std::vector<CMesh*> meshes;
  const float radii[] = {1.4f, 1.4f, 1.f, 1.f, 3.f, 0.8f};
  for (int chain = 0; chain < 6; ++chain) {
    const Vec3f a = rig.places[chain * 10], b = rig.places[chain * 10 + 9];
    meshes.push_back(Tube(rig.scene, a, b, radii[chain], 160, 104));
  }
  return meshes;
}

void SetAlgorithm(int32_t algorithm) {
  SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__RigidSkinningAlgorithm,
                 algorithm);
}

void BindOnce(benchmark::State& state, int32_t algorithm, bool smooth) {
  CActionBindSkinEx::SetThreadCount(static_cast<unsigned>(state.range(0)));
  size_t vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig = MakeRig();
    std::vector<CMesh*> meshes = Body(rig);
    vertices = 0;
    for (CMesh* mesh : meshes) vertices += mesh->GetVertexArray().size();
    SetAlgorithm(algorithm);
    std::vector<uint32_t> flags(vertices, 1u);
    std::vector<CJoint*> joints = rig.joints;
    std::vector<uint32_t> indices = rig.indices;
    state.ResumeTiming();
    CActionBindSkin::PublicExecute(static_cast<uint32_t>(vertices), rig.character, joints, indices, meshes,
                                   flags, 1, 99);
    if (smooth)
      CActionBindSkinEx::PublicExecute(static_cast<uint32_t>(vertices), rig.character, meshes, flags);
    state.PauseTiming();
    rig.document->Destroy();
    state.ResumeTiming();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  CActionBindSkinEx::SetThreadCount(0);
}

void BM_RigidByDistance(benchmark::State& state) {
  BindOnce(state, 0, false);
}
void BM_RigidByVoxels(benchmark::State& state) {
  BindOnce(state, 1, false);
}
void BM_DistanceAndSmooth(benchmark::State& state) {
  BindOnce(state, 0, true);
}
void BM_VoxelsAndSmooth(benchmark::State& state) {
  BindOnce(state, 1, true);
}
BENCHMARK(BM_RigidByDistance)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RigidByVoxels)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DistanceAndSmooth)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_VoxelsAndSmooth)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

// ---- Against Blender's automatic weights ----

constexpr const char* kBlenderAutoWeights = R"(import bpy, sys, time
args = sys.argv[sys.argv.index('--') + 1:]
lines = open(args[0]).read().split('\n')
nv, nf, nj = map(int, lines[0].split())
verts = [tuple(map(float, l.split())) for l in lines[1:1 + nv]]
faces = [tuple(map(int, l.split())) for l in lines[1 + nv:1 + nv + nf]]
joints = [l.split() for l in lines[1 + nv + nf:1 + nv + nf + nj]]
mesh = bpy.data.meshes.new('Body')
mesh.from_pydata(verts, [], faces)
mesh.update()
body = bpy.data.objects.new('Body', mesh)
bpy.context.scene.collection.objects.link(body)
armature = bpy.data.armatures.new('Rig')
rig = bpy.data.objects.new('Rig', armature)
bpy.context.scene.collection.objects.link(rig)
bpy.context.view_layer.objects.active = rig
bpy.ops.object.mode_set(mode='EDIT')
bones = []
for name, hx, hy, hz, tx, ty, tz, parent in joints:
    bone = armature.edit_bones.new(name)
    bone.head = (float(hx), float(hy), float(hz))
    bone.tail = (float(tx), float(ty), float(tz))
    if int(parent) >= 0:
        bone.parent = bones[int(parent)]
    bones.append(bone)
bpy.ops.object.mode_set(mode='OBJECT')
bpy.ops.object.select_all(action='DESELECT')
body.select_set(True)
rig.select_set(True)
bpy.context.view_layer.objects.active = rig
start = time.perf_counter()
bpy.ops.object.parent_set(type='ARMATURE_AUTO')
print('seconds=%f' % (time.perf_counter() - start))
names = {g.index: g.name for g in body.vertex_groups}
with open(args[1], 'w') as out:
    for v in body.data.vertices:
        out.write(' '.join('%s %.6f' % (names[g.group], g.weight) for g in v.groups if g.weight > 0.0) + '\n')
print('polygons=%d' % len(mesh.polygons))
)";

// The body and its joints as text for Blender: every vertex, every polygon (vertex indices over the
// whole body), then each joint as a bone from its place to its child's (a chain's last joint
// points on along its chain) with its parent's row.
void WriteBodyForBlender(const Rig& rig, const std::vector<CMesh*>& meshes, const std::string& path) {
  std::ofstream out(path);
  out.precision(9);
  size_t vertices = 0, polygons = 0;
  for (const CMesh* mesh : meshes) {
    vertices += mesh->GetVertexArray().size();
    polygons += mesh->GetPolygonArray().size();
  }
  out << vertices << ' ' << polygons << ' ' << rig.joints.size() << '\n';
  for (const CMesh* mesh : meshes)
    for (const Vec4f& p : mesh->GetVertexArray()) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  size_t offset = 0;
  for (const CMesh* mesh : meshes) {
    const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
    for (const CPolygon& polygon : mesh->GetPolygonArray()) {
      for (size_t k = 0; k < polygon.IndexArray.size(); ++k)
        out << (k ? " " : "") << offset + corners[polygon.IndexArray[k]];
      out << '\n';
    }
    offset += mesh->GetVertexArray().size();
  }
  for (size_t j = 0; j < rig.joints.size(); ++j) {
    const bool last = j % 10 == 9;
    const Vec3f head = rig.places[j];
    const Vec3f tail = last ? head + 0.5f * (head - rig.places[j - 1]) : rig.places[j + 1];
    out << "J" << j << ' ' << head.x << ' ' << head.y << ' ' << head.z << ' ' << tail.x << ' ' << tail.y
        << ' ' << tail.z << ' ' << (j % 10 == 0 ? -1 : static_cast<long>(j) - 1) << '\n';
  }
}

// Blender's automatic weights on the body, made once for the program: per vertex, a line of
// "name weight" pairs; and Blender's own time for them.
struct BlenderWeights {
  std::vector<std::string> lines;
  double seconds = 0.0;
};

const BlenderWeights& TheBlenderWeights(const Rig& rig, const std::vector<CMesh*>& meshes) {
  static const BlenderWeights weights = [&] {
    BlenderWeights w;
    const std::string input = "/tmp/pomelia-bench-autobind-body.txt";
    const std::string output = "/tmp/pomelia-bench-autobind-weights.txt";
    const std::string script = "/tmp/pomelia-bench-autobind.py";
    WriteBodyForBlender(rig, meshes, input);
    {
      std::ofstream out(script);
      out << kBlenderAutoWeights;
    }
    long polygons = -1;
    const double seconds = kestrunebench::RunBlenderTimed(script, {input, output}, &polygons);
    std::ifstream theirs(output);
    if (seconds > 0.0 && polygons > 0 && theirs) {
      w.seconds = seconds;
      for (std::string line; std::getline(theirs, line);) w.lines.push_back(line);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::remove(script.c_str());
    return w;
  }();
  return weights;
}

// The binding of the body with the workshop settings' rigid algorithm and at most `state.range(0)`
// influences per vertex (2 is the settings' default; the user may allow up to 8), rigid then
// smooth on every core, timed; then Blender's automatic weights on the same body, and the
// comparison of the two.
void BM_DefaultBindingAgainstBlender(benchmark::State& state) {
  CActionBindSkinEx::SetThreadCount(0);
  // The workshop settings' default algorithm, rigid by voxels (the other benchmarks of this
  // program change it).
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetAlgorithm(1);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__NbMaxJoints, static_cast<int32_t>(state.range(0)));
  Rig rig = MakeRig();
  std::vector<CMesh*> meshes = Body(rig);
  const std::vector<CMesh*> bodyMeshes = meshes;
  size_t vertices = 0;
  for (CMesh* mesh : meshes) vertices += mesh->GetVertexArray().size();
  for (auto _ : state) {
    std::vector<uint32_t> flags(vertices, 1u);
    std::vector<CJoint*> joints = rig.joints;
    std::vector<uint32_t> indices = rig.indices;
    CActionBindSkin::PublicExecute(static_cast<uint32_t>(vertices), rig.character, joints, indices, meshes,
                                   flags, 1, 99);
    CActionBindSkinEx::PublicExecute(static_cast<uint32_t>(vertices), rig.character, meshes, flags);
  }
  SetMemberValue(preferences, CSkinWorkshopPreferences::__NbMaxJoints, int32_t{2});
  const BlenderWeights& theirs = TheBlenderWeights(rig, bodyMeshes);
  if (theirs.lines.empty()) {
    state.SkipWithError("Blender did not bind the body");
    return;
  }
  const double blender = theirs.seconds;
  // Our joint rows by JointArray index.
  std::map<uint32_t, size_t> rowOf;
  for (size_t j = 0; j < rig.indices.size(); ++j) rowOf[rig.indices[j]] = j;
  size_t agree = 0, compared = 0, oursSingle = 0, blendersSingle = 0;
  double difference = 0.0;
  for (const CMesh* mesh : bodyMeshes)
    for (const CVertexWeightArray& list : mesh->GetSkinWeightArray()) {
      if (compared >= theirs.lines.size()) break;
      const std::string& line = theirs.lines[compared];
      std::vector<double> ours(rig.joints.size(), 0.0), blenders(rig.joints.size(), 0.0);
      double oursTotal = 0.0, blendersTotal = 0.0;
      for (const CVertexWeight& w : list.WeightArray) {
        const auto row = rowOf.find(w.BoneIndex);
        if (row == rowOf.end()) continue;
        ours[row->second] += w.Weight;
        oursTotal += w.Weight;
      }
      std::istringstream words(line);
      std::string name;
      double weight = 0.0;
      size_t blendersCount = 0;
      while (words >> name >> weight) {
        const size_t row = std::stoul(name.substr(1));
        if (row < blenders.size()) blenders[row] += weight;
        blendersTotal += weight;
        ++blendersCount;
      }
      ++compared;
      oursSingle += list.WeightArray.size() == 1;
      blendersSingle += blendersCount == 1;
      if (oursTotal <= 0.0 || blendersTotal <= 0.0) continue;
      double l1 = 0.0;
      size_t oursBest = 0, blendersBest = 0;
      for (size_t j = 0; j < ours.size(); ++j) {
        ours[j] /= oursTotal;
        blenders[j] /= blendersTotal;
        l1 += std::fabs(ours[j] - blenders[j]);
        if (ours[j] > ours[oursBest]) oursBest = j;
        if (blenders[j] > blenders[blendersBest]) blendersBest = j;
      }
      agree += oursBest == blendersBest;
      difference += l1 / 2.0;
    }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["blender_seconds"] = blender;
  state.counters["dominant_agreement_pct"] = compared ? 100.0 * static_cast<double>(agree) / compared : 0.0;
  state.counters["mean_abs_difference"] = compared ? difference / static_cast<double>(compared) : 0.0;
  // How concentrated each side's weights are: the share of vertices with a single joint.
  const auto share = [compared](size_t part) {
    return compared ? 100.0 * static_cast<double>(part) / static_cast<double>(compared) : 0.0;
  };
  state.counters["ours_single_joint_pct"] = share(oursSingle);
  state.counters["blender_single_joint_pct"] = share(blendersSingle);
  std::printf(
      "At most %d influences: Blender automatic weights %.2f s; dominant joint agrees on %.2f %% of %zu "
      "vertices, mean absolute difference %.4f; one joint only on %.1f %% of our vertices, %.1f %% of "
      "Blender's\n",
      static_cast<int>(state.range(0)), blender, share(agree), compared,
      compared ? difference / static_cast<double>(compared) : 0.0, share(oursSingle), share(blendersSingle));
  rig.document->Destroy();
}
BENCHMARK(BM_DefaultBindingAgainstBlender)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// ---- Skinning bandwidth inside the pose loop ----

constexpr size_t kMillion = 1000000;

struct SkinData {
  std::vector<Vec4f> rest, out;
  std::vector<CVertexWeightArray> weights;
  std::vector<Mat4f> matrices;
  size_t bytes = 0;  // positions and influences read, positions written
};

const SkinData& Data() {
  static SkinData data = [] {
    SkinData d;
    d.rest.resize(kMillion);
    d.weights.resize(kMillion);
    for (size_t v = 0; v < kMillion; ++v) {
      d.rest[v] = Vec4f(static_cast<float>(v % 1000), static_cast<float>(v / 1000), 0.f, 1.f);
      for (uint32_t k = 0; k < 4; ++k)
        d.weights[v].WeightArray.emplace_back(static_cast<uint32_t>((v + k * 7) % 60), 0.25f);
    }
    for (int j = 0; j < 60; ++j)
      d.matrices.push_back(glm::rotate(Mat4f(1.f), 0.01f * static_cast<float>(j), Vec3f(0.f, 0.f, 1.f)));
    d.out.resize(kMillion);
    d.bytes = kMillion * (2 * sizeof(Vec4f) + 4 * sizeof(CVertexWeight));
    return d;
  }();
  return data;
}

// One pose of the loop: the refinement packs the influences once and skins every pose from them.
void BM_PoseLoopSkinning(benchmark::State& state) {
  SkinData& d = const_cast<SkinData&>(Data());
  const CActionBindSkinEx::PackedWeights packed = CActionBindSkinEx::PackWeights(d.weights, kMillion);
  for (auto _ : state) {
    CActionBindSkinEx::SkinVertices(d.rest, packed, d.matrices, d.out);
    benchmark::DoNotOptimize(d.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_PoseLoopSkinning)->Unit(benchmark::kMillisecond);

// Packing the influences, paid once per binding for all its poses.
void BM_PackingTheInfluences(benchmark::State& state) {
  const SkinData& d = Data();
  for (auto _ : state) {
    CActionBindSkinEx::PackedWeights packed = CActionBindSkinEx::PackWeights(d.weights, kMillion);
    benchmark::DoNotOptimize(packed.joints.data());
  }
}
BENCHMARK(BM_PackingTheInfluences)->Unit(benchmark::kMillisecond);

// Packing and skinning one pose from the per-vertex influence lists, as a single pose is skinned.
void BM_PackingAndSkinningOnePose(benchmark::State& state) {
  SkinData& d = const_cast<SkinData&>(Data());
  for (auto _ : state) {
    CActionBindSkinEx::SkinVertices(d.rest, d.weights, d.matrices, d.out);
    benchmark::DoNotOptimize(d.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_PackingAndSkinningOnePose)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
  SkinData& d = const_cast<SkinData&>(Data());
  // The influences as one flat array: the same bytes, read once.
  std::vector<uint32_t> influences(kMillion * 4 * sizeof(CVertexWeight) / sizeof(uint32_t), 1u);
  for (auto _ : state) {
    std::memcpy(d.out.data(), d.rest.data(), kMillion * sizeof(Vec4f));
    uint32_t sum = 0;
    for (uint32_t value : influences) sum ^= value;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(d.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
