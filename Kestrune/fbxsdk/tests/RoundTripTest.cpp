// A scene built through the layer, written by the binary and ASCII writers, read back equal, and
// read by the peers (assimp and Blender, which must both be installed). Export options and
// embedded media.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "SampleScene.h"
#include "TestFiles.h"

using namespace fbxsdk;

namespace {

// Opening in binary mode keeps every byte as it is on disk, which the header and texture
// comparisons depend on. A file that cannot be opened gives an empty string, so a missing file
// shows up in the caller as a failed comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a Python script in Blender without a window, with `arguments` after "--". A missing
// Blender is a failure: it is a peer of these tests, installed by tools/install-deps.sh.
testing::AssertionResult RunBlender(const std::string& script, const std::string& arguments) {
  // The shell's lookup is tried first so that a missing program gets its own message instead of a
  // bare exit status from the real run.
  if (std::system("command -v blender > /dev/null 2>&1") != 0)
    return testing::AssertionFailure() << "blender is not on PATH: install Debian's blender package";
  // Blender stops reading options at "--", so whatever follows is left in sys.argv for the script.
  // The script path is quoted here, while the caller must quote whatever it puts in the arguments.
  // The output is thrown away, so a script has to hand its results back through a file.
  const std::string command =
      "blender -b --factory-startup --python '" + script + "' -- " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status != 0) return testing::AssertionFailure() << command << " failed with status " << status;
  return testing::AssertionSuccess();
}

// Gives each test a fresh manager, settings object, scratch folder and sample scene. Tests write
// with Export, read with Import, and compare the result with mScene or with expected counts.
class RoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    mFolder = fbxtest::ScratchFolder("fbxsdk-roundtrip");
    mTexture = mFolder + "haut.png";
    // The length 28 is 8 signature bytes, 19 characters of text and the literal's closing zero
    // byte, so a comparison with this content must use the same length. The unnamed stream closes
    // at the end of the statement, which puts the file on disk before anything can refer to it.
    std::ofstream(mTexture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\nnot really an image", 28);
    mManager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(mManager, IOSROOT);
    mManager->SetIOSettings(settings);
    mScene = FbxScene::Create(mManager, "My Scene");
    fbxtest::BuildSampleScene(mScene, mTexture);
  }
  // The tests leave their scenes and the exporters of early returns to the manager, so this one
  // call is the whole clean-up. No scene pointer may be used after it.
  void TearDown() override { mManager->Destroy(); }

  // The writer whose description names ASCII, as an exporter looks it up.
  int AsciiWriter() const {
    FbxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    // The match is case-sensitive and the first hit wins. Without a match the result is -1, so the
    // tests that rely on this index assert that it is at least 0 before they export with it.
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i)
      if (registry->WriterIsFBX(i) && std::strstr(registry->GetWriterFormatDescription(i), "ascii")) return i;
    return -1;
  }

  // Writes whatever mScene points to at the time, so a test exports another scene by changing that
  // pointer first. A failed Initialize returns false without recording a failure here, which is
  // why callers wrap the call in ASSERT_TRUE. The status text has to be read before the exporter
  // is destroyed.
  bool Export(const std::string& path, int format) {
    FbxExporter* exporter = FbxExporter::Create(mManager, "");
    EXPECT_TRUE(exporter->SetFileExportVersion("FBX201400", FbxSceneRenamer::eNone));
    if (!exporter->Initialize(path.c_str(), format, mManager->GetIOSettings())) return false;
    const bool ok = exporter->Export(mScene);
    EXPECT_TRUE(ok) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return ok;
  }

  // Passes -1 as the format, so the importer works out binary or ASCII for itself. Import runs
  // only if Initialize succeeded. The scene is returned even after a failure, which is recorded
  // but does not stop the test, so a caller may receive an empty scene. It outlives the importer
  // because the manager created it.
  FbxScene* Import(const std::string& path) {
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    FbxScene* scene = FbxScene::Create(mManager, "myScene");
    const bool ok =
        importer->Initialize(path.c_str(), -1, mManager->GetIOSettings()) && importer->Import(scene);
    EXPECT_TRUE(ok) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    return scene;
  }

  // File names are appended to mFolder directly, so the folder string has to end with a separator.
  std::string mFolder, mTexture;
  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
};

