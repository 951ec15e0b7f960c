/*
 * Pairs the joints behind a copied skin with joints of the receiving character and turns the pairs
 * into the index table that the weight transfer runs on. The constructor fills the rows from the
 * paste's current selections and keeps both characters; pressing the paste button leads through
 * Paste to ComputeOrder, which resolves rows to joint indices and fills the gaps from parent
 * joints. The characters are looked up when the lists are built, while the table is computed only
 * at the press, from the rows as they then stand. The static helpers work from their arguments
 * alone and read no dialog state.
 */
#include "exchange/CopySkinDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "skinning/WeightTransfer.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/HostServices.h"

#include <set>

CDialogReg<CSloughToTargetCopySkinDialog> CSloughToTargetCopySkinDialog::DialogReg(nullptr, 0);

namespace {

// Fills the hook of the weight paste, so a caller can open this window without knowing its class.
bool Install() {
  WeightPasteHooks().openMatchingDialog = [] { CSloughToTargetCopySkinDialog::Open(); };
  return true;
}
// Exists so that Install runs during static initialization; the value itself carries no
// information.
const bool kInstalled = Install();

}  // namespace

CSloughToTargetCopySkinDialog::CSloughToTargetCopySkinDialog(CRenderControl* parent)
    : CSloughToTargetDialog(parent) {
  ModifyDialogStyle(DialogCloseButton | DialogActivationOnlyToFront, DialogFoldable);
  // The lists have to be built before Initialize, which takes them as its rows. The same call also
  // sets both characters; when it finds no selections the lists stay empty and the characters
  // null, and Paste then refuses.
  std::vector<CDataObject*> sloughs, stock;
  GetSloughAndStockLists(sloughs, stock);
  Initialize(CLocalString(TitleText), CLocalString(SourceLabel), sloughs, CLocalString(StockLabel), stock,
             CLocalString(TargetLabel), false);
  // One number serves as the caption's text id and as the button id that OnMenuButtonClicked tests
  // for, so the two cannot be changed separately.
  new CRenderButtonStampBox(this, CLocalString(PasteButtonName), QStringLiteral("Base_Vtx.png"),
                            QStringLiteral("Aux_Common_Paste.png"));
}

CSloughToTargetCopySkinDialog::~CSloughToTargetCopySkinDialog() = default;

CSloughToTargetCopySkinDialog* CSloughToTargetCopySkinDialog::Open() {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return nullptr;
  auto* dialog = static_cast<CSloughToTargetCopySkinDialog*>(DialogReg.CreateDialog(root));
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle& own = dialog->GetLocalRect();
  // Half of the space left over goes before the window: a client width of 1000 and a window width
  // of 400 give x = 300.
  dialog->MoveWindow((client.Width() - own.Width()) / 2, (client.Height() - own.Height()) / 2);
  dialog->SetFocus();
  return dialog;
}

void CSloughToTargetCopySkinDialog::Init() {
  CGenericDialog::Init();
  // Comes after the base Init so that only the width is replaced and the height that Init left is
  // kept.
  ResizeWindow(CRenderEngine::SloughToTargetWindowWidth, GetLocalRect().Height());
  SetModal();
}

void CSloughToTargetCopySkinDialog::OnMenuButtonClicked(unsigned id) {
  if (id != PasteButtonName) {
    CSloughToTargetDialog::OnMenuButtonClicked(id);
    return;
  }
  Paste();
  // The window closes whether or not Paste ran the transfer, as its result is not consulted. No
  // member is touched after this call.
  DestroyWindow();
}

bool CSloughToTargetCopySkinDialog::Paste() {
  if (!_sloughCharacter || !_targetCharacter) return false;
  // Without a receiving joint every weight would go to no joint at all: the paste is refused.
  if (_targetCharacter->GetJointArray().GetCount() == 0) {
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Skinning / %1 has no joints to receive the weights; nothing was pasted.")
            .arg(_targetCharacter->GetName().GetName()),
        CLogProgressManager::LogWarning, true);
    return false;
  }
  // The table is indexed by the source character's joint index, and each value is an index into
  // the receiving character's joints.
  CJointIndexMap map;
  ComputeSloughToTargetOrder(&map.targets);
  CUserActionManager::Get()->ExecuteAction(CActionPasteWeightsPostDialog::ActionInfo,
                                           CParamList(1, new CParameterDirect<CJointIndexMap>(map)), nullptr);
  return true;
}

