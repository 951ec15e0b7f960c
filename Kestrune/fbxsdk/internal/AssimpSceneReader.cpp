// OBJ, COLLADA and BVH files read through assimp into the object layer: nodes with their local
// transforms, meshes (the meshes of one node merged into one mesh with a material per polygon),
// materials and textures, skins with bind poses, cameras, lights and animation as curves.
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxStatus.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "Kestrune/fbxsdk/internal/SceneIO.h"

namespace fbxsdk {
namespace {

// Turns a scene that assimp has read into FBX objects inside a scene the caller supplies.
// ReadAssimpScene runs the read, tells a cancelled read from a failed one, and hands the result to
// an AssimpBuilder. The builder makes the node tree first, filling maps by name and by source node
// and queuing skins as meshes appear. Skins, cameras, lights and animation then find their nodes
// through the name map, so they have to run after the tree is complete. The assimp data is
// borrowed throughout and must outlive the builder.
constexpr double kRadToDeg = 180.0 / M_PI;

// Transposes while copying: assimp keeps the translation in the last column, FbxAMatrix in the
// last row. An x offset of 5 at m[0][3] lands in out[3][0], where GetT() reads it.
FbxAMatrix ToFbx(const aiMatrix4x4& m) {
  FbxAMatrix out;
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) out[c][r] = m[r][c];
  return out;
}

// Passes assimp's progress to the caller's callback and remembers a refusal, which ReadAssimpScene
// needs to choose its error message.
class Progress : public Assimp::ProgressHandler {
 public:
  explicit Progress(const SceneProgress& progress) : mProgress(progress) {}
  // Returning false asks assimp to stop. A negative percentage means no estimate, so the callback
  // is skipped and reading goes on; an empty callback does the same. Reading fills the scale up to
  // 80, so 0.5 is reported as 40, and the final 100 is sent once the scene is built.
  bool Update(float percentage) override {
    mCancelled = mProgress && percentage >= 0.0f && !mProgress(percentage * 80.0f, "Reading");
    return !mCancelled;
  }
  bool mCancelled = false;

 private:
  // A reference, not a copy: the callback must outlive the importer that owns this handler.
  const SceneProgress& mProgress;
};

class AssimpBuilder {
 public:
  AssimpBuilder(const aiScene* ai, FbxScene* scene, const std::string& path, int format)
      : mAi(ai), mScene(scene), mPath(path), mFormat(format) {}

  void Build();

 private:
  void BuildNode(const aiNode* source, FbxNode* parent);
  void BuildMesh(const aiNode* source, FbxNode* node);
  FbxSurfaceMaterial* Material(unsigned index);
  void AddTexture(FbxSurfaceMaterial* material, const aiMaterial* source, aiTextureType type,
                  FbxProperty property);
  std::string TexturePath(const std::string& stored);
  void BuildSkins();
  void BuildCameras();
  void BuildLights();
  void BuildAnimation();