TEST_F(RoundTrip, BinaryAndAsciiFilesReadBackEqual) {
  ASSERT_GE(AsciiWriter(), 0);
  // If both indices were the same, the loop below would test one writer twice and leave the other
  // untested.
  EXPECT_NE(AsciiWriter(), mManager->GetIOPluginRegistry()->GetNativeWriterFormat());
  for (int format : {mManager->GetIOPluginRegistry()->GetNativeWriterFormat(), AsciiWriter()}) {
    SCOPED_TRACE(format);
    const std::string path = mFolder + "sample" + std::to_string(format) + ".fbx";
    ASSERT_TRUE(Export(path, format));
    const std::string bytes = ReadAll(path);
    // Comparing the position with 0 ties the header to the very start of the file. The 7.4.0 goes
    // with the FBX201400 version that Export asks for.
    if (format == AsciiWriter())
      EXPECT_EQ(0u, bytes.find("; FBX 7.4.0 project file"));
    else
      EXPECT_EQ(0u, bytes.find("Kaydara FBX Binary"));
    FbxScene* back = Import(path);
    EXPECT_TRUE(fbxtest::ScenesEqual(mScene, back, 1e-5));
    // Writing what was read gives the same scene again.
    const std::string again = mFolder + "again" + std::to_string(format) + ".fbx";
    // Export takes its scene from mScene, so the pointer is swapped for the second write and put
    // back before the next format uses it. The second comparison is against the scene that was
    // read, so it shows whether another trip changes anything further.
    FbxScene* original = mScene;
    mScene = back;
    ASSERT_TRUE(Export(again, format));
    mScene = original;
    EXPECT_TRUE(fbxtest::ScenesEqual(back, Import(again), 1e-5));
  }
}

TEST_F(RoundTrip, AssimpReadsTheWrittenFilesWithTheSameCounts) {
  ASSERT_GE(AsciiWriter(), 0);
  for (int format : {0, AsciiWriter()}) {
    SCOPED_TRACE(format);
    const std::string path = mFolder + "peer" + std::to_string(format) + ".fbx";
    ASSERT_TRUE(Export(path, format));
    Assimp::Importer assimp;
    // Flag 0 asks for no post-processing, so assimp does not merge equal corners. That is what
    // makes the vertex count 6 faces x 4 corners = 24 below instead of the cube's 8 control
    // points.
    const aiScene* scene = assimp.ReadFile(path, 0);
    ASSERT_NE(nullptr, scene) << assimp.GetErrorString();
    std::set<std::string> names;
    // The lambda calls itself, so it needs a std::function captured by reference. Assimp may split
    // one FBX node into several helper nodes marked "$AssimpFbx$" to hold pivots and
    // pre-rotations. Those are left out of the names, but their children are still visited because
    // real nodes can hang below them.
    std::function<void(const aiNode*)> walk = [&](const aiNode* n) {
      if (std::string(n->mName.C_Str()).find("$AssimpFbx$") == std::string::npos)
        names.insert(n->mName.C_Str());
      for (unsigned i = 0; i < n->mNumChildren; ++i) walk(n->mChildren[i]);
    };
    walk(scene->mRootNode);
    // Names with umlauts are in the list so that a writer that damages UTF-8 text fails here.
    for (const char* name : {"Character", "Hips", "Spine", "Kopf_Ä", "Körper", "Cam", "Camera Target"})
      EXPECT_TRUE(names.count(name)) << name;
    // This has to be an ASSERT because the next lines index mMeshes[0]. The two bones are the
    // skin's two clusters, hips and spine, as the head joint has no cluster. The single anim mesh
    // is the Smile shape.
    ASSERT_EQ(1u, scene->mNumMeshes);
    EXPECT_EQ(24u, scene->mMeshes[0]->mNumVertices);
    EXPECT_EQ(6u, scene->mMeshes[0]->mNumFaces);
    EXPECT_EQ(2u, scene->mMeshes[0]->mNumBones);
    EXPECT_EQ(1u, scene->mMeshes[0]->mNumAnimMeshes);
    EXPECT_EQ(1u, scene->mNumMaterials);
    EXPECT_EQ(1u, scene->mNumCameras);
    ASSERT_EQ(1u, scene->mNumAnimations);
    EXPECT_EQ(2u, scene->mAnimations[0]->mNumChannels);  // Hips and Spine
  }
}

