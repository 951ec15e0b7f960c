/*
 * Mirrors one side of a character's skeleton and skinning to the other. PublicExecute drives it:
 * SideSum decides from bind poses which side is the source, CheckSkeletonRec rejects unusable
 * hierarchies, and missing opposite joints are created. The static bone map is then rebuilt, after
 * joint creation and before any weights move, because both Symmetrize methods read it.
 * MirrorWeights lays the meshes out as one index space in UnifiedMeshContainer, pairs vertices by
 * folding x onto one side, and writes the new lists back only once all of them are computed.
 */
#include "skinning/MirrorSkin.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "scene/Transform.h"
#include "skinning/internal/PointTree.h"
#include "ui/dialogs/DialogManager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>

CUserActionInfo<CActionMirrorSkin> CActionMirrorSkin::ActionInfo("CActionMirrorSkin", 0);
std::map<uint32_t, uint32_t> CActionMirrorSkin::_sSymmBoneIndexMap;

namespace {

// Half-width of the band around x = 0 whose vertices count as lying on the symmetry plane. SideSum
// uses the same value to treat a sum of bind-pose x as zero.
constexpr float kCentral = 1e-5f;
// Largest distance between two folded positions that still makes them one group, so a mirrored
// pair need not match exactly.
constexpr float kGroupTolerance = 1e-4f;

// ---- Containers ----

const CSelection* VertexSelectionOf(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren())
    if (child->IsKindOf(CSelection::ClassReg())) {
      // The first selection child decides: when it targets something other than the vertex array,
      // the mesh counts as having no vertex selection, even if a later child would match.
      const auto* selection = static_cast<const CSelection*>(child);
      return selection->GetTargetMemberName() == CMesh::__VertexArray ? selection : nullptr;
    }
  return nullptr;
}

}  // namespace

UnifiedMeshIndex::UnifiedMeshIndex(const UnifiedMeshContainer* container) : _container(container) {
  UpdateMeshVars();
}

UnifiedMeshIndex& UnifiedMeshIndex::operator++() {
  ++_vertex;
  ++_global;
  UpdateMeshVars();
  return *this;
}

void UnifiedMeshIndex::Reset() {
  _mesh = _vertex = _global = 0;
  UpdateMeshVars();
}

void UnifiedMeshIndex::UpdateMeshVars() {
  if (!_container) return;
  const std::vector<CMesh*>& meshes = _container->GetMeshes();
  // A loop rather than a single test, so that runs of empty meshes are skipped. With vertex counts
  // 2, 0 and 3, stepping past the second vertex gives mesh 2, vertex 0, global index 2. Past the
  // last mesh, _mesh equals the mesh count and the selection is null.
  while (_mesh < meshes.size() && _vertex >= meshes[_mesh]->GetVertexArray().size()) {
    ++_mesh;
    _vertex = 0;
  }
  _selection = _mesh < meshes.size() ? _container->GetSelectionOf(_mesh) : nullptr;
}

CMesh* UnifiedMeshIndex::GetCurrentMesh() const {
  return _container && _mesh < _container->GetMeshes().size() ? _container->GetMeshes()[_mesh] : nullptr;
}

// Keeps a reference to the caller's vector, not a copy, so that vector must outlive the container.
// Positions and selections are captured once here, while weights are read from the meshes on each
// request.
UnifiedMeshContainer::UnifiedMeshContainer(const std::vector<CMesh*>& meshes) : _meshes(meshes) {
  for (CMesh* mesh : meshes) {
    _offsets.push_back(static_cast<uint32_t>(_positions.size()));
    const Mat4f toCharacter = mesh->GetNoPoseCTT().matrix;
    for (const Vec4f& v : mesh->GetVertexArray()) _positions.push_back(toCharacter * v);
    const CSelection* selection = VertexSelectionOf(mesh);
    _selections.push_back(selection);
    // Records that a vertex selection exists, not that it has selected vertices. One such
    // selection makes IsSelected return false for the meshes that have none.
    _hasVertexSelection = _hasVertexSelection || selection;
  }
  // The closing total lets code read _offsets[m + 1] as the end of mesh m, including for the last
  // mesh.
  _offsets.push_back(static_cast<uint32_t>(_positions.size()));
}

