#pragma once

// A small application scene for the exporter's tests: nodes, meshes and animations held in plain
// structures, and the node, mesh, animation and scene query tables over them. Every table entry
// appends its name to the call log, so tests can check which entries the library called and in
// which order.
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Kestrune/Kestrune/Kestrune.h"

namespace exporttest {

struct MockMesh;

struct MockNode {
  std::string name;
  int kind = 2;     // the node table's GetType code
  int inherit = 0;  // GetInheritTransformType
  Vector4 t{0, 0, 0, 1}, r{0, 0, 0, 0}, s{1, 1, 1, 0};
  float nearPlane = 1.0f, farPlane = 1000.0f;
  MockNode* parent = nullptr;
  std::vector<MockNode*> children;
  MockMesh* mesh = nullptr;  // kind 1
};

struct MockShape {
  std::string name;
  std::vector<Vector4> points;  // absolute positions, one per control point
  void* fbxShape = nullptr;     // recorded by GetShapePointsAndWeight
};

struct MockChannel {
  std::string name;
  std::vector<MockShape*> shapes;
  std::vector<float> weights;  // full weight per shape
  // Weight keys per (animation, layer, shape): times in seconds, values in percent.
  std::map<std::tuple<void*, void*, unsigned>, std::pair<std::vector<float>, std::vector<float>>> keys;
};

// One influence: the joint index and the weight; its ancestors come from jointAncestors.
struct MockInfluence {
  unsigned int joint;
  float weight;
};

struct MockIndexedLayer {
  std::string name;
  std::vector<Vector4> values;        // one per polygon vertex (UVs use x and y)
  std::vector<unsigned int> indices;  // the table's value index per polygon vertex
};

struct MockMesh {
  std::vector<Vector4> vertices;
  std::vector<std::vector<unsigned int>> polygons;  // control points per corner
  std::vector<unsigned int> polygonMaterials;
  std::vector<unsigned int> materialNumbers;  // exporter material number per mesh material
  std::vector<MockIndexedLayer> uvLayers, normalLayers, colorLayers;
  std::vector<std::vector<int>> smoothingLayers;
  std::vector<std::vector<MockInfluence>> weights;  // per control point
  std::vector<MockNode*> joints;
  std::vector<std::vector<unsigned int>> jointAncestors;  // per joint index
  std::vector<Matrix4> jointBind;
  Matrix4 meshBind;
  bool exportedSkinned = true;
  std::vector<MockChannel*> channels;
  std::vector<std::unique_ptr<MockChannel>> ownedChannels;
  std::vector<std::unique_ptr<MockShape>> ownedShapes;

  // Flattened tables built by Finish() from the polygons and layers.
  std::vector<unsigned int> polygonVertices, polygonStarts;
  std::vector<QString> uvNames;
  void Finish();
};

struct MockKey {
  float time;
  float values[3];
  unsigned int codes[3];
  float slopesOut[3];
  float slopesNextIn[3];
};

struct MockFovKey {
  float time, fov;
  unsigned int code;
  float slopeOut, slopeNextIn;
};

struct MockLayer {
  std::string name;
  float weight = 100.0f;
  bool muted = false, additive = false;
  std::map<unsigned int, std::vector<MockKey>> translate, rotate, scale;
  std::map<unsigned int, std::vector<MockFovKey>> fov;
};

struct MockAnimation {
  std::vector<std::unique_ptr<MockLayer>> layers;
  std::vector<MockNode*> joints;
  std::map<unsigned int, MockNode*> cameraTargets;
};

// The scene's settings as the scene table reports them.
struct MockSettings {
  std::string sceneName = "Scene";
  unsigned int frameRate = 24;
  bool ascii = false, embed = false;
  std::string version = "2026.1.0";
};

class MockScene {
 public:
  MockScene();
  ~MockScene();

  MockNode* Root() { return &mRoot; }
  MockNode* AddNode(MockNode* parent, const std::string& name, int kind);
  MockMesh* AddMesh(MockNode* parent, const std::string& name);
  MockShape* AddShape(MockMesh* mesh, const std::string& name, std::vector<Vector4> points);
  MockChannel* AddChannel(MockMesh* mesh, const std::string& name);
  MockAnimation* AddAnimation();
  // The animations, in the order they are exported ("Take 1", "Take 2" ...).
  const std::vector<std::unique_ptr<MockAnimation>>& Animations() const { return mAnimations; }

  MockSettings settings;
  std::vector<MaterialPhongInfo> materials;

  // The four tables; they read the scene made current by the constructor.
  static const NodeInfoInterface& NodeTable();
  static const MeshInfoInterface& MeshTable();
  static const AnimationInfoInterface& AnimationTable();
  static const SceneInfoInterface& SceneTable();

  // Runs the application's export order: CreateExporter, CreateMaterials, CreateHierarchy,
  // CreateAnim per animation (named "Take 1", "Take 2" ...), FBXExport, DestroyExporter.
  // Returns FBXExport's answer.
  bool Export(const std::string& path, std::vector<MockNode*> firstNodes = {},
              std::vector<MockNode*> exportedNodes = {});

 private:
  MockNode mRoot;
  std::vector<std::unique_ptr<MockNode>> mNodes;
  std::vector<std::unique_ptr<MockMesh>> mMeshes;
  std::vector<std::unique_ptr<MockAnimation>> mAnimations;
};

// Entries called since the last ClearCalls, in order.
std::vector<std::string>& Calls();
void ClearCalls();
// Whether `name` was called.
bool Called(const std::string& name);
// Index of the first call of `name` at or after `from`, or -1.
int FindCall(const std::string& name, int from = 0);

// Records the progress that the library reports.
class RecordingProgress : public FBXExporterCallback {
 public:
  void UpdateProgress(float percent, const char* status) override;
  std::vector<float> percents;
};

// A row-major identity with the translation (x, y, z) in row 3.
Matrix4 Translation(float x, float y, float z);

}  // namespace exporttest
