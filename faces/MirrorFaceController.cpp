/*
 * Builds the left/right counterpart of each selected blendshape controller, with its channels,
 * placements and pick area. Execute calls CreateGetSymmetrical per controller, which replaces an
 * existing counterpart and copies the channels with sides swapped. For face controllers,
 * CreateSymmetricalInteractiveFaces then finds the mirrored polygons by borrowing the mirror skin
 * command: it overwrites the mesh's skin weights with a two-joint skin, mirrors that, reads the
 * result and puts the real weights back. Nothing may leave that method between the overwrite and
 * the restore, or the mesh would keep the temporary skin.
 */
#include "faces/MirrorFaceController.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/MirrorSkin.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

CUserActionInfo<CActionMirrorFaceController> CActionMirrorFaceController::ActionInfo(
    "CActionMirrorFaceController", 0);

namespace {

// A vertex belongs to the mirrored zone when the mirror skin gives it at least half of its weight.
constexpr float kMirroredWeight = 0.49999f;

CMirrorMatch BuildMatch() {
  return CMirrorPreferences::CurrentMirrorMatch();
}

CScene* SceneOf(const CDataObject* object) {
  // The walk starts at the parent, so the object itself is not considered; a null object gives
  // null.
  for (CDataObject* o = object ? object->GetParent() : nullptr; o; o = o->GetParent())
    if (o->IsKindOf(CScene::ClassReg())) return static_cast<CScene*>(o);
  return nullptr;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* character = dialogs ? dialogs->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

// 0 for a name without side, else 1 (left) or 2 (right).
unsigned SideOf(const CDataObject* object, const CMirrorMatch& match) {
  // A local copy, because GetSymmetricalName takes the name by reference and may rewrite it.
  QString name = object->GetName().GetName();
  unsigned char side = 0;
  return match.GetSymmetricalName(name, &side) ? side : 0;
}

// Left and right trade places; up and down stay.
uint32_t MirroredDirection(uint32_t direction) {
  if (direction == CBlendshapeChannel::DirectionLeft) return CBlendshapeChannel::DirectionRight;
  if (direction == CBlendshapeChannel::DirectionRight) return CBlendshapeChannel::DirectionLeft;
  return direction;
}

// Each mouse button has its own ownership array, so one polygon can belong to a different
// controller per button. Values other than 0 and 1 select the right button's array.
const CMemberArrayStructAtom<uint32_t>& OwnershipArray(unsigned click) {
  if (click == 0) return CMesh::__BlendshapeInteractiveFacesArrayLeftClick;
  if (click == 1) return CMesh::__BlendshapeInteractiveFacesArrayMiddleClick;
  return CMesh::__BlendshapeInteractiveFacesArrayRightClick;
}

}  // namespace

// The plain average of the positions, with w set to 1 because the result serves as a matrix's
// translation: (0, 0, 0) and (2, 4, 0) give (1, 2, 0, 1). An empty area gives the origin.
Vec4f PickAreaCentre(const std::vector<Vec4f>& positions) {
  if (positions.empty()) return Vec4f(0.f, 0.f, 0.f, 1.f);
  // Summed in double: a pick area may hold many thousands of vertices.
  double x = 0.0, y = 0.0, z = 0.0;
  for (const Vec4f& p : positions) {
    x += p.x;
    y += p.y;
    z += p.z;
  }
  const double n = static_cast<double>(positions.size());
  return Vec4f(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n), 1.f);
}

bool CActionMirrorFaceController::CanSelfExec() {
  const CMirrorMatch match = BuildMatch();
  std::vector<CBlendshapeController*> controllers;
  CBlendshapeFn::GetSelectedBlendshapeControllerArray(controllers);
  unsigned first = 0;
  for (const CBlendshapeController* controller : controllers) {
    const unsigned side = SideOf(controller, match);
    // Controllers without a side neither allow nor block the command. Two left ones and a middle
    // one pass, a left and a right one fail, and middle ones alone leave `first` at 0.
    if (!side) continue;
    if (first && side != first) return false;
    first = side;
  }
  return first != 0;
}

void CActionMirrorFaceController::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionMirrorFaceController::Execute(const CParamListBase&, CParamList**) {
  CCharacter* character = CurrentCharacter();
  if (!character) return;
  const CMirrorMatch match = BuildMatch();
  std::vector<CBlendshapeController*> controllers;
  CBlendshapeFn::GetSelectedBlendshapeControllerArray(controllers);
  // The list was copied out of the selection beforehand, so the selection changes made by each
  // mirror do not affect this walk.
  for (CBlendshapeController* controller : controllers)
    // An earlier mirror may have erased a selected controller (it was the counterpart it rebuilt).
    if (character->IsAncestor(controller)) CreateGetSymmetrical(character, controller, match);
}

