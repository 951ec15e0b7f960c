// Other programs open every file the exporter's tests write: assimp ("assimp info") reads each
// one, Blender 3.4 (its FBX importer, run headless, one process for all files) imports each
// binary one. What they must find is computed from the mock scene that was written, never copied
// from their output. Both peers are declared test dependencies: a missing peer is a failure,
// never a skip.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ExportScenes.h"
#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;

namespace {

const char* kAssimp = "/usr/bin/assimp";
const char* kBlender = "/usr/bin/blender";

// One written file with the scene it came from.
struct Written {
  std::string name;
  bool ascii = false;
  MockScene scene;
  std::unique_ptr<TestCharacter> character;
  NodeLists lists;
  // The walk whose joints' world matrices Blender must reproduce (single-layer walks only).
  bool walkMatrices = false;
  // Where Blender's import legitimately fails (a text in its error), or empty.
  std::string blenderRefuses;
  std::string path;
};

// Every distinct scene the exporter's tests write, under the name of its file here.
std::vector<std::unique_ptr<Written>> WriteAll(const std::string& folder, const std::string& image) {
  std::vector<std::unique_ptr<Written>> files;
  auto add = [&](const std::string& name, const std::function<void(Written&)>& build) {
    files.push_back(std::make_unique<Written>());
    Written& w = *files.back();
    w.name = name;
    build(w);
    w.path = folder + name;
    EXPECT_TRUE(w.scene.Export(w.path, w.lists.first, w.lists.exported)) << name;
  };
  auto character = [](Written& w) {
    w.character = std::make_unique<TestCharacter>(w.scene);
    return w.character.get();
  };
  int n = 0;
  for (const ListCase& c : HierarchyListCases())
    add("lists-" + std::to_string(n++) + ".fbx",
        [&](Written& w) { w.lists = ResolveLists(*character(w), c); });
  add("kinds.fbx", [&](Written& w) { character(w)->spine->inherit = 1; });
  add("rounded.fbx", [](Written& w) { BuildRoundedJoint(w.scene); });
  add("one-joint.fbx", [](Written& w) { w.scene.AddNode(w.scene.Root(), "Joint", 2); });
  add("layers.fbx", [](Written& w) { BuildLayeredMesh(w.scene); });
  add("material-indices.fbx", [](Written& w) { BuildMaterialIndices(w.scene); });
  add("shapes.fbx", [](Written& w) {
    BuildSharedShapes(w.scene);
    // Blender 3.4 reads a channel's FullWeights (one per target shape) as weights per point, so
    // its import stops at a channel with in-between shapes ("Wide"): see the variant below.
    w.blenderRefuses = "blen_read_shape";
  });
  add("shapes-one-target.fbx", [](Written& w) {
    MockChannel* wide = BuildSharedShapes(w.scene)->channels[1];
    wide->shapes.resize(1);
    wide->weights.resize(1);
  });
  for (const bool skinned : {true, false})
    add(skinned ? "hat-skinned.fbx" : "hat-unskinned.fbx",
        [&](Written& w) { AddHat(w.scene, *character(w), skinned); });
  add("lambert-phong.fbx", [](Written& w) { BuildLambertAndPhong(w.scene); });
  add("textured.fbx", [&](Written& w) { BuildTexturedMaterial(w.scene, image); });
  add("two-takes.fbx", [&](Written& w) { BuildTwoTakes(w.scene, *character(w)); });
  add("two-takes-no-fov.fbx", [&](Written& w) { BuildTwoTakes(w.scene, *character(w)).base->fov.clear(); });
  add("small.fbx", [](Written& w) { BuildSmallScene(w.scene, nullptr); });
  add("scène é.fbx", [](Written& w) {
    BuildSmallScene(w.scene, nullptr);
    w.scene.settings.frameRate = 30;
    w.scene.settings.version = "2026.3.1";
  });
  add("small-text.fbx", [](Written& w) {
    BuildSmallScene(w.scene, nullptr);
    w.scene.settings.ascii = w.ascii = true;
  });
  for (const bool embed : {true, false})
    add(embed ? "small-embedded.fbx" : "small-referenced.fbx", [&](Written& w) {
      BuildSmallScene(w.scene, image.c_str());
      w.scene.settings.embed = embed;
    });
  add("skinned-before-later.fbx", [](Written& w) { BuildSkinnedBeforeALaterNode(w.scene); });
  add("hero.fbx", [&](Written& w) {
    BuildWalk(w.scene, *character(w), false);
    w.walkMatrices = true;
  });
  add("hero-text.fbx", [&](Written& w) {
    BuildWalk(w.scene, *character(w), false);
    w.scene.settings.ascii = w.ascii = true;
  });
  add("hero-layers.fbx", [&](Written& w) { BuildWalk(w.scene, *character(w), true); });
  return files;
}

bool Contains(const std::vector<MockNode*>& list, const MockNode* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

// What a peer must find in a written file, from the mock scene and the exporter's rules.
struct Expected {
  std::vector<const MockNode*> nodes;  // the objects that became nodes, depth first
  std::set<std::string> bones;         // skeleton nodes (a camera's replaced target is none)
  std::map<std::string, int> meshPoints;
  std::set<std::string> materials;
  std::multiset<std::string> shapes;       // one per channel and target shape with points
  std::set<std::string> polygonMaterials;  // the materials some polygon uses
  int cameras = 0, meshParts = 0, joinedVertices = 0, clusters = 0;
  // Per keyed layer ("Take 1|Base" ...): its first and last key frames.
  std::map<std::string, std::pair<double, double>> layers;
  int keyedTakes = 0;
};

void Collect(const MockNode* node, const NodeLists& lists, std::vector<const MockNode*>& out) {
  // Kind-0 objects (the scene, characters) make no node: their children are still looked at.
  if (node->kind != 0 && !lists.exported.empty() && !Contains(lists.exported, node)) return;
  if (node->kind != 0) out.push_back(node);
  for (const MockNode* child : node->children) Collect(child, lists, out);
}

bool HasFirstAncestor(const MockNode* node, const NodeLists& lists) {
  for (const MockNode* p = node->parent; p; p = p->parent)
    if (Contains(lists.first, p)) return true;
  return false;
}

// The corners' distinct values (position, normals, first UV set, colours) of the polygons using
// one material: the vertices of assimp, which joins identical corners. Its joining (as packaged
// here) looks at the first UV set only: corners that differ in a later set are joined too.
int JoinedCorners(const MockMesh& mesh, unsigned int material) {
  std::set<std::vector<float>> distinct;
  unsigned int corner = 0;
  for (size_t p = 0; p < mesh.polygons.size(); ++p) {
    unsigned int used = p < mesh.polygonMaterials.size() ? mesh.polygonMaterials[p] : 0;
    if (used >= mesh.materialNumbers.size()) used = 0;
    for (const unsigned int point : mesh.polygons[p]) {
      const unsigned int c = corner++;
      if (used != material) continue;
      const Vector4& v = mesh.vertices[point];
      std::vector<float> key = {v.x, v.y, v.z};
      const std::vector<MockIndexedLayer> firstUv(mesh.uvLayers.begin(),
                                                  mesh.uvLayers.begin() + (mesh.uvLayers.empty() ? 0 : 1));
      for (const auto* layers : {&mesh.normalLayers, &firstUv, &mesh.colorLayers})
        for (const MockIndexedLayer& layer : *layers) {
          const Vector4& value = layer.values[c];
          key.insert(key.end(), {value.x, value.y, value.z, value.w});
        }
      distinct.insert(key);
    }
  }
  return static_cast<int>(distinct.size());
}

Expected Expect(const Written& w) {
  Expected e;
  const MockScene& scene = w.scene;
  MockNode* root = const_cast<MockScene&>(scene).Root();
  if (w.lists.first.empty()) {
    for (const MockNode* child : root->children) Collect(child, w.lists, e.nodes);
  } else {
    for (const MockNode* first : w.lists.first)
      if (!HasFirstAncestor(first, w.lists)) Collect(first, w.lists, e.nodes);
  }
  auto exported = [&](const MockNode* node) {
    return std::find(e.nodes.begin(), e.nodes.end(), node) != e.nodes.end();
  };

  // A camera with field-of-view keys gets a target node of its own in place of its target joint.
  std::set<const MockNode*> replacedTargets;
  for (const auto& animation : scene.Animations())
    for (const auto& [joint, target] : animation->cameraTargets)
      for (const auto& layer : animation->layers)
        if (layer->fov.count(joint) && !layer->fov.at(joint).empty() && exported(animation->joints[joint]))
          replacedTargets.insert(target);

  for (const MockNode* node : e.nodes) {
    if (node->kind == 2 && !replacedTargets.count(node)) e.bones.insert(node->name);
    if (node->kind == 3) ++e.cameras;
    if (node->kind != 1 || node->mesh->polygons.empty()) continue;
    const MockMesh& mesh = *node->mesh;
    e.meshPoints[node->name] = static_cast<int>(mesh.vertices.size());
    for (unsigned int m = 0; m < std::max<size_t>(1, mesh.materialNumbers.size()); ++m) {
      const int corners = JoinedCorners(mesh, m);
      if (corners == 0) continue;
      ++e.meshParts;
      e.joinedVertices += corners;
      if (!mesh.materialNumbers.empty())
        e.polygonMaterials.insert(scene.materials[mesh.materialNumbers[m]].name);
    }
    for (const unsigned int number : mesh.materialNumbers) e.materials.insert(scene.materials[number].name);
    if (!mesh.weights.empty() && mesh.exportedSkinned) {
      std::set<unsigned int> joints;
      for (const auto& influences : mesh.weights)
        for (const MockInfluence& influence : influences) {
          joints.insert(influence.joint);
          joints.insert(mesh.jointAncestors[influence.joint].begin(),
                        mesh.jointAncestors[influence.joint].end());
        }
      // A joint left out of the export has no node to link a cluster to.
      for (const unsigned int joint : joints) e.clusters += exported(mesh.joints[joint]);
    }
    for (const MockChannel* channel : mesh.channels)
      for (const MockShape* shape : channel->shapes)
        if (!shape->points.empty()) e.shapes.insert(shape->name);
  }

  const double rate = scene.settings.frameRate;
  for (size_t a = 0; a < scene.Animations().size(); ++a) {
    const MockAnimation& animation = *scene.Animations()[a];
    bool keyed = false;
    for (const auto& layer : animation.layers) {
      std::vector<float> times;
      auto addKeys = [&](const std::map<unsigned int, std::vector<MockKey>>& keys) {
        for (const auto& [joint, list] : keys)
          if (joint < animation.joints.size() && exported(animation.joints[joint]))
            for (const MockKey& key : list) times.push_back(key.time);
      };
      addKeys(layer->translate);
      addKeys(layer->rotate);
      addKeys(layer->scale);
      for (const auto& [joint, list] : layer->fov)
        if (exported(animation.joints[joint]))
          for (const MockFovKey& key : list) times.push_back(key.time);
      for (const MockNode* node : e.nodes)
        if (node->kind == 1)
          for (const MockChannel* channel : node->mesh->channels)
            for (const auto& [where, keys] : channel->keys)
              if (std::get<0>(where) == &animation && std::get<1>(where) == layer.get())
                times.insert(times.end(), keys.first.begin(), keys.first.end());
      if (times.empty()) continue;
      keyed = true;
      const auto [first, last] = std::minmax_element(times.begin(), times.end());
      e.layers["Take " + std::to_string(a + 1) + "|" + layer->name] = {*first * rate, *last * rate};
    }
    e.keyedTakes += keyed;
  }
  return e;
}

std::string Run(const QString& program, const QStringList& arguments, int& exitCode) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  process.waitForFinished(-1);
  exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAll().toStdString();
}

// The "Name:   value" lines of assimp's summary; `out` receives the whole summary.
std::map<std::string, int> AssimpCounts(const std::string& path, std::string& out) {
  int exitCode = 0;
  out = Run(kAssimp, {"info", QString::fromStdString(path)}, exitCode);
  EXPECT_EQ(0, exitCode) << out;
  EXPECT_EQ(std::string::npos, out.find("rror")) << out;
  std::map<std::string, int> counts;
  for (const char* key : {"Nodes", "Meshes", "Animations", "Materials", "Cameras", "Vertices", "Bones"}) {
    const std::string label = std::string("\n") + key + ":";
    const size_t at = out.find(label);
    EXPECT_NE(std::string::npos, at) << key << "\n" << out;
    counts[key] = at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
  }
  return counts;
}

void CheckAssimp(const Written& w, const Expected& e) {
  SCOPED_TRACE("assimp " + w.name);
  std::string summary;
  const std::map<std::string, int> counts = AssimpCounts(w.path, summary);
  SCOPED_TRACE(summary);
  EXPECT_EQ(e.cameras, counts.at("Cameras"));
  // assimp splits a mesh by material, and joins the corners whose values are all equal.
  EXPECT_EQ(e.meshParts, counts.at("Meshes"));
  EXPECT_EQ(e.joinedVertices, counts.at("Vertices"));
  // assimp keeps the materials that some polygon uses; a mesh without material gets its default one.
  const bool bare = std::any_of(e.nodes.begin(), e.nodes.end(), [](const MockNode* n) {
    return n->kind == 1 && !n->mesh->polygons.empty() && n->mesh->materialNumbers.empty();
  });
  EXPECT_EQ(static_cast<int>(e.polygonMaterials.size()) + (bare ? 1 : 0), counts.at("Materials"));
  EXPECT_EQ(e.clusters, counts.at("Bones")) << "one per cluster";
  EXPECT_EQ(e.keyedTakes, counts.at("Animations"));
  // The root, then one node per written object.
  EXPECT_EQ(1 + static_cast<int>(e.nodes.size()), counts.at("Nodes"));
}

const char* kBlenderScript = R"PY(
import bpy, sys, json, math, mathutils
paths = json.load(open(sys.argv[sys.argv.index('--') + 1]))
back = mathutils.Matrix.Scale(100.0, 4) @ mathutils.Matrix.Rotation(math.radians(-90.0), 4, 'X')
for path in paths:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    out = {'path': path, 'bones': [], 'meshes': {}, 'shapeKeys': [], 'world': {}}
    try:
        bpy.ops.import_scene.fbx(filepath=path, anim_offset=0)
    except Exception as error:
        out['error'] = str(error)
        print('PEER ' + json.dumps(out))
        continue
    scene = bpy.context.scene
    out['materials'] = sorted(m.name for m in bpy.data.materials)
    out['actions'] = {a.name: list(a.frame_range) for a in bpy.data.actions}
    arms = [o for o in scene.objects if o.type == 'ARMATURE']
    for arm in arms:
        out['bones'] += [b.name for b in arm.data.bones]
    for o in scene.objects:
        if o.type == 'MESH':
            out['meshes'][o.name] = len(o.data.vertices)
            if o.data.shape_keys:
                out['shapeKeys'] += [k.name for k in o.data.shape_keys.key_blocks]
    for frame in (0, 24, 60):
        scene.frame_set(frame)
        for arm in arms:
            for pb in arm.pose.bones:
                m = back @ arm.matrix_world @ pb.matrix
                out['world']['%s@%d' % (pb.name, frame)] = [m[r][c] for r in range(4) for c in range(4)]
    print('PEER ' + json.dumps(out))
)PY";

