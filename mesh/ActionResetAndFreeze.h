#pragma once
// Freezes the transform of meshes that are not skinned into their geometry: the mesh's local
// matrix becomes the identity while its vertices, normals and blendshape targets keep their place
// in the scene, and so do its children.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CMesh;

// No parameters: every selected mesh that is not skinned. Runs itself in the rigging context when
// the selection holds only meshes that are not skinned. One undo step, no message.
class CActionResetAndFreeze : public CUserAction {
  POM_USER_ACTION(CActionResetAndFreeze)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // Freezes every mesh of the list that exists and is not skinned, in list order, inside the
  // caller's command (the skinned-mesh update and the auto-rigger use it too). With L the mesh's
  // old local matrix: vertices become L v; normals become the inverse transpose of L's linear part
  // times n, renormalised; each blendshape target's vertex and normal offsets are rebuilt so that
  // the target shape keeps its place; every 3D child's local matrix becomes L times it, so that the
  // children keep their global placement. Reports nothing and never fails.
  static void PublicExecute(const std::vector<CMesh*>& meshes);
};
