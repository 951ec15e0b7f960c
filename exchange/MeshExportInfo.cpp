/*
 * Answers an exporter's questions about a mesh through the function table MeshI: geometry,
 * materials, skin weights, bind poses and blendshapes, with every mesh passed as an untyped
 * handle. Geometry and skin queries read straight from the mesh and its character, while
 * blendshape queries work on static arrays that hold one mesh's channels and shapes at a time.
 * GetBlendshapeChannelsCountAndAllocateExportTempArrays must therefore run before the other
 * blendshape calls, and ClearBlendshapeExportArrays ends the round. A list of exported nodes, when
 * set and not empty, narrows joints and blendshapes to part of the scene. As the state is static
 * and unguarded, exports must not overlap.
 */
#include "exchange/MeshExportInfo.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/KeyBlendshape.h"
#include "exchange/AnimExportInfo.h"
#include "exchange/ExchangeTables.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Transform.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

// Null or empty means that the whole scene is exported. The list is only read here;
// ClearBlendshapeExportArrays leaves it alone.
const std::vector<void*>* MeshExportInfo::_sExportedNodes = nullptr;
// Channels of the current mesh that target at least one shape. They take the first channel
// numbers, 0 to ChannelCount() - 1. The vector is owned here, the channels are not.
std::vector<CBlendshapeChannel*>* MeshExportInfo::_sBlendshapeChannels = nullptr;
// Shapes of the mesh that no listed channel targets; their channel numbers follow those of the
// real channels. It stays null when the mesh has no shapes of its own, and can be empty when all
// of them were filtered out.
std::vector<CBlendshape*>* MeshExportInfo::_sAllShapes = nullptr;
// Maps each shape already written to the handle it was given on export, so that a shape used by
// several channels is written once and then referred to.
std::map<CBlendshape*, void*>* MeshExportInfo::_sAlreadyExportedShapes = nullptr;

// The entries are matched to the interface by position alone. Many share one signature, such as
// GetVertexCount and GetNormalIArrayCount, so the compiler accepts two swapped entries; keep the
// order in step with MeshInfoInterface.
MeshInfoInterface MeshI = {&MeshExportInfo::GetVertex,
                           &MeshExportInfo::GetVertexCount,
                           &MeshExportInfo::GetNormal,
                           &MeshExportInfo::GetNormalI,
                           &MeshExportInfo::GetNormalIArrayCount,
                           &MeshExportInfo::GetNormalLayersCount,
                           &MeshExportInfo::GetSmoothing,
                           &MeshExportInfo::GetSmoothingCount,
                           &MeshExportInfo::GetSmoothingLayersCount,
                           &MeshExportInfo::GetColor,
                           &MeshExportInfo::GetColorI,
                           &MeshExportInfo::GetColorIArrayCount,
                           &MeshExportInfo::GetColorLayersCount,
                           &MeshExportInfo::GetUV,
                           &MeshExportInfo::GetUVI,
                           &MeshExportInfo::GetUVIArrayCount,
                           &MeshExportInfo::GetUVLayersCount,
                           &MeshExportInfo::GetUVLayersNameArray,
                           &MeshExportInfo::GetPolygonSize,
                           &MeshExportInfo::GetPolygonVertexIndex,
                           &MeshExportInfo::GetPolygonMaterial,
                           &MeshExportInfo::GetPolygonCount,
                           &MeshExportInfo::GetVertexIndex,
                           &MeshExportInfo::GetMaterial,
                           &MeshExportInfo::GetMaterialCount,
                           &MeshExportInfo::HasVertexWeight,
                           &MeshExportInfo::GetVertexWeightCount,
                           &MeshExportInfo::GetVertexWeightInfo,
                           &MeshExportInfo::GetJointCount,
                           &MeshExportInfo::GetJoint,
                           &MeshExportInfo::GetJointBindPoseGTM,
                           &MeshExportInfo::GetMeshBindPoseGTM,
                           &MeshExportInfo::IsMeshExportedSkinned,
                           &MeshExportInfo::GetBlendshapeChannelsCountAndAllocateExportTempArrays,
                           &MeshExportInfo::GetBlendshapeChannelNameAndShapesCount,
                           &MeshExportInfo::GetShapeNameAndPointsCount,
                           &MeshExportInfo::GetShapePointsAndWeight,
                           &MeshExportInfo::GetCorrespondingFbxShapeAndWeight,
                           &MeshExportInfo::GetBlendshapeChannelAnimation,
                           &MeshExportInfo::ClearBlendshapeExportArrays,
                           nullptr};