// One Blender process imports every file; its answers by path.
std::map<std::string, QJsonObject> BlenderImportAll(const std::vector<std::string>& paths) {
  const std::string folder = ScratchFolder("blender");
  std::ofstream(folder + "import.py") << kBlenderScript;
  QJsonArray list;
  for (const std::string& path : paths) list.append(QString::fromStdString(path));
  std::ofstream(folder + "files.json") << QJsonDocument(list).toJson().toStdString();
  int exitCode = 0;
  const std::string out =
      Run(kBlender,
          {"-b", "--factory-startup", "--python-exit-code", "1", "--python",
           QString::fromStdString(folder + "import.py"), "--", QString::fromStdString(folder + "files.json")},
          exitCode);
  EXPECT_EQ(0, exitCode) << out;
  std::map<std::string, QJsonObject> answers;
  for (size_t at = out.find("PEER {"); at != std::string::npos; at = out.find("PEER {", at + 1)) {
    const size_t end = out.find('\n', at);
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(at + 5, end - at - 5))).object();
    answers[answer["path"].toString().toStdString()] = answer;
  }
  EXPECT_EQ(paths.size(), answers.size()) << out;
  return answers;
}

std::set<std::string> Names(const QJsonValue& list) {
  std::set<std::string> names;
  for (const QJsonValue& v : list.toArray()) names.insert(v.toString().toStdString());
  return names;
}

