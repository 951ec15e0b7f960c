// Debian's assimp test models (FBX, OBJ, COLLADA and BVH) imported through the FBX import command
// against assimp reading the same files without post-processing: meshes, vertices, polygons,
// materials and joints, and for the animated files (FBX, COLLADA, BVH) the nodes that get keys and
// their motion at the keys. One undo takes every import out again.
#include "exchange/ExchangeActions.h"

#include "animation/AnimCacheManager.h"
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
#include "scene/Transform.h"
#include "tests/support/ActionTestSupport.h"

#include <assimp/config.h>
#include <assimp/scene.h>

#include <QDir>

#include <glm/matrix.hpp>

#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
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

// assimp's value of a key list at `ticks`: the first key's before it, the last key's after it,
// interpolated between (the caller samples at key times, where no interpolation happens).
template <class Key, class Lerp>
auto SampleKeys(const Key* keys, unsigned count, double ticks, Lerp lerp) -> decltype(keys[0].mValue) {
  if (ticks <= keys[0].mTime) return keys[0].mValue;
  for (unsigned k = 1; k < count; ++k)
    if (ticks <= keys[k].mTime) {
      const double w = (ticks - keys[k - 1].mTime) / (keys[k].mTime - keys[k - 1].mTime);
      return lerp(keys[k - 1].mValue, keys[k].mValue, static_cast<float>(w));
    }
  return keys[count - 1].mValue;
}

// The node's world matrix in assimp's scene at `ticks` of `animation`: each node on its path
// placed by its channel when it has one, else by its own transform.
aiMatrix4x4 AssimpWorld(const aiAnimation* animation, const aiNode* node, double ticks) {
  aiMatrix4x4 world;
  for (; node; node = node->mParent) {
    aiMatrix4x4 local = node->mTransformation;
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      const aiNodeAnim* channel = animation->mChannels[c];
      if (channel->mNodeName != node->mName) continue;
      aiVector3D position, scaling(1.f, 1.f, 1.f);
      aiQuaternion rotation;
      aiVector3D t0, s0;
      aiQuaternion r0;
      local.Decompose(s0, r0, t0);
      const auto lerp = [](const aiVector3D& a, const aiVector3D& b, float w) { return a + (b - a) * w; };
      position = channel->mNumPositionKeys
                     ? SampleKeys(channel->mPositionKeys, channel->mNumPositionKeys, ticks, lerp)
                     : t0;
      scaling = channel->mNumScalingKeys
                    ? SampleKeys(channel->mScalingKeys, channel->mNumScalingKeys, ticks, lerp)
                    : s0;
      rotation = channel->mNumRotationKeys
                     ? SampleKeys(channel->mRotationKeys, channel->mNumRotationKeys, ticks,
                                  [](const aiQuaternion& a, const aiQuaternion& b, float w) {
                                    aiQuaternion out;
                                    aiQuaternion::Interpolate(out, a, b, w);
                                    return out;
                                  })
                     : r0;
      local = aiMatrix4x4(scaling, rotation, position);
      break;
    }
    world = local * world;
  }
  return world;
}

// The angle of a rotation matrix's turn, in radians.
double TurnAngle(const double r[3][3]) {
  return std::acos(std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0, -1.0, 1.0));
}

// A rigid motion of the world: the turn's angle and the distance its translation carries.
struct Motion {
  double angle = 0.0, distance = 0.0;
};

Motion MotionOf(const aiMatrix4x4& m) {
  const double r[3][3] = {{m.a1, m.a2, m.a3}, {m.b1, m.b2, m.b3}, {m.c1, m.c2, m.c3}};
  return {TurnAngle(r), std::sqrt(double(m.a4) * m.a4 + double(m.b4) * m.b4 + double(m.c4) * m.c4)};
}

Motion MotionOf(const Mat4f& m) {
  // Column-major: m[column][row].
  const double r[3][3] = {
      {m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}};
  return {TurnAngle(r),
          std::sqrt(double(m[3][0]) * m[3][0] + double(m[3][1]) * m[3][1] + double(m[3][2]) * m[3][2])};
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
  void CompareMotion(const Model& model);
  CScene* _scene = nullptr;
};

