// Weight transfer and mirror skin on body-sized meshes.
//
// - The transfer of a 100,000-vertex grid's weights onto a shifted 100,000-vertex grid (island
//   k-d trees, projection, repair, sweep), whole; and the nearest-source-vertex search it rests on,
//   per target vertex, through the island tree against a scan of every source vertex (both find a
//   vertex at the same distance, checked before timing); and Blender's Data Transfer modifier
//   (vertex groups, nearest face interpolated) on the same pair, its evaluation alone timed by
//   Blender (seconds per run in the "blender_seconds" counter).
// - Mirror skin of a symmetric 100,000-vertex grid (grouping and the remaining pass on k-d trees),
//   whole; and the pairing of a target with its three nearest sources, per target vertex, through
//   the tree against a scan of every source.
#include "skinning/WeightTransfer.h"
#include "Kestrune/bench/BlenderRun.h"
#include "mesh/Mesh.h"
#include "mesh/Polygon.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/TransformMatrixAccess.h"
#include "skinning/MirrorSkin.h"
#include "skinning/internal/PointTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 316;  // 317 x 317 = 100,489 vertices

struct Figure {
  CCharacter* character = nullptr;
  CMesh* source = nullptr;
  CMesh* target = nullptr;
  CMesh* body = nullptr;
  CJoint* armL = nullptr;
};

CJoint* NewJoint(const char* name, CDataObject* parent, float x) {
  auto* joint = static_cast<CJoint*>(CJoint::Create_());
  joint->SetName(CAtom(QString::fromLatin1(name)));
  joint->SetParent(parent);
  Mat4f m(1.f);
  m[3] = Vec4f(x, 1.f, 0.f, 1.f);
  joint->SetLTM(m);
  // The reference pose places the joint (its side decides the mirror's direction).
  if (TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess()) {
    access->SetMatrix(m);
    delete access;
  }
  return joint;
}

// A grid of (kSide + 1)^2 vertices over x -1 .. 1, y 0 .. 2, shifted by (dx, dy, dz), quads between.
CMesh* Grid(CDataObject* parent, const char* name, float dx, float dy, float dz, uint32_t hips, uint32_t left,
            uint32_t right) {
  CMesh* mesh = static_cast<CMesh*>(CMesh::Create_());
  mesh->SetName(CAtom(QString::fromLatin1(name)));
  mesh->SetParent(parent);
  std::vector<Vec4f> positions;
  std::vector<CVertexWeightArray> weights;
  for (uint32_t r = 0; r <= kSide; ++r)
    for (uint32_t c = 0; c <= kSide; ++c) {
      const float x = -1.f + 2.f * float(c) / kSide, y = 2.f * float(r) / kSide;
      // A rounded body: a bump half a unit high over the grid.
      positions.emplace_back(x + dx, y + dy, dz + 0.5f * std::cos(1.5f * x) * std::sin(1.5f * y), 1.f);
      CVertexWeightArray list;
      const float side = std::fabs(x);
      if (c * 2 == kSide) {
        list.WeightArray = {{hips, 1.f}};
      } else {
        list.WeightArray = {{x > 0.f ? left : right, side}, {hips, 1.f - side}};
        list.Sort();
      }
      weights.push_back(list);
    }
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  for (uint32_t r = 0; r < kSide; ++r)
    for (uint32_t c = 0; c < kSide; ++c) {
      const uint32_t v = r * (kSide + 1) + c;
      CPolygon polygon;
      for (uint32_t corner : {v, v + 1, v + kSide + 2, v + kSide + 1}) {
        polygon.IndexArray.push_back(uint32_t(corners.size()));
        corners.push_back(corner);
      }
      polygons.push_back(polygon);
    }
  SetMemberValue(mesh, CMesh::__VertexArray, positions);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  mesh->SetSkinned(true);
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
  return mesh;
}

Figure& TheFigure() {
  static Figure figure = [] {
    CDataObjectContentRegManager::FinalizeAll();
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(document);
    Figure f;
    f.character = static_cast<CCharacter*>(CCharacter::Create_());
    f.character->SetName(CAtom(QStringLiteral("Body")));
    f.character->SetParent(scene);
    CJoint* hips = NewJoint("Hips", f.character, 0.f);
    f.armL = NewJoint("Arm_L", hips, 0.5f);
    NewJoint("Arm_R", hips, -0.5f);
    f.character->BuildCharacterDefaultData();
    uint32_t h = 0, l = 0, r = 0;
    f.character->GetJointIndex(hips, h);
    f.character->GetJointIndex(f.armL, l);
    f.character->GetJointIndex(static_cast<CJoint*>(f.character->GetJointArray().GetAt(2)), r);
    f.source = Grid(f.character, "Source", 0.f, 0.f, 0.f, h, l, r);
    f.target = Grid(f.character, "Target", 0.37f / kSide, 0.61f / kSide, 0.001f, h, l, r);
    f.body = Grid(f.character, "Symmetric", 0.f, 0.f, 0.f, h, l, r);
    return f;
  }();
  return figure;
}