  // Borrowed from the Assimp::Importer, which frees it when destroyed.
  const aiScene* mAi;
  FbxScene* mScene;
  // Path of the file being read; relative textures are resolved against its folder, and embedded
  // images are written beside it.
  std::string mPath;
  int mFormat;
  // Name lookup for bones, cameras, lights and animation channels. When names repeat, the node
  // built first, parents before children, keeps the entry.
  std::unordered_map<std::string, FbxNode*> mByName;
  std::unordered_map<const aiNode*, FbxNode*> mNodes;
  // One FBX material per assimp index, so nodes that use the same index share the object.
  std::map<unsigned, FbxSurfaceMaterial*> mMaterials;
  // Keyed by a node's full list of mesh indices in order, so {0, 1} and {1, 0} are separate meshes
  // while two nodes with {0, 1} share one.
  std::map<std::vector<unsigned>, FbxMesh*> mMeshCache;
  // What BuildSkins needs to bind one merged mesh after the node tree is finished.
  struct SkinJob {
    FbxNode* node;
    FbxMesh* mesh;
    std::vector<std::pair<const aiMesh*, int>> parts;  // source mesh and its first control point
  };
  // Filled by BuildMesh and read by BuildSkins; the delay matters because a bone may name a node
  // that is built after the mesh.
  std::vector<SkinJob> mSkins;
};

// The order of the steps matters: the tree fills the name map, skins mark their joints before
// lights look for free nodes, and curves come last.
void AssimpBuilder::Build() {
  FbxGlobalSettings& settings = mScene->GetGlobalSettings();
  // Declares Y up and centimetres; no point or transform is converted in this builder.
  settings.SetAxisSystem(FbxAxisSystem::MayaYUp);
  settings.SetSystemUnit(FbxSystemUnit::cm);
  const aiNode* root = mAi->mRootNode;
  // A root with no mesh and an identity transform adds nothing, so its children go straight under
  // the scene root. A root that carries a rotation, for example, becomes a node of its own so that
  // the rotation is kept. A dropped root is in neither map, so lookups by its name find nothing.
  const bool plainRoot = root->mNumMeshes == 0 && root->mTransformation.IsIdentity();
  if (plainRoot) {
    for (unsigned i = 0; i < root->mNumChildren; ++i) BuildNode(root->mChildren[i], mScene->GetRootNode());
  } else {
    BuildNode(root, mScene->GetRootNode());
  }
  BuildSkins();
  BuildCameras();
  BuildLights();
  // BVH files hold a skeleton and its motion: every node is a joint.
  if (mFormat == 3) {
    // Runs after the camera and light steps, so a node that already has an attribute keeps it.
    for (auto& [source, node] : mNodes)
      if (!node->GetNodeAttribute()) node->SetNodeAttribute(FbxSkeleton::Create(mScene, node->GetName()));
  }
  // Bind transforms were evaluated in BuildSkins while the nodes still had just their static
  // values; adding curves earlier could mix motion into them.
  BuildAnimation();
}

// Attaches the node to its parent, registers it, then recurses, so the tree is built depth first
// with the children in source order.
void AssimpBuilder::BuildNode(const aiNode* source, FbxNode* parent) {
  FbxNode* node = FbxNode::Create(mScene, source->mName.C_Str());
  parent->AddChild(node);
  mNodes[source] = node;
  // emplace leaves an existing entry alone, which is what makes the first node of a repeated name
  // win.
  mByName.emplace(node->GetName(), node);
  const FbxAMatrix local = ToFbx(source->mTransformation);
  // With this inherit type a child's global matrix is the plain product of parent and local
  // matrices, as in assimp. Other types treat parent scale differently and would move children of
  // scaled nodes.
  node->SetTransformationInheritType(FbxTransform::eInheritRSrs);
  node->LclTranslation.Set(FbxDouble3(local.GetT()));
  node->LclRotation.Set(FbxDouble3(local.GetR()));
  node->LclScaling.Set(FbxDouble3(local.GetS()));
  // assimp hangs a mesh that draws the skeleton on BVH joints; the file itself has no geometry.
  if (source->mNumMeshes > 0 && mFormat != 3) BuildMesh(source, node);
  for (unsigned i = 0; i < source->mNumChildren; ++i) BuildNode(source->mChildren[i], node);
}

// Merges the source node's meshes into one, laying their points end to end, or reuses the mesh
// made earlier for the same index list.
void AssimpBuilder::BuildMesh(const aiNode* source, FbxNode* node) {
  std::vector<unsigned> key(source->mMeshes, source->mMeshes + source->mNumMeshes);
  std::vector<const aiMesh*> parts;
  for (unsigned index : key)
    if (index < mAi->mNumMeshes) parts.push_back(mAi->mMeshes[index]);
  if (parts.empty()) return;
  // Node materials in order of first use; each polygon names its part's material among them.
  std::vector<int> partMaterial;
  // Done before the cache lookup because materials belong to the node, not the mesh. A second node
  // sharing a cached mesh still needs its own list, since the polygon indices stored in the mesh
  // refer to it.
  for (const aiMesh* part : parts) partMaterial.push_back(node->AddMaterial(Material(part->mMaterialIndex)));

  auto cached = mMeshCache.find(key);
  if (cached != mMeshCache.end()) {
    // The first use already queued the skin, so returning here keeps a shared mesh from getting a
    // second one.
    node->SetNodeAttribute(cached->second);
    return;
  }
  FbxMesh* mesh =
      FbxMesh::Create(mScene, parts.size() == 1 ? parts[0]->mName.C_Str() : source->mName.C_Str());
  mMeshCache[key] = mesh;
  node->SetNodeAttribute(mesh);

  // The merged mesh gets the sum of the points but the largest number of UV and colour sets. Parts
  // with 0 and 2 UV sets give two elements, and the first part is padded below.
  int points = 0;
  bool normals = false;
  int uvSets = 0, colorSets = 0;
  for (const aiMesh* part : parts) {
    points += static_cast<int>(part->mNumVertices);
    normals = normals || part->HasNormals();
    uvSets = std::max(uvSets, static_cast<int>(part->GetNumUVChannels()));
    colorSets = std::max(colorSets, static_cast<int>(part->GetNumColorChannels()));
  }
  mesh->InitControlPoints(points);
  FbxGeometryElementNormal* normalElement = normals ? mesh->CreateElementNormal() : nullptr;
  std::vector<FbxGeometryElementUV*> uvElements;
  for (int k = 0; k < uvSets; ++k) {
    // Set names come from the first part; a missing or empty name becomes UVChannel_1, UVChannel_2
    // and so on.
    const char* name =
        parts[0]->HasTextureCoordsName(k) ? parts[0]->GetTextureCoordsName(k)->C_Str() : nullptr;
    uvElements.push_back(
        mesh->CreateElementUV(name && *name ? name : ("UVChannel_" + std::to_string(k + 1)).c_str()));
  }
  std::vector<FbxGeometryElementVertexColor*> colorElements;
  for (int k = 0; k < colorSets; ++k) colorElements.push_back(mesh->CreateElementVertexColor());
  // Direct mapping by control point needs one value for each point, in point order. This is why
  // parts that lack a channel still add filler values.
  auto byPoint = [](FbxLayerElement* e) {
    e->SetMappingMode(FbxLayerElement::eByControlPoint);
    e->SetReferenceMode(FbxLayerElement::eDirect);
  };
  if (normalElement) byPoint(normalElement);
  for (auto* e : uvElements) byPoint(e);
  for (auto* e : colorElements) byPoint(e);
  FbxGeometryElementMaterial* materialElement = mesh->CreateElementMaterial();
  materialElement->SetMappingMode(FbxLayerElement::eByPolygon);
  materialElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);