Vec4f UnifiedMeshContainer::GetVertexGroupPos(uint32_t index) const {
  Vec4f p = _positions[index];
  if (p.x > kCentral) p.x = -p.x;
  return p;
}

uint32_t UnifiedMeshContainer::GetMeshOf(uint32_t index) const {
  // Finds the first offset above the index and steps back one; the index must be below the vertex
  // count. With offsets 0, 100, 100, 250, index 100 gives mesh 2, so the empty mesh 1 is never
  // returned.
  const auto it = std::upper_bound(_offsets.begin(), _offsets.end(), index);
  return static_cast<uint32_t>(it - _offsets.begin()) - 1;
}

const CVertexWeightArray& UnifiedMeshContainer::GetSkinWeight(uint32_t index, bool rigid) const {
  static const CVertexWeightArray empty;
  const uint32_t m = GetMeshOf(index);
  const CMesh* mesh = _meshes[m];
  const std::vector<CVertexWeightArray>& weights =
      rigid ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
  const uint32_t v = index - _offsets[m];
  // A mesh may hold fewer weight lists than vertices; such a vertex gets the shared empty list,
  // which stays valid as a reference because it is static.
  return v < weights.size() ? weights[v] : empty;
}

bool UnifiedMeshContainer::IsSelected(uint32_t index) const {
  const uint32_t m = GetMeshOf(index);
  if (const CSelection* selection = _selections[m]) {
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    const uint32_t v = index - _offsets[m];
    return v < flags.size() && flags[v] != 0;
  }
  return !_hasVertexSelection;
}

void UnifiedMeshContainer::UpdateWeights(const std::map<uint32_t, CVertexWeightArray>& weights,
                                         bool rigid) const {
  for (uint32_t m = 0; m < _meshes.size(); ++m) {
    // The map is ordered by global index, so the entries of one mesh form a contiguous range. With
    // offsets 0, 100, 250, mesh 1 owns keys 100 to 249, and key 130 is its vertex 30.
    auto first = weights.lower_bound(_offsets[m]);
    const auto last = weights.lower_bound(_offsets[m + 1]);
    bool any = false;
    for (auto it = first; it != last && !any; ++it) any = !it->second.WeightArray.empty();
    // A mesh with only empty lists has nothing to store, so it is skipped before an accessor is
    // opened or its compiled skinning invalidated.
    if (!any) continue;
    CMesh* mesh = _meshes[m];
    CArrayAccessor<CVertexWeightArray> accessor(
        mesh, rigid ? CMesh::__RigidSkinWeightArray : CMesh::__SkinWeightArray);
    std::vector<CVertexWeightArray>& array = accessor.Array();
    for (auto it = first; it != last; ++it) {
      const uint32_t v = it->first - _offsets[m];
      if (!it->second.WeightArray.empty() && v < array.size()) array[v] = it->second;
    }
    // The compiled skinning is invalidated after the array has been written, so it does not stay
    // in use with the old weights.
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }
}

UnifiedMeshIndex UnifiedMeshContainer::begin() const {
  return UnifiedMeshIndex(this);
}

UnifiedMeshIndex UnifiedMeshContainer::end() const {
  // Built from the default constructor so that no mesh lookup runs. Comparison uses the global
  // index alone, so this matches an index that has been advanced past the last vertex.
  UnifiedMeshIndex index;
  index._container = this;
  index._mesh = static_cast<uint32_t>(_meshes.size());
  index._global = GetVerticesCount();
  return index;
}