namespace {

// The cast is unchecked: the handle must have been made from a CMesh pointer, not from a pointer
// to one of its base classes.
CMesh* Mesh(void* handle) {
  return static_cast<CMesh*>(handle);
}

// Reinterprets in place without copying, so the result points into the mesh's own array and lasts
// only as long as that array is not resized. Both types must keep the same layout of four floats.
const Vector4* AsVector4(const Vec4f& v) {
  return reinterpret_cast<const Vector4*>(&v);
}

// Copies the 16 floats in memory order, with no transposition. The assertion guards the size only,
// not the order of rows and columns.
void ToMatrix4(const Mat4f& m, Matrix4& out) {
  static_assert(sizeof(Mat4f) == sizeof(Matrix4), "4 x 4 floats");
  std::memcpy(&out, &m[0][0], sizeof(Matrix4));
}

CCharacter* CharacterOf(const CMesh* mesh) {
  return CCharacter::FindCharacter(mesh);
}

// The mesh's own shapes, in child order.
std::vector<CBlendshape*> OwnShapes(const CMesh* mesh) {
  // Children of the folder that are not blendshapes are skipped; a mesh without the folder gives
  // an empty list.
  std::vector<CBlendshape*> shapes;
  if (CDataObject* folder = mesh->GetBlendshapesDummy())
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CBlendshape::ClassReg())) shapes.push_back(static_cast<CBlendshape*>(child));
  return shapes;
}

// The border between the two ranges of channel numbers. With 3 channels and 2 shapes of the mesh's
// own, numbers 0 to 2 are channels and 3 to 4 are shapes. Before allocation and after clearing it
// is 0.
size_t ChannelCount() {
  return MeshExportInfo::_sBlendshapeChannels ? MeshExportInfo::_sBlendshapeChannels->size() : 0;
}

}  // namespace

// With no list, or an empty one, every node counts as exported. Otherwise this is a linear search,
// by address, on each call.
bool MeshExportInfo::IsExported(const void* node) {
  if (!_sExportedNodes || _sExportedNodes->empty()) return true;
  return std::find(_sExportedNodes->begin(), _sExportedNodes->end(), node) != _sExportedNodes->end();
}

// ---- Geometry ----

const Vector4* MeshExportInfo::GetVertex(void* mesh, unsigned int index) {
  return AsVector4(Mesh(mesh)->GetVertexArray().at(index));
}

unsigned int MeshExportInfo::GetVertexCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetVertexArray().size());
}

// `index` goes through the normal index array first: if entry 5 of that array holds 2, index 5
// yields normal 2. An index outside either array throws std::out_of_range, as at() does throughout
// the geometry getters.
const Vector4* MeshExportInfo::GetNormal(void* mesh, unsigned int index) {
  const CMesh* m = Mesh(mesh);
  return AsVector4(m->GetNormalArray().at(m->GetNormalIArray().at(index)));
}

// Gives the raw entry of the index array, for a caller that writes indices and normals separately;
// GetNormal resolves the same entry to its value.
unsigned int MeshExportInfo::GetNormalI(void* mesh, unsigned int index) {
  return Mesh(mesh)->GetNormalIArray().at(index);
}

unsigned int MeshExportInfo::GetNormalIArrayCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetNormalIArray().size());
}

unsigned int MeshExportInfo::GetNormalLayersCount(void* mesh) {
  return Mesh(mesh)->GetNormalLayersCount();
}

int MeshExportInfo::GetSmoothing(void* mesh, unsigned int index) {
  return Mesh(mesh)->GetSmoothingArray().at(index);
}

unsigned int MeshExportInfo::GetSmoothingCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetSmoothingArray().size());
}

unsigned int MeshExportInfo::GetSmoothingLayersCount(void* mesh) {
  return Mesh(mesh)->GetSmoothingLayersCount();
}

// Resolved in two steps like GetNormal: `index` selects an entry of the colour index array, and
// that entry selects the colour.
const Vector4* MeshExportInfo::GetColor(void* mesh, unsigned int index) {
  const CMesh* m = Mesh(mesh);
  return AsVector4(m->GetColorArray().at(m->GetColorIArray().at(index)));
}