  std::vector<int> vertices, starts;
  std::vector<std::pair<const aiMesh*, int>> skinParts;
  // Control point at which the current part begins. With parts of 100 and 50 points, index 3 of
  // the second part becomes 103.
  int first = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const aiMesh* part = parts[p];
    for (unsigned v = 0; v < part->mNumVertices; ++v) {
      const aiVector3D& pos = part->mVertices[v];
      mesh->GetControlPoints()[first + v] = FbxVector4(pos.x, pos.y, pos.z, 1.0);
      if (normalElement) {
        const aiVector3D n = part->HasNormals() ? part->mNormals[v] : aiVector3D(0, 0, 0);
        normalElement->GetDirectArray().Add(FbxVector4(n.x, n.y, n.z, 0.0));
      }
      for (int k = 0; k < uvSets; ++k) {
        const aiVector3D uv = part->HasTextureCoords(k) ? part->mTextureCoords[k][v] : aiVector3D(0, 0, 0);
        uvElements[k]->GetDirectArray().Add(FbxVector2(uv.x, uv.y));
      }
      for (int k = 0; k < colorSets; ++k) {
        // Parts without this colour set are filled with opaque black.
        const aiColor4D c = part->HasVertexColors(k) ? part->mColors[k][v] : aiColor4D(0, 0, 0, 1);
        colorElements[k]->GetDirectArray().Add(FbxColor(c.r, c.g, c.b, c.a));
      }
    }
    for (unsigned f = 0; f < part->mNumFaces; ++f) {
      const aiFace& face = part->mFaces[f];
      // Skipped before anything is added, so the start list and the material indices keep one
      // entry per polygon.
      if (face.mNumIndices == 0) continue;
      // Each polygon records where its corners begin: a triangle followed by a quad gives starts 0
      // and 3 and seven corners.
      starts.push_back(static_cast<int>(vertices.size()));
      for (unsigned c = 0; c < face.mNumIndices; ++c)
        vertices.push_back(first + static_cast<int>(face.mIndices[c]));
      materialElement->GetIndexArray().Add(partMaterial[p]);
    }
    if (part->HasBones()) skinParts.emplace_back(part, first);
    first += static_cast<int>(part->mNumVertices);
  }
  mesh->SetPolygons(std::move(vertices), std::move(starts));
  if (!skinParts.empty()) mSkins.push_back({node, mesh, std::move(skinParts)});
}