namespace {

// ---- Sides and names ----

CMirrorMatch BuildMatch() {
  return CMirrorPreferences::CurrentMirrorMatch();
}

// 0 for a name without side, else 1 or 2.
unsigned SideOf(const CDataObject* object, const CMirrorMatch& match) {
  // GetSymmetricalName works on its argument, so a local copy of the name is passed and the object
  // keeps its own.
  QString name = object->GetName().GetName();
  unsigned char side = 0;
  return match.GetSymmetricalName(name, &side) ? side : 0;
}

float BindPoseX(const CObject3D* object) {
  Mat4f m(1.f);
  object->GetBindPoseOrBuildPoseCTM(m);
  return m[3].x;
}

// The sum of the bind-pose x of the side-named objects; false when two of them name different
// sides or the sum is about zero.
bool SideSum(const std::vector<CObject3D*>& objects, const CMirrorMatch& match, float& sum) {
  sum = 0.f;
  unsigned first = 0;
  for (const CObject3D* object : objects) {
    const unsigned side = SideOf(object, match);
    if (!side) continue;
    if (first && side != first) return false;
    first = side;
    sum += BindPoseX(object);
  }
  // Objects without a side add nothing, so a list with only central objects, or an empty one, sums
  // to 0 and is refused. Two objects of the same side at x = -4 and -6 give -10, and its sign
  // later marks negative x as the source side.
  return !(sum > -kCentral && sum < kCentral);
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// The mirrorable objects among the selected objects of the character's scene; when there are none,
// every mirrorable controller of the character.
std::vector<CObject3D*> GatherObjects(CCharacter* character) {
  std::vector<CObject3D*> objects;
  CScene* scene = nullptr;
  // Starts at the character itself and climbs to the nearest enclosing scene; without one, the
  // selection is ignored and the controllers below are used.
  for (CDataObject* o = character; o && !scene; o = o->GetParent()) scene = dynamic_cast<CScene*>(o);
  if (CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr) {
    std::vector<CSelection*> selections;
    manager->GetSelectionList(selections, nullptr);
    for (CSelection* selection : selections) {
      auto* object = selection ? dynamic_cast<CObject3D*>(selection->GetParent()) : nullptr;
      // Several selections can share one parent, so the search of the list keeps each object from
      // being mirrored twice.
      if (object && object->TakesPartInMirrorSkin() && character->IsAncestor(object) &&
          std::find(objects.begin(), objects.end(), object) == objects.end())
        objects.push_back(object);
    }
  }
  if (objects.empty()) {
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (uint32_t i = 0; i < controllers.GetCount(); ++i)
      if (CObject3D* controller = controllers.GetAt(i); controller && controller->TakesPartInMirrorSkin())
        objects.push_back(controller);
  }
  return objects;
}

std::vector<CMesh*> GatherMeshes(CCharacter* character) {
  std::vector<CMesh*> all, meshes;
  character->GetChildrenOfKindRec<CMesh>(all);
  for (CMesh* mesh : all)
    if (mesh->IsSkinned() && !mesh->IsSkinnedMeshLocked() && CCharacter::FindCharacter(mesh) == character)
      meshes.push_back(mesh);
  return meshes;
}

// The new joint's transform: the source's character-space matrix mirrored across the YZ plane, its
// axes kept right-handed and turned half a turn about x, in every pose of the character.
class CSmartUpdateTransformStructGetSymmetrical : public CSmartUpdateTransformStruct {
 public:
  CSmartUpdateTransformStructGetSymmetrical(CObject3D* source, CObject3D* parent, CObject3D* joint)
      : _source(source), _parent(parent), _joint(joint) {}

 protected:
  void UpdateLocalTransform() override {
    Mat4f m = GetCTM(_source);
    // Negating the x components reflects the matrix, which would leave it left-handed. The x axis
    // is therefore rebuilt from the cross product of y and z and given its former length, so scale
    // along it survives.
    m[1].x = -m[1].x;
    m[2].x = -m[2].x;
    m[3].x = -m[3].x;
    const float xLength = glm::length(Vec3f(m[0]));
    const Vec3f x = glm::cross(Vec3f(m[1]), Vec3f(m[2]));
    const float crossLength = glm::length(x);
    m[0] = Vec4f(crossLength > 0.f ? x * (xLength / crossLength) : x, 0.f);
    // Negating both y and z is the half turn about x and keeps the handedness. An unrotated source
    // at x = 3 ends at x = -3 with axes (1,0,0), (0,-1,0), (0,0,-1).
    m[1] = -m[1];
    m[2] = -m[2];
    const Mat4f parent = _parent ? GetCTM(_parent) : Mat4f(1.f);
    // The matrix so far is in character space, so the parent's own matrix is taken out to get a
    // local one. The parent must already have its final transform, which creating parents first
    // provides.
    SetLocalMatrix(_joint, glm::inverse(parent) * m);
  }

 private:
  CObject3D* _source;
  CObject3D* _parent;
  CObject3D* _joint;
};

using skinning::PointTree;

}  // namespace

// ---- The command ----

bool CheckSkeletonRec(const CJoint* joint, bool below, bool centralBelow, const CMirrorMatch& match) {
  const bool sideNamed = SideOf(joint, match) != 0;
  bool childBelow = below || sideNamed;
  bool childCentralBelow = !sideNamed && below;
  // The flags describe the ancestors. In a chain side, central, side, the first joint sets below
  // for its child, the second turns that into centralBelow, and the third is side-named under it
  // and fails. Central joints above the first side-named one set neither flag.
  if (centralBelow) {
    if (sideNamed) return false;
    childBelow = below;
    childCentralBelow = true;
  }
  for (CDataObject* child : joint->GetChildren())
    if (auto* childJoint = dynamic_cast<const CJoint*>(child))
      if (!CheckSkeletonRec(childJoint, childBelow, childCentralBelow, match)) return false;
  return true;
}

bool CActionMirrorSkin::CanSelfExec() {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  // Modes 2 and 4 are accepted as well as 5, but Execute moves weights in mode 5 alone; in the
  // other two it mirrors joints only.
  if ((mode != 2 && mode != 4 && mode != 5) || character->HasAllSkinnedMeshesLocked()) return false;
  const std::vector<CObject3D*> objects = GatherObjects(character);
  float sum = 0.f;
  return !objects.empty() && SideSum(objects, BuildMatch(), sum);
}

void CActionMirrorSkin::SelfExec() {
  if (CCharacter* character = CurrentCharacter())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)), nullptr);
}

