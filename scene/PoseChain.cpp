/*
 * Computes the global matrices of a character's controllers by walking its object tree from a
 * given root matrix and scale. Each object's local matrix comes from the pose's slot when there is
 * one, otherwise from the object itself. Every step hands its global matrix and its own scale down
 * to the children, so parents are always composed first.
 */
#include "scene/PoseChain.h"

#include "scene/MRSKey.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/TransformComposition.h"

namespace PoseChain {

namespace {

struct Walk {
  const CCharacter& character;
  const std::vector<Mat4f>* slots;
  std::vector<Mat4f>& globals;

  void Children(const CObject3D& object, const Mat4f& matrix, const Vec3f& scale) const {
    for (CDataObject* node : object.GetChildren()) {
      if (!node->IsObject3D()) continue;
      const CObject3D& child = *static_cast<const CObject3D*>(node);
      // Objects of a character nested below this one number their own character's controllers.
      const int32_t index = child.FindCharacterConst_Tmp() == &character ? child.GetControllerIndex() : -1;
      const bool hasSlot = slots && index >= 0 && static_cast<size_t>(index) < slots->size();
      const CMRSKey key = CMRSKey::Decompose(hasSlot ? (*slots)[static_cast<size_t>(index)] : child.GetLTM());
      const bool compensate =
          (child.GetFlags() & (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) != 0;
      const Mat4f global = TransformComposition::ComposeGlobalMatrix(matrix, scale, key, compensate);
      // Objects without a controller index store nothing, yet their matrix is still needed by the
      // children below.
      if (index >= 0 && static_cast<size_t>(index) < globals.size())
        globals[static_cast<size_t>(index)] = global;
      Children(child, global, key.GetScale());
    }
  }
};

}  // namespace

void ControllerGlobals(const CCharacter& character, const CCharacterPose* pose, const Mat4f& rootMatrix,
                       const Vec3f& rootScale, std::vector<Mat4f>& globals) {
  // Only entries added by the resize start as the identity; existing ones keep their value until
  // the walk writes them.
  globals.resize(character.GetControllers().GetCount(), Mat4f(1.f));
  const Walk walk{character, pose ? &pose->GetMatrices() : nullptr, globals};
  walk.Children(character, rootMatrix, rootScale);
}

}  // namespace PoseChain
