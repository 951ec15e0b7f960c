/*
 * Answers the exporter's questions from plain structs and records which questions were asked.
 * Export() hands the exporter tables of functions together with opaque handles, which are
 * addresses of MockNode, MockAnimation and MockLayer objects; each table function logs its name,
 * casts the handle back and reads the struct. Some of these functions receive no handle, so
 * file-level state stands in for it: the current scene, the node whose transform was computed last
 * and the mesh whose blendshapes are being written. That state imposes an order of calls, and it
 * allows one export at a time. Tests set up a scene, export it, then look through the call log.
 */
#include "MockScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace exporttest {
namespace {

// Set by the constructor and again by Export(), because the scene table's functions have no
// argument to find the scene by.
MockScene* g_scene = nullptr;
// Outlives a single scene; constructing a MockScene empties it.
std::vector<std::string> g_calls;
// The mesh whose blendshape export arrays are allocated, as the application keeps it.
MockMesh* g_blendshapeMesh = nullptr;
// The key that ComputeMRSKey made current.
MockNode* g_currentKey = nullptr;

// Names are logged without their table, so GetJoint and GetJointCount look the same whether asked
// of a mesh or an animation.
void Log(const char* name) {
  g_calls.emplace_back(name);
}

MockNode* N(void* h) {
  return static_cast<MockNode*>(h);
}
// A mesh handle is the handle of the node that carries it, so this gives null for a node without a
// mesh.
MockMesh* M(void* h) {
  return static_cast<MockNode*>(h)->mesh;
}
MockAnimation* A(void* h) {
  return static_cast<MockAnimation*>(h);
}
MockLayer* L(void* h) {
  return static_cast<MockLayer*>(h);
}

// Null past the end instead of an out-of-range read, so a caller can tell that the entry is
// missing.
template <class T>
const T* At(const std::vector<T>& v, unsigned int i) {
  return i < v.size() ? &v[i] : nullptr;
}

// Entry e of the concatenated layers.
const MockIndexedLayer* LayerOf(const std::vector<MockIndexedLayer>& layers, unsigned int& e) {
  // Rewrites e from a position in all layers to one inside the layer found. With two layers of six
  // entries, 8 becomes entry 2 of the second layer, while 12 runs past both and gives null.
  for (const MockIndexedLayer& layer : layers) {
    if (e < layer.values.size()) return &layer;
    e -= static_cast<unsigned int>(layer.values.size());
  }
  return nullptr;
}
// Counts values, and Index() relies on the same count, so a layer's indices must be as long as its
// values.
unsigned int Total(const std::vector<MockIndexedLayer>& layers) {
  unsigned int n = 0;
  for (const MockIndexedLayer& layer : layers) n += static_cast<unsigned int>(layer.values.size());
  return n;
}
// e is a copy here, so LayerOf can reduce it without touching the caller's number.
const Vector4* Value(const std::vector<MockIndexedLayer>& layers, unsigned int e) {
  const MockIndexedLayer* layer = LayerOf(layers, e);
  return layer ? &layer->values[e] : nullptr;
}
// An entry past the last layer reads as index 0.
unsigned int Index(const std::vector<MockIndexedLayer>& layers, unsigned int e) {
  const MockIndexedLayer* layer = LayerOf(layers, e);
  return layer ? layer->indices[e] : 0;
}

// Entries are matched to the interface by position. Two neighbours with the same signature could
// be swapped and still compile, so keep the order of the declaration.
const NodeInfoInterface kNodeTable = {
    [](void* h) -> const char* {
      Log("GetName");
      return N(h)->name.c_str();
    },
    [](void* h) {
      Log("ComputeMRSKey");
      // The three getters below take no handle and read this node, so they work only between this
      // call and DeleteCurrentMRSKey.
      g_currentKey = N(h);
    },
    [](Vector4& v) {
      Log("GetTranslation");
      v = g_currentKey->t;
    },
    [](Vector4& v) {
      Log("GetRotation");
      v = g_currentKey->r;
    },
    [](Vector4& v) {
      Log("GetScale");
      v = g_currentKey->s;
    },
    [] {
      Log("DeleteCurrentMRSKey");
      // From here on a transform getter would follow a null pointer until the next ComputeMRSKey.
      g_currentKey = nullptr;
    },
    [](void* h) -> void* {
      Log("GetParent");
      return N(h)->parent;
    },
    [](void* h) -> unsigned int {
      Log("GetChildrenCount");
      return static_cast<unsigned int>(N(h)->children.size());
    },
    [](void* h, unsigned int i) -> void* {
      Log("GetChild");
      // The index is not checked; it has to be below GetChildrenCount.
      return N(h)->children[i];
    },
    [](void* h) {
      Log("GetType");
      return N(h)->kind;
    },
    [](void* h) {
      Log("GetInheritTransformType");
      return N(h)->inherit;
    },
    [](void* h) {
      Log("GetNearPlane");
      return N(h)->nearPlane;
    },
    [](void* h) {
      Log("GetFarPlane");
      return N(h)->farPlane;
    },
};

// Also matched by position. Layered data is addressed by one running entry number across all
// layers of its sort, and the last member is the material map that GetMaterial expects back.
const MeshInfoInterface kMeshTable = {
    [](void* h, unsigned int i) -> const Vector4* {
      Log("GetVertex");
      return At(M(h)->vertices, i);
    },
    [](void* h) -> unsigned int {
      Log("GetVertexCount");
      return static_cast<unsigned int>(M(h)->vertices.size());
    },
    [](void* h, unsigned int e) -> const Vector4* {
      Log("GetNormal");
      return Value(M(h)->normalLayers, e);
    },
    [](void* h, unsigned int e) -> unsigned int {
      Log("GetNormalI");
      return Index(M(h)->normalLayers, e);
    },
    [](void* h) -> unsigned int {
      Log("GetNormalIArrayCount");
      return Total(M(h)->normalLayers);
    },
    [](void* h) -> unsigned int {
      Log("GetNormalLayersCount");
      return static_cast<unsigned int>(M(h)->normalLayers.size());
    },
    [](void* h, unsigned int e) -> int {
      Log("GetSmoothing");
      // The same walk as LayerOf, for layers that are bare lists of numbers; past the end the
      // answer is 0.
      for (const auto& layer : M(h)->smoothingLayers) {
        if (e < layer.size()) return layer[e];
        e -= static_cast<unsigned int>(layer.size());
      }
      return 0;
    },
    [](void* h) -> unsigned int {
      Log("GetSmoothingCount");
      unsigned int n = 0;
      for (const auto& layer : M(h)->smoothingLayers) n += static_cast<unsigned int>(layer.size());
      return n;
    },
    [](void* h) -> unsigned int {
      Log("GetSmoothingLayersCount");
      return static_cast<unsigned int>(M(h)->smoothingLayers.size());
    },
    [](void* h, unsigned int e) -> const Vector4* {
      Log("GetColor");
      return Value(M(h)->colorLayers, e);
    },
    [](void* h, unsigned int e) -> unsigned int {
      Log("GetColorI");
      return Index(M(h)->colorLayers, e);
    },
    [](void* h) -> unsigned int {
      Log("GetColorIArrayCount");
      return Total(M(h)->colorLayers);
    },
    [](void* h) -> unsigned int {
      Log("GetColorLayersCount");
      return static_cast<unsigned int>(M(h)->colorLayers.size());
    },
    [](void* h, unsigned int e) -> const Vector2* {
      Log("GetUV");
      // Vector4's x and y have Vector2's layout.
      return reinterpret_cast<const Vector2*>(Value(M(h)->uvLayers, e));
    },
    [](void* h, unsigned int e) -> unsigned int {
      Log("GetUVI");
      return Index(M(h)->uvLayers, e);
    },
    [](void* h) -> unsigned int {
      Log("GetUVIArrayCount");
      return Total(M(h)->uvLayers);
    },
    [](void* h) -> unsigned int {
      Log("GetUVLayersCount");
      return static_cast<unsigned int>(M(h)->uvLayers.size());
    },
    [](void* h) -> const QString* {
      Log("GetUVLayersNameArray");
      // Points into the vector that Finish() fills, so it holds until the next Finish(). Without
      // UV layers it is null.
      return M(h)->uvNames.empty() ? nullptr : M(h)->uvNames.data();
    },
    [](void* h, unsigned int p) -> unsigned int {
      Log("GetPolygonSize");
      return static_cast<unsigned int>(M(h)->polygons[p].size());
    },
    [](void* h, unsigned int p, unsigned int c) -> unsigned int {
      Log("GetPolygonVertexIndex");
      // Gives a position in the flat corner list, not a vertex number; GetVertexIndex turns it
      // into one. For polygons {0, 1, 2} and {0, 2, 3}, corner 2 of polygon 1 is 3 + 2 = 5, and
      // entry 5 of the list is vertex 3.
      return M(h)->polygonStarts[p] + c;
    },
    [](void* h, unsigned int p) -> unsigned int {
      Log("GetPolygonMaterial");
      // Polygons without an entry fall back to material 0, which covers meshes that set no
      // materials.
      return p < M(h)->polygonMaterials.size() ? M(h)->polygonMaterials[p] : 0;
    },
    [](void* h) -> unsigned int {
      Log("GetPolygonCount");
      return static_cast<unsigned int>(M(h)->polygons.size());
    },
    [](void* h, unsigned int i) -> const unsigned int* {
      Log("GetVertexIndex");
      return At(M(h)->polygonVertices, i);
    },
    [](void* map, void* h, unsigned int i) -> const unsigned int* {
      Log("GetMaterial");
      // The map must be the pointer stored at the end of this table, passed back unchanged.
      EXPECT_EQ(reinterpret_cast<void*>(0x5eed), map);
      return At(M(h)->materialNumbers, i);
    },
    [](void* h) -> unsigned int {
      Log("GetMaterialCount");
      return static_cast<unsigned int>(M(h)->materialNumbers.size());
    },
    [](void* h) -> bool {
      Log("HasVertexWeight");
      return !M(h)->weights.empty();
    },
    [](void* h, unsigned int v) -> unsigned int {
      Log("GetVertexWeightCount");
      // A vertex beyond the weight list has no influences, so an unskinned mesh answers 0
      // throughout.
      return v < M(h)->weights.size() ? static_cast<unsigned int>(M(h)->weights[v].size()) : 0;
    },
    [](void* h, unsigned int v, unsigned int w, unsigned int* joints, unsigned int& count, float& value) {
      Log("GetVertexWeightInfo");
      const MockInfluence& influence = M(h)->weights[v][w];
      // The influencing joint comes first, followed by its listed ancestors, all as positions in
      // the mesh's joint list. The caller's array needs room for one more than the number of
      // ancestors; with none, count is 1.
      joints[0] = influence.joint;
      count = 1;
      for (unsigned int a : M(h)->jointAncestors[influence.joint]) joints[count++] = a;
      value = influence.weight;
    },
    [](void* h) -> unsigned int {
      Log("GetJointCount");
      return static_cast<unsigned int>(M(h)->joints.size());
    },
    [](void* h, unsigned int i) -> void* {
      Log("GetJoint");
      return M(h)->joints[i];
    },
    [](void* h, unsigned int j, Matrix4& m) {
      Log("GetJointBindPoseGTM");
      m = M(h)->jointBind[j];
    },
    [](void* h, Matrix4& m) {
      Log("GetMeshBindPoseGTM");
      m = M(h)->meshBind;
    },
    [](void* h) -> bool {
      Log("IsMeshExportedSkinned");
      return M(h)->exportedSkinned;
    },
    [](void* h) -> unsigned int {
      Log("GetBlendshapeChannelsCountAndAllocateExportTempArrays");
      // Every allocation must be matched by ClearBlendshapeExportArrays before the next one, even
      // for another mesh.
      EXPECT_EQ(nullptr, g_blendshapeMesh) << "export arrays allocated twice";
      g_blendshapeMesh = M(h);
      return static_cast<unsigned int>(M(h)->channels.size());
    },
    [](unsigned int c, QString& name) -> unsigned int {
      Log("GetBlendshapeChannelNameAndShapesCount");
      EXPECT_NE(nullptr, g_blendshapeMesh);
      // EXPECT records the failure but carries on, so this return avoids following the null
      // pointer.
      if (!g_blendshapeMesh) return 0;
      name = QString::fromStdString(g_blendshapeMesh->channels[c]->name);
      return static_cast<unsigned int>(g_blendshapeMesh->channels[c]->shapes.size());
    },
    [](void* h, unsigned int c, unsigned int s, QString& name) -> unsigned int {
      Log("GetShapeNameAndPointsCount");
      const MockShape* shape = M(h)->channels[c]->shapes[s];
      name = QString::fromStdString(shape->name);
      // Zero has two meanings: the shape has no points, or it already has a written counterpart to
      // be fetched with GetCorrespondingFbxShapeAndWeight.
      return shape->fbxShape ? 0 : static_cast<unsigned int>(shape->points.size());
    },
    [](void* h, unsigned int c, unsigned int s, Vector4* points, float& weight, void* fbxShape) {
      Log("GetShapePointsAndWeight");
      MockShape* shape = M(h)->channels[c]->shapes[s];
      // The caller's buffer must hold as many points as GetShapeNameAndPointsCount reported.
      std::memcpy(points, shape->points.data(), shape->points.size() * sizeof(Vector4));
      weight = M(h)->channels[c]->weights[s];
      // Marks the shape as written. Channels sharing this shape object will see a count of 0 and
      // reuse the handle.
      shape->fbxShape = fbxShape;
    },
    [](unsigned int c, unsigned int s, float& weight) -> void* {
      Log("GetCorrespondingFbxShapeAndWeight");
      EXPECT_NE(nullptr, g_blendshapeMesh);
      if (!g_blendshapeMesh) return nullptr;
      // The weight belongs to the channel's slot, not to the shape, so a shared shape can be at
      // 100 in one channel and at 50 in another.
      weight = g_blendshapeMesh->channels[c]->weights[s];
      return g_blendshapeMesh->channels[c]->shapes[s]->fbxShape;
    },
    [](void* animation, unsigned int c, unsigned int s, void* layer, float*& times,
       float*& values) -> unsigned int {
      Log("GetBlendshapeChannelAnimation");
      EXPECT_NE(nullptr, g_blendshapeMesh);
      if (!g_blendshapeMesh) return 0;
      const auto& keys = g_blendshapeMesh->channels[c]->keys;
      const auto found = keys.find({animation, layer, s});
      // Without keys the caller's two pointers stay untouched, so they must not be read when the
      // count is 0.
      if (found == keys.end()) return 0;
      const size_t n = found->second.first.size();
      // Both arrays are new for each call and no pointer to them is kept here, so they pass to the
      // caller.
      times = new float[n];
      values = new float[n];
      std::memcpy(times, found->second.first.data(), n * sizeof(float));
      std::memcpy(values, found->second.second.data(), n * sizeof(float));
      return static_cast<unsigned int>(n);
    },
    [] {
      Log("ClearBlendshapeExportArrays");
      // The written shapes are forgotten with the arrays, as the application does.
      if (g_blendshapeMesh)
        for (MockChannel* channel : g_blendshapeMesh->channels)
          for (MockShape* shape : channel->shapes) shape->fbxShape = nullptr;
      // Lets the next allocation pass its check for null.
      g_blendshapeMesh = nullptr;
    },
    reinterpret_cast<void*>(0x5eed),
};

// at() throws for a joint without keys, and k is not checked, so ask Count first.
const MockKey& Key(const std::map<unsigned int, std::vector<MockKey>>& keys, unsigned int joint,
                   unsigned int k) {
  return keys.at(joint)[k];
}
unsigned int Count(const std::map<unsigned int, std::vector<MockKey>>& keys, unsigned int joint) {
  const auto found = keys.find(joint);
  return found == keys.end() ? 0 : static_cast<unsigned int>(found->second.size());
}
// Codes and slopes are optional: a null pointer skips that output. Rotation keys use this, as
// their table function has no such arguments.
void CopyKey(const MockKey& key, float& time, float* values, unsigned int* codes, float* out, float* in) {
  time = key.time;
  for (int c = 0; c < 3; ++c) {
    values[c] = key.values[c];
    if (codes) codes[c] = key.codes[c];
    if (out) out[c] = key.slopesOut[c];
    if (in) in[c] = key.slopesNextIn[c];
  }
}

// Layers are passed as their own handles, so most functions ignore the animation argument. Joint
// numbers are positions in the animation's joint list and serve as keys of the layer's maps.
const AnimationInfoInterface kAnimationTable = {
    [](void*) {
      Log("IsBaked");
      return false;
    },
    [](void* a) {
      Log("GetLayerCount");
      return static_cast<int>(A(a)->layers.size());
    },
    [](void* a, int i) -> void* {
      Log("GetLayerId");
      // The handle is the layer's address, which the later calls hand back to L().
      return A(a)->layers[i].get();
    },
    [](void*, void* l) -> const char* {
      Log("GetLayerName");
      return L(l)->name.c_str();
    },
    [](void*, void* l) {
      Log("GetLayerWeight");
      return L(l)->weight;
    },
    [](void*, void* l) {
      Log("GetLayerMutedInfo");
      return L(l)->muted;
    },
    [](void*, void* l) {
      Log("IsAdditiveLayer");
      return L(l)->additive;
    },
    [](void*, unsigned int, float*) { Log("GetRefPoseInfo"); },
    [](void*, void* l, unsigned int j) -> unsigned int {
      Log("GetTranslateKeyCount");
      return Count(L(l)->translate, j);
    },
    [](void*, void* l, unsigned int j, unsigned int k, float& time, float* values, unsigned int* codes,
       float* out, float* in) {
      Log("GetTranslateKeyInfo");
      CopyKey(Key(L(l)->translate, j, k), time, values, codes, out, in);
    },
    [](void*, void* l, unsigned int j) -> unsigned int {
      Log("GetRotateKeyCount");
      return Count(L(l)->rotate, j);
    },
    [](void*, void* l, unsigned int j, unsigned int k, float& time, float* values) {
      Log("GetRotateKeyInfo");
      CopyKey(Key(L(l)->rotate, j, k), time, values, nullptr, nullptr, nullptr);
    },
    [](void*, void* l, unsigned int j) -> unsigned int {
      Log("GetScaleKeyCount");
      return Count(L(l)->scale, j);
    },
    [](void*, void* l, unsigned int j, unsigned int k, float& time, float* values, unsigned int* codes,
       float* out, float* in) {
      Log("GetScaleKeyInfo");
      CopyKey(Key(L(l)->scale, j, k), time, values, codes, out, in);
    },
    [](void*, void* l, unsigned int j) -> unsigned int {
      Log("GetFOVKeyCount");
      // Uses find so that asking about a joint without keys does not add an empty entry to the
      // map.
      const auto found = L(l)->fov.find(j);
      return found == L(l)->fov.end() ? 0 : static_cast<unsigned int>(found->second.size());
    },
    [](void*, void* l, unsigned int j, unsigned int k, float& time, float& value, unsigned int& code,
       float& out, float& in) {
      Log("GetFOVKeyInfo");
      const MockFovKey& key = L(l)->fov.at(j)[k];
      time = key.time;
      value = key.fov;
      code = key.code;
      out = key.slopeOut;
      in = key.slopeNextIn;
    },
    [](void* a) -> unsigned int {
      Log("GetJointCount");
      return static_cast<unsigned int>(A(a)->joints.size());
    },
    [](void* a, unsigned int i) -> void* {
      Log("GetJoint");
      return A(a)->joints[i];
    },
    [](void* a, unsigned int j) -> void* {
      Log("GetCameraTarget");
      // Joints without an entry, such as those that are not cameras, have no target and give null.
      const auto found = A(a)->cameraTargets.find(j);
      return found == A(a)->cameraTargets.end() ? nullptr : found->second;
    },
};

// Reads the settings through g_scene, so a scene must be alive when these are called.
const SceneInfoInterface kSceneTable = {
    [](QString& name) {
      Log("GetSceneName");
      name = QString::fromStdString(g_scene->settings.sceneName);
    },
    [] {
      Log("GetFrameRate");
      return g_scene->settings.frameRate;
    },
    [] {
      Log("IsASCIIMode");
      return g_scene->settings.ascii;
    },
    [] {
      Log("IsEmbedMedia");
      return g_scene->settings.embed;
    },
    [](unsigned int, unsigned int) { Log("OpenImportDialog"); },
    [](char** version) {
      Log("GetVersion");
      // The one extra byte is for the closing zero, which the copy below takes along. The buffer
      // is left to the caller.
      const std::string& text = g_scene->settings.version;
      *version = new char[text.size() + 1];
      std::memcpy(*version, text.c_str(), text.size() + 1);
    },
};

}  // namespace

