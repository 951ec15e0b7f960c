#pragma once
// Weight copy, paste and transfer. Copying one selected vertex puts its weights on the clipboard;
// copying two or more marks the vertex selections as the source ("slough") of a transfer. Pasting
// writes the clipboard's weights onto the selected vertices, or transfers the marked source's
// weights onto the selected target vertices: each target vertex finds the nearest selected source
// vertex of the source islands that serve its island, is projected onto the source triangles around
// it and takes the interpolated weights of their corners.

#include "app/actions/ParamListText.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"

#include <QString>

#include <cstdint>
#include <set>
#include <vector>

class CJoint;
class CMesh;
class CPolygon;
class CSelection;
struct CVertexWeightArray;
template <class T>
class CArrayAccessor;

// For every joint of the source character's "JointArray", the index of the target character's joint
// that receives its weights. Travels by value; logged "{0, 3, 3}".
struct CJointIndexMap {
  std::vector<uint32_t> targets;
  bool operator==(const CJointIndexMap& other) const { return targets == other.targets; }
};

template <>
struct CParamText<CJointIndexMap> {
  static QString ToString(const CJointIndexMap& value);
  static bool FromString(const QString& token, CJointIndexMap& value, CParamValueStore* store);
};

// The hooks through which the paste reaches the joint matching dialog of the import and
// retargeting windows, a layer above.
struct CWeightPasteHooks {
  // Opens the "WEIGHT PASTE INFLUENCE MATCHING" dialog centred in the main window; its "Paste
  // weights" button runs CActionPasteWeightsPostDialog with the map chosen there. Unset: a paste
  // whose joint names do not all match does nothing.
  void (*openMatchingDialog)() = nullptr;
};
CWeightPasteHooks& WeightPasteHooks();

// No parameters. One selected vertex: its weights to the clipboard. Two or more: every vertex
// selection of the scene becomes the source of the next paste.
class CActionCopyWeights : public CUserAction {
  POM_USER_ACTION(CActionCopyWeights)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // Whether a second selected vertex is found among the selections of skinned meshes.
  static bool MoreThanOneVertexSelected(const std::vector<CSelection*>& selections);
  static bool IsRigidCopied() { return _sRigidCopied; }
  // Whether the last copy was made in start mode: a transfer then reads the sources' rigid weights.
  static bool _sRigidCopied;
};

// No parameters. Without a marked source: the clipboard's weights onto the selected vertices.
// With one: the transfer when every source joint has a namesake among the target's joints, else
// the matching dialog.
class CActionPasteWeights : public CUserAction {
  POM_USER_ACTION(CActionPasteWeights)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static bool AtLeastOneSelectionCopySkin();
  // The source meshes (marked selections) and the target meshes (the others) of the current
  // scene's vertex selections, with their "SelectionArray"s; false when a selection is not on a
  // skinned mesh or either side is empty.
  static bool GetSloughAndTargetMeshesAndSelectionArray(
      std::vector<CMesh*>& slough, std::vector<CMesh*>& target,
      std::vector<const std::vector<uint32_t>*>& sloughSelections,
      std::vector<const std::vector<uint32_t>*>& targetSelections);
  // The map by exact, case-sensitive names (the last namesake wins); false when a source joint has
  // none.
  static bool GetSloughToTargetJointIndexArray(const CReferenceArray<CJoint>& sloughJoints,
                                               const CReferenceArray<CJoint>& targetJoints,
                                               std::vector<uint32_t>& map);
};

// No parameters: the clipboard's weight list onto every selected vertex.
class CActionPasteWeightsClipboard : public CUserAction {
  POM_USER_ACTION(CActionPasteWeightsClipboard)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// The transfer. Parameter: the joint map (CJointIndexMap), checked against both characters' joints.
class CActionPasteWeightsPostDialog : public CUserAction {
  POM_USER_ACTION(CActionPasteWeightsPostDialog)
 public:
  using Selections = std::vector<const std::vector<uint32_t>*>;
  using Neighbours = std::vector<std::vector<uint32_t>>;
  // One connected part of a mesh: its vertices in increasing order and the mesh's index in its list.
  struct Island {
    std::vector<uint32_t> vertices;
    uint32_t mesh = 0;
  };

  void Execute(const CParamListBase& params, CParamList** results) override;
  // The transfer from the source meshes onto the target meshes (also the skinned-mesh update's);
  // progress is reported from `progressStart` to `progressEnd` per cent.
  static void PublicExecute(const std::vector<CMesh*>& slough, const std::vector<CMesh*>& target,
                            const Selections& sloughSelections, const Selections& targetSelections,
                            const std::vector<uint32_t>& jointMap, unsigned progressStart,
                            unsigned progressEnd);

  static void ComputeIslandArray(const std::vector<CMesh*>& meshes, std::vector<Island>& islands);
  // (β, γ) of `p` in triangle (a, b, c) clamped onto it, and how far outside it lay.
  static void GetRelativePositionToTriangle(const Vec4f& p, const Vec4f& a, const Vec4f& b, const Vec4f& c,
                                            float& coefficientC, float& coefficientB, float& outside);
  // `point` projected onto the plane of (a, b, c); false for a degenerate triangle.
  static bool ComputeProjectedVertex(const Vec4f& a, const Vec4f& b, const Vec4f& c, const Vec4f& point,
                                     float& distance, Vec4f& projected);
  // The target weights of the corners' weights blended by (β, γ), summed per target joint.
  static bool InterpolateWeight(const CVertexWeightArray& a, const CVertexWeightArray& b,
                                const CVertexWeightArray& c, float coefficientC, float coefficientB,
                                const std::vector<uint32_t>& jointMap, CVertexWeightArray& out);
  // The source vertex's weights moved to the target joints, summed per target joint.
  static void CopySkinWeightArray(const CVertexWeightArray& source, const std::vector<uint32_t>& jointMap,
                                  CVertexWeightArray& out);
  // The sample order of an island of `count` vertices: a Fisher-Yates shuffle driven by the
  // minimal standard generator (48271, 2^31 - 1) seeded with 1.
  static std::vector<uint32_t> SampleOrder(uint32_t count);
};
