// A camera's placement at a frame of its character's current animation, read from the character's
// cache of mixed transforms (the cache lives in this folder, above the cameras' own).
#include "scene/CameraBase.h"

#include "animation/AnimCacheManager.h"
#include "scene/Character.h"
#include "scene/Transform.h"

Mat4f CCameraBase::GlobalMatrixAtFrame(int frame) {
  if (frame != CurrentFrame)
    if (CCharacter* character = FindCharacter_Tmp())
      if (CAnimation* animation = character->GetCurrentAnim())
        if (CAnimCacheManager* cache = CAnimCacheManager::Get(character))
          if (const Transform* mixed = cache->GetOrUpdateCachedMixedGTT(this, animation, frame))
            return mixed->matrix;
  return CurrentGlobalMatrix();
}
