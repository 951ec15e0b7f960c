// Skin weights, mesh bind transforms and bind poses on an FBX import.
#include "exchange/FBXImportCallback.h"
#include "exchange/FbxImportMath.h"

#include "blendshapes/BlendshapeController.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Transform.h"

#include <glm/matrix.hpp>

#include <map>
#include <vector>

namespace {

using JointBinds = std::map<CObject3D*, Mat4f>;

// Serves both the mesh's bind pose and the character's reference pose, since the two members share
// one type. The write goes through an accessor that lives only for this call.
void SetPose(CDataObject* object, const CMemberRefStructAtom<CReference<CCharacterPose>>& member,
             CCharacterPose* pose) {
  CAccessor<CMemberRefStructAtom<CReference<CCharacterPose>>> accessor(object, member);
  accessor.Value() = pose;
}

// `columns` must point at four vectors. glm indexes a matrix by column, so columns[3] becomes
// m[3], which holds the translation: (5, 0, 0, 1) there moves points by 5 along x.
Mat4f FromColumns(const Vector4* columns) {
  Mat4f m(1.f);
  for (int c = 0; c < 4; ++c) m[c] = Vec4f(columns[c].x, columns[c].y, columns[c].z, columns[c].w);
  return m;
}

// The bind poses of one import: per character, its poses with the joints' global bind matrices that
// made them, in creation order. Meshes whose joints agree (within 0.001) share a pose.
class BindPoseImportHandler {
 public:
  // Takes the first pose that does not contradict `joints`, or creates one. Only joints known to
  // both sides are compared, so disjoint or empty sets also match. If a pose holds A and B, a mesh
  // with an equal B and a new C joins it; from then on a later mesh must agree on C too.
  void TryMerge(const JointBinds& joints, CMesh* mesh) {
    CCharacter* character = mesh->FindCharacter_Tmp();
    if (!character) return;
    // Creates the character's list on first use, so Finalize visits the character even if no pose
    // gets made below.
    std::vector<Entry>& entries = _characters[character];
    for (Entry& entry : entries) {
      bool conflict = false;
      for (const auto& [joint, matrix] : joints) {
        const auto other = entry.joints.find(joint);
        if (other != entry.joints.end() && !fbximport::AreMatricesAlmostEqual(matrix, other->second)) {
          conflict = true;
          break;
        }
      }
      if (conflict) continue;
      // emplace leaves joints already present untouched. The first recorded matrix stays the
      // reference, so small differences between meshes cannot add up to a drift.
      for (const auto& [joint, matrix] : joints) entry.joints.emplace(joint, matrix);
      SetPose(mesh, CMesh::__BindPose, entry.pose);
      return;
    }
    CDummy* folder = character->GetBindPosesDummy();
    if (!folder) return;
    CCharacterPose* pose = CCharacterPose::Create_();
    pose->SetParent(folder);
    pose->SetName(CAtom(QStringLiteral("Bind Pose")));
    {
      CArrayAccessor<Mat4f> matrices(pose, CCharacterPose::__Matrices);
      const CReferenceArray<CObject3D>& controllers = character->GetControllers();
      // Seeds each slot with the controller's current local matrix. Finalize overwrites the slots
      // of joints that have a bind matrix; the other controllers keep this value.
      for (size_t i = 0; i < controllers.GetCount() && i < matrices.Array().size(); ++i)
        if (CObject3D* controller = controllers[i]) matrices.Array()[i] = controller->GetLTM();
    }
    SetPose(mesh, CMesh::__BindPose, pose);
    entries.push_back({pose, joints});
  }