CBlendshapeController* CActionMirrorFaceController::CreateGetSymmetrical(CCharacter* character,
                                                                         CBlendshapeController* controller,
                                                                         const CMirrorMatch& match) {
  if (!character || !controller) return nullptr;
  CObject3D* meshObject = controller->GetMesh().Get();
  CMesh* mesh =
      meshObject && meshObject->IsKindOf(CMesh::ClassReg()) ? static_cast<CMesh*>(meshObject) : nullptr;
  auto* face = dynamic_cast<CBlendshapeFaceController*>(controller);
  // The all-ones value for other controllers is never used as a button, since the uses of `click`
  // sit behind a test of `face`.
  const unsigned click = face ? face->GetClick() : 0xFFFFFFFFu;

  CObject3D* existing = character->FindSymmetrical(controller, match);
  QString name = controller->GetName().GetName();
  // A name without a side has no counterpart to build. The one case handled is a face controller
  // that is its own symmetrical: its pick area is mirrored onto itself, so source and destination
  // are the same object. On success `name` holds the counterpart's name, used below.
  if (!match.GetSymmetricalName(name, nullptr)) {
    if (face && existing == controller && !face->GetInteractiveFaces().empty()) {
      CreateSymmetricalInteractiveFaces(character, face, face, mesh, click);
      return face;
    }
    return nullptr;
  }

  // The mirror is always rebuilt from scratch.
  if (existing && existing != controller) existing->Erase();
  CBlendshapeController* mirror = nullptr;
  if (face)
    mirror = CBlendshapeFn::AddBlendshapeFaceController(character, name, meshObject, false, click);
  else
    mirror = CBlendshapeFn::AddBlendshapeSimpleController(character, name, meshObject, false, nullptr);
  if (!mirror) return nullptr;
  SetMemberValue(mirror, CBlendshapeController::__IsUp, controller->IsUp());

  // Counterpart shapes are looked for only among the mesh's own blendshapes; without a mesh or
  // folder the list stays empty.
  std::vector<CObject3D*> candidates;
  if (CDataObject* folder = mesh ? mesh->GetBlendshapesDummy() : nullptr)
    for (CDataObject* child : folder->GetChildren())
      if (child->IsObject3D()) candidates.push_back(static_cast<CObject3D*>(child));

  const CReferenceArray<CBlendshapeChannel>& channels = controller->GetBlendshapeChannelArray();
  for (uint32_t c = 0; c < channels.GetCount(); ++c) {
    const CBlendshapeChannel* source = channels[c];
    if (!source) continue;
    const uint32_t direction = MirroredDirection(source->GetDirection());
    // Tested on the swapped direction, which is equivalent because left and right only trade with
    // each other.
    const bool horizontal =
        direction == CBlendshapeChannel::DirectionLeft || direction == CBlendshapeChannel::DirectionRight;
    CBlendshapeChannel* channel = CBlendshapeFn::AddBlendshapeChannel(mirror, direction, false, 0.f, nullptr);
    {
      CRefArrayAccessor<CBlendshapeChannel> accessor(mirror, CBlendshapeController::__BlendshapeChannelArray);
      // Appending in source order keeps the mirror's channels in the same sequence; null channels
      // are skipped, so later ones move up.
      accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), channel);
    }
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos = source->GetBlendshapeInfoArray();
    // Copied first: adding placements to the new channel must not disturb the walk.
    std::vector<CBlendshapeInfoBlendshape*> placements;
    for (uint32_t i = 0; i < infos.GetCount(); ++i)
      if (infos[i]) placements.push_back(infos[i]);
    for (const CBlendshapeInfoBlendshape* info : placements) {
      CBlendshape* shape = info->GetBlendshape().Get();
      if (shape) {
        // A shape without a counterpart is used on both sides, and a placement without a shape is
        // still copied, with null.
        CObject3D* counterpart = character->FindSymmetrical(shape, match, candidates);
        if (counterpart && counterpart->IsKindOf(CBlendshape::ClassReg()))
          shape = static_cast<CBlendshape*>(counterpart);
      }
      // Left/right positions change sign along with their direction, so a left placement at -0.5
      // becomes a right one at 0.5; up/down positions stay.
      const float position = horizontal ? -info->GetPosition() : info->GetPosition();
      CBlendshapeFn::AddBlendshapeInfoBlendshape(channel, position, shape);
    }
  }

  // The downcast holds because a non-null `face` means the mirror came from
  // AddBlendshapeFaceController.
  if (face && !face->GetInteractiveFaces().empty())
    CreateSymmetricalInteractiveFaces(character, face, static_cast<CBlendshapeFaceController*>(mirror), mesh,
                                      click);

  if (CScene* scene = SceneOf(character)) CSelectionManager::Get(scene)->DeselectAllControllers();
  CSelection::SelectObject(mirror);
  return mirror;
}