unsigned int MeshExportInfo::GetColorI(void* mesh, unsigned int index) {
  return Mesh(mesh)->GetColorIArray().at(index);
}

unsigned int MeshExportInfo::GetColorIArrayCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetColorIArray().size());
}

unsigned int MeshExportInfo::GetColorLayersCount(void* mesh) {
  return Mesh(mesh)->GetColorLayersCount();
}

// Resolved in two steps like GetNormal, through the UV index array. The cast relies on the stored
// UV type having the layout of Vector2.
const Vector2* MeshExportInfo::GetUV(void* mesh, unsigned int index) {
  const CMesh* m = Mesh(mesh);
  return reinterpret_cast<const Vector2*>(&m->GetUVArray().at(m->GetUVIArray().at(index)));
}

unsigned int MeshExportInfo::GetUVI(void* mesh, unsigned int index) {
  return Mesh(mesh)->GetUVIArray().at(index);
}

unsigned int MeshExportInfo::GetUVIArrayCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetUVIArray().size());
}

unsigned int MeshExportInfo::GetUVLayersCount(void* mesh) {
  return Mesh(mesh)->GetUVLayersCount();
}

// Null when there are no names, so that the caller never gets a pointer to an empty array. The
// array carries no length of its own.
const QString* MeshExportInfo::GetUVLayersNameArray(void* mesh) {
  const std::vector<QString>& names = Mesh(mesh)->GetUVLayersNameArray();
  return names.empty() ? nullptr : names.data();
}

unsigned int MeshExportInfo::GetPolygonSize(void* mesh, unsigned int polygon) {
  return static_cast<unsigned int>(Mesh(mesh)->GetPolygonArray().at(polygon).IndexArray.size());
}

// `corner` must be below GetPolygonSize for the same polygon; anything beyond throws.
unsigned int MeshExportInfo::GetPolygonVertexIndex(void* mesh, unsigned int polygon, unsigned int corner) {
  return Mesh(mesh)->GetPolygonArray().at(polygon).IndexArray.at(corner);
}

unsigned int MeshExportInfo::GetPolygonMaterial(void* mesh, unsigned int polygon) {
  return Mesh(mesh)->GetPolygonArray().at(polygon).MatIndex;
}

unsigned int MeshExportInfo::GetPolygonCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetPolygonArray().size());
}

// Returns the address inside the mesh's index array, not a copy, so it must not be kept across a
// change of the mesh.
const unsigned int* MeshExportInfo::GetVertexIndex(void* mesh, unsigned int index) {
  return &Mesh(mesh)->GetVertexIArray().at(index);
}

// Translates the mesh's material slot into the number the caller's map assigns to that material.
// The map must already contain each material of the mesh, since the lookup does not add missing
// ones. The result points into the map, which must outlive its use.
const unsigned int* MeshExportInfo::GetMaterial(void* materialMap, void* mesh, unsigned int index) {
  auto* map = static_cast<MaterialMap*>(materialMap);
  CMaterial* material = Mesh(mesh)->GetMaterialArray()[index];
  return &map->at(material);
}

unsigned int MeshExportInfo::GetMaterialCount(void* mesh) {
  return static_cast<unsigned int>(Mesh(mesh)->GetMaterialArray().GetCount());
}

// ---- Skin ----

bool MeshExportInfo::HasVertexWeight(void* mesh) {
  const CMesh* m = Mesh(mesh);
  return m->IsSkinned() && (!m->IsSkinnedWithPomelia() || m->IsSmoothSkinningProcessed());
}

// A vertex beyond the weight array has no influences and gives 0 instead of throwing.
// GetVertexWeightInfo has no such tolerance, so ask for the count first.
unsigned int MeshExportInfo::GetVertexWeightCount(void* mesh, unsigned int vertex) {
  const std::vector<CVertexWeightArray>& weights = Mesh(mesh)->GetSkinWeightArray();
  return vertex < weights.size() ? static_cast<unsigned int>(weights[vertex].WeightArray.size()) : 0u;
}