void CActionMirrorSkin::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  if (!character) return;
  const std::vector<CMesh*> meshes = GatherMeshes(character);
  const bool jointsOnly = meshes.empty() || character->GetCurrentTransformMode(false) != 5;
  std::vector<CJoint*> created;
  PublicExecute(character, GatherObjects(character), meshes, jointsOnly, created);
}

void CActionMirrorSkin::PublicExecute(CCharacter* character, std::vector<CObject3D*> objects,
                                      std::vector<CMesh*> meshes, bool jointsOnly,
                                      std::vector<CJoint*>& created) {
  if (!character) return;
  QElapsedTimer timer;
  timer.start();
  const CMirrorMatch match = BuildMatch();
  const CSkinWorkshopPreferences* skin = CSkinWorkshopPreferences::Find();
  const bool acrossMeshes = skin ? skin->GetMirrorSkinOnDifferentMeshes() : true;

  float sum = 0.f;
  // Stops before anything is created: without a clear side there is no way to choose source
  // vertices.
  if (!SideSum(objects, match, sum)) return;

  for (CDataObject* child : character->GetChildren())
    if (auto* joint = dynamic_cast<CJoint*>(child); joint && !CheckSkeletonRec(joint, false, false, match)) {
      CLogProgressManager::Get()->PostLogMessage(
          QStringLiteral(
              "Your skeleton is not valid: Not-side-tagged joints exist between (parent and child) "
              "side-tagged joints (with left or right naming). So, the copy paste can not run.\n"
              "Please correct it and retry. You can get details about skeletons valid naming in the "
              "online manual: To read it, click on the '?' of the Skin atelier window."),
          CLogProgressManager::LogWarning, true);
      return;
    }

  for (CObject3D* object : objects) {
    if (auto* joint = dynamic_cast<CJoint*>(object)) {
      CreateGetSymmetrical(character, joint, match, created);
      continue;
    }
    auto* controller = dynamic_cast<CController3D*>(object);
    CObject3D* end = controller ? controller->GetChainEndObject() : nullptr;
    CObject3D* root = controller ? controller->GetChainRootObject() : nullptr;
    if (!end || !root) continue;
    std::vector<CJoint*> chain;
    for (CDataObject* o = end; o; o = o->GetParent()) {
      // The walk goes from chain end to root, and inserting at the front reverses it, so parents
      // come before their children when the symmetrical joints are made.
      if (auto* joint = dynamic_cast<CJoint*>(o)) chain.insert(chain.begin(), joint);
      if (o == root) break;
    }
    for (CJoint* joint : chain) CreateGetSymmetrical(character, joint, match, created);
    // Runs after the whole chain has been processed, when its symmetrical joints that could be
    // made already exist.
    controller->HandleMirrorSkin(match);
  }

  // Rebuilt from joint indices after creation so that new joints are included. A joint with no
  // symmetrical, or without an index on either side, gets no entry, and the Symmetrize methods
  // skip its influences.
  _sSymmBoneIndexMap.clear();
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (uint32_t i = 0; i < controllers.GetCount(); ++i) {
    auto* joint = dynamic_cast<CJoint*>(controllers.GetAt(i));
    if (!joint) continue;
    auto* symmetrical = dynamic_cast<CJoint*>(character->FindSymmetrical(joint, match));
    uint32_t from = 0, to = 0;
    if (symmetrical && character->GetJointIndex(joint, from) && character->GetJointIndex(symmetrical, to))
      _sSymmBoneIndexMap[from] = to;
  }

  const QString seconds = QString::number(static_cast<double>(timer.elapsed()) * 0.001, 'g', 6);
  if (jointsOnly) {
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Skinning / Joints mirrored successfully in %1 seconds.").arg(seconds),
        CLogProgressManager::LogInformation, true);
  } else {
    MirrorWeights(meshes, sum, acrossMeshes);
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Skinning / Weights and joints mirrored successfully in %1 seconds.")
            .arg(QString::number(static_cast<double>(timer.elapsed()) * 0.001, 'g', 6)),
        CLogProgressManager::LogInformation, true);
  }
  for (CMesh* mesh : meshes) mesh->SetDoNotInvalidateRigidModified(true);
}

