/*
 * Holds one shape's place on a channel and keeps the channel consistent when the shape, the
 * position or the placement itself goes away. A change of position invalidates the channel's
 * placement list, whose first entry is taken as the outermost shape. Losing the shape leads into
 * Erase, which either removes the placement, removes it with its channel, or only empties it so
 * that the direction survives. The channel and controller are found through the parent chain, so a
 * placement without a channel parent has neither.
 */
#include "blendshapes/BlendshapeInfoBlendshape.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

#include <cmath>

POM_DATA_OBJECT_CLASS(CBlendshapeInfoBlendshape, CDataObject, "BlendshapeBlendshapeInfo", 0x1200, "");
POM_MEMBER(CBlendshapeInfoBlendshape, Blendshape, _blendshape, 0);
POM_MEMBER(CBlendshapeInfoBlendshape, Position, _position, 0);

// The sign is ignored: -1 comes before 0.5, while +1 and -1 rank as equal. The strict comparison
// is what a standard sort requires, and neither pointer may be null.
bool BlendshapeInfoBlendshapeComp::operator()(const CBlendshapeInfoBlendshape* a,
                                              const CBlendshapeInfoBlendshape* b) const {
  return std::fabs(a->GetPosition()) > std::fabs(b->GetPosition());
}

CBlendshapeInfoBlendshape::CBlendshapeInfoBlendshape() : _blendshape(this) {}

CBlendshapeInfoBlendshape::~CBlendshapeInfoBlendshape() = default;

// Reads the shape's current name on each call. It hides the base class's GetName, so a call
// through a CDataObject pointer gives the stored object name instead.
QString CBlendshapeInfoBlendshape::GetName() const {
  const CBlendshape* shape = _blendshape.Get();
  return shape ? shape->GetName().GetName() : QString();
}

CBlendshapeChannel* CBlendshapeInfoBlendshape::GetBlendshapeChannel() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CBlendshapeChannel::ClassReg()) ? static_cast<CBlendshapeChannel*>(parent)
                                                                    : nullptr;
}

CBlendshapeController* CBlendshapeInfoBlendshape::GetBlendshapeController() const {
  const CBlendshapeChannel* channel = GetBlendshapeChannel();
  return channel ? channel->GetBlendshapeController() : nullptr;
}

bool CBlendshapeInfoBlendshape::IsFirstOnThisChannel() const {
  const CBlendshapeChannel* channel = GetBlendshapeChannel();
  if (!channel) return false;
  const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
  // Relies on the array being ordered by decreasing absolute position, so entry 0 is the outermost
  // placement.
  return infos.GetCount() > 0 && infos[0] == this;
}

bool CBlendshapeInfoBlendshape::MustPaintPickAreaToUnlock() const {
  if (_blendshape.Get()) return false;
  const CBlendshapeController* controller = GetBlendshapeController();
  return controller && controller->NeedsPickArea();
}

void CBlendshapeInfoBlendshape::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  // Only the loss of this placement's own shape in a live document may erase it. During loading or
  // destruction, references also drop, and erasing then would alter objects that are still being
  // built or torn down.
  if (reference != &_blendshape || !IsInDocument() || IsDocumentLoading() ||
      (GetObjectFlags() & ObjectFlagBeingDestroyed))
    return;
  Erase();
}

void CBlendshapeInfoBlendshape::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // A null name does not say which member changed, so it is treated as if the position had.
  if (name.IsNull() || name == __Position)
    if (CBlendshapeChannel* channel = GetBlendshapeChannel())
      channel->InvalidateMember(CBlendshapeChannel::__BlendshapeInfoArray);
}

void CBlendshapeInfoBlendshape::Erase() {
  if (GetObjectFlags() & ObjectFlagBeingDestroyed) return;
  CBlendshapeChannel* channel = GetBlendshapeChannel();
  // With no channel there is no direction to preserve, and with a sibling left the channel keeps a
  // placement, so a plain erase is enough.
  if (!channel || channel->GetBlendshapeInfoArray().GetCount() > 1) {
    CDataObject::Erase();
    return;
  }
  std::vector<CBlendshapeChannel*> sameDirection;
  channel->GetChannelInTheSameDirection(sameDirection);
  // The list counts this channel too, so more than one entry means another channel still holds the
  // direction. The channel pointer was fetched earlier and stays usable after the placement is
  // erased.
  if (sameDirection.size() > 1) {
    CDataObject::Erase();
    channel->Erase();
    return;
  }
  // The only placement of the only channel of its direction: the direction stays, without shape.
  SetMemberValue(this, __Blendshape, static_cast<CBlendshape*>(nullptr));
  // An in-between position returns to the full one on its side: 0.4 becomes 1 and -0.3 becomes -1.
  // Exactly 0 also becomes -1.
  SetMemberValue(this, __Position, _position > 0.f ? 1.f : -1.f);
}