// Derives the flat arrays from the polygons and UV layers; call it again after changing either. It
// clears them first, so repeated calls do not add up. Polygons of 3, 3 and 4 corners give the
// starts 0, 3 and 6.
void MockMesh::Finish() {
  polygonVertices.clear();
  polygonStarts.clear();
  for (const auto& polygon : polygons) {
    polygonStarts.push_back(static_cast<unsigned int>(polygonVertices.size()));
    polygonVertices.insert(polygonVertices.end(), polygon.begin(), polygon.end());
  }
  uvNames.clear();
  // Kept as an array of QString because GetUVLayersNameArray hands out a pointer to its first
  // element.
  for (const MockIndexedLayer& layer : uvLayers) uvNames.push_back(QString::fromStdString(layer.name));
}

// Gives the new scene a fresh start: whatever an earlier test left in the call log or as the open
// blendshape mesh is dropped. The root has kind 0, the kind that makes no node in the written
// tree.
MockScene::MockScene() {
  mRoot.name = "Scene";
  mRoot.kind = 0;
  g_scene = this;
  g_blendshapeMesh = nullptr;
  ClearCalls();
}

MockScene::~MockScene() {
  // A newer scene may have taken the place already, and then it must stay.
  if (g_scene == this) g_scene = nullptr;
}

