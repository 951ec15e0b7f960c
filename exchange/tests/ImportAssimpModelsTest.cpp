// Debian's assimp test models (FBX, OBJ, COLLADA and BVH) imported through the FBX import command
// against assimp reading the same files without post-processing: meshes, vertices, polygons,
// materials and joints, and for motion files the joints that get keys. One undo takes every import
// out again.
#include "exchange/ExchangeActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"

#include <assimp/scene.h>

#include <QDir>

#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

struct Model {
  std::string path;
  bool fbx;
  bool bvh;
};

std::vector<Model> Models() {
  std::vector<Model> models;
  const struct {
    const char* folder;
    QStringList patterns;
  } kinds[] = {{"FBX", {"*.fbx", "*.FBX"}},
               {"OBJ", {"*.obj", "*.OBJ"}},
               {"Collada", {"*.dae", "*.DAE"}},
               {"BVH", {"*.bvh", "*.BVH"}}};
  for (const auto& kind : kinds) {
    const QDir dir(QStringLiteral("/usr/share/assimp/models/") + QLatin1String(kind.folder));
    for (const QString& name : dir.entryList(kind.patterns, QDir::Files, QDir::Name))
      models.push_back({dir.filePath(name).toStdString(), QLatin1String(kind.folder) == QLatin1String("FBX"),
                        QLatin1String(kind.folder) == QLatin1String("BVH")});
  }
  return models;
}

struct Counts {
  size_t meshes = 0, vertices = 0, polygons = 0, materials = 0, joints = 0;
};

void PrintTo(const Counts& c, std::ostream* os) {
  *os << c.meshes << " meshes, " << c.vertices << " vertices, " << c.polygons << " polygons, " << c.materials
      << " materials, " << c.joints << " joints";
}
bool operator==(const Counts& a, const Counts& b) {
  return a.meshes == b.meshes && a.vertices == b.vertices && a.polygons == b.polygons &&
         a.materials == b.materials && a.joints == b.joints;
}

// assimp's counts, over the meshes its nodes hold (one part per material of a node's meshes); FBX
// files count one vertex per polygon corner, the other formats their points. A BVH file's nodes are
// its joints. Skin bones of the other formats are not compared: bones that the library reports as
// plain nodes carry no joint.
void Walk(const aiScene* scene, const aiNode* node, bool bvh, Counts& counts, std::set<unsigned>& materials,
          std::set<std::string>& bones) {
  if (bvh) ++counts.joints;
  std::set<unsigned> nodeMaterials;
  for (unsigned i = 0; i < node->mNumMeshes && !bvh; ++i) {
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
    nodeMaterials.insert(mesh->mMaterialIndex);
    counts.vertices += mesh->mNumVertices;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
      if (mesh->mFaces[f].mNumIndices > 0) ++counts.polygons;
    materials.insert(mesh->mMaterialIndex);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) bones.insert(mesh->mBones[b]->mName.C_Str());
  }
  counts.meshes += nodeMaterials.size();
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    Walk(scene, node->mChildren[i], bvh, counts, materials, bones);
}

class ImportAssimpModels : public ActionTest, public testing::WithParamInterface<Model> {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    // The scene's selection manager, which the import's selection makes on first use.
    CSelectionManager::Get(_scene);
    CloseSetUpStep();
  }
  // The scene's children, by class and name.
  std::vector<std::string> Children() const {
    std::vector<std::string> out;
    for (CDataObject* child : _scene->GetChildren())
      out.push_back(
          (child->GetClassDisplayName() + QLatin1Char(':') + child->GetName().GetName()).toStdString());
    return out;
  }
  CScene* _scene = nullptr;
};

TEST_P(ImportAssimpModels, CountsEqualAssimps) {
  const Model model = GetParam();
  Assimp::Importer assimp;
  const aiScene* theirs = assimp.ReadFile(model.path, 0);
  const std::vector<std::string> before = Children();
  Run(CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(_scene),
                 new CParameterDirect<QString>(QString::fromStdString(model.path)),
                 new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(0)));
  if (!theirs || !theirs->mRootNode) {
    // A file assimp refuses is refused here too.
    EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
    return;
  }
  Counts expected;
  std::set<unsigned> materialIndices;
  std::set<std::string> bones;
  const aiNode* root = theirs->mRootNode;
  // A plain root (no mesh, no transform) is not a node of the imported scene.
  if (model.bvh && root->mNumMeshes == 0 && root->mTransformation.IsIdentity()) --expected.joints;
  Walk(theirs, root, model.bvh, expected, materialIndices, bones);
  for (unsigned index : materialIndices) {
    aiString name;
    if (index < theirs->mNumMaterials) theirs->mMaterials[index]->Get(AI_MATKEY_NAME, name);
    if (!model.fbx || std::string(name.C_Str()) != AI_DEFAULT_MATERIAL_NAME) ++expected.materials;
  }
  (void)bones;

  Counts ours;
  std::vector<CMesh*> meshes;
  _scene->GetChildrenOfKindRec(meshes);
  for (CMesh* mesh : meshes) {
    std::set<uint32_t> used;
    for (const CPolygon& polygon : mesh->GetPolygonArray()) used.insert(polygon.MatIndex);
    ours.meshes += std::max<size_t>(used.size(), 1);
    ours.vertices += model.fbx ? mesh->GetVertexIArray().size() : mesh->GetVertexArray().size();
    ours.polygons += mesh->GetPolygonArray().size();
  }
  std::vector<CMaterial*> materials;
  _scene->GetChildrenOfKindRec(materials);
  ours.materials = materials.size();
  std::vector<CJoint*> joints;
  _scene->GetChildrenOfKindRec(joints);
  ours.joints = model.bvh ? joints.size() : 0;
  EXPECT_EQ(ours, expected);

  // A motion file's keys land on the joints assimp animates, and only there.
  if (model.bvh) {
    std::set<std::string> animated, keyed;
    for (unsigned a = 0; a < theirs->mNumAnimations; ++a)
      for (unsigned c = 0; c < theirs->mAnimations[a]->mNumChannels; ++c)
        animated.insert(theirs->mAnimations[a]->mChannels[c]->mNodeName.C_Str());
    std::vector<CAnimTrackBase*> tracks;
    _scene->GetChildrenOfKindRec(tracks);
    for (CAnimTrackBase* track : tracks) {
      CObject3D* target = track->GetTarget();
      CAnimStack* stack = track->GetAnimStack();
      CCharacter* character = target ? CCharacter::FindCharacter(target) : nullptr;
      if (!target || !stack || track->GetKeyCount() == 0 ||
          (character && stack->GetAnimation() == character->GetRigPseudoAnim()))
        continue;
      keyed.insert(target->GetName().GetName().toStdString());
    }
    EXPECT_FALSE(animated.empty());
    EXPECT_EQ(keyed, animated);
  }

  ASSERT_TRUE(CUndoRedoManager::Get()->CanUndo(_document));
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(Children(), before);
}

INSTANTIATE_TEST_SUITE_P(Debian, ImportAssimpModels, testing::ValuesIn(Models()),
                         [](const testing::TestParamInfo<Model>& info) {
                           std::string name =
                               QFileInfo(QString::fromStdString(info.param.path)).fileName().toStdString();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::to_string(info.index);
                         });

// The models must be there: the Debian package is a declared test dependency.
TEST(ImportAssimpModelsPresent, TheDebianTestModelsAreInstalled) {
  ASSERT_GE(Models().size(), 40u) << "install the Debian package assimp-testmodels";
}

}  // namespace