CJoint* CActionMirrorSkin::CreateGetSymmetrical(CCharacter* character, CJoint* joint,
                                                const CMirrorMatch& match, std::vector<CJoint*>& created) {
  if (!character || !joint) return nullptr;
  // Looking for an existing joint first makes repeated runs harmless and ends the upward recursion
  // at the first ancestor that already has a symmetrical.
  if (auto* found = dynamic_cast<CJoint*>(character->FindSymmetrical(joint, match))) return found;
  CDataObject* parent = joint->GetParent();
  if (!parent) return nullptr;
  if (auto* parentJoint = dynamic_cast<CJoint*>(parent)) {
    // A joint parent is replaced by its symmetrical, created first if needed, so the new branch
    // repeats the hierarchy. A parent that is not a joint is shared by both sides.
    parent = CreateGetSymmetrical(character, parentJoint, match, created);
    if (!parent) return nullptr;
  }
  QString name = joint->GetName().GetName();
  if (!match.GetSymmetricalName(name, nullptr)) return nullptr;
  auto* symmetrical = static_cast<CJoint*>(CJoint::Create_());
  SetMemberValue(symmetrical, CObject3D::__Flags,
                 (symmetrical->GetFlags() & ~0x6u) | (joint->GetFlags() & 0x6u));
  symmetrical->SetName(CAtom(name));
  symmetrical->SetParent(parent);
  created.push_back(symmetrical);
  CSmartUpdateTransformStructGetSymmetrical(joint, dynamic_cast<CObject3D*>(parent), symmetrical).Proceed();
  return symmetrical;
}