void CActionMirrorFaceController::CreateSymmetricalInteractiveFaces(CCharacter* character,
                                                                    CBlendshapeFaceController* source,
                                                                    CBlendshapeFaceController* destination,
                                                                    CMesh* mesh, unsigned click) {
  if (!character || !source || !destination || !mesh) return;
  const std::vector<Vec4f>& vertices = mesh->GetVertexArray();
  const std::vector<CPolygon>& polygons = mesh->GetPolygonArray();
  const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
  const size_t vertexCount = vertices.size();

  // 1. The vertices of the source's pick area.
  std::vector<uint8_t> marked(vertexCount, 0);
  // Goes from polygon to corner to vertex, skipping any index outside its array. Flags rather than
  // a list make a vertex shared by several polygons count once in the centre.
  for (uint32_t face : source->GetInteractiveFaces()) {
    if (face >= polygons.size()) continue;
    for (uint32_t corner : polygons[face].IndexArray)
      if (corner < corners.size() && corners[corner] < vertexCount) marked[corners[corner]] = 1;
  }

  // 2. Joint A stands at the centre of the area, in the character's space where the mirror skin
  // tells the sides apart; joint B holds every other vertex.
  const Mat4f toCharacter = mesh->GetNoPoseCTT().matrix;
  std::vector<Vec4f> area;
  for (size_t v = 0; v < vertexCount; ++v)
    if (marked[v]) area.push_back(toCharacter * vertices[v]);
  Mat4f placement(1.f);
  placement[3] = PickAreaCentre(area);
  CJoint* zone = CJoint::Create_();
  zone->SetName(CAtom(QStringLiteral("interactiveVerticesJoint_L")));
  SetMemberValue(zone, CObject3D::__LTM, placement);
  zone->SetParent(character);
  CJoint* rest = CJoint::Create_();
  rest->SetParent(character);
  uint32_t zoneIndex = 0, restIndex = 0;
  // If either joint gets no index, the weights are not touched, `mirrored` stays null and only the
  // clean-up at the end has an effect.
  const bool indexed = character->GetJointIndex(zone, zoneIndex) && character->GetJointIndex(rest, restIndex);

  // 3. and 4. The temporary skin, the real one kept aside.
  const std::vector<CVertexWeightArray> smooth = mesh->GetSkinWeightArray();
  const std::vector<CVertexWeightArray> rigid = mesh->GetRigidSkinWeightArray();
  CJoint* mirrored = nullptr;
  if (indexed) {
    {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
      std::vector<CVertexWeightArray>& weights = accessor.Array();
      weights.resize(vertexCount);
      for (size_t v = 0; v < vertexCount; ++v) {
        weights[v].WeightArray.clear();
        // Each vertex hangs with full weight on exactly one joint, so after mirroring, the weight
        // on the new joint directly tells how far a vertex belongs to the mirrored area.
        weights[v].WeightArray.emplace_back(marked[v] ? zoneIndex : restIndex, 1.f);
      }
    }
    {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__RigidSkinWeightArray);
      accessor.Array().resize(vertexCount);
    }

    // 5. The mirror skin creates A's counterpart M and gives it the mirror image of A's weights.
    std::vector<CJoint*> created;
    CActionMirrorSkin::PublicExecute(character, {zone}, {mesh}, false, created);
    mirrored = created.empty() ? nullptr : created.front();
  }

  // 6. and 7. Polygons whose every vertex went to M move to the destination.
  uint32_t mirroredIndex = 0;
  if (mirrored && character->GetJointIndex(mirrored, mirroredIndex)) {
    std::vector<CBlendshapeFaceController*> controllers;
    character->GetChildrenOfKindRec(controllers);
    // A snapshot with one entry per polygon, giving the owner's position in `controllers`. That
    // number is only meaningful while the list is gathered in the order the ownership array was
    // written with.
    const std::vector<uint32_t> owners = mesh->GetInteractiveFaces(OwnershipArray(click));
    const std::vector<CVertexWeightArray>& weights = mesh->GetSkinWeightArray();
    for (uint32_t p = 0; p < polygons.size(); ++p) {
      const std::vector<uint32_t>& polygonCorners = polygons[p].IndexArray;
      bool inside = !polygonCorners.empty();
      for (size_t k = 0; k < polygonCorners.size() && inside; ++k) {
        const uint32_t corner = polygonCorners[k];
        const uint32_t v = corner < corners.size() ? corners[corner] : UINT32_MAX;
        // One vertex below the threshold keeps the whole polygon out: weights 1, 1, 0.5 pass, 1,
        // 1, 0.4 do not. A bad corner gives UINT32_MAX and fails the size test.
        inside = v < weights.size() && weights[v].GetWeight(mirroredIndex) > kMirroredWeight;
      }
      if (!inside) continue;
      const uint32_t owner = p < owners.size() ? owners[p] : 0xFFFFFFFFu;
      // The destination keeps a polygon it owns already, in its place.
      if (owner < controllers.size() && controllers[owner] != destination)
        controllers[owner]->RemoveInteractiveFace(p);
      destination->AddInteractiveFace(p);
    }
  }

  // 8. and 9. The real skin back, the temporary joints gone.
  SetMemberValue(mesh, CMesh::__SkinWeightArray, smooth);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, rigid);
  if (mirrored) mirrored->Erase();
  zone->Erase();
  rest->Erase();
}
