// assimp as an oracle: it reads what we write, and what we read from its test files agrees with
// what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kestrune/fbxfile/DocumentIndex.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/GlobalSettings.h"
#include "Kestrune/fbxfile/Node.h"
#include "SampleScene.h"
#include "TestFiles.h"

#ifdef FBXFILE_HAVE_ASSIMP
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#endif

namespace fbxfile {
namespace {

#ifdef FBXFILE_HAVE_ASSIMP

// Helper nodes add nothing themselves but their children are still visited, so a model below a
// chain of pivot helpers counts once. Callers pass false for the root: assimp makes that node for
// the scene as a whole, and only what lies below it can match a Model. For a root over one helper
// over one model the result is 0 + 0 + 1 = 1.
size_t CountAssimpNodes(const aiNode* n, bool countThis) {
  size_t c = 0;
  // assimp adds helper nodes for pivots and pre-rotations; they are not FBX models.
  if (countThis && std::string(n->mName.C_Str()).find("$AssimpFbx$") == std::string::npos) c = 1;
  for (unsigned i = 0; i < n->mNumChildren; ++i) c += CountAssimpNodes(n->mChildren[i], true);
  return c;
}

// Looks at direct children of Objects only and compares their node name, not the object's own name
// or subclass. The document must have an Objects node, because the result of Find is used
// unchecked.
size_t CountObjects(const Document& doc, std::string_view type) {
  size_t c = 0;
  for (const Node* o = doc.Find("Objects")->FirstChild(); o; o = o->NextSibling()) c += o->Name() == type;
  return c;
}

// Stacks with at least one curve below them (assimp leaves out stacks that animate nothing).
size_t CountAnimatedStacks(const Document& doc) {
  // Connections run from child to parent, so the search starts at the stack and follows sources
  // downwards: stack, layer, curve node, curve.
  DocumentIndex index(doc);
  size_t n = 0;
  for (const Node* o = doc.Find("Objects")->FirstChild(); o; o = o->NextSibling()) {
    if (o->Name() != "AnimationStack") continue;
    bool animated = false;
    for (const Connection* toStack : index.ConnectionsTo(DocumentIndex::ObjectId(*o)))
      for (const Connection* toLayer : index.ConnectionsTo(toStack->source)) {
        // An id in a connection may match no object, and other kinds of object may be connected to
        // a layer, so both cases are passed over before going one level deeper.
        const Node* curveNode = index.Object(toLayer->source);
        if (!curveNode || curveNode->Name() != "AnimationCurveNode") continue;
        for (const Connection* toNode : index.ConnectionsTo(toLayer->source)) {
          const Node* curve = index.Object(toNode->source);
          // Once set, the flag stays set for this stack, whatever the remaining connections lead
          // to.
          animated |= curve && curve->Name() == "AnimationCurve";
        }
      }
    // The flag adds 0 or 1, so a stack with many curves still counts once.
    n += animated;
  }
  return n;
}

class AssimpWritesFromScratch : public ::testing::TestWithParam<FileFormat> {};

// Writes the sample scene in the format under test and compares assimp's view of it with the
// counts the builder returned. Only the colours and the bone name are repeated here, so they must
// change together with the sample scene.
TEST_P(AssimpWritesFromScratch, ReadsMeshSkeletonSkinMaterialAndAnimation) {
  Document doc;
  const test::SampleSceneCounts counts = test::BuildSampleScene(doc, 8);
  const std::string path = test::TempDir() + "/scene.fbx";
  WriteOptions wo;
  wo.format = GetParam();
  ASSERT_TRUE(WriteFbxFile(doc, path, wo).ok);

  Assimp::Importer importer;
  // Flags of 0 ask for no post-processing, so assimp neither joins vertices nor changes faces
  // before they are counted. The scene belongs to the importer and is gone when the importer is
  // destroyed.
  const aiScene* scene = importer.ReadFile(path, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, unsigned(counts.meshes));
  const aiMesh* mesh = scene->mMeshes[0];
  EXPECT_EQ(mesh->mNumFaces, unsigned(counts.triangles));
  EXPECT_TRUE(mesh->HasNormals());
  EXPECT_TRUE(mesh->HasTextureCoords(0));
  EXPECT_EQ(mesh->mNumBones, unsigned(counts.bones));
  ASSERT_GE(scene->mNumMaterials, 1u);
  aiColor3D diffuse;
  ASSERT_EQ(scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), aiReturn_SUCCESS);
  EXPECT_FLOAT_EQ(diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(diffuse.g, 0.5f);
  ASSERT_EQ(scene->mNumAnimations, unsigned(counts.animationStacks));
  const aiAnimation* anim = scene->mAnimations[0];
  ASSERT_GE(anim->mNumChannels, 1u);
  // The sample's single curve turns Spine, and assimp names a channel after the node it moves.
  EXPECT_STREQ(anim->mChannels[0]->mNodeName.C_Str(), "Spine");
  EXPECT_EQ(CountAssimpNodes(scene->mRootNode, false), size_t(counts.models));
  // The command-line viewer reads the file too.
  const std::string assimp = "/usr/bin/assimp";
  ASSERT_TRUE(test::PeerInstalled(assimp, "assimp-utils"));
  // Starts as a failure code, so only a real exit code of 0 can satisfy the check below. Error
  // output is merged into the captured text and appears in the failure message.
  int exitCode = -1;
  const std::string output = test::RunCommand(assimp + " info '" + path + "' 2>&1", exitCode);
  EXPECT_EQ(exitCode, 0) << "assimp info refused " << path << ":\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Formats, AssimpWritesFromScratch,
                         ::testing::Values(FileFormat::Binary, FileFormat::Ascii), [](const auto& info) {
                           // Gives the instances readable names in place of the indexes 0 and 1.
                           return info.param == FileFormat::Binary ? "Binary" : "Ascii";
                         });

TEST(AssimpCorpus, NodeMeshAndAnimationCountsAgree) {
  const auto files = test::CorpusFiles();
  ASSERT_TRUE(test::CorpusPresent(files));
  int compared = 0;
  for (const std::string& f : files) {
    if (test::IsKnownDamaged(f)) continue;
    SCOPED_TRACE(f);
    Document doc;
    ASSERT_TRUE(ReadFbxFile(f, doc).ok);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(f, 0);
    // A file assimp refuses is no failure here, though our reader has already had to accept it.
    // Only files that reach the next line are counted as compared.
    if (!scene) continue;
    ++compared;
    EXPECT_EQ(CountAssimpNodes(scene->mRootNode, false), CountObjects(doc, "Model"));
    EXPECT_EQ(scene->mNumAnimations, CountAnimatedStacks(doc));
    // Every mesh assimp makes comes from a Geometry of ours (it splits them per material).
    EXPECT_GE(scene->mNumMeshes, CountObjects(doc, "Geometry") > 0 ? 1u : 0u);
    // Mesh corners: assimp's faces of the first mesh index into its own vertex array, one per
    // polygon corner; our PolygonVertexIndex has one entry per corner of all polygons.
    size_t ours = 0;
    for (const Node* o = doc.Find("Objects")->FirstChild(); o; o = o->NextSibling())
      if (o->Name() == "Geometry" && DocumentIndex::ObjectSubclass(*o) == "Mesh")
        if (const Node* pvi = o->FindChild("PolygonVertexIndex")) ours += pvi->Prop(0).Count();
    // Sums over all of assimp's meshes, because one Geometry with several materials arrives as
    // several meshes.
    size_t theirs = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
      for (unsigned i = 0; i < scene->mMeshes[m]->mNumFaces; ++i)
        theirs += scene->mMeshes[m]->mFaces[i].mNumIndices;
    // assimp may drop degenerate polygons (fewer than three corners), never add corners.
    EXPECT_LE(theirs, ours);
    // At least 90% of our corners must arrive, written in whole numbers: with 1000 of ours, 900 of
    // theirs pass and 899 fail. A file without meshes passes as 0 >= 0.
    EXPECT_GE(theirs * 10, ours * 9);
  }
  // Keeps the test from passing when assimp refused nearly everything and the loop compared next
  // to nothing.
  EXPECT_GE(compared, 15);
}

TEST(AssimpCorpus, GlobalSettingsAgree) {
  const auto files = test::CorpusFiles();
  ASSERT_TRUE(test::CorpusPresent(files));
  for (const std::string& f : files) {
    if (test::IsKnownDamaged(f)) continue;
    SCOPED_TRACE(f);
    Document doc;
    ASSERT_TRUE(ReadFbxFile(f, doc).ok);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(f, 0);
    if (!scene || !scene->mMetaData) continue;
    // (assimp's TimeSpanStart/Stop metadata is always 0 in this version, so times are not compared.)
    const GlobalSettings g = ReadGlobalSettings(doc);
    // The variable types matter: assimp's Get succeeds only if the key exists and its stored type
    // matches. A setting it does not report is therefore left uncompared instead of being checked
    // against these zeros.
    int32_t up = 0, upSign = 0, front = 0, coord = 0;
    float unit = 0, custom = 0;
    const aiMetadata* m = scene->mMetaData;
    if (m->Get("UpAxis", up)) {
      EXPECT_EQ(up, g.upAxis);
    }
    if (m->Get("UpAxisSign", upSign)) {
      EXPECT_EQ(upSign, g.upAxisSign);
    }
    if (m->Get("FrontAxis", front)) {
      EXPECT_EQ(front, g.frontAxis);
    }
    if (m->Get("CoordAxis", coord)) {
      EXPECT_EQ(coord, g.coordAxis);
    }
    if (m->Get("UnitScaleFactor", unit)) {
      // Our value is a double, so it is narrowed to assimp's precision before the comparison.
      EXPECT_FLOAT_EQ(unit, float(g.unitScaleFactor));
    }
    if (m->Get("CustomFrameRate", custom)) {
      EXPECT_FLOAT_EQ(custom, float(g.customFrameRate));
    }
  }
}

TEST(AssimpCorpus, ChosenValuesAgree) {
  const std::string box = "/usr/share/assimp/models/FBX/box.fbx";
  Document doc;
  ASSERT_TRUE(test::CorpusPresent(test::CorpusFiles()));
  ASSERT_TRUE(ReadFbxFile(box, doc).ok) << box;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(box, 0);
  ASSERT_NE(scene, nullptr);
  // Control points: the first vertex of assimp's mesh is one of our control points.
  const Node* geometry = nullptr;
  // Stops at the first Geometry; the check below that assimp has exactly one mesh makes this the
  // matching one.
  for (const Node* o = doc.Find("Objects")->FirstChild(); o && !geometry; o = o->NextSibling())
    if (o->Name() == "Geometry") geometry = o;
  ASSERT_NE(geometry, nullptr);
  const Property& v = geometry->FindChild("Vertices")->Prop(0);
  ASSERT_EQ(scene->mNumMeshes, 1u);
  const aiVector3D p = scene->mMeshes[0]->mVertices[0];
  bool found = false;
  // Steps through x, y, z triples, and i + 2 < Count() keeps an incomplete last triple from being
  // read. The tolerance absorbs assimp's rounding of our doubles to float.
  for (uint32_t i = 0; i + 2 < v.Count() && !found; i += 3)
    found = std::abs(v.ArrayDouble(i) - p.x) < 1e-4 && std::abs(v.ArrayDouble(i + 1) - p.y) < 1e-4 &&
            std::abs(v.ArrayDouble(i + 2) - p.z) < 1e-4;
  EXPECT_TRUE(found);
  // The material name, without its class.
  ASSERT_GE(scene->mNumMaterials, 1u);
  aiString name;
  scene->mMaterials[scene->mMeshes[0]->mMaterialIndex]->Get(AI_MATKEY_NAME, name);
  bool named = false;
  // One Material with the same name is enough, since the order of materials may differ between the
  // two readers.
  for (const Node* o = doc.Find("Objects")->FirstChild(); o; o = o->NextSibling())
    if (o->Name() == "Material") named |= DocumentIndex::ObjectName(*o) == name.C_Str();
  EXPECT_TRUE(named) << name.C_Str();
}

#else
// Fails instead of skipping, so a build without the library cannot look like a passed comparison.
TEST(Assimp, NotAvailable) {
  FAIL() << "built without assimp: install the Debian package libassimp-dev (tools/install-deps.sh lists it) "
            "and configure again";
}
#endif

}  // namespace
}  // namespace fbxfile
