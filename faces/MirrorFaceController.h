#pragma once
// Mirroring blendshape controllers from one side of the face to the other: the controller named for
// the other side is rebuilt from scratch with mirrored channels, shapes and pick area; a face
// controller whose name carries no side gets its own pick area made symmetrical.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

class CBlendshapeController;
class CBlendshapeFaceController;
class CCharacter;
class CMesh;
class CMirrorMatch;
class CObject3D;

// The fourth column of the temporary joint that stands for a pick area in the mirror skin: the
// mean of the positions of the area's vertices, with w = 1 (the origin for no position).
Vec4f PickAreaCentre(const std::vector<Vec4f>& positions);

// Registered as "MirrorFaceController", flags 0, no parameter. Works on the current character and
// the selected blendshape controllers of the current scene, in selection order.
class CActionMirrorFaceController : public CUserAction {
  POM_USER_ACTION(CActionMirrorFaceController)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // True when at least one selected controller's name carries a side and no two carry different
  // sides.
  static bool CanSelfExec();
  static void SelfExec();

  // Rebuilds the other side's controller of `controller` (erasing an earlier one) and answers it,
  // selected alone among the scene's objects; for a face controller without side, makes its pick
  // area symmetrical and answers it. Null, changing nothing, for a simple controller without side
  // or a face controller without side and without pick area.
  static CBlendshapeController* CreateGetSymmetrical(CCharacter* character, CBlendshapeController* controller,
                                                     const CMirrorMatch& match);
  // Adds to `destination` the mirror image of the pick-area polygons of `source` for mouse button
  // `click` (0 left, 1 middle, other right), found by running the mirror skin on a temporary skin
  // of `mesh`; a polygon another face controller owned for that button leaves it. The skeleton and
  // the mesh's weights are as before afterwards.
  static void CreateSymmetricalInteractiveFaces(CCharacter* character, CBlendshapeFaceController* source,
                                                CBlendshapeFaceController* destination, CMesh* mesh,
                                                unsigned click);
};