TEST_F(RoundTrip, BlenderImportsTheBinaryFile) {
  const std::string path = mFolder + "blender.fbx";
  ASSERT_TRUE(Export(path, 0));
  const std::string script = mFolder + "count.py";
  const std::string report = mFolder + "count.txt";
  // The script takes its paths from the end of sys.argv: [-2] is the FBX file and [-1] the report.
  // It starts from empty factory settings so that Blender's default objects are not counted.
  std::ofstream(script)
      << "import bpy, sys\n"
         "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
         "bpy.ops.import_scene.fbx(filepath=sys.argv[-2])\n"
         "bones = sum(len(o.data.bones) for o in bpy.data.objects if o.type == 'ARMATURE')\n"
         "verts = sum(len(o.data.vertices) for o in bpy.data.objects if o.type == 'MESH')\n"
         "keys = sum(len(o.data.shape_keys.key_blocks) for o in bpy.data.objects\n"
         "           if o.type == 'MESH' and o.data.shape_keys)\n"
         "open(sys.argv[-1], 'w').write('%d %d %d' % (bones, verts, keys))\n";
  ASSERT_TRUE(RunBlender(script, "'" + path + "' '" + report + "'"));
  // If the report is missing the reads fail and the zeros stay, so a script that wrote nothing
  // fails the expectations below.
  int bones = 0, vertices = 0, keys = 0;
  std::ifstream(report) >> bones >> vertices >> keys;
  EXPECT_EQ(3, bones);     // Hips, Spine, Kopf_Ä
  EXPECT_EQ(8, vertices);  // the cube's control points
  EXPECT_EQ(2, keys);      // the basis and Smile
}

// A skin over a skeleton whose top joint is a skeleton root, with no group above it: Blender must
// import every joint as a bone, and every vertex group with as many vertices as its cluster has.
TEST(SkeletonRoot, BlenderKeepsEveryJointAsABoneWithItsWeights) {
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "rig");
  const char* names[] = {"Root", "Spine", "Neck", "Head"};
  // Sizes must add up to the strip's 40 points, since the cluster loop hands the points out in
  // consecutive runs and gives each one to a single joint.
  const int sizes[] = {16, 12, 8, 4};  // vertices weighted to each joint, 40 in all
  FbxNode* joints[4];
  FbxNode* parent = scene->GetRootNode();
  // Each joint is a child of the one before and sits 10 above it, so the four stand at heights 0,
  // 10, 20 and 30. Only the first is a skeleton root, directly below the scene's root node.
  for (int j = 0; j < 4; ++j) {
    joints[j] = FbxNode::Create(scene, names[j]);
    FbxSkeleton* skeleton = FbxSkeleton::Create(scene, names[j]);
    skeleton->SetSkeletonType(j == 0 ? FbxSkeleton::eRoot : FbxSkeleton::eLimbNode);
    joints[j]->SetNodeAttribute(skeleton);
    joints[j]->LclTranslation.Set(FbxDouble3(0, j == 0 ? 0 : 10, 0));
    parent->AddChild(joints[j]);
    parent = joints[j];
  }
  // A strip of 2 x 20 points going up along the skeleton.
  FbxNode* body = FbxNode::Create(scene, "Body");
  FbxMesh* mesh = FbxMesh::Create(scene, "Body");
  body->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(body);
  mesh->InitControlPoints(40);
  // Even points lie on the left and odd ones on the right, two to a row and 2 units between rows.
  // Point 5, for example, is at (2, 4, 0), and the last row is at height 38.
  for (int i = 0; i < 40; ++i) mesh->SetControlPointAt(FbxVector4(i % 2 ? 2.0 : -2.0, (i / 2) * 2.0, 0), i);
  for (int row = 0; row < 19; ++row) {
    mesh->BeginPolygon();
    // The upper two points are taken in reverse so that the corners run around the quad: row 0
    // gives 0, 1, 3, 2. Taking them in rising order would make a crossed polygon. Twenty rows of
    // points give 19 quads.
    for (int c : {2 * row, 2 * row + 1, 2 * row + 3, 2 * row + 2}) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  FbxSkin* skin = FbxSkin::Create(scene, "");
  // The runs start at 0, 16, 28 and 36. In the step expression, first must grow by sizes[j] before
  // j moves on, or it would add the next joint's size.
  for (int j = 0, first = 0; j < 4; first += sizes[j], ++j) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(joints[j]);
    for (int i = first; i < first + sizes[j]; ++i) cluster->AddControlPointIndex(i, 1.0);
    // Both bind matrices are evaluated after the body and the joints have been attached to their
    // parents, so they are the global transforms of the finished hierarchy.
    cluster->SetTransformMatrix(body->EvaluateGlobalTransform());
    cluster->SetTransformLinkMatrix(joints[j]->EvaluateGlobalTransform());
    skin->AddCluster(cluster);
  }
  mesh->AddDeformer(skin);

  const std::string folder = fbxtest::ScratchFolder("fbxsdk-skeleton-root");
  const std::string path = folder + "rig.fbx";
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  ASSERT_TRUE(exporter->Initialize(path.c_str()) && exporter->Export(scene));

  // Our own reader still sees the skeleton root.
  FbxScene* back = FbxScene::Create(manager, "back");
  FbxImporter* importer = FbxImporter::Create(manager, "");
  ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(back));
  // The lookups are asserted one by one because the next line follows the same chain of pointers
  // without checks.
  ASSERT_NE(nullptr, back->GetRootNode()->FindChild("Root"));
  ASSERT_NE(nullptr, back->GetRootNode()->FindChild("Root")->GetSkeleton());
  EXPECT_EQ(FbxSkeleton::eRoot, back->GetRootNode()->FindChild("Root")->GetSkeleton()->GetSkeletonType());
  manager->Destroy();

  const std::string script = folder + "bones.py";
  const std::string report = folder + "bones.txt";
  std::ofstream(script) << "import bpy, sys\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "bpy.ops.import_scene.fbx(filepath=sys.argv[-2])\n"
                           "out = open(sys.argv[-1], 'w')\n"
                           "for o in bpy.data.objects:\n"
                           "    if o.type == 'ARMATURE':\n"
                           "        for b in o.data.bones: out.write('bone %s\\n' % b.name)\n"
                           "    if o.type == 'MESH':\n"
                           "        for g in o.vertex_groups:\n"
                           "            n = sum(1 for v in o.data.vertices for e in v.groups if e.group == "
                           "g.index and e.weight > 0)\n"
                           "            out.write('group %s %d\\n' % (g.name, n))\n";
  ASSERT_TRUE(RunBlender(script, "'" + path + "' '" + report + "'"));
  std::set<std::string> bones;
  std::map<std::string, int> groups;
  std::ifstream in(report);
  // Each line starts with a kind and a name, and a group line has a count after them that must be
  // read before the next pair. Splitting on blanks works because the joint names contain none.
  for (std::string kind, name; in >> kind >> name;) {
    if (kind == "bone") bones.insert(name);
    if (kind == "group") in >> groups[name];
  }
  // Comparing whole sets also catches extra bones. A root joint that turned into the armature
  // object itself would be missing from the set.
  EXPECT_EQ((std::set<std::string>{"Root", "Spine", "Neck", "Head"}), bones);
  EXPECT_EQ((std::map<std::string, int>{{"Root", 16}, {"Spine", 12}, {"Neck", 8}, {"Head", 4}}), groups);
}

