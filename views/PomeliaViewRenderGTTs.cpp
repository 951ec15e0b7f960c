#include "scene/PomeliaView.h"

#include "animation/AnimCacheInfo.h"
#include "animation/AnimCacheManager.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <unordered_map>

namespace {

using PlacedMap = std::unordered_map<CObject3D*, Transform>;

// The characters whose controllers the frame reads from their cache of mixed transforms: in the
// animation context, every character with a current animation and a cache of the normal kind. Each
// cache computes the frame once, for all views, the manipulator and picking, which read the render
// transforms stored here.
class CachedFrames {
 public:
  CachedFrames(bool enabled, int frame) : _enabled(enabled), _frame(frame) {}

  // The cached transform of a controller of a cached character, else null.
  const Transform* Find(const ObjectAndItsSpaceAndCharacterStruct& entry) {
    if (!_enabled || !entry.character) return nullptr;
    const int32_t index = entry.object->GetControllerIndex();
    if (index < 0) return nullptr;
    const FrameCacheInfo* frame = FrameOf(entry.character);
    if (!frame || static_cast<size_t>(index) >= frame->transforms.size()) return nullptr;
    return &frame->transforms[static_cast<size_t>(index)];
  }

 private:
  const FrameCacheInfo* FrameOf(CCharacter* character) {
    for (const auto& known : _frames)
      if (known.first == character) return known.second;
    const FrameCacheInfo* frame = nullptr;
    CAnimation* animation = character->GetCurrentAnim();
    CAnimCacheManager* cache = animation ? CAnimCacheManager::Get(character) : nullptr;
    if (cache && cache->GetCacheType() == 0) frame = &cache->GetOrUpdateCachedFrame(animation, _frame);
    _frames.emplace_back(character, frame);
    return frame;
  }

  bool _enabled;
  int _frame;
  std::vector<std::pair<CCharacter*, const FrameCacheInfo*>> _frames;
};

// One placement pass: every entry whose space is placed (or that has none, or every entry with a
// space when `useGiven`) gets its drawing transform; the others stay, in order, for the next pass.
void PlacePass(std::vector<ObjectAndItsSpaceAndCharacterStruct>& list, PlacedMap& placed,
               const Transform& given, bool checkOnly, bool useGiven, CachedFrames& cached) {
  static const Transform identity;
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const ObjectAndItsSpaceAndCharacterStruct entry = list[i];
    if (const Transform* transform = cached.Find(entry)) {
      placed[entry.object] = *transform;
      entry.object->SetRenderGTM(transform->matrix);
      continue;
    }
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
  // Animated controllers read their character's cache at the frame the objects show (the
  // document's current frame, as GetCurrentLTK reads it).
  const CFileObject* document = root->GetFileRoot<CFileObject>();
  CachedFrames cached(!checkOnly && !useGiven && scene && scene->GetInterfaceContextIndex() != 0,
                      document ? document->GetCurrentFrame() : frame);
  PlacedMap placed;
  placed.reserve(list.size());
  while (!list.empty()) {
    const size_t before = list.size();
    PlacePass(list, placed, given, checkOnly, useGiven, cached);
    if (list.size() == before) return false;
  }
  return true;
}