void CSloughToTargetCopySkinDialog::GetSloughAndStockLists(std::vector<CDataObject*>& sloughs,
                                                           std::vector<CDataObject*>& stock) {
  // Everything is emptied before the lookup, so a failed one leaves no rows from an earlier call.
  sloughs.clear();
  stock.clear();
  _sloughJointArray.clear();
  std::vector<CMesh*> sloughMeshes, targetMeshes;
  std::vector<const std::vector<uint32_t>*> sloughSelections, targetSelections;
  if (!CActionPasteWeights::GetSloughAndTargetMeshesAndSelectionArray(sloughMeshes, targetMeshes,
                                                                      sloughSelections, targetSelections))
    return;
  // The first mesh of each side decides the character for that whole side. Indexing with 0 relies
  // on a true result meaning that neither list is empty.
  _sloughCharacter = CCharacter::FindCharacter(sloughMeshes[0]);
  _targetCharacter = CCharacter::FindCharacter(targetMeshes[0]);
  GetJointOfSelectedVerticesArray(sloughMeshes, sloughSelections, _sloughJointArray);
  sloughs.assign(_sloughJointArray.begin(), _sloughJointArray.end());
  if (!_targetCharacter) return;
  const CReferenceArray<CJoint>& joints = _targetCharacter->GetJointArray();
  // Null entries are skipped, so a position in the stock need not equal the joint's index;
  // ComputeOrder therefore asks GetJointIndex instead of using positions.
  for (uint32_t i = 0; i < joints.GetCount(); ++i)
    if (CJoint* joint = joints.GetAt(i)) stock.push_back(joint);
}

void CSloughToTargetCopySkinDialog::GetJointOfSelectedVerticesArray(
    const std::vector<CMesh*>& meshes, const std::vector<const std::vector<uint32_t>*>& selections,
    std::vector<CJoint*>& joints) {
  joints.clear();
  // The bone indices of all the meshes are read against the joints of this one character, so the
  // meshes have to share it.
  CCharacter* character = meshes.empty() ? nullptr : CCharacter::FindCharacter(meshes[0]);
  if (!character) return;
  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  // Used only for membership: a joint that influences many vertices is stored once, and the set's
  // pointer order never reaches the result.
  std::set<const CJoint*> influencing;
  for (size_t i = 0; i < meshes.size(); ++i) {
    const std::vector<uint32_t>* selection = i < selections.size() ? selections[i] : nullptr;
    if (!meshes[i] || !selection) continue;
    const std::vector<CVertexWeightArray>& weights = meshes[i]->GetSkinWeightArray();
    // The selection runs parallel to the vertices, zero meaning unselected. The loop ends at the
    // shorter list: with five vertices and a selection of {0, 1, 0}, only vertex 1 is examined.
    for (size_t v = 0; v < weights.size() && v < selection->size(); ++v) {
      if ((*selection)[v] == 0) continue;
      // The size of the weight is not looked at, so an influence of zero also counts. Bone indices
      // past the joint array are skipped.
      for (const CVertexWeight& influence : weights[v].WeightArray)
        if (influence.BoneIndex < jointArray.GetCount())
          influencing.insert(jointArray.GetAt(influence.BoneIndex));
    }
  }
  // Walking the controllers gives the rows a stable order. An influencing joint that is not among
  // the controllers is left out.
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (uint32_t i = 0; i < controllers.GetCount(); ++i) {
    auto* joint = dynamic_cast<CJoint*>(controllers.GetAt(i));
    if (joint && influencing.count(joint)) joints.push_back(joint);
  }
}