TEST_F(RoundTrip, EmbeddedMediaComeBackBesideTheFile) {
  // Export hands these settings to the exporter, so the switch has to be set before the write.
  // Each test has its own manager, so the change does not reach the others.
  mManager->GetIOSettings()->SetBoolProp(EXP_FBX_EMBEDDED, true);
  const std::string folder = fbxtest::ScratchFolder("fbxsdk-embedded");
  const std::string path = folder + "Held.fbx";
  ASSERT_TRUE(Export(path, 0));
  std::filesystem::remove(mTexture);  // only the copy inside the file is left
  FbxScene* back = Import(path);
  FbxNode* body = back->GetRootNode()->FindChild("Körper");
  ASSERT_NE(nullptr, body);
  auto* material = FbxCast<FbxSurfacePhong>(body->GetMaterial(0));
  ASSERT_NE(nullptr, material);
  FbxFileTexture* texture = material->Diffuse.GetSrcObject<FbxFileTexture>(0);
  ASSERT_NE(nullptr, texture);
  // The reader is expected to unpack media into a folder named after the file, with the ending
  // .fbm, and to point the texture at the copy: Held.fbx gives Held.fbm/haut.png.
  EXPECT_EQ(folder + "Held.fbm/haut.png", std::string(texture->GetFileName()));
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\nnot really an image", 28), ReadAll(texture->GetFileName()));
}

TEST_F(RoundTrip, WithoutEmbeddingTheTextureIsOnlyNamed) {
  const std::string path = mFolder + "named.fbx";
  ASSERT_TRUE(Export(path, 0));
  // The text inside the fake image serves as a marker: if it is absent from the file's bytes, the
  // content was not embedded. The texture must still carry the path it was built with.
  EXPECT_EQ(std::string::npos, ReadAll(path).find("not really an image"));
  FbxScene* back = Import(path);
  auto* material = FbxCast<FbxSurfacePhong>(back->GetRootNode()->FindChild("Körper")->GetMaterial(0));
  EXPECT_EQ(mTexture, std::string(material->Diffuse.GetSrcObject<FbxFileTexture>(0)->GetFileName()));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "named.fbm"));
}