fbxsdk::FbxAMatrix Local(const Vector4& t, const Vector4& r, const Vector4& s = Vector4(1, 1, 1, 0)) {
  return fbxsdk::FbxAMatrix(fbxsdk::FbxVector4(t.x, t.y, t.z), fbxsdk::FbxVector4(r.x, r.y, r.z),
                            fbxsdk::FbxVector4(s.x, s.y, s.z));
}

// Blender's world matrix of `bone` (row-major 4 x 4, acting on column vectors) against `global`;
// positions within `size` / 1000. With `unscaled`, the axes of `global` are compared as unit
// vectors.
void ExpectWorld(const QJsonObject& world, const std::string& key, const fbxsdk::FbxAMatrix& global,
                 double size, bool unscaled = false) {
  const QJsonArray m = world[QString::fromStdString(key)].toArray();
  ASSERT_EQ(16, m.size()) << key;
  // Blender's (row, column) is our (column, row): its column c is our axis (row) c.
  for (int col = 0; col < 4; ++col) {
    double length = 1.0;
    if (unscaled && col < 3)
      length = std::sqrt(global.Get(col, 0) * global.Get(col, 0) + global.Get(col, 1) * global.Get(col, 1) +
                         global.Get(col, 2) * global.Get(col, 2));
    for (int r = 0; r < 4; ++r) {
      const double tolerance = col == 3 && r < 3 ? 1e-3 * size : 1e-3;
      const double expected = col < 3 && r < 3 ? global.Get(col, r) / length : global.Get(col, r);
      EXPECT_NEAR(expected, m[4 * r + col].toDouble(), tolerance) << key << " " << r << col;
    }
  }
}