// The scene owns the node through a unique_ptr, so the pointer survives later additions. The
// parent must not be null, and the order of calls becomes the order of children.
MockNode* MockScene::AddNode(MockNode* parent, const std::string& name, int kind) {
  mNodes.push_back(std::make_unique<MockNode>());
  MockNode* node = mNodes.back().get();
  node->name = name;
  node->kind = kind;
  node->parent = parent;
  parent->children.push_back(node);
  return node;
}

// Makes two objects, a node of kind 1 and its mesh, and gives back the mesh; the node is found as
// the parent's last child.
MockMesh* MockScene::AddMesh(MockNode* parent, const std::string& name) {
  MockNode* node = AddNode(parent, name, 1);
  mMeshes.push_back(std::make_unique<MockMesh>());
  node->mesh = mMeshes.back().get();
  return node->mesh;
}

// The mesh owns the shape, but the export reaches shapes through channels, so it has to be put in
// a channel's list to be written.
MockShape* MockScene::AddShape(MockMesh* mesh, const std::string& name, std::vector<Vector4> points) {
  mesh->ownedShapes.push_back(std::make_unique<MockShape>());
  MockShape* shape = mesh->ownedShapes.back().get();
  shape->name = name;
  shape->points = std::move(points);
  return shape;
}

// Unlike a shape, the channel is entered in the mesh's list right away; its position there is the
// channel number the table functions receive.
MockChannel* MockScene::AddChannel(MockMesh* mesh, const std::string& name) {
  mesh->ownedChannels.push_back(std::make_unique<MockChannel>());
  MockChannel* channel = mesh->ownedChannels.back().get();
  channel->name = name;
  mesh->channels.push_back(channel);
  return channel;
}