// Gives a file path for a stored texture name, or an empty text when there is nothing to point to.
// A name such as "*2" means embedded image 2, which is written to disk as a side effect.
std::string AssimpBuilder::TexturePath(const std::string& stored) {
  const std::string folder = FbxPathUtils::GetFolderName(mPath.c_str()).Str();
  if (!stored.empty() && stored[0] == '*') {
    // An image held inside the file: written to the media folder beside it.
    const unsigned index = static_cast<unsigned>(std::atoi(stored.c_str() + 1));
    // A negative number wraps to a large unsigned value in the cast above, so this one test covers
    // both ends of the range.
    if (index >= mAi->mNumTextures) return std::string();
    const aiTexture* texture = mAi->mTextures[index];
    if (texture->mHeight != 0) return std::string();  // raw pixel arrays are not written out
    // For models/car.dae the folder is models/car.fbm; a path without a folder uses the current
    // directory.
    const std::string mediaFolder = (folder.empty() ? std::string(".") : folder) + "/" +
                                    FbxPathUtils::GetFileName(mPath.c_str(), false).Str() + ".fbm";
    // The error code keeps a failure from throwing; if the folder is missing, the stream below
    // fails and the result is empty.
    std::error_code ec;
    std::filesystem::create_directories(mediaFolder, ec);
    const std::string hint = texture->achFormatHint[0] ? texture->achFormatHint : "bin";
    const std::string target = mediaFolder + "/texture" + std::to_string(index) + "." + hint;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // For a compressed image, marked by a height of 0, mWidth is the size in bytes rather than a
    // pixel width.
    out.write(reinterpret_cast<const char*>(texture->pcData), texture->mWidth);
    return out ? target : std::string();
  }
  if (FbxPathUtils::IsRelative(stored.c_str()))
    return FbxPathUtils::Bind(folder.c_str(), stored.c_str()).Str();
  return stored;
}

// Connects the first texture of the given type to the property and ignores further ones. A missing
// property, texture or path leaves the material as it was.
void AssimpBuilder::AddTexture(FbxSurfaceMaterial* material, const aiMaterial* source, aiTextureType type,
                               FbxProperty property) {
  if (!property.IsValid() || source->GetTextureCount(type) == 0) return;
  aiString stored;
  if (source->GetTexture(type, 0, &stored) != AI_SUCCESS) return;
  const std::string path = TexturePath(stored.C_Str());
  if (path.empty()) return;
  FbxFileTexture* texture =
      FbxFileTexture::Create(mScene, FbxPathUtils::GetFileName(path.c_str(), false).Buffer());
  texture->SetFileName(path.c_str());
  texture->SetRelativeFileName(stored.C_Str());
  property.ConnectSrcObject(texture);
  (void)material;
}

// Builds a material on first use and returns the stored one afterwards. An index out of range
// yields an unnamed Phong material with default values, so callers get an object either way.
FbxSurfaceMaterial* AssimpBuilder::Material(unsigned index) {
  auto it = mMaterials.find(index);
  if (it != mMaterials.end()) return it->second;
  const aiMaterial* source = index < mAi->mNumMaterials ? mAi->mMaterials[index] : nullptr;
  aiString name;
  if (source) source->Get(AI_MATKEY_NAME, name);
  FbxSurfacePhong* material = FbxSurfacePhong::Create(mScene, name.C_Str());
  mMaterials[index] = material;
  if (!source) return material;
  aiColor3D color;
  // Each value is set just when the source has that key; otherwise the Phong default stays.
  if (source->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS)
    material->Diffuse.Set(FbxDouble3(color.r, color.g, color.b));
  if (source->Get(AI_MATKEY_COLOR_AMBIENT, color) == AI_SUCCESS)
    material->Ambient.Set(FbxDouble3(color.r, color.g, color.b));
  if (source->Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS)
    material->Specular.Set(FbxDouble3(color.r, color.g, color.b));
  if (source->Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS)
    material->Emissive.Set(FbxDouble3(color.r, color.g, color.b));
  float value = 0.0f;
  if (source->Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS) material->Shininess.Set(value);
  if (source->Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS) {
    // Transparency is the colour times the factor, so white lets the factor decide alone: opacity
    // 0.75 gives a factor of 0.25.
    material->TransparentColor.Set(FbxDouble3(1, 1, 1));
    material->TransparencyFactor.Set(1.0 - value);
  }
  AddTexture(material, source, aiTextureType_DIFFUSE, material->Diffuse);
  AddTexture(material, source, aiTextureType_SPECULAR, material->Specular);
  AddTexture(material, source, aiTextureType_EMISSIVE, material->Emissive);
  AddTexture(material, source, aiTextureType_NORMALS, material->NormalMap);
  AddTexture(material, source, aiTextureType_HEIGHT, material->Bump);
  AddTexture(material, source, aiTextureType_OPACITY, material->TransparentColor);
  return material;
}