// Without animation, every bone rests at the product of the written local transforms. Blender's
// bones rest without scale: a scaled joint's axes are compared as unit vectors.
void CheckRestMatrices(const Expected& e, const QJsonObject& world) {
  double size = 1.0;
  std::map<const MockNode*, fbxsdk::FbxAMatrix> globals;
  for (const MockNode* node : e.nodes) {
    fbxsdk::FbxAMatrix global = Local(node->t, node->r, node->s);
    for (const MockNode* p = node->parent; p; p = p->parent)
      if (globals.count(p)) {
        global = globals[p] * global;
        break;
      }
    globals[node] = global;
    for (int c = 0; c < 3; ++c) size = std::max(size, std::abs(global.GetT()[c]));
  }
  for (const MockNode* node : e.nodes)
    if (e.bones.count(node->name)) ExpectWorld(world, node->name + "@0", globals[node], size, true);
}

// The world matrices of the hips, the spine and the head at the walk's three key frames.
void CheckWalkMatrices(const Written& w, const QJsonObject& world) {
  const TestCharacter& c = *w.character;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(kWalkTimes[k]);
    const int frame = static_cast<int>(kWalkTimes[k] * w.scene.settings.frameRate + 0.5f);
    const fbxsdk::FbxAMatrix hips =
        Local(Vector4(kWalkHips[k][0], kWalkHips[k][1], kWalkHips[k][2], 1), Vector4(0, 0, 0, 0));
    const fbxsdk::FbxAMatrix spine =
        hips * Local(c.spine->t, Vector4(kWalkSpine[k][0], kWalkSpine[k][1], kWalkSpine[k][2], 0));
    const fbxsdk::FbxAMatrix head = spine * Local(c.head->t, c.head->r);
    const std::pair<const char*, fbxsdk::FbxAMatrix> expected[] = {
        {"Hips", hips}, {"Spine", spine}, {"Head", head}};
    for (const auto& [bone, global] : expected)
      // The character is 130 cm tall.
      ExpectWorld(world, std::string(bone) + "@" + std::to_string(frame), global, 130.0);
  }
}