// The imported motion against assimp's, read without the pivot nodes assimp may insert so that the
// channels name the file's nodes.
void ImportAssimpModels::CompareMotion(const Model& model) {
  Assimp::Importer assimp;
  assimp.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  const aiScene* theirs = assimp.ReadFile(model.path, 0);
  ASSERT_NE(theirs, nullptr);
  ASSERT_GT(theirs->mNumAnimations, 0u);
  // The first animation is the one compared; the others only add names to the animated set.
  const aiAnimation* animation = theirs->mAnimations[0];
  std::set<std::string> animated, keyed;
  for (unsigned a = 0; a < theirs->mNumAnimations; ++a)
    for (unsigned c = 0; c < theirs->mAnimations[a]->mNumChannels; ++c)
      animated.insert(theirs->mAnimations[a]->mChannels[c]->mNodeName.C_Str());

  // Each keyed object with the animation of its own character: the import gives every character
  // that the file's animation moves an animation of its own.
  struct Keyed {
    CObject3D* target = nullptr;
    CAnimation* animation = nullptr;
    std::set<int> frames;
  };
  std::vector<CAnimTrackBase*> tracks;
  _scene->GetChildrenOfKindRec(tracks);
  std::map<std::string, Keyed> targets;
  for (CAnimTrackBase* track : tracks) {
    CObject3D* target = track->GetTarget();
    CAnimStack* stack = track->GetAnimStack();
    CCharacter* character = target ? CCharacter::FindCharacter(target) : nullptr;
    if (!target || !stack || track->GetKeyCount() == 0 ||
        (character && stack->GetAnimation() == character->GetRigPseudoAnim()))
      continue;
    const std::string name = target->GetName().GetName().toStdString();
    keyed.insert(name);
    Keyed& entry = targets[name];
    if (!entry.target) entry = {target, stack->GetAnimation(), {}};
    if (stack->GetAnimation() != entry.animation) continue;
    for (uint32_t i = 0; i + 1 < stack->GetTimeArraySize(); ++i) entry.frames.insert(stack->Time(i));
  }
  // Every node assimp animates is keyed. Keys on other objects are allowed where they hold the
  // object still: a file may key a node with constant curves (assimp drops those), and an animated
  // camera's target and aim joint take tracks on the camera's layers. They are checked below.
  std::set<std::string> missing, still;
  std::set_difference(animated.begin(), animated.end(), keyed.begin(), keyed.end(),
                      std::inserter(missing, missing.end()));
  std::set_difference(keyed.begin(), keyed.end(), animated.begin(), animated.end(),
                      std::inserter(still, still.end()));
  EXPECT_EQ(missing, std::set<std::string>());
  ASSERT_FALSE(targets.empty());

  // Sampled at the times where every channel on a node's path has a key and that fall on whole
  // frames of the scene: between keys the two programs interpolate differently (the file's curves
  // against assimp's linear keys), at keys they must agree.
  const double ticksPerSecond = animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : 25.0;
  const double rate = _scene->GetFrameRate();
  const auto keyTimes = [&](const aiNode* node) {
    std::set<double> times;
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      const aiNodeAnim* channel = animation->mChannels[c];
      if (channel->mNodeName != node->mName) continue;
      for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) times.insert(channel->mRotationKeys[k].mTime);
    }
    return times;
  };
  // The world motion of each animated node since its first sample, ours against assimp's. How each
  // program turns the file's axes and units into its own conjugates the motion by one similarity,
  // which keeps each turn's angle and multiplies every distance by one factor.
  struct Compared {
    std::string name;
    int frame;
    Motion ours, theirs;
  };
  std::vector<Compared> compared;
  double size = 1.0;
  for (const std::string& name : animated) {
    const aiNode* node = theirs->mRootNode->FindNode(name.c_str());
    if (!node || !targets.count(name)) continue;
    CObject3D* target = targets[name].target;
    CAnimation* ours = targets[name].animation;
    std::set<double> common = keyTimes(node);
    for (const aiNode* up = node->mParent; up; up = up->mParent) {
      const std::set<double> own = keyTimes(up);
      if (own.empty()) continue;
      std::set<double> both;
      std::set_intersection(common.begin(), common.end(), own.begin(), own.end(),
                            std::inserter(both, both.end()));
      common.swap(both);
    }
    std::vector<std::pair<double, int>> samples;
    for (double ticks : common) {
      const double frame = ticks / ticksPerSecond * rate;
      if (std::abs(frame - std::round(frame)) < 1e-3) samples.push_back({ticks, int(std::lround(frame))});
    }
    if (samples.size() < 2) continue;
    CAnimCacheManager* cache = CAnimCacheManager::Get(CCharacter::FindCharacter(target));
    ASSERT_NE(cache, nullptr) << name;
    const Mat4f ours0 =
        glm::inverse(cache->GetOrUpdateCachedMixedGTT(target, ours, samples[0].second)->matrix);
    const aiMatrix4x4 theirs0 = AssimpWorld(animation, node, samples[0].first).Inverse();
    for (const auto& [ticks, frame] : samples) {
      const Mat4f world = cache->GetOrUpdateCachedMixedGTT(target, ours, frame)->matrix;
      size = std::max(size, double(glm::length(Vec3f(world[3]))));
      compared.push_back(
          {name, frame, MotionOf(world * ours0), MotionOf(AssimpWorld(animation, node, ticks) * theirs0)});
    }
  }
  ASSERT_FALSE(compared.empty());
  const auto farthest = std::max_element(
      compared.begin(), compared.end(),
      [](const Compared& a, const Compared& b) { return a.theirs.distance < b.theirs.distance; });
  const double factor =
      farthest->theirs.distance > 1e-6 ? farthest->ours.distance / farthest->theirs.distance : 1.0;
  double turned = 0.0;
  for (const Compared& c : compared) {
    SCOPED_TRACE(testing::Message() << c.name << " at frame " << c.frame);
    EXPECT_NEAR(c.ours.angle, c.theirs.angle, 2e-3);
    EXPECT_NEAR(c.ours.distance, factor * c.theirs.distance, 1e-3 * size);
    turned = std::max(turned, c.theirs.angle);
  }
  // The comparison saw motion.
  EXPECT_GT(turned + farthest->theirs.distance, 1e-3);

  // The objects keyed here but not animated by assimp stand still at every key of their animation.
  for (const std::string& name : still) {
    const Keyed& entry = targets[name];
    CAnimCacheManager* cache = CAnimCacheManager::Get(CCharacter::FindCharacter(entry.target));
    ASSERT_NE(cache, nullptr) << name;
    ASSERT_FALSE(entry.frames.empty()) << name;
    const Mat4f first = glm::inverse(
        cache->GetOrUpdateCachedMixedGTT(entry.target, entry.animation, *entry.frames.begin())->matrix);
    for (int frame : entry.frames) {
      SCOPED_TRACE(testing::Message() << name << " (not animated by assimp) at frame " << frame);
      const Motion motion =
          MotionOf(cache->GetOrUpdateCachedMixedGTT(entry.target, entry.animation, frame)->matrix * first);
      EXPECT_LT(motion.angle, 2e-3);
      EXPECT_LT(motion.distance, 1e-3 * size);
    }
  }
}