TEST_F(RoundTrip, ExportOptionsLeaveOutWhatIsSwitchedOff) {
  // Each row names the option to switch off and the counts expected on reading back. Switching off
  // materials also removes the texture, which is connected to the material's diffuse property,
  // while switching off textures leaves the material in place.
  struct Case {
    const char* key;
    int materials, textures, blendShapes, stacks;
  } cases[] = {
      {EXP_FBX_MATERIAL, 0, 0, 1, 1},
      {EXP_FBX_TEXTURE, 1, 0, 1, 1},
      {EXP_FBX_SHAPE, 1, 1, 0, 1},
      {EXP_FBX_ANIMATION, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The option is off for the write alone and on again before the import, so each round has
    // exactly one option off and the reader runs with its usual settings.
    mManager->GetIOSettings()->SetBoolProp(c.key, false);
    const std::string path = mFolder + "options.fbx";
    ASSERT_TRUE(Export(path, 0));
    mManager->GetIOSettings()->SetBoolProp(c.key, true);
    FbxScene* back = Import(path);
    FbxNode* body = back->GetRootNode()->FindChild("Körper");
    EXPECT_EQ(c.materials, body->GetMaterialCount());
    EXPECT_EQ(c.textures, back->GetSrcObjectCount<FbxFileTexture>());
    EXPECT_EQ(c.blendShapes, body->GetMesh()->GetDeformerCount(FbxDeformer::eBlendShape));
    EXPECT_EQ(c.stacks, back->GetSrcObjectCount<FbxAnimStack>());
  }
}

TEST_F(RoundTrip, FailedExportsReportAndKeepAnOlderFile) {
  FbxExporter* exporter = FbxExporter::Create(mManager, "");
  EXPECT_FALSE(exporter->SetFileExportVersion("FBX199900"));
  EXPECT_FALSE(exporter->Initialize((mFolder + "missing/folder/x.fbx").c_str(), -1, nullptr));
  EXPECT_STRNE("", exporter->GetStatus().GetErrorString());
  // The failed Initialize above must not leave the exporter ready to write.
  EXPECT_FALSE(exporter->Export(mScene));  // not initialised
  EXPECT_FALSE(exporter->Initialize("", -1, nullptr));
  EXPECT_FALSE(exporter->Initialize((mFolder + "x.fbx").c_str(), 7, nullptr));  // no such writer
  ASSERT_TRUE(exporter->Initialize((mFolder + "x.fbx").c_str(), 0, nullptr));
  EXPECT_FALSE(exporter->Export(nullptr));
  // A cancelled write leaves the file that was there.
  std::ofstream(mFolder + "x.fbx") << "older";
  // A callback that returns false asks for the write to be cancelled. The old content was written
  // after the successful Initialize, so the check covers the export itself: the target must not be
  // truncated or replaced by a write that does not finish.
  exporter->SetProgressCallback([](void*, float, const char*) { return false; });
  EXPECT_FALSE(exporter->Export(mScene));
  EXPECT_EQ("older", ReadAll(mFolder + "x.fbx"));
}

}  // namespace

