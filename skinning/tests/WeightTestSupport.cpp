/*
 * Builds a four-joint figure for a test and translates between weights keyed by joint name, as the
 * tests write them, and the index-based lists that a mesh stores. The translation goes through the
 * character's joint array, so SetUp has to run before a mesh is built or a weight is read. Setup
 * data is written straight into members and closed with Finalize, whereas Run sends a real action
 * through the action manager and reads back the name of the undo step. Tests compare the resulting
 * weights by name with SameWeights.
 */
#include "skinning/tests/WeightTestSupport.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "mesh/Polygon.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace weighttest {

void FigureFixture::SetUp() {
  // The base fixture goes first because the scene and the building helpers used below are
  // inherited from it.
  MeshFixture::SetUp();
  MakeCurrent();
  CDialogManager::Get()->OnFileChanged();
  _character = NewCharacter("Body");
  // Positions are offsets from the parent joint, so Hand_L ends up at x = 0 + 0 + 1 + 1 = 2 and y
  // = 0 + 1 + 0 + 0 = 1.
  CJoint* hips = Joint("Hips", _character, Vec3f(0.f));
  CJoint* spine = Joint("Spine", hips, Vec3f(0.f, 1.f, 0.f));
  CJoint* arm = Joint("Arm_L", spine, Vec3f(1.f, 0.f, 0.f));
  Joint("Hand_L", arm, Vec3f(1.f, 0.f, 0.f));
  // The rigging context without a current pose, where weights are edited.
  SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
  _scene->SetCurrentCharacter(_character);
  Finalize("Figure");
  CDialogManager::Get()->OnFileChanged();
}

void FigureFixture::TearDown() {
  // The hook does not belong to the fixture, so a handler set by one test would otherwise still be
  // in place for the next.
  UserActionHooks().sendActionInformation = nullptr;
  CUserActionManager::Release();
  CDialogManager::Release();
  MeshFixture::TearDown();
}

CMesh* FigureFixture::SkinnedMesh(const char* name, const std::vector<Vec4f>& positions,
                                  const std::vector<std::vector<uint32_t>>& polygons,
                                  const std::vector<Weights>& weights) {
  CMesh* mesh = NewMesh(name, static_cast<uint32_t>(positions.size()), polygons, _character);
  mesh->SetVertexArray(positions);
  mesh->SetSkinned(true);
  std::vector<CVertexWeightArray> lists;
  // Vertices beyond the end of `weights` get an empty list, so passing {} gives an unweighted mesh
  // whose arrays still have one entry per vertex.
  for (size_t v = 0; v < positions.size(); ++v)
    lists.push_back(ListOf(v < weights.size() ? weights[v] : Weights{}));
  SetMemberValue(mesh, CMesh::__SkinWeightArray, lists);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, lists);
  SetMemberValue(mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
  Finalize("Skin");
  return mesh;
}

// Both loops include their upper bound, giving (cols + 1) * (rows + 1) points with x running
// fastest: a 1 x 1 grid is (0, 0), (1, 0), (0, 1), (1, 1).
std::vector<Vec4f> FigureFixture::GridPositions(uint32_t cols, uint32_t rows, float x0, float y0) {
  std::vector<Vec4f> positions;
  for (uint32_t r = 0; r <= rows; ++r)
    for (uint32_t c = 0; c <= cols; ++c) positions.emplace_back(x0 + float(c), y0 + float(r), 0.f, 1.f);
  return positions;
}

std::vector<std::vector<uint32_t>> FigureFixture::GridQuads(uint32_t cols, uint32_t rows) {
  std::vector<std::vector<uint32_t>> quads;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < cols; ++c) {
      // v is the corner with the lowest x and y, and the quad runs around from it. With cols = 6,
      // r = 1 and c = 2, v is 9 and the quad is {9, 10, 17, 16}.
      const uint32_t v = r * (cols + 1) + c;
      quads.push_back({v, v + 1, v + cols + 2, v + cols + 1});
    }
  return quads;
}

// Empty slots in the joint array are skipped, the first match wins, and an unknown name gives
// nullptr.
CJoint* FigureFixture::JointNamed(const std::string& name) const {
  const CReferenceArray<CJoint>& joints = _character->GetJointArray();
  for (uint32_t j = 0; j < joints.GetCount(); ++j)
    if (joints.GetAt(j) && joints.GetAt(j)->GetName().GetName().toStdString() == name) return joints.GetAt(j);
  return nullptr;
}