// ---- Transfer ----

void BM_TransferWhole(benchmark::State& state) {
  Figure& f = TheFigure();
  const std::vector<uint32_t> identity = {0, 1, 2};
  for (auto _ : state)
    CActionPasteWeightsPostDialog::PublicExecute({f.source}, {f.target}, {nullptr}, {nullptr}, identity, 0,
                                                 100);
  state.counters["vertices"] = double(f.target->GetVertexArray().size());
}
BENCHMARK(BM_TransferWhole)->Iterations(3)->Unit(benchmark::kMillisecond);

// The pair as text for Blender: the side, then the source's positions with their three weights
// (hips, left, right), then the target's positions.
std::string WritePair() {
  const std::string path = "/tmp/pomelia-bench-transfer-pair.txt";
  std::ofstream out(path);
  out.precision(9);
  Figure& f = TheFigure();
  out << kSide << '\n';
  const std::vector<Vec4f>& sp = f.source->GetVertexArray();
  for (size_t v = 0; v < sp.size(); ++v) {
    out << sp[v].x << ' ' << sp[v].y << ' ' << sp[v].z;
    for (uint32_t joint = 0; joint < 3; ++joint)
      out << ' ' << f.source->GetSkinWeightArray()[v].GetWeight(joint);
    out << '\n';
  }
  for (const Vec4f& p : f.target->GetVertexArray()) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  return path;
}

constexpr const char* kBlenderTransfer = R"(import bpy, sys, time
words = open(sys.argv[sys.argv.index('--') + 1]).read().split()
side = int(words[0])
n = (side + 1) * (side + 1)
src = [tuple(map(float, words[1 + 6 * i:4 + 6 * i])) for i in range(n)]
w = [tuple(map(float, words[4 + 6 * i:7 + 6 * i])) for i in range(n)]
at = 1 + 6 * n
dst = [tuple(map(float, words[at + 3 * i:at + 3 * i + 3])) for i in range(n)]
faces = []
for r in range(side):
    for c in range(side):
        v = r * (side + 1) + c
        faces.append((v, v + 1, v + side + 2, v + side + 1))
def make(name, verts):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj
s = make('Source', src)
t = make('Target', dst)
for j, name in enumerate(['Hips', 'Arm_L', 'Arm_R']):
    g = s.vertex_groups.new(name=name)
    for i in range(n):
        if w[i][j] > 0.0:
            g.add([i], w[i][j], 'REPLACE')
    t.vertex_groups.new(name=name)
m = t.modifiers.new('Transfer', 'DATA_TRANSFER')
m.object = s
m.use_vert_data = True
m.data_types_verts = {'VGROUP_WEIGHTS'}
m.vert_mapping = 'POLYINTERP_NEAREST'
m.layers_vgroup_select_src = 'ALL'
m.layers_vgroup_select_dst = 'NAME'
start = time.perf_counter()
deps = bpy.context.evaluated_depsgraph_get()
me = t.evaluated_get(deps).to_mesh()
print('seconds=%f' % (time.perf_counter() - start))
print('polygons=%d' % len(me.polygons))
)";

// Blender's Data Transfer of the same source weights onto the same target, as its own timing
// reports it (the scene set-up in Python is not counted).
void BM_BlenderDataTransfer(benchmark::State& state) {
  const std::string pair = WritePair();
  const std::string script = "/tmp/pomelia-bench-transfer.py";
  {
    std::ofstream out(script);
    out << kBlenderTransfer;
  }
  std::vector<double> seconds;
  for (auto _ : state) {
    long polygons = -1;
    const double s = kestrunebench::RunBlenderTimed(script, {pair}, &polygons);
    if (s <= 0.0 || polygons != long(kSide) * long(kSide)) {
      state.SkipWithError("Blender did not run the transfer");
      return;
    }
    seconds.push_back(s);
  }
  state.counters["blender_seconds"] = kestrunebench::Median(seconds);
  std::remove(pair.c_str());
  std::remove(script.c_str());
}
BENCHMARK(BM_BlenderDataTransfer)->Iterations(3)->Unit(benchmark::kSecond);

// The transfer's own search structure: the source vertices in a point tree, asked for the one
// nearest point as the transfer asks it.
const skinning::PointTree& SourceTree() {
  static const skinning::PointTree tree = [] {
    std::vector<skinning::PointTree::Point> points;
    const std::vector<Vec4f>& v = TheFigure().source->GetVertexArray();
    for (uint32_t i = 0; i < v.size(); ++i) points.push_back({{v[i].x, v[i].y, v[i].z}, i});
    return skinning::PointTree(std::move(points));
  }();
  return tree;
}