// Climbs only while the parent is itself a joint. In a chain A > group > C > D, where the group is
// no joint, starting at D ends at C and never reaches A.
uint32_t CSloughToTargetCopySkinDialog::GetRootJointIndex(const CCharacter* character, const CJoint* joint) {
  if (!joint || !character) return None;
  const CJoint* top = joint;
  for (CDataObject* parent = top->GetParent(); parent; parent = parent->GetParent()) {
    const auto* above = dynamic_cast<const CJoint*>(parent);
    if (!above) break;
    top = above;
  }
  uint32_t index = None;
  // The topmost joint may be absent from the character's joint array, in which case the answer is
  // None.
  return character->GetJointIndex(top, index) ? index : None;
}

// Works as a loop, not by recursion. With the table {4, None, None} and a chain 0 > 1 > 2, index 2
// steps to 1, then to 0, and returns 4. A null table or an index outside it gives rootIndex at
// once.
uint32_t CSloughToTargetCopySkinDialog::GetCorrectIndexRec(uint32_t index,
                                                           const CReferenceArray<CJoint>& joints,
                                                           const std::vector<uint32_t>* order,
                                                           uint32_t rootIndex) {
  // Walks up the parents; each step goes to a joint above, so the walk ends at the skeleton's top.
  while (order && index < order->size()) {
    if ((*order)[index] != None) return (*order)[index];
    const CJoint* joint = index < joints.GetCount() ? joints.GetAt(index) : nullptr;
    const auto* parent = joint ? dynamic_cast<const CJoint*>(joint->GetParent()) : nullptr;
    if (!parent) break;
    uint32_t next = None;
    // The parent is known only as a pointer, so its index is searched for. A parent outside the
    // array ends the walk and the root is used.
    for (uint32_t i = 0; i < joints.GetCount(); ++i)
      if (joints.GetAt(i) == parent) next = i;
    if (next == None) break;
    index = next;
  }
  return rootIndex;
}

void CSloughToTargetCopySkinDialog::ComputeSloughToTargetOrder(std::vector<uint32_t>* order) const {
  if (order) ComputeOrder(_sloughCharacter, _targetCharacter, _sloughArray, _targetArray, *order);
}

void CSloughToTargetCopySkinDialog::ComputeOrder(const CCharacter* sloughCharacter,
                                                 const CCharacter* targetCharacter,
                                                 const std::vector<CDataObject*>& sloughs,
                                                 const std::vector<CDataObject*>& targets,
                                                 std::vector<uint32_t>& order) {
  order.clear();
  if (!sloughCharacter || !targetCharacter) return;
  const CReferenceArray<CJoint>& sloughJoints = sloughCharacter->GetJointArray();
  order.assign(sloughJoints.GetCount(), None);
  // Rows without a partner, or whose joints belong to neither array, leave None in the table. If a
  // source occurs twice, the later row wins.
  for (size_t i = 0; i < sloughs.size() && i < targets.size(); ++i) {
    const auto* source = dynamic_cast<const CJoint*>(sloughs[i]);
    const auto* target = dynamic_cast<const CJoint*>(targets[i]);
    uint32_t s = None, t = None;
    if (!source || !target || !sloughCharacter->GetJointIndex(source, s) ||
        !targetCharacter->GetJointIndex(target, t) || s >= order.size())
      continue;
    order[s] = t;
  }
  const CReferenceArray<CJoint>& targetJoints = targetCharacter->GetJointArray();
  const uint32_t root =
      targetJoints.GetCount() > 0 ? GetRootJointIndex(targetCharacter, targetJoints.GetAt(0)) : None;
  // The gaps are filled from this copy while order is written, so each result depends on the rows
  // alone. With a source chain 0 > 1 > 2 and only joint 0 paired, to target 5, {5, None, None}
  // becomes {5, 5, 5}.
  const std::vector<uint32_t> paired = order;
  for (uint32_t s = 0; s < order.size(); ++s)
    if (order[s] == None) order[s] = GetCorrectIndexRec(s, sloughJoints, &paired, root);
}