  // Must run after the last TryMerge, because each merge can still add joints to an entry and so
  // change the local matrices computed here.
  void Finalize() {
    for (auto& [character, entries] : _characters) {
      const Mat4f characterGlobal = character->GetNoPoseGTT().matrix;
      for (Entry& entry : entries) {
        CArrayAccessor<Mat4f> matrices(entry.pose, CCharacterPose::__Matrices);
        RecComputeCharacterBindPose(character, characterGlobal, entry.joints, matrices.Array());
      }
      // A reference pose equal to a bind pose gives way to it.
      if (CCharacterPose* reference = character->FindRefPose()) {
        // A copy, taken before the reference pose may be erased below.
        const std::vector<Mat4f> referenceMatrices = reference->GetMatrices();
        for (Entry& entry : entries) {
          const std::vector<Mat4f>& bind = entry.pose->GetMatrices();
          // The reference's length decides: a shorter bind pose is unequal, while extra matrices
          // at the end of a longer one are ignored.
          bool equal = true;
          for (size_t i = 0; i < referenceMatrices.size() && equal; ++i)
            equal = i < bind.size() && fbximport::AreMatricesAlmostEqual(referenceMatrices[i], bind[i]);
          if (!equal) continue;
          reference->Erase();
          SetPose(character, CCharacter::__RefPose, entry.pose);
          break;
        }
      }
      // Comes after the reference pose may have been switched to a bind pose, so that link is
      // already in place. The entries' pose pointers are not read again afterwards.
      character->KeepOnlyTheBindPoseMostUsed();
    }
  }

  // Local matrices of a pose from the joints' global bind matrices; objects without one keep their
  // entry and pass their "LTM" on to their children's global matrices.
  static void RecComputeCharacterBindPose(CObject3D* object, const Mat4f& parentGlobal,
                                          const JointBinds& joints, std::vector<Mat4f>& matrices) {
    // Children that are not 3D objects are skipped together with everything below them.
    for (CDataObject* child : object->GetChildren()) {
      if (!child->IsObject3D()) continue;
      auto* child3D = static_cast<CObject3D*>(child);
      Mat4f global;
      const auto bind = joints.find(child3D);
      // A bound joint's local matrix is its global one seen from the parent: with the parent at x
      // = 10 and the bind at x = 13, the slot gets x = 3. Without a valid controller index nothing
      // is stored, but the global matrix still reaches the children.
      if (bind != joints.end()) {
        global = bind->second;
        const int32_t index = child3D->GetControllerIndex();
        if (index >= 0 && static_cast<size_t>(index) < matrices.size())
          matrices[index] = glm::inverse(parentGlobal) * global;
      } else {
        // An unbound object at local x = 1 under a parent at x = 2 passes on x = 3, so a bound
        // child at x = 7 gets local x = 4.
        global = parentGlobal * child3D->GetLTM();
      }
      RecComputeCharacterBindPose(child3D, global, joints, matrices);
    }
  }

 private:
  // `joints` is the union over all meshes merged into the pose, not the set of one mesh.
  struct Entry {
    CCharacterPose* pose;
    JointBinds joints;
  };
  std::map<CCharacter*, std::vector<Entry>> _characters;
};

// Every blendshape controller below `root` that drives `mesh`, depth first.
void ControllersOf(CDataObject* root, const CMesh* mesh, std::vector<CBlendshapeController*>& out) {
  for (CDataObject* child : root->GetChildren()) {
    if (child->IsKindOf(CBlendshapeController::ClassReg()) &&
        static_cast<CBlendshapeController*>(child)->GetMesh().Get() == mesh)
      out.push_back(static_cast<CBlendshapeController*>(child));
    ControllersOf(child, mesh, out);
  }
}

}  // namespace