uint32_t TreeNearest(const skinning::PointTree& tree, const Vec4f& p,
                     std::vector<std::pair<float, uint32_t>>& found) {
  const float q[3] = {p.x, p.y, p.z};
  tree.Nearest(
      q, 1, [](uint32_t) { return true; }, found);
  return found.empty() ? 0u : found.front().second;
}

float BruteNearest(const std::vector<Vec4f>& sources, const Vec4f& p, uint32_t& found) {
  float best = std::numeric_limits<float>::max();
  for (uint32_t v = 0; v < sources.size(); ++v) {
    const Vec4f d = sources[v] - p;
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (d2 < best) {
      best = d2;
      found = v;
    }
  }
  return best;
}

void BM_NearestSourceTree(benchmark::State& state) {
  const std::vector<Vec4f>& targets = TheFigure().target->GetVertexArray();
  const std::vector<Vec4f>& sources = TheFigure().source->GetVertexArray();
  const skinning::PointTree& tree = SourceTree();
  std::vector<std::pair<float, uint32_t>> found;
  for (uint32_t t = 0; t < targets.size(); t += 997) {
    uint32_t brute = 0;
    const float d2 = BruteNearest(sources, targets[t], brute);
    const Vec4f d = sources[TreeNearest(tree, targets[t], found)] - targets[t];
    if (std::fabs(d.x * d.x + d.y * d.y + d.z * d.z - d2) > 1e-9f)
      throw std::runtime_error("the tree and the scan disagree");
  }
  size_t t = 0;
  for (auto _ : state) {
    const Vec4f& p = targets[t];
    benchmark::DoNotOptimize(TreeNearest(tree, p, found));
    t = (t + 7919) % targets.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NearestSourceTree);

void BM_NearestSourceScan(benchmark::State& state) {
  const std::vector<Vec4f>& targets = TheFigure().target->GetVertexArray();
  const std::vector<Vec4f>& sources = TheFigure().source->GetVertexArray();
  size_t t = 0;
  for (auto _ : state) {
    uint32_t found = 0;
    benchmark::DoNotOptimize(BruteNearest(sources, targets[t], found));
    t = (t + 7919) % targets.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NearestSourceScan);

// ---- Mirror ----

void BM_MirrorWhole(benchmark::State& state) {
  Figure& f = TheFigure();
  for (auto _ : state) {
    std::vector<CJoint*> created;
    CActionMirrorSkin::PublicExecute(f.character, {f.armL}, {f.body}, false, created);
  }
  state.counters["vertices"] = double(f.body->GetVertexArray().size());
}
BENCHMARK(BM_MirrorWhole)->Iterations(3)->Unit(benchmark::kMillisecond);

// Folded positions of the symmetric grid's sources (x <= 0 after folding, the left side and plane).
// The pairing benchmarks ask for each vertex folded onto that side, as the mirror asks for a
// target's place among the folded sources, a little off the grid.
std::vector<skinning::PointTree::Point> FoldedSources() {
  std::vector<skinning::PointTree::Point> points;
  const std::vector<Vec4f>& v = TheFigure().body->GetVertexArray();
  for (uint32_t i = 0; i < v.size(); ++i)
    if (v[i].x > -1e-5f) points.push_back({{-std::fabs(v[i].x), v[i].y, v[i].z}, i});
  return points;
}

void BM_MirrorPairTree(benchmark::State& state) {
  static const skinning::PointTree tree(FoldedSources());
  const std::vector<Vec4f>& v = TheFigure().body->GetVertexArray();
  std::vector<std::pair<float, uint32_t>> nearest;
  size_t t = 0;
  for (auto _ : state) {
    const float q[3] = {-std::fabs(v[t].x) + 0.003f, v[t].y, v[t].z};
    tree.Nearest(
        q, 3, [](uint32_t) { return true; }, nearest);
    benchmark::DoNotOptimize(nearest.data());
    t = (t + 7919) % v.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MirrorPairTree);

void BM_MirrorPairScan(benchmark::State& state) {
  static const std::vector<skinning::PointTree::Point> sources = FoldedSources();
  const std::vector<Vec4f>& v = TheFigure().body->GetVertexArray();
  size_t t = 0;
  for (auto _ : state) {
    const float q[3] = {-std::fabs(v[t].x) + 0.003f, v[t].y, v[t].z};
    std::pair<float, uint32_t> best[3] = {{std::numeric_limits<float>::max(), 0u},
                                          {std::numeric_limits<float>::max(), 0u},
                                          {std::numeric_limits<float>::max(), 0u}};
    for (const auto& s : sources) {
      const float dx = s.p[0] - q[0], dy = s.p[1] - q[1], dz = s.p[2] - q[2];
      const float d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < best[2].first) {
        best[2] = {d2, s.index};
        std::sort(best, best + 3);
      }
    }
    benchmark::DoNotOptimize(best);
    t = (t + 7919) % v.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MirrorPairScan);

}  // namespace