// Reports one influence as the joint that carries it followed by its ancestors, nearest first,
// with a single weight for the whole chain. For joint 7 below 3 below 0, all exported as joints,
// `joints` becomes 7, 3, 0 and `count` 3. The indices are those of the character's joint array.
void MeshExportInfo::GetVertexWeightInfo(void* mesh, unsigned int vertex, unsigned int weight,
                                         unsigned int* joints, unsigned int& count, float& value) {
  const CMesh* m = Mesh(mesh);
  const CVertexWeight& influence = m->GetSkinWeightArray().at(vertex).WeightArray.at(weight);
  joints[0] = influence.BoneIndex;
  value = influence.Weight;
  count = 1;
  const CCharacter* character = CharacterOf(m);
  // Without a character there is no hierarchy to climb, so the influence stands alone with `count`
  // 1.
  if (!character) return;
  const CReferenceArray<CJoint>& array = character->GetJointArray();
  // A bone index outside the joint array gives no joint; the climb is then skipped and only the
  // raw index is reported.
  const CJoint* joint = influence.BoneIndex < array.GetCount() ? array[influence.BoneIndex] : nullptr;
  // The caller's array holds one slot per joint of the character: a joint is listed at most once.
  const unsigned int slots = static_cast<unsigned int>(array.GetCount());
  for (CDataObject* parent = joint ? joint->GetParent() : nullptr; parent && count < slots;
       parent = parent->GetParent()) {
    auto* ancestor = dynamic_cast<CJoint*>(parent);
    // The chain ends at the first parent that is not a joint or that is exported as a null, and
    // joints above it are not listed either.
    if (!ancestor || NodeExportInfo::IsJointExportedAsNull(ancestor)) break;
    uint32_t index = 0;
    if (!character->GetJointIndex(ancestor, index)) break;
    joints[count++] = index;
  }
}

unsigned int MeshExportInfo::GetJointCount(void* mesh) {
  const CCharacter* character = CharacterOf(Mesh(mesh));
  return character ? static_cast<unsigned int>(character->GetJointArray().GetCount()) : 0u;
}

// Finds the joint that stands in for joint `index` in a partial export: the joint itself if
// exported, otherwise its nearest exported ancestor. If joint 5 is left out and its parent 4 is
// exported, index 5 yields joint 4, so several indices can resolve to the same joint.
CJoint* MeshExportInfo::ResolveJoint(CMesh* mesh, unsigned int index) {
  const CCharacter* character = CharacterOf(mesh);
  if (!character || index >= character->GetJointArray().GetCount()) return nullptr;
  CJoint* joint = character->GetJointArray()[index];
  if (!joint) return nullptr;
  if (IsExported(joint)) return joint;
  for (CDataObject* parent = joint->GetParent(); parent; parent = parent->GetParent()) {
    auto* ancestor = dynamic_cast<CJoint*>(parent);
    // The search does not cross a parent that is not a joint, even if an exported joint lies above
    // it.
    if (!ancestor) return nullptr;
    if (IsExported(ancestor)) return ancestor;
  }
  return nullptr;
}

// Null when neither the joint nor a joint ancestor is exported, or when the index is out of range;
// callers must check.
void* MeshExportInfo::GetJoint(void* mesh, unsigned int index) {
  return ResolveJoint(Mesh(mesh), index);
}

void MeshExportInfo::GetJointBindPoseGTM(void* mesh, unsigned int joint, Matrix4& matrix) {
  CMesh* m = Mesh(mesh);
  CJoint* resolved = ResolveJoint(m, joint);
  const CCharacter* character = CharacterOf(m);
  // `matrix` is left untouched when nothing resolves, so the caller has to initialise it.
  if (!resolved || !character) return;
  // Uses the resolved joint, so the matrix belongs to the same joint that GetJoint returns for
  // this index. The character's no-pose transform is applied on the left to bring the joint's
  // matrix in the mesh's bind pose into global space.
  const Mat4f global = character->GetNoPoseGTT().matrix * character->GetPoseCTM(m->GetBindPose(), resolved);
  ToMatrix4(global, matrix);
}

void MeshExportInfo::GetMeshBindPoseGTM(void* mesh, Matrix4& matrix) {
  ToMatrix4(Mesh(mesh)->GetNoPoseGTT().matrix, matrix);
}