// Gives each queued mesh a skin and a bind pose. Needs the full name map, since bones refer to
// their joints by name.
void AssimpBuilder::BuildSkins() {
  for (const SkinJob& job : mSkins) {
    FbxSkin* skin = FbxSkin::Create(mScene, "");
    job.mesh->AddDeformer(skin);
    FbxPose* pose = FbxPose::Create(mScene, "Bind Pose");
    pose->SetIsBindPose(true);
    const FbxAMatrix meshGlobal = job.node->EvaluateGlobalTransform();
    pose->Add(job.node, FbxMatrix(meshGlobal));
    // Shared by all parts of the mesh, so a bone that moves several parts gets one cluster. The
    // first part that names it sets the bind transforms; later parts add just their weights.
    std::map<std::string, FbxCluster*> clusters;
    for (const auto& [part, first] : job.parts) {
      for (unsigned b = 0; b < part->mNumBones; ++b) {
        const aiBone* bone = part->mBones[b];
        auto found = mByName.find(bone->mName.C_Str());
        // A bone without a matching node has no joint to follow, so its weights are left out.
        if (found == mByName.end()) continue;
        FbxNode* joint = found->second;
        // A reference into the map: a new name starts as null, and the assignment below stores the
        // cluster for the following parts.
        FbxCluster*& cluster = clusters[bone->mName.C_Str()];
        if (!cluster) {
          cluster = FbxCluster::Create(mScene, "");
          cluster->SetLink(joint);
          cluster->SetLinkMode(FbxCluster::eNormalize);
          // The bone's offset takes mesh space to bone space, so the joint's bind transform is
          // the mesh's transform after the offset's inverse.
          const FbxAMatrix link = meshGlobal * ToFbx(bone->mOffsetMatrix).Inverse();
          // With the mesh at the origin and an offset that moves points by -10 in Y, the joint's
          // bind transform sits at +10 in Y.
          cluster->SetTransformMatrix(meshGlobal);
          cluster->SetTransformLinkMatrix(link);
          skin->AddCluster(cluster);
          // Inside the creation branch, so a joint used by several parts is added to the pose
          // once.
          pose->Add(joint, FbxMatrix(link));
          if (!joint->GetNodeAttribute())
            joint->SetNodeAttribute(FbxSkeleton::Create(mScene, joint->GetName()));
        }
        // Vertex ids count from the start of their part; adding `first` makes them control points
        // of the merged mesh. Ids beyond the part's points are dropped, as they would land in
        // another part.
        for (unsigned w = 0; w < bone->mNumWeights; ++w)
          if (bone->mWeights[w].mVertexId < part->mNumVertices)
            cluster->AddControlPointIndex(first + static_cast<int>(bone->mWeights[w].mVertexId),
                                          bone->mWeights[w].mWeight);
      }
    }
    mScene->AddPose(pose);
  }
}

