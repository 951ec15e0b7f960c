// The move/rotate/scale track's side of the key clipboard and of the mixer's merge: pasting copied
// elements onto selected keys or onto keys after a position, and the track's merge record.

#include "animation/AnimTrackMRS.h"

#include "animation/AnimStack.h"
#include "animation/ClipboardData.h"
#include "animation/NodeMergeInfo.h"
#include "animation/StackKeyOperationsData.h"
#include "scene/Object3D.h"

#include <memory>

namespace {

// Data without elements (a copied matrix alone) pastes one element: the key of the matrix relative
// to the object's useful local key, in the object's parent space. Null when the data has elements.
std::unique_ptr<ObjectKeyDataElementMRS> ElementFromMatrix(const CClipboard::ObjectKeyData& data,
                                                           CObject3D* object) {
  if (data.GetElementCount() > 0) return nullptr;
  auto element = std::make_unique<ObjectKeyDataElementMRS>();
  const CMRSKey useful = object ? object->GetUsefulLTK() : CMRSKey();
  CMRSKey::ComputeKey(element->value, data.matrix, useful, TrackTypeMRS::AllTracksMRS);
  return element;
}

// Element `i` of `data`, or `fallback` when the data has none.
const ObjectKeyDataElementBase* ElementAt(const CClipboard::ObjectKeyData& data, uint32_t i,
                                          const ObjectKeyDataElementBase* fallback) {
  return i < data.GetElementCount() ? data.GetElement(i) : fallback;
}

}  // namespace

void CAnimTrackMRS::PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element,
                                      unsigned channelMask, unsigned) {
  PasteObjectKeyDataElementBase(key, element, channelMask, true);
}

void CAnimTrackMRS::PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D* object,
                                         const std::vector<unsigned char>& keyMask) {
  const uint32_t count = data.GetElementCount();
  const std::unique_ptr<ObjectKeyDataElementMRS> fromMatrix = ElementFromMatrix(data, object);
  const unsigned mask = data.channelMask & GetChannelMask();
  uint32_t next = 0;
  // The last entry closes the layer (in a looping layer it stands for key 0): never pasted onto.
  for (size_t key = 0; key + 1 < keyMask.size(); ++key) {
    if (count > 0 && next >= count) break;
    if (!keyMask[key] || mask == 0) continue;
    PasteClipboardKey(static_cast<unsigned>(key), ElementAt(data, next, fromMatrix.get()), mask, data.kind);
    if (count > 1) ++next;
  }
}

void CAnimTrackMRS::PasteKeyDataAfter(CObject3D* object, CAnimStack*, CObject3D*,
                                      std::vector<unsigned>& pastedKeys,
                                      const CClipboard::ObjectKeyData& data, unsigned channelMask,
                                      unsigned first, unsigned count) {
  const uint32_t elements = data.GetElementCount();
  const std::unique_ptr<ObjectKeyDataElementMRS> fromMatrix = ElementFromMatrix(data, object);
  uint32_t next = 0;
  for (uint64_t key = first; key < uint64_t(first) + count; ++key) {
    if (elements > 0 && next >= elements) break;
    pastedKeys.push_back(static_cast<unsigned>(key));
    PasteClipboardKey(static_cast<unsigned>(key), ElementAt(data, next, fromMatrix.get()), channelMask,
                      data.kind);
    if (elements > 1) ++next;
  }
}

void CAnimTrackMRS::Mixer_CreateNodeMergeInfo(NodeMergeInfo*& info, unsigned channelMask) {
  info = new NodeMergeInfoMRS(channelMask);
}