uint32_t FigureFixture::IndexOf(const std::string& name) const {
  // An unknown name fails the test but does not stop it; the index starts as ~0u so that it cannot
  // pass for a real joint.
  uint32_t index = ~0u;
  CJoint* joint = JointNamed(name);
  EXPECT_TRUE(joint && _character->GetJointIndex(joint, index)) << name;
  return index;
}

CVertexWeightArray FigureFixture::ListOf(const Weights& weights) const {
  CVertexWeightArray list;
  for (const auto& [name, weight] : weights) list.WeightArray.emplace_back(IndexOf(name), weight);
  return list;
}

Weights FigureFixture::WeightsOf(const CVertexWeightArray& list) const {
  Weights weights;
  const CReferenceArray<CJoint>& joints = _character->GetJointArray();
  for (const CVertexWeight& influence : list.WeightArray) {
    // An index without a joint gets a name such as "#7", so a wrong index shows up in a comparison
    // instead of being read out of range.
    const std::string name = influence.BoneIndex < joints.GetCount() && joints.GetAt(influence.BoneIndex)
                                 ? joints.GetAt(influence.BoneIndex)->GetName().GetName().toStdString()
                                 : "#" + std::to_string(influence.BoneIndex);
    // A joint listed twice is summed: two entries of 0.25 read as 0.5.
    weights[name] += influence.Weight;
  }
  return weights;
}

void FigureFixture::SetSmooth(CMesh* mesh, uint32_t v, const Weights& weights) {
  {
    // The inner scope ends the accessor before Finalize closes the step. The rigid weights are
    // left as they were.
    CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
    accessor.Array()[v] = ListOf(weights);
  }
  Finalize("Weights");
}

CSelection* FigureFixture::SelectVertices(CMesh* mesh, const std::vector<uint32_t>& vertices) {
  CSelection* selection = nullptr;
  for (CDataObject* child : mesh->GetChildren())
    if (child->IsKindOf(CSelection::ClassReg())) selection = static_cast<CSelection*>(child);
  if (!selection) {
    selection = static_cast<CSelection*>(CSelection::Create_());
    selection->SetParent(mesh);
    // A new selection has to know its mesh and the member it selects from before elements can be
    // selected.
    selection->SetTargetMember(mesh->GetMemberData(CMesh::__VertexArray));
  }
  // Selected first and then trimmed, so that the selection never empties (it would erase itself).
  std::vector<bool> bits(mesh->GetVertexArray().size(), false);
  // The bits are indexed directly, so each vertex must exist in the mesh, and at least one must be
  // given.
  for (uint32_t v : vertices) bits[v] = true;
  selection->SelectElements(bits);
  std::vector<bool> others(bits.size());
  for (size_t v = 0; v < bits.size(); ++v) others[v] = !bits[v];
  // With {2, 3} selected and {1, 2} wanted, selecting gives {1, 2, 3} and deselecting {0, 3}
  // leaves {1, 2}.
  selection->DeselectElements(others);
  Finalize("Select vertices");
  return selection;
}

QString FigureFixture::Run(const CUserActionInfoBase& info, const CParamListBase& params) {
  Manager()->ExecuteAction(info, params, nullptr);
  // The step has to be closed before its name is read.
  Manager()->AfterMessage();
  return LastUndoName();
}

QString FigureFixture::LastUndoName() const {
  return CUndoRedoManager::Get()->GetUndoCmdName(_scene->GetFileRoot<CFileObject>(), 0).GetName();
}

CUserActionManager* FigureFixture::Manager() {
  return CUserActionManager::Get();
}

::testing::AssertionResult SameWeights(const Weights& actual, const Weights& expected, float tolerance) {
  // Both sides are merged by name and a joint missing from one side stays at 0, so an extra
  // influence of 0.00005 still passes at the default tolerance.
  std::map<std::string, std::pair<float, float>> both;
  for (const auto& [name, weight] : actual) both[name].first = weight;
  for (const auto& [name, weight] : expected) both[name].second = weight;
  std::ostringstream text;
  bool same = true;
  for (const auto& [name, pair] : both) {
    text << name << " " << pair.first << " (expected " << pair.second << ")  ";
    if (std::fabs(pair.first - pair.second) > tolerance) same = false;
  }
  // The shift binds tighter than the conditional, so the listing of the joints is attached to the
  // failure alone.
  return same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << text.str();
}

}  // namespace weighttest