// In a full export the answer is true without looking at the weights; HasVertexWeight is the test
// for those. In a partial export one influence by an exported joint is enough.
bool MeshExportInfo::IsMeshExportedSkinned(void* mesh) {
  if (!_sExportedNodes || _sExportedNodes->empty()) return true;
  const CMesh* m = Mesh(mesh);
  const CCharacter* character = CharacterOf(m);
  if (!character) return false;
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  for (const CVertexWeightArray& vertex : m->GetSkinWeightArray())
    for (const CVertexWeight& influence : vertex.WeightArray)
      if (influence.BoneIndex < joints.GetCount() && IsExported(joints[influence.BoneIndex])) return true;
  return false;
}

// ---- Blendshapes ----

unsigned int MeshExportInfo::GetBlendshapeChannelsCountAndAllocateExportTempArrays(void* mesh) {
  // Frees the arrays of the previous mesh first, as the pointers are overwritten below and would
  // otherwise leak.
  ClearBlendshapeExportArrays();
  CMesh* m = Mesh(mesh);
  _sBlendshapeChannels = new std::vector<CBlendshapeChannel*>();
  _sAlreadyExportedShapes = new std::map<CBlendshape*, void*>();
  const bool partial = _sExportedNodes && !_sExportedNodes->empty();
  const CCharacter* character = CharacterOf(m);
  CDataObject* holder = character ? character->GetBlendshapeControllersDummy() : nullptr;
  if (holder)
    for (CDataObject* child : holder->GetChildren()) {
      auto* controller = dynamic_cast<CBlendshapeController*>(child);
      // The character's folder holds the controllers of all its meshes, so those that drive
      // another mesh are skipped.
      if (!controller || controller->GetMesh().Get() != m) continue;
      // A partial export takes only selected controllers, judged by their selection flag and not
      // by the list of exported nodes.
      if (partial && !controller->IsSelected()) continue;
      const CReferenceArray<CBlendshapeChannel>& channels = controller->GetBlendshapeChannelArray();
      for (size_t c = 0; c < channels.GetCount(); ++c) {
        CBlendshapeChannel* channel = channels[c];
        if (!channel) continue;
        // One info with a shape is enough to keep the channel. Its other infos may still be null
        // or lack a shape, which is why ShapeAndWeight can return null.
        bool hasShape = false;
        const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
        for (size_t i = 0; i < infos.GetCount() && !hasShape; ++i)
          hasShape = infos[i] && infos[i]->GetBlendshape().Get();
        if (!hasShape) continue;
        // Keeps each channel once, since a duplicate would take a second channel number.
        if (std::find(_sBlendshapeChannels->begin(), _sBlendshapeChannels->end(), channel) ==
            _sBlendshapeChannels->end())
          _sBlendshapeChannels->push_back(channel);
      }
    }
  // A shape of the mesh that a listed channel already targets goes out with that channel: listed
  // again as a shape of its own, it would come back as a second shape key of the same offsets.
  std::set<const CBlendshape*> targeted;
  for (const CBlendshapeChannel* channel : *_sBlendshapeChannels) {
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
    for (size_t i = 0; i < infos.GetCount(); ++i)
      if (infos[i]) targeted.insert(infos[i]->GetBlendshape().Get());
  }
  const std::vector<CBlendshape*> own = OwnShapes(m);
  if (!own.empty()) {
    _sAllShapes = new std::vector<CBlendshape*>();
    for (CBlendshape* shape : own)
      if ((!partial || shape->IsSelected()) && !targeted.count(shape)) _sAllShapes->push_back(shape);
  }
  return static_cast<unsigned int>(_sBlendshapeChannels->size() + (_sAllShapes ? _sAllShapes->size() : 0));
}

// Resolves a channel and shape number to the shape and its full weight in percent. For a channel
// the weight is the size of the info's position: 0.5 gives 50, and -1 gives 100. A shape of the
// mesh's own has weight 100 and ignores `shape`. Numbers out of range throw; a null info returns
// null and leaves `weight` unchanged.
CBlendshape* MeshExportInfo::ShapeAndWeight(unsigned int channel, unsigned int shape, float& weight) {
  const size_t channels = ChannelCount();
  if (channel < channels) {
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos =
        _sBlendshapeChannels->at(channel)->GetBlendshapeInfoArray();
    if (shape >= infos.GetCount()) throw std::out_of_range("blendshape info");
    const CBlendshapeInfoBlendshape* info = infos[shape];
    if (!info) return nullptr;
    weight = std::fabs(info->GetPosition() * 100.f);
    return info->GetBlendshape().Get();
  }
  if (!_sAllShapes) throw std::out_of_range("mesh shape");
  weight = 100.f;
  // Subtracting the channel count turns the number into an index of the shape list: with 3
  // channels, number 4 is shape 1.
  return _sAllShapes->at(channel - channels);
}