void CActionMirrorSkin::SymmetrizeWeights(const CVertexWeightArray* const* sources, CVertexWeightArray& out,
                                          uint32_t count, const float* factors) {
  std::map<uint32_t, float> moved;
  float total = 0.f;
  for (uint32_t s = 0; s < count; ++s) {
    const float factor = factors ? factors[s] : 1.f;
    for (const CVertexWeight& influence : sources[s]->WeightArray) {
      const auto found = _sSymmBoneIndexMap.find(influence.BoneIndex);
      if (found == _sSymmBoneIndexMap.end()) continue;
      // Accumulates because several sources can carry the same bone. One source with 0.7 on bone 3
      // and 0.3 on bone 1, with the map 3 to 5 and 1 to 1, gives bone 5 0.7 and bone 1 0.3.
      moved[found->second] += influence.Weight * factor;
      total += influence.Weight * factor;
    }
  }
  // An influence skipped above lowers the total: if 0.2 sat on an unmapped bone, the total is 0.8
  // and the target keeps its weights instead of receiving an incomplete list. Given factors must
  // themselves sum to 1 for the same reason.
  if (!(total > 1.f - 1e-5f && total < 1.f + 1e-5f)) return;
  out.WeightArray.clear();
  for (const auto& [bone, weight] : moved) out.SetWeight(bone, weight);
  out.Sort();
}

void CActionMirrorSkin::SymmetrizeCentralWeights(const CVertexWeightArray* const* weights,
                                                 CVertexWeightArray& out) {
  const CVertexWeightArray& own = *weights[0];
  std::map<uint32_t, float> central, side;
  float centralSum = 0.f, a = 0.f;
  for (const CVertexWeight& influence : own.WeightArray) {
    const auto found = _sSymmBoneIndexMap.find(influence.BoneIndex);
    if (found == _sSymmBoneIndexMap.end()) continue;
    const uint32_t b = influence.BoneIndex, c = found->second;
    const float w = influence.Weight;
    if (b == c) {
      central[b] = w;
      centralSum += w;
    } else {
      side[b] = w;
      side[c] = w;
      // Sums the weight the side bones need. With 0.3 on one side bone, nothing on its symmetrical
      // and 0.7 on a central bone, this gives 0.6: both side bones get 0.3 and the central bone is
      // scaled to 0.4.
      a += w + (w - own.GetWeight(c));
    }
  }
  out.WeightArray.clear();
  // Here the side bones alone exceed the whole, so they are scaled down and central bones get
  // nothing. A lone side weight of 0.8 gives a = 1.6, a scale of 0.625 and 0.5 on each side.
  const float scale = a > 1.00001f ? 1.f / a : 1.f;
  for (const auto& [bone, weight] : side) out.SetWeight(bone, weight * scale);
  if (centralSum > 1e-5f && a <= 1.00001f)
    for (const auto& [bone, weight] : central) out.SetWeight(bone, weight * (1.f - a) / centralSum);
  out.Sort();
}