MockAnimation* MockScene::AddAnimation() {
  mAnimations.push_back(std::make_unique<MockAnimation>());
  return mAnimations.back().get();
}

const NodeInfoInterface& MockScene::NodeTable() {
  return kNodeTable;
}
const MeshInfoInterface& MockScene::MeshTable() {
  return kMeshTable;
}
const AnimationInfoInterface& MockScene::AnimationTable() {
  return kAnimationTable;
}
const SceneInfoInterface& MockScene::SceneTable() {
  return kSceneTable;
}

// Runs one whole export in the order materials, hierarchy, animations, file. With both node lists
// left empty everything is exported. The result is what FBXExport reports.
bool MockScene::Export(const std::string& path, std::vector<MockNode*> firstNodes,
                       std::vector<MockNode*> exportedNodes) {
  // Another scene may have been constructed since this one; the scene table must answer for the
  // one being exported.
  g_scene = this;
  // Declared before the exporter is made, and still alive when DestroyExporter runs.
  RecordingProgress progress;
  FBXExporter* exporter = CreateExporter(kNodeTable, kMeshTable, &mRoot, &progress);
  EXPECT_NE(nullptr, exporter);
  if (!exporter) return false;
  // Comes before the hierarchy, whose meshes refer to these materials by number.
  exporter->CreateMaterials(materials.data(), static_cast<unsigned int>(materials.size()));
  // Copied element by element, because an array of MockNode pointers cannot be passed as an array
  // of void pointers.
  std::vector<void*> first(firstNodes.begin(), firstNodes.end()),
      exported(exportedNodes.begin(), exportedNodes.end());
  exporter->CreateHierarchy(first.data(), static_cast<int>(first.size()), exported.data(),
                            static_cast<int>(exported.size()));
  // Numbers start at 1, so the first animation added becomes "Take 1".
  for (size_t a = 0; a < mAnimations.size(); ++a)
    exporter->CreateAnim(QString("Take %1").arg(a + 1), mAnimations[a].get(), kAnimationTable);
  const bool written = exporter->FBXExport(QString::fromStdString(path), kSceneTable);
  // Runs whether or not the file was written; the outcome was saved first.
  exporter->DestroyExporter();
  return written;
}

// The log itself, not a copy, so it changes as further calls are made.
std::vector<std::string>& Calls() {
  return g_calls;
}

void ClearCalls() {
  g_calls.clear();
}

bool Called(const std::string& name) {
  return FindCall(name) >= 0;
}

// Position of the first match at or after from, or -1. A negative from counts as 0. To check an
// order, pass the position of one call plus 1 and look for the next.
int FindCall(const std::string& name, int from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < g_calls.size(); ++i)
    if (g_calls[i] == name) return static_cast<int>(i);
  return -1;
}

// Keeps the percentages in the order reported and drops the text.
void RecordingProgress::UpdateProgress(float percent, const char*) {
  percents.push_back(percent);
}

// The offset sits in the fourth row, the layout for row vectors: the point (0, 0, 0, 1) times this
// matrix gives (x, y, z, 1).
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.rows[0] = Vector4(1, 0, 0, 0);
  m.rows[1] = Vector4(0, 1, 0, 0);
  m.rows[2] = Vector4(0, 0, 1, 0);
  m.rows[3] = Vector4(x, y, z, 1);
  return m;
}

}  // namespace exporttest