void CheckBlender(const Written& w, const Expected& e, const QJsonObject& answer) {
  SCOPED_TRACE("Blender " + w.name);
  if (!w.blenderRefuses.empty()) {
    EXPECT_NE(std::string::npos, answer["error"].toString().toStdString().find(w.blenderRefuses));
    return;
  }
  ASSERT_FALSE(answer.contains("error")) << answer["error"].toString().toStdString();
  EXPECT_EQ(e.bones, Names(answer["bones"]));
  std::map<std::string, int> meshes;
  const QJsonObject written = answer["meshes"].toObject();
  for (const QString& name : written.keys()) meshes[name.toStdString()] = written[name].toInt();
  EXPECT_EQ(e.meshPoints, meshes) << "Blender keeps the control points as vertices";
  // Blender makes a shape key per channel and target, named after the target shape (".001" ...
  // added to a name taken), and adds its "Basis".
  std::multiset<std::string> shapes;
  for (const QJsonValue& key : answer["shapeKeys"].toArray()) {
    const QString name = key.toString();
    if (name != "Basis") shapes.insert(name.section(QRegularExpression("\\.\\d{3}$"), 0, 0).toStdString());
  }
  EXPECT_EQ(e.shapes, shapes);
  EXPECT_EQ(e.materials, Names(answer["materials"]));
  // Blender makes one action per animated object, take and layer, named
  // "<object>|<take>|<layer>": together they span the layer's keys. A single key spans one frame.
  const QJsonObject actions = answer["actions"].toObject();
  std::map<std::string, std::pair<double, double>> spans;
  for (const QString& name : actions.keys()) {
    const std::string layer = name.section('|', 1).toStdString();
    const QJsonArray range = actions[name].toArray();
    auto found = spans.find(layer);
    if (found == spans.end())
      spans[layer] = {range[0].toDouble(), range[1].toDouble()};
    else
      found->second = {std::min(found->second.first, range[0].toDouble()),
                       std::max(found->second.second, range[1].toDouble())};
  }
  std::map<std::string, std::pair<double, double>> expected = e.layers;
  for (auto& [layer, span] : expected) span.second = std::max(span.second, span.first + 1.0);
  EXPECT_EQ(expected, spans);
  if (w.walkMatrices) CheckWalkMatrices(w, answer["world"].toObject());
  if (w.scene.Animations().empty()) CheckRestMatrices(e, answer["world"].toObject());
}

TEST(ExportPeers, AssimpAndBlenderOpenEveryWrittenFile) {
  ASSERT_TRUE(QFileInfo(kAssimp).isExecutable()) << "install the Debian package assimp-utils";
  ASSERT_TRUE(QFileInfo(kBlender).isExecutable()) << "install the Debian package blender";
  const std::string folder = ScratchFolder("peers");
  const std::string image = folder + "skin.png";
  std::ofstream(image, std::ios::binary) << "PNG-BYTES-OF-THE-TEST-IMAGE";
  const std::vector<std::unique_ptr<Written>> files = WriteAll(folder, image);
  std::vector<Expected> expected;
  std::vector<std::string> binaries;
  for (const auto& w : files) {
    expected.push_back(Expect(*w));
    CheckAssimp(*w, expected.back());
    // Blender 3.4 cannot read text FBX files: those go to assimp only.
    if (!w->ascii) binaries.push_back(w->path);
  }
  const std::map<std::string, QJsonObject> blender = BlenderImportAll(binaries);
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->ascii) continue;
    const auto answer = blender.find(files[i]->path);
    ASSERT_NE(blender.end(), answer) << files[i]->name;
    CheckBlender(*files[i], expected[i], answer->second);
  }
}

}  // namespace