TEST_P(ImportAssimpModels, CountsEqualAssimps) {
  const Model model = GetParam();
  Assimp::Importer assimp;
  const aiScene* theirs = assimp.ReadFile(model.path, 0);
  const std::vector<std::string> before = Children();
  // Read at the scene's rate, where each key moves to the nearest frame. An FBX animation that
  // ends between the scene's frames is read at the file's rate instead, as the frame-rate dialog's
  // "Keep file Frame Rate" reads it, so that its keys stay on whole frames where they are compared.
  unsigned frameRate = 0;
  if (model.fbx && theirs && theirs->mNumAnimations > 0 && theirs->mAnimations[0]->mTicksPerSecond > 0.0) {
    const aiAnimation* animation = theirs->mAnimations[0];
    const double end = animation->mDuration / animation->mTicksPerSecond * _scene->GetFrameRate();
    if (std::abs(end - std::round(end)) > 1e-3)
      frameRate = static_cast<unsigned>(std::lround(animation->mTicksPerSecond));
  }
  Run(CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(_scene),
                 new CParameterDirect<QString>(QString::fromStdString(model.path)),
                 new CParameterDirect<unsigned>(frameRate), new CParameterDirect<int>(0)));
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

  // The keys of an animated file land on the nodes assimp animates and move them as assimp moves
  // them; any other object keyed stands still.
  if (theirs->mNumAnimations > 0) CompareMotion(model);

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