// A curve whose keys change attributes part-way (the file keeps one attribute set per run of equal
// keys) reads back with each key's own flags, slopes and weights, in both writers' files.
TEST_F(RoundTrip, KeysOfMixedAttributesReadBackWithTheirOwn) {
  FbxScene* scene = FbxScene::Create(mManager, "Curves");
  FbxNode* node = FbxNode::Create(scene, "Mover");
  scene->GetRootNode()->AddChild(node);
  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  FbxAnimCurve* curve = node->LclTranslation.GetCurve(layer, "X", true);
  // The nextLeft fields do not describe the key's own left side. They belong to the segment that
  // starts at this key, and hold the slope and weight with which the curve arrives at the
  // following key.
  struct Key {
    double seconds;
    float value;
    FbxAnimCurveDef::EInterpolationType interpolation;
    FbxAnimCurveDef::ETangentMode tangent;
    float right, nextLeft;
    FbxAnimCurveDef::EWeightedMode weighted;
    float rightWeight, nextLeftWeight;
  };
  const auto third = FbxAnimCurveDef::sDEFAULT_WEIGHT;
  // Keys 1 and 2 share their attributes and form the one run longer than a single key. Key 4
  // differs from key 3 in its weights alone, and key 6 repeats the attributes of keys 1 and 2
  // without being next to them, so joining equal keys that are not neighbours would misplace
  // something.
  const Key keys[] = {
      {0.0, 1, FbxAnimCurveDef::eInterpolationConstant, FbxAnimCurveDef::eTangentUser, 0, 0, FbxAnimCurveDef::eWeightedNone, third, third},
      {0.5, 2, FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser, 0, 0, FbxAnimCurveDef::eWeightedNone, third, third},
      {1.0, 3, FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser, 0, 0, FbxAnimCurveDef::eWeightedNone, third, third},
      {1.5, 4, FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 2, -1, FbxAnimCurveDef::eWeightedNone, third, third},
      {2.0, 5, FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 2, -1, FbxAnimCurveDef::eWeightedAll, 0.25f, 0.5f},
      {2.5, 6, FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentAuto, 0, 0, FbxAnimCurveDef::eWeightedNone, third, third},
      {3.0, 7, FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser, 0, 0, FbxAnimCurveDef::eWeightedNone, third, third},
  };
  for (const Key& k : keys) {
    FbxTime time;
    time.SetSecondDouble(k.seconds);
    curve->KeySet(curve->KeyAdd(time), time, k.value, k.interpolation, k.tangent, k.right, k.nextLeft, k.weighted,
                  k.rightWeight, k.nextLeftWeight);
  }
  // Export writes mScene, so the curve scene takes the sample scene's place for both formats. The
  // original curve stays in memory as the reference.
  mScene = scene;
  for (int format : {mManager->GetIOPluginRegistry()->GetNativeWriterFormat(), AsciiWriter()}) {
    SCOPED_TRACE(format);
    const std::string path = mFolder + "curves" + std::to_string(format) + ".fbx";
    ASSERT_TRUE(Export(path, format));
    FbxNode* back = Import(path)->GetRootNode()->FindChild("Mover");
    ASSERT_NE(nullptr, back);
    FbxAnimStack* readStack = back->GetScene()->GetSrcObject<FbxAnimStack>(0);
    ASSERT_NE(nullptr, readStack);
    // With false as the last argument no curve is created, so a curve that was lost in the file
    // shows up as null instead of as a new, empty one.
    const FbxAnimCurve* read = back->LclTranslation.GetCurve(readStack->GetMember<FbxAnimLayer>(0), "X", false);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(curve->KeyGetCount(), read->KeyGetCount());
    for (int k = 0; k < curve->KeyGetCount(); ++k) {
      SCOPED_TRACE(k);
      const FbxAnimCurveKey written = curve->KeyGet(k), got = read->KeyGet(k);
      // Times are compared as raw integer ticks, without any tolerance, so a rounding step on the
      // way through the file would be noticed.
      EXPECT_EQ(written.GetTime().Get(), got.GetTime().Get());
      EXPECT_EQ(written.GetValue(), got.GetValue());
      EXPECT_EQ(written.GetInterpolation(), got.GetInterpolation());
      EXPECT_EQ(written.GetTangentMode(), got.GetTangentMode());
      EXPECT_EQ(written.GetTangentWeightMode(), got.GetTangentWeightMode());
      // An automatic key's slopes are written as computed, so they are compared as computed.
      if (written.GetTangentMode() == FbxAnimCurveDef::eTangentUser) {
        for (auto index : {FbxAnimCurveDef::eRightSlope, FbxAnimCurveDef::eNextLeftSlope})
          EXPECT_EQ(written.GetDataFloat(index), got.GetDataFloat(index)) << index;
      }
      // The derivatives are compared for every key, which covers the automatic one whose stored
      // slopes are skipped above.
      EXPECT_NEAR(curve->KeyGetRightDerivative(k), read->KeyGetRightDerivative(k), 1e-5);
      EXPECT_NEAR(curve->KeyGetLeftDerivative(k), read->KeyGetLeftDerivative(k), 1e-5);
      // Weights are compared just for keys that use them, and with 1e-4 instead of the 1e-5
      // allowed for slopes. In this curve that is key 4, with 0.25 and 0.5.
      if (written.GetTangentWeightMode() != FbxAnimCurveDef::eWeightedNone) {
        for (auto index : {FbxAnimCurveDef::eRightWeight, FbxAnimCurveDef::eNextLeftWeight})
          EXPECT_NEAR(written.GetDataFloat(index), got.GetDataFloat(index), 1e-4) << index;
      }
    }
  }
}
