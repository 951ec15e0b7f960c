// Other programs open what the exporter writes: assimp ("assimp info") on every file, Blender 3.4
// (its FBX importer, run headless) on every binary file. Blender cannot read text FBX files, so
// the text file goes to assimp only. Both peers are declared test dependencies: a missing peer is
// a failure, never a skip.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;

namespace {

const char* kAssimp = "/usr/bin/assimp";
const char* kBlender = "/usr/bin/blender";

// The character with one animation: the hips move up, the spine turns about z, keys at 0, 1 and
// 2.5 seconds (frames 0, 24 and 60 at 24 frames per second); the camera zooms.
void BuildAnimated(MockScene& scene, TestCharacter& c, bool twoLayers) {
  MockAnimation* walk = scene.AddAnimation();
  walk->joints = {c.hips, c.spine, c.head, c.cam};
  walk->cameraTargets[3] = c.camAim;
  walk->layers.push_back(std::make_unique<MockLayer>());
  MockLayer* base = walk->layers[0].get();
  base->name = "Base";
  const MockKey hips[] = {{0.0f, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                          {1.0f, {0, 100, 5}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                          {2.5f, {10, 95, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}};
  base->translate[0].assign(std::begin(hips), std::end(hips));
  const MockKey spine[] = {{0.0f, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                           {1.0f, {0, 0, 40}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                           {2.5f, {20, 0, -30}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
  base->rotate[1].assign(std::begin(spine), std::end(spine));
  base->fov[3] = {MockFovKey{0.0f, 40.0f, 0, 0, 0}, MockFovKey{2.5f, 60.0f, 0, 0, 0}};
  c.mesh->channels[0]->keys[{walk, base, 0}] = {{0.0f, 2.5f}, {0.0f, 100.0f}};
  if (twoLayers) {
    walk->layers.push_back(std::make_unique<MockLayer>());
    MockLayer* extra = walk->layers[1].get();
    extra->name = "Extra";
    extra->additive = true;
    extra->translate[0] = {MockKey{0.5f, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
  }
}

std::string Run(const QString& program, const QStringList& arguments, int& exitCode) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  process.waitForFinished(-1);
  exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAll().toStdString();
}

// "Name:   value" lines of assimp's summary.
std::map<std::string, int> AssimpCounts(const std::string& path) {
  int exitCode = 0;
  const std::string out = Run(kAssimp, {"info", QString::fromStdString(path)}, exitCode);
  EXPECT_EQ(0, exitCode) << out;
  std::map<std::string, int> counts;
  for (const char* key :
       {"Nodes:", "Meshes:", "Animations:", "Materials:", "Cameras:", "Vertices:", "Bones:"}) {
    const size_t at = out.find(std::string("\n") + key);
    EXPECT_NE(std::string::npos, at) << key << "\n" << out;
    if (at != std::string::npos) counts[key] = std::atoi(out.c_str() + at + 1 + std::strlen(key));
  }
  EXPECT_EQ(std::string::npos, out.find("rror")) << out;
  return counts;
}

void ExpectAssimpCounts(const std::string& path) {
  SCOPED_TRACE(path);
  const std::map<std::string, int> counts = AssimpCounts(path);
  EXPECT_EQ(1, counts.at("Meshes:"));
  EXPECT_EQ(1, counts.at("Materials:"));
  EXPECT_EQ(1, counts.at("Cameras:"));
  EXPECT_EQ(1, counts.at("Animations:"));
  // assimp joins the corners that share a point and all their values: the six control points.
  EXPECT_EQ(6, counts.at("Vertices:"));
  EXPECT_EQ(3, counts.at("Bones:")) << "one per cluster: hips, spine and head";
}

const char* kBlenderScript = R"PY(
import bpy, sys, json, math, mathutils
path = sys.argv[sys.argv.index('--') + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=path, anim_offset=0)
scene = bpy.context.scene
out = {'bones': [], 'meshes': {}, 'shapeKeys': [], 'materials': sorted(m.name for m in bpy.data.materials),
       'actions': {a.name: list(a.frame_range) for a in bpy.data.actions}, 'world': {}}
back = mathutils.Matrix.Scale(100.0, 4) @ mathutils.Matrix.Rotation(math.radians(-90.0), 4, 'X')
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

QJsonObject BlenderImport(const std::string& path) {
  const std::string script = ScratchFolder("blender") + "import.py";
  std::ofstream(script) << kBlenderScript;
  int exitCode = 0;
  const std::string out = Run(kBlender,
                              {"-b", "--factory-startup", "--python-exit-code", "1", "--python",
                               QString::fromStdString(script), "--", QString::fromStdString(path)},
                              exitCode);
  EXPECT_EQ(0, exitCode) << out;
  const size_t at = out.find("PEER {");
  EXPECT_NE(std::string::npos, at) << out;
  if (at == std::string::npos) return {};
  const size_t end = out.find('\n', at);
  return QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(at + 5, end - at - 5))).object();
}

fbxsdk::FbxAMatrix Local(const Vector4& t, const Vector4& r) {
  return fbxsdk::FbxAMatrix(fbxsdk::FbxVector4(t.x, t.y, t.z), fbxsdk::FbxVector4(r.x, r.y, r.z),
                            fbxsdk::FbxVector4(1, 1, 1));
}

TEST(ExportPeers, AssimpAndBlenderOpenEveryWrittenFile) {
  ASSERT_TRUE(QFileInfo(kAssimp).isExecutable()) << "install the Debian package assimp-utils";
  ASSERT_TRUE(QFileInfo(kBlender).isExecutable()) << "install the Debian package blender";
  const std::string folder = ScratchFolder("peers");
  struct File {
    std::string name;
    bool ascii, twoLayers;
  };
  const File files[] = {
      {"hero.fbx", false, false}, {"hero-text.fbx", true, false}, {"hero-layers.fbx", false, true}};
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    MockScene scene;
    TestCharacter character(scene);
    BuildAnimated(scene, character, f.twoLayers);
    scene.settings.ascii = f.ascii;
    const std::string path = folder + f.name;
    ASSERT_TRUE(scene.Export(path));
    ExpectAssimpCounts(path);
    if (f.ascii) continue;

    const QJsonObject blender = BlenderImport(path);
    QStringList bones;
    for (const QJsonValue& b : blender["bones"].toArray()) bones << b.toString();
    bones.sort();
    EXPECT_EQ((QStringList{"Head", "Hips", "LegL", "Spine"}), bones);
    EXPECT_EQ(6, blender["meshes"].toObject()["Body"].toInt());
    // Blender names its shape keys after the target shapes.
    EXPECT_TRUE(blender["shapeKeys"].toArray().contains(QJsonValue("SmileShape")))
        << QJsonDocument(blender["shapeKeys"].toArray()).toJson().toStdString();
    EXPECT_EQ((QJsonArray{"Skin"}), blender["materials"].toArray());
    bool found = false;
    const QJsonObject actions = blender["actions"].toObject();
    for (const QString& name : actions.keys()) {
      const QJsonArray range = actions[name].toArray();
      if (name.contains("Hips") || name.contains("Armature") || name.contains("Take 1"))
        found = found || (range[0].toDouble() == 0.0 && range[1].toDouble() == 60.0);
    }
    EXPECT_TRUE(found) << QJsonDocument(actions).toJson().toStdString();

    if (f.twoLayers) continue;
    // World matrices of the hips and the head at frames 0, 24 and 60 against the exported globals.
    const QJsonObject world = blender["world"].toObject();
    const float times[] = {0.0f, 1.0f, 2.5f};
    const int frames[] = {0, 24, 60};
    const float hipsT[3][3] = {{0, 90, 0}, {0, 100, 5}, {10, 95, 0}};
    const float spineR[3][3] = {{0, 0, 10}, {0, 0, 40}, {20, 0, -30}};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(times[k]);
      const fbxsdk::FbxAMatrix hips =
          Local(Vector4(hipsT[k][0], hipsT[k][1], hipsT[k][2], 1), Vector4(0, 0, 0, 0));
      const fbxsdk::FbxAMatrix spine =
          hips * Local(character.spine->t, Vector4(spineR[k][0], spineR[k][1], spineR[k][2], 0));
      const fbxsdk::FbxAMatrix head = spine * Local(character.head->t, character.head->r);
      const std::pair<const char*, fbxsdk::FbxAMatrix> expected[] = {
          {"Hips", hips}, {"Spine", spine}, {"Head", head}};
      for (const auto& [bone, global] : expected) {
        SCOPED_TRACE(bone);
        const QJsonArray m = world[QString("%1@%2").arg(bone).arg(frames[k])].toArray();
        ASSERT_EQ(16, m.size());
        // Blender's matrices act on column vectors: its (row, column) is our (column, row).
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) {
            // 1e-3 of the character's size (130 cm) for positions, 1e-3 for the rotation terms.
            const double tolerance = c == 3 && r < 3 ? 0.13 : 1e-3;
            EXPECT_NEAR(global.Get(c, r), m[4 * r + c].toDouble(), tolerance) << r << c;
          }
      }
    }
  }
}

}  // namespace
