#include "scene/PomeliaView.h"

#include "animation/AnimCacheInfo.h"
#include "animation/AnimCacheManager.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

namespace {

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

}  // namespace

void CPomeliaView::ComputeInvalidObjectsRenderGTTs(std::vector<ObjectAndItsSpaceAndCharacterStruct>& list,
                                                   PlacedTransforms& placed, const Transform& given,
                                                   bool checkOnly, bool useGiven) {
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

bool CPomeliaView::ComputeRenderGTTs(CDataObject* root, const Transform& given, bool checkOnly,
                                     bool useGiven) {
  if (!root) return true;
  const CScene* scene = dynamic_cast<const CScene*>(root->GetScene());
  const int frame = scene ? scene->GetCurrentTimeOnTimeLine() : 0;
  std::vector<ObjectAndItsSpaceAndCharacterStruct> list;
  if (root->IsObject3D()) {
    // The root's space is the one it shows at the frame in its character's current animation.
    auto* object = static_cast<CObject3D*>(root);
    CCharacter* character = CCharacter::FindCharacter(object);
    CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
    list.push_back(
        {object, object->GetSpaceFromFrame(animation, static_cast<unsigned>(frame), nullptr), nullptr});
  }
  std::vector<const CAnimStack*> stacks;
  RecFillInvalidObjects(root, list, stacks, frame, nullptr, false, nullptr);
  PlacedTransforms placed;
  placed.reserve(list.size());
  // Animated controllers read their character's cache at the frame the objects show (the
  // document's current frame, as GetCurrentLTK reads it); they depend on nothing else.
  const CFileObject* document = root->GetFileRoot<CFileObject>();
  CachedFrames cached(!checkOnly && !useGiven && scene && scene->GetInterfaceContextIndex() != 0,
                      document ? document->GetCurrentFrame() : frame);
  size_t kept = 0;
  for (const ObjectAndItsSpaceAndCharacterStruct& entry : list) {
    if (const Transform* transform = cached.Find(entry)) {
      placed[entry.object] = *transform;
      entry.object->SetRenderGTM(transform->matrix);
    } else {
      list[kept++] = entry;
    }
  }
  list.resize(kept);
  while (!list.empty()) {
    const size_t before = list.size();
    ComputeInvalidObjectsRenderGTTs(list, placed, given, checkOnly, useGiven);
    if (list.size() == before) return false;
  }
  return true;
}