// Attaches each camera to the node that has its name; a camera without such a node is skipped.
void AssimpBuilder::BuildCameras() {
  for (unsigned i = 0; i < mAi->mNumCameras; ++i) {
    const aiCamera* source = mAi->mCameras[i];
    auto found = mByName.find(source->mName.C_Str());
    if (found == mByName.end()) continue;
    FbxNode* node = found->second;
    FbxCamera* camera = FbxCamera::Create(mScene, source->mName.C_Str());
    node->SetNodeAttribute(camera);
    camera->SetApertureMode(FbxCamera::eHorizontal);
    // The source angle is taken as half the horizontal field in radians, so 0.3927 becomes 45
    // degrees.
    camera->FieldOfView.Set(2.0 * source->mHorizontalFOV * kRadToDeg);
    camera->SetNearPlane(source->mClipPlaneNear);
    camera->SetFarPlane(source->mClipPlaneFar);
    // An aspect of 0 means the file gave none, and the camera keeps its defaults.
    if (source->mAspect > 0.0f) {
      camera->AspectWidth.Set(camera->AspectHeight.Get() * source->mAspect);
      camera->FilmAspectRatio.Set(source->mAspect);
    }
    // An FBX camera looks down +X with +Y up; turn the node's content so that it looks where the
    // source camera looks. Children would turn too, so only a childless node is turned.
    if (node->GetChildCount() == 0) {
      aiVector3D look = source->mLookAt, up = source->mUp;
      look.Normalize();
      up.Normalize();
      // Look cross up completes a right-handed frame, just as X cross Y gives Z; the opposite
      // order would give a determinant of -1 and fail the test below.
      const aiVector3D side = look ^ up;
      FbxAMatrix turn;
      // The rows are the images of X, Y and Z, so the matrix takes the FBX camera's +X to the look
      // direction and +Y to the up direction.
      turn.SetRow(0, FbxVector4(look.x, look.y, look.z, 0));
      turn.SetRow(1, FbxVector4(up.x, up.y, up.z, 0));
      turn.SetRow(2, FbxVector4(side.x, side.y, side.z, 0));
      // Accepts proper rotations only: a zero vector, or look and up that are parallel or clearly
      // not perpendicular, fails the determinant test. An identity needs no turn.
      if (std::abs(turn.Determinant() - 1.0) < 1e-3 && turn != FbxAMatrix()) {
        node->SetRotationActive(true);
        // FBX applies the inverse of the post-rotation, hence the inverse here; it takes effect
        // only while rotation is active, which the line above turns on.
        node->PostRotation.Set(FbxDouble3(DecomposeEulerRotation(turn.Inverse(), eEulerXYZ)));
      }
    }
  }
}

// Marks the named node as a light. A node that already holds a mesh, camera or joint keeps that
// attribute, and the light is skipped.
void AssimpBuilder::BuildLights() {
  for (unsigned i = 0; i < mAi->mNumLights; ++i) {
    auto found = mByName.find(mAi->mLights[i]->mName.C_Str());
    if (found == mByName.end() || found->second->GetNodeAttribute()) continue;
    FbxNodeAttribute* light = FbxNodeAttribute::Create(mScene, mAi->mLights[i]->mName.C_Str());
    light->SetAttributeType(FbxNodeAttribute::eLight);
    found->second->SetNodeAttribute(light);
  }
}