// A real channel takes the name of its controller, so channels of one controller share a name. The
// returned count includes infos without a shape, which the caller meets later as a point count of
// 0.
unsigned int MeshExportInfo::GetBlendshapeChannelNameAndShapesCount(unsigned int channel, QString& name) {
  const size_t channels = ChannelCount();
  if (channel < channels) {
    const CBlendshapeChannel* c = _sBlendshapeChannels->at(channel);
    const CBlendshapeController* controller = c->GetBlendshapeController();
    name = controller ? controller->GetName().GetName() : QString();
    return static_cast<unsigned int>(c->GetBlendshapeInfoArray().GetCount());
  }
  if (!_sAllShapes) throw std::out_of_range("mesh shape");
  name = _sAllShapes->at(channel - channels)->GetName().GetName();
  return 1;
}

// Returns 0, with `name` untouched, when there is no shape or when it has already been written. In
// the second case GetCorrespondingFbxShapeAndWeight supplies the existing handle. Otherwise the
// count is that of the mesh's vertices, not of the shape's offsets, and sizes the array for
// GetShapePointsAndWeight.
unsigned int MeshExportInfo::GetShapeNameAndPointsCount(void* mesh, unsigned int channel, unsigned int shape,
                                                        QString& name) {
  float weight = 0.f;
  CBlendshape* target = ShapeAndWeight(channel, shape, weight);
  if (!target || (_sAlreadyExportedShapes && _sAlreadyExportedShapes->count(target))) return 0;
  name = target->GetName().GetName();
  return GetVertexCount(mesh);
}

void MeshExportInfo::GetShapePointsAndWeight(void* mesh, unsigned int channel, unsigned int shape,
                                             Vector4* points, float& weight, void* fbxShape) {
  CBlendshape* target = ShapeAndWeight(channel, shape, weight);
  if (!target) return;
  // Recorded as soon as the shape is handed out, so that the next channel using it finds this
  // handle instead of writing the shape again.
  if (_sAlreadyExportedShapes) (*_sAlreadyExportedShapes)[target] = fbxShape;
  const std::vector<Vec4f>& base = Mesh(mesh)->GetVertexArray();
  const std::vector<Vec4f>& offsets = target->GetVertexArray();
  // Shapes store offsets, while the caller receives full positions: base (1, 2, 3) with offset (0,
  // 0.5, 0) gives (1, 2.5, 3). Vertices beyond the offset array keep their base position. `points`
  // must have room for every vertex of the mesh.
  for (size_t i = 0; i < base.size(); ++i) {
    const Vec4f p = base[i] + (i < offsets.size() ? offsets[i] : Vec4f(0.f));
    points[i] = Vector4(p.x, p.y, p.z, p.w);
  }
}

// Valid only for a shape that GetShapePointsAndWeight has already recorded; an unrecorded one
// throws. The weight is worked out anew, because the same shape can sit at a different position in
// each channel.
void* MeshExportInfo::GetCorrespondingFbxShapeAndWeight(unsigned int channel, unsigned int shape,
                                                        float& weight) {
  CBlendshape* target = ShapeAndWeight(channel, shape, weight);
  if (!target) return nullptr;
  if (!_sAlreadyExportedShapes) throw std::out_of_range("exported shapes");
  return _sAlreadyExportedShapes->at(target);
}

// Picks one half of one axis: directions 0 and 1 read `b` upwards and downwards, 3 and 2 do the
// same for `a`. With direction 1, `b` at -0.4 and attenuation 1.5 the weight is 0.6. With a
// positive attenuation, the clamp makes the opposite half 0, so channels of opposite directions do
// not move together.
float MeshExportInfo::ChannelWeight(const CBlendshapeChannel* channel, float a, float b) {
  const float attenuation = channel->GetAttenuation();
  float w = 0.f;
  switch (channel->GetDirection()) {
    case 0:
      w = b * attenuation;
      break;
    case 1:
      w = -(b * attenuation);
      break;
    case 2:
      w = -(a * attenuation);
      break;
    case 3:
      w = a * attenuation;
      break;
    default:
      w = 0.f;
      break;
  }
  return std::clamp(w, 0.f, 1.f);
}

