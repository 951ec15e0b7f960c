#include "views/PomeliaView.h"

#include "animation/MRSKey.h"
#include "animation/Transform.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <unordered_map>

namespace {

using PlacedMap = std::unordered_map<CObject3D*, Transform>;

// One placement pass: every entry whose space is placed (or that has none, or every entry with a
// space when `useGiven`) gets its drawing transform; the others stay, in order, for the next pass.
void PlacePass(std::vector<ObjectAndItsSpaceAndCharacterStruct>& list, PlacedMap& placed,
               const Transform& given, bool checkOnly, bool useGiven) {
  static const Transform identity;
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const ObjectAndItsSpaceAndCharacterStruct entry = list[i];
    const Transform* from = nullptr;
    if (!entry.space) {
      from = &identity;
    } else if (useGiven) {
      from = &given;
    } else if (auto it = placed.find(entry.space); it != placed.end()) {
      from = &it->second;
    }
    if (!from) {
      list[kept++] = entry;
      continue;
    }
    Transform& out = placed[entry.object];
    if (!checkOnly) {
      entry.object->ComputeGTTfromGTTs_LTK(out, *from, entry.object->GetCurrentLTK());
      entry.object->ComputeRenderGTT(*from);
    }
  }
  list.resize(kept);
}

}  // namespace

bool CPomeliaView::ComputeRenderGTTs(CDataObject* root, const Transform& given, bool checkOnly,
                                     bool useGiven) {
  if (!root) return true;
  std::vector<ObjectAndItsSpaceAndCharacterStruct> list;
  if (root->IsObject3D()) {
    auto* object = static_cast<CObject3D*>(root);
    CDataObject* parent = object->GetParent();
    list.push_back(
        {object, parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr, nullptr});
  }
  const CScene* scene = dynamic_cast<const CScene*>(root->GetScene());
  const int frame = scene ? scene->GetCurrentTimeOnTimeLine() : 0;
  std::vector<const CAnimStack*> stacks;
  RecFillInvalidObjects(root, list, stacks, frame, nullptr, false, nullptr);
  PlacedMap placed;
  placed.reserve(list.size());
  while (!list.empty()) {
    const size_t before = list.size();
    PlacePass(list, placed, given, checkOnly, useGiven);
    if (list.size() == before) return false;
  }
  return true;
}