// Makes one stack with a single layer per source animation and writes keys as curves on the nodes'
// local transforms. Channels whose node is not found are skipped.
void AssimpBuilder::BuildAnimation() {
  double rate = 0.0;
  for (unsigned a = 0; a < mAi->mNumAnimations; ++a) {
    const aiAnimation* source = mAi->mAnimations[a];
    // Files that give no tick rate are read at 25 ticks per second.
    const double ticksPerSecond = source->mTicksPerSecond > 0.0 ? source->mTicksPerSecond : 25.0;
    if (rate == 0.0) rate = ticksPerSecond;
    std::string name = source->mName.C_Str();
    if (name.empty()) name = "Take " + std::to_string(a + 1);
    FbxAnimStack* stack = FbxAnimStack::Create(mScene, name.c_str());
    FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "BaseLayer");
    stack->AddMember(layer);
    double last = 0.0;
    // Converts ticks to time and also tracks the latest key, which sets the stack's end below. At
    // 25 ticks per second, tick 50 is 2 seconds.
    auto seconds = [&](double ticks) {
      last = std::max(last, ticks / ticksPerSecond);
      FbxTime t;
      t.SetSecondDouble(ticks / ticksPerSecond);
      return t;
    };
    auto addKey = [](FbxAnimCurve* curve, FbxTime time, double value) {
      FbxAnimCurveKey key;
      key.Set(time, static_cast<float>(value), FbxAnimCurveDef::eInterpolationLinear,
              FbxAnimCurveDef::eTangentUser);
      curve->KeyAdd(time, key);
    };
    static const char* kAxes[] = {"X", "Y", "Z"};
    for (unsigned c = 0; c < source->mNumChannels; ++c) {
      const aiNodeAnim* channel = source->mChannels[c];
      auto found = mByName.find(channel->mNodeName.C_Str());
      if (found == mByName.end()) continue;
      FbxNode* node = found->second;
      // The key count is part of the condition so that a channel without position keys creates no
      // curves and the node's static translation stands.
      for (int axis = 0; axis < 3 && channel->mNumPositionKeys; ++axis) {
        FbxAnimCurve* curve = node->LclTranslation.GetCurve(layer, kAxes[axis], true);
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
          addKey(curve, seconds(channel->mPositionKeys[k].mTime), channel->mPositionKeys[k].mValue[axis]);
      }
      if (channel->mNumRotationKeys) {
        FbxAnimCurve* curves[3];
        for (int axis = 0; axis < 3; ++axis)
          curves[axis] = node->LclRotation.GetCurve(layer, kAxes[axis], true);
        FbxVector4 previous;
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
          // Goes through the same matrix and Euler conversion as the node's static rotation, so
          // both use the same axis order and degrees.
          const FbxVector4 euler = ToFbx(aiMatrix4x4(channel->mRotationKeys[k].mValue.GetMatrix())).GetR();
          FbxVector4 angles = euler;
          // Whole turns keep each angle next to the previous key's.
          for (int axis = 0; axis < 3 && k > 0; ++axis) {
            while (angles[axis] - previous[axis] > 180.0) angles[axis] -= 360.0;
            while (angles[axis] - previous[axis] < -180.0) angles[axis] += 360.0;
          }
          // Keeps the adjusted angles, so turns add up over the keys. After 170, a key of -175
          // becomes 185, a step of 15 degrees; interpolating the raw values would swing back
          // through 345.
          previous = angles;
          const FbxTime time = seconds(channel->mRotationKeys[k].mTime);
          for (int axis = 0; axis < 3; ++axis) addKey(curves[axis], time, angles[axis]);
        }
      }
      for (int axis = 0; axis < 3 && channel->mNumScalingKeys; ++axis) {
        FbxAnimCurve* curve = node->LclScaling.GetCurve(layer, kAxes[axis], true);
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k)
          addKey(curve, seconds(channel->mScalingKeys[k].mTime), channel->mScalingKeys[k].mValue[axis]);
      }
    }
    FbxTime stop;
    // Takes the later of the last key and the stated duration, so neither a short duration cuts
    // off keys nor a trailing hold is lost.
    stop.SetSecondDouble(std::max(last, source->mDuration / ticksPerSecond));
    stack->SetLocalTimeSpan(FbxTimeSpan(FbxTime(0), stop));
    stack->SetReferenceTimeSpan(FbxTimeSpan(FbxTime(0), stop));
  }
  // The first animation's rate becomes the scene's frame rate; a scene without animations leaves
  // the settings untouched.
  if (rate > 0.0) {
    FbxGlobalSettings& settings = mScene->GetGlobalSettings();
    const FbxTime::EMode mode = FbxTime::ConvertFrameRateToTimeMode(rate);
    settings.SetTimeMode(mode);
    settings.SetCustomFrameRate(rate);
  }
}

}  // namespace

// Reads the file and fills `scene`. On failure it returns false with the reason in `status` and
// nothing built; on success it clears `status`.
bool ReadAssimpScene(const std::string& path, int format, FbxScene* scene, FbxStatus& status,
                     const SceneProgress& progress) {
  Assimp::Importer importer;
  // The raw pointer stays usable for the check below because the importer lives until this
  // function returns.
  auto* handler = new Progress(progress);
  importer.SetProgressHandler(handler);  // owned by the importer
  // No post-processing flags: polygons keep their size, which is why BuildMesh accepts faces with
  // any number of corners.
  const aiScene* ai = importer.ReadFile(path, 0);
  if (!ai || !ai->mRootNode) {
    if (handler->mCancelled)
      status.SetCode(FbxStatus::eFailure, "The import was cancelled");
    else
      status.SetCode(FbxStatus::eInvalidFile,
                     ("Cannot read " + path + ": " + importer.GetErrorString()).c_str());
    return false;
  }
  AssimpBuilder builder(ai, scene, path, format);
  builder.Build();
  // The answer is ignored, since the scene is already complete and there is nothing left to
  // cancel.
  if (progress) progress(100.0f, "Reading");
  status.Clear();
  return true;
}

}  // namespace fbxsdk