// For each mesh, appends the cluster weights, moves the mesh under its joints' character, sets its
// bind-time local matrix and assigns a bind pose. This order matters: the local matrix depends on
// the final parent, and the poses are completed only once all meshes have been merged.
void CFBXImportCallback::UpdateSkinningInfo() {
  BindPoseImportHandler handler;
  for (const auto& [handle, mesh] : _meshes) {
    const int deformers = std::max(0, _queries->skinDeformerCount(handle));
    JointBinds joints;
    for (int d = 0; d < deformers; ++d) {
      const int clusters = std::max(0, _queries->clusterCount(handle, static_cast<unsigned>(d)));
      for (int i = 0; i < clusters; ++i) {
        ClusterInfo info{nullptr, 0, nullptr, nullptr};
        // Identity columns and an empty `info` are what the code below works with if the query
        // writes nothing.
        Vector4 columns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        _queries->clusterInfo(handle, static_cast<unsigned>(d), static_cast<unsigned>(i), info, columns);
        // A cluster counts only if its link was imported as a joint that its character can index;
        // otherwise its weights are dropped without a warning.
        const auto node = _nodes.find(info.link);
        if (node == _nodes.end()) continue;
        CObject3D* joint = node->second;
        CCharacter* character = joint->FindCharacter_Tmp();
        auto* asJoint = dynamic_cast<CJoint*>(joint);
        uint32_t index = 0;
        if (!character || !asJoint || !character->GetJointIndex(asJoint, index)) continue;

        // The mesh joins the character of its joints, with the blendshape controllers that drive it.
        CDataObject* top = mesh;
        // Climbs to the ancestor directly below the scene or a character, so a mesh inside a group
        // moves with the whole group. Once moved, later clusters of the same character find
        // nothing to do.
        while (top->GetParent() && top->GetParent() != _scene &&
               !top->GetParent()->IsKindOf(CCharacter::ClassReg()))
          top = top->GetParent();
        if (top->GetParent() != character) {
          std::vector<CBlendshapeController*> controllers;
          // Collected before anything moves, so the walk never runs over child lists that are
          // being changed.
          if (top->GetParent()) ControllersOf(top->GetParent(), mesh, controllers);
          CDataObject* folder = character->GetBlendshapeControllersDummy();
          for (CBlendshapeController* controller : controllers)
            controller->SetParent(folder ? folder : static_cast<CDataObject*>(character));
          top->SetParent(character);
        }
        if (!mesh->IsSkinned()) mesh->SetSkinned(true);
        // If two clusters name the same joint, the later matrix wins.
        joints[joint] = FromColumns(columns);

        const size_t points = mesh->GetVertexArray().size();
        size_t bad = 0;
        {
          CArrayAccessor<CVertexWeightArray> smooth(mesh, CMesh::__SkinWeightArray);
          CArrayAccessor<CVertexWeightArray> rigid(mesh, CMesh::__RigidSkinWeightArray);
          std::vector<CVertexWeightArray>& smoothWeights = smooth.Array();
          std::vector<CVertexWeightArray>& rigidWeights = rigid.Array();
          for (int32_t k = 0; k < info.count && info.indices && info.weights; ++k) {
            // The index must fit the vertices and both weight arrays: with 8 points, 7 is accepted
            // and 8 is counted as bad.
            const int32_t point = info.indices[k];
            if (point < 0 || static_cast<size_t>(point) >= points ||
                static_cast<size_t>(point) >= smoothWeights.size() ||
                static_cast<size_t>(point) >= rigidWeights.size()) {
              ++bad;
              continue;
            }
            // Stores the joint's index within the character, not the cluster's number.
            const CVertexWeight weight(index, static_cast<float>(info.weights[k]));
            smoothWeights[point].WeightArray.push_back(weight);
            rigidWeights[point].WeightArray.push_back(weight);
          }
        }
        // One warning per cluster carries the total, rather than one per point.
        if (bad)
          Warn(QStringLiteral(
                   "Mesh %1: the skin cluster of %2 names %3 control points the mesh does not have; "
                   "their weights were skipped.")
                   .arg(mesh->GetName().GetName(), joint->GetName().GetName())
                   .arg(bad));
      }
    }
    // The mesh's local matrix at bind time.
    if (deformers > 0 && _queries->clusterCount(handle, 0) != 0) {
      Vector4 columns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
      _queries->meshBindGTM(handle, 0, 0, columns);
      const Mat4f bind = FromColumns(columns);
      // Read after the move above. With a parent at x = 4 and a bind at x = 10, the local matrix
      // gets x = 6; without a 3D parent the global matrix is used directly.
      CDataObject* parent = mesh->GetParent();
      const Mat4f local = parent && parent->IsObject3D()
                              ? glm::inverse(static_cast<CObject3D*>(parent)->GetNoPoseGTT().matrix) * bind
                              : bind;
      SetMemberValue(mesh, CObject3D::__LTM, local);
    }
    // A mesh that already has a bind pose keeps it.
    if (mesh->IsSkinned() && !mesh->GetBindPose()) handler.TryMerge(joints, mesh);
    // Waits until all clusters have appended their weights, since a point may have received one
    // from each.
    mesh->HandleSkinningWeightsNormalization();
    mesh->HandleSkinningMaxNbInfluencesLogWarning();
  }
  handler.Finalize();
}