// Fills the times in seconds and the weights in percent for one channel, and returns the number of
// keys. The curve belongs to the channel: `shape` is only checked against its range. Shapes of the
// mesh's own have no controller and return 0, with no arrays allocated.
unsigned int MeshExportInfo::GetBlendshapeChannelAnimation(void* animation, unsigned int channel,
                                                           unsigned int shape, void* layer, float*& times,
                                                           float*& values) {
  if (channel >= ChannelCount() || !animation) return 0;
  auto* info = static_cast<AnimExportInfo*>(animation);
  CBlendshapeChannel* target = _sBlendshapeChannels->at(channel);
  const CReferenceArray<CBlendshapeInfoBlendshape>& infos = target->GetBlendshapeInfoArray();
  if (shape >= infos.GetCount()) return 0;
  auto* stack = static_cast<CAnimStack*>(layer);
  // Without a layer there are no keys to copy, so the mixed result is sampled frame by frame, as
  // for a baked export.
  const bool baked = info->Baked() || !stack;
  const unsigned int n = baked ? info->GetFrameCount()
                               : static_cast<unsigned int>(std::max(stack->GetNbKeysConsideringLoop(), 0));
  // Arrays are allocated with new[] only when the caller passes none, and then belong to the
  // caller. Arrays passed in must hold at least `n` entries; their values are added to, not
  // replaced, so they must start from meaningful numbers.
  if (!times) {
    times = new float[n];
    values = new float[n];
    std::fill(values, values + n, 0.f);
    std::fill(times, times + n, 0.f);
  }
  CBlendshapeController* controller = target->GetBlendshapeController();
  if (!controller) return times ? n : 0;
  const float secondsPerFrame = info->GetSecondsPerFrame();
  if (baked) {
    std::vector<const CAnimStack*> stacks;
    if (info->GetAnimation()) info->GetAnimation()->GetMRSStackList(stacks);
    for (unsigned int i = 0; i < n; ++i) {
      // Evaluates the controller with the collected stacks mixed, so a baked curve contains the
      // combined result rather than one layer. At 1/30 second per frame, frame 15 is written at
      // 0.5 seconds.
      const BlendshapeAxisValues key = CLayerMixFn::ComputeMixedBlendshapeKey(
          controller, info->GetAnimation(), stacks, static_cast<int>(i));
      values[i] += ChannelWeight(target, key.values[0], key.values[1]) * 100.f;
      times[i] = static_cast<float>(i) * secondsPerFrame;
    }
    return n;
  }
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  // A layer without tracks still reports its `n` keys, with whatever the arrays already hold.
  if (!tracks) return n;
  const uint32_t size = stack->GetTimeArraySize();
  for (CAnimTrackBase* base : *tracks) {
    auto* track = dynamic_cast<CAnimTrackBlendshape*>(base);
    // A stack can hold tracks of other kinds and of other controllers; only those of this
    // channel's controller contribute.
    if (!track || track->GetController() != controller) continue;
    for (unsigned int k = 0; k < n; ++k) {
      unsigned int index = 0;
      float time = 0.f;
      // With a loop, `k` can run past the stored keys, so it is translated into the index of a
      // stored key and the time at which that repetition falls.
      AnimExportInfo::ComputeKeyIndexAndTimeConsideringLoopKey(stack, k, secondsPerFrame, index, time);
      if (index >= size) continue;
      const CKeyBlendshape* key = index < track->GetKeyCount() ? track->GetKeyBlendshape(index) : nullptr;
      if (key) values[k] += ChannelWeight(target, key->GetValue(0), key->GetValue(1)) * 100.f;
      times[k] = time;
    }
  }
  return n;
}

// Frees the containers only; the channels and shapes in them belong to the scene. The pointers are
// reset because the next allocation calls this again and ChannelCount tests for null. Calling it
// twice is harmless.
void MeshExportInfo::ClearBlendshapeExportArrays() {
  delete _sBlendshapeChannels;
  delete _sAlreadyExportedShapes;
  delete _sAllShapes;
  _sBlendshapeChannels = nullptr;
  _sAlreadyExportedShapes = nullptr;
  _sAllShapes = nullptr;
}
