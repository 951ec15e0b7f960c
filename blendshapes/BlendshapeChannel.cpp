/*
 * Keeps a channel's shape placements as a sorted list computed from its child objects.
 * Construction, a hierarchy change or the deletion of a referenced object invalidates the list;
 * GetBlendshapeInfoArray requests the update before handing it out, and UpdateMemberValue does the
 * rebuilding. The direction queries work on the controller's channel array instead, and find
 * nothing when the parent is not a controller.
 */
#include "blendshapes/BlendshapeChannel.h"

#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"

#include <algorithm>

// "BlendshapeInfoArray" is a cache of the children: not stored, not undone, not copied.
constexpr uint32_t kComputedCache = CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored |
                                    CMemberAtomBase::FlagComputed | CMemberAtomBase::FlagNoUndo |
                                    CMemberAtomBase::FlagNotCopied;

POM_DATA_OBJECT_CLASS(CBlendshapeChannel, CDataObject, "BlendshapeChannel", 0x1200, "");
POM_MEMBER(CBlendshapeChannel, Direction, _direction, 0);
POM_MEMBER(CBlendshapeChannel, BlendshapeInfoArray, _blendshapeInfoArray, kComputedCache);
POM_MEMBER(CBlendshapeChannel, Attenuation, _attenuation, 0);

CBlendshapeChannel::CBlendshapeChannel() : _blendshapeInfoArray(this) {}

CBlendshapeChannel::~CBlendshapeChannel() = default;

// Invalidated from the start, so that the first read builds the list from the children.
void CBlendshapeChannel::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  InvalidateMember(__BlendshapeInfoArray);
}

// The const_cast lets a read refresh the cache. The result refers to the member itself, so a
// rebuild empties and refills the list a caller still holds.
const CReferenceArray<CBlendshapeInfoBlendshape>& CBlendshapeChannel::GetBlendshapeInfoArray() const {
  const_cast<CBlendshapeChannel*>(this)->DoUpdateMemberValue(__BlendshapeInfoArray);
  return _blendshapeInfoArray;
}

CBlendshapeController* CBlendshapeChannel::GetBlendshapeController() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CBlendshapeController::ClassReg())
             ? static_cast<CBlendshapeController*>(parent)
             : nullptr;
}

// Last in the sorted order of the list, which need not be the last child.
CBlendshapeInfoBlendshape* CBlendshapeChannel::GetLastBlendshapeInfo() const {
  const CReferenceArray<CBlendshapeInfoBlendshape>& infos = GetBlendshapeInfoArray();
  return infos.GetCount() ? infos[infos.GetCount() - 1] : nullptr;
}

// Appends without clearing `channels`, in the controller's array order; this channel is included
// when the array holds it.
void CBlendshapeChannel::GetChannelInTheSameDirection(std::vector<CBlendshapeChannel*>& channels) const {
  const CBlendshapeController* controller = GetBlendshapeController();
  if (!controller) return;
  const CReferenceArray<CBlendshapeChannel>& all = controller->GetBlendshapeChannelArray();
  for (size_t i = 0; i < all.GetCount(); ++i)
    if (CBlendshapeChannel* channel = all[i]; channel && channel->GetDirection() == _direction)
      channels.push_back(channel);
}

// The first entry with this direction decides. With directions 0, 2, 0 in the array, the first two
// channels answer true and the third false.
bool CBlendshapeChannel::IsFirstChannelInTheSameDirection() const {
  const CBlendshapeController* controller = GetBlendshapeController();
  if (!controller) return false;
  const CReferenceArray<CBlendshapeChannel>& all = controller->GetBlendshapeChannelArray();
  for (size_t i = 0; i < all.GetCount(); ++i)
    if (const CBlendshapeChannel* channel = all[i]; channel && channel->GetDirection() == _direction)
      return channel == this;
  return false;
}

// Invalidates whichever reference was lost, without checking that it belonged to the list.
void CBlendshapeChannel::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  InvalidateMember(__BlendshapeInfoArray);
}

void CBlendshapeChannel::OnHierarchyChanged() {
  CDataObject::OnHierarchyChanged();
  InvalidateMember(__BlendshapeInfoArray);
}

void CBlendshapeChannel::UpdateMemberValue(const CMemberAtomBase& member) {
  CDataObject::UpdateMemberValue(member);
  if (&member != &__BlendshapeInfoArray) return;
  std::vector<CBlendshapeInfoBlendshape*> placements;
  // Children already being destroyed are left out, so a rebuild during their deletion does not
  // take up references to them again.
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CBlendshapeInfoBlendshape::ClassReg()) &&
        !(child->GetObjectFlags() & ObjectFlagBeingDestroyed))
      placements.push_back(static_cast<CBlendshapeInfoBlendshape*>(child));
  // Stable, so placements the comparator ranks as equal keep their child order and repeated
  // rebuilds agree.
  std::stable_sort(placements.begin(), placements.end(), BlendshapeInfoBlendshapeComp());
  CRefArrayAccessor<CBlendshapeInfoBlendshape> accessor(this, __BlendshapeInfoArray);
  CReferenceArray<CBlendshapeInfoBlendshape>& array = accessor.Array();
  // Read before ReleaseAll, because the removal notice below needs the old length; an empty list
  // sends no notice.
  const auto count = static_cast<uint32_t>(array.GetCount());
  array.ReleaseAll();
  if (count) NotifyOnRemove(__BlendshapeInfoArray, 0, count);
  // Inserting at the current count appends, so the list takes over the sorted order.
  for (CBlendshapeInfoBlendshape* placement : placements)
    accessor.Insert(static_cast<uint32_t>(array.GetCount()), placement);
}