void CActionMirrorSkin::MirrorWeights(const std::vector<CMesh*>& meshes, float sideSum, bool acrossMeshes) {
  const UnifiedMeshContainer container(meshes);
  const uint32_t count = container.GetVerticesCount();
  CLogProgressManager* progress = CLogProgressManager::Get();

  // Vertex roles.
  std::vector<bool> source(count), target(count);
  uint32_t targets = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const float x = container.GetVertexPos(i).x;
    const bool central = x > -kCentral && x < kCentral;
    // Plane vertices count as sources whatever the sign. With a side sum of -10, a vertex at x =
    // -2 is a source and one at x = 2 can only be a target.
    source[i] = central || (x < 0.f) == (sideSum < 0.f);
    target[i] = container.IsSelected(i) && (central || !source[i]);
    if (target[i]) ++targets;
  }
  // Also keeps report from dividing by zero.
  if (targets == 0) return;
  uint32_t done = 0;
  auto report = [&] {
    progress->UpdateProgress(static_cast<float>(done) * 100.f / static_cast<float>(targets));
  };

  std::vector<PointTree::Point> points(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Vec4f p = container.GetVertexGroupPos(i);
    points[i] = {{p.x, p.y, p.z}, i};
  }

  std::map<uint32_t, CVertexWeightArray> smooth, rigid;
  // Target `to` from the sources `from` (the nearest first), blended by `factors` when given.
  auto mirrorFrom = [&](uint32_t to, const uint32_t* from, uint32_t n, const float* factors) {
    const CVertexWeightArray* smoothSources[3];
    for (uint32_t k = 0; k < n; ++k) smoothSources[k] = &container.GetSkinWeight(from[k], false);
    const CVertexWeightArray* rigidSource = &container.GetSkinWeight(from[0], true);
    // Starts from the target's own weights, so a blend refused by SymmetrizeWeights stores back
    // what was there.
    CVertexWeightArray newSmooth = container.GetSkinWeight(to, false);
    CVertexWeightArray newRigid = container.GetSkinWeight(to, true);
    if (n == 1 && from[0] == to) {
      SymmetrizeCentralWeights(smoothSources, newSmooth);
      SymmetrizeCentralWeights(&rigidSource, newRigid);
    } else {
      SymmetrizeWeights(smoothSources, newSmooth, n, factors);
      // Rigid weights are never blended: they come whole from the nearest source, even when the
      // smooth ones mix three.
      SymmetrizeWeights(&rigidSource, newRigid, 1, nullptr);
    }
    smooth[to] = std::move(newSmooth);
    rigid[to] = std::move(newRigid);
  };

  // Groups of coinciding folded positions: every vertex not yet grouped within the tolerance of the
  // first vertex of its group, in global order.
  {
    const PointTree all(points);
    std::vector<bool> grouped(count);
    std::vector<uint32_t> group;
    for (uint32_t i = 0; i < count; ++i) {
      if (grouped[i]) continue;
      group.clear();
      all.WithinRadius(points[i].p, kGroupTolerance, group);
      // Drops vertices claimed by an earlier group, so no vertex is in two groups. The sort that
      // follows makes the source with the lowest global index the one used, whatever order the
      // tree returned.
      group.erase(std::remove_if(group.begin(), group.end(), [&](uint32_t g) { return grouped[g]; }),
                  group.end());
      std::sort(group.begin(), group.end());
      for (uint32_t g : group) grouped[g] = true;
      const auto first = std::find_if(group.begin(), group.end(), [&](uint32_t g) { return source[g]; });
      if (first == group.end()) continue;
      const uint32_t from = *first;
      for (uint32_t g : group) {
        if (!target[g]) continue;
        // Clearing the flag keeps the nearest-source pass below from handling this vertex again.
        // Groups without a source leave their targets flagged for that pass.
        target[g] = false;
        mirrorFrom(g, &from, 1, nullptr);
        ++done;
        report();
      }
    }
  }

  // The targets left: the three nearest sources, blended by inverse square distance.
  std::vector<PointTree::Point> sourcePoints;
  for (uint32_t i = 0; i < count; ++i)
    if (source[i]) sourcePoints.push_back(points[i]);
  const PointTree sources(std::move(sourcePoints));
  std::vector<std::pair<float, uint32_t>> nearest;
  for (uint32_t t = 0; t < count; ++t) {
    if (!target[t]) continue;
    report();
    ++done;
    const uint32_t mesh = container.GetMeshOf(t);
    sources.Nearest(
        points[t].p, 3, [&](uint32_t s) { return acrossMeshes || container.GetMeshOf(s) == mesh; }, nearest);
    const uint32_t n = static_cast<uint32_t>(nearest.size());
    // No permitted source exists, for example when mirroring across meshes is off and this mesh
    // has no vertex on the source side; the target then keeps its weights.
    if (n == 0) continue;
    uint32_t from[3];
    for (uint32_t k = 0; k < n; ++k) from[k] = nearest[k].second;
    // A source this close is copied alone, which also keeps the reciprocals below finite.
    if (nearest[0].first < 1e-5f) {
      mirrorFrom(t, from, 1, nullptr);
      continue;
    }
    float factors[3], sum = 0.f;
    for (uint32_t k = 0; k < n; ++k) sum += factors[k] = 1.f / nearest[k].first;
    // Normalised so that the blend keeps a total of 1. Nearest values of 1, 4 and 4 give 1, 0.25
    // and 0.25, divided by 1.5 to about 0.667, 0.167 and 0.167.
    for (uint32_t k = 0; k < n; ++k) factors[k] /= sum;
    mirrorFrom(t, from, n, factors);
  }

  container.UpdateWeights(smooth, false);
  container.UpdateWeights(rigid, true);
  progress->UpdateProgress(100.f);
}
