#pragma once
// "WEIGHT PASTE INFLUENCE MATCHING": opened by the weight paste when the joints of the copied skin
// and of the receiving skin do not pair by name. The sources are the joints that influence the
// selected vertices of the copied meshes, the stock every joint of the receiving character; the
// user completes the pairing and presses "Paste weights", which turns it into a joint index table
// for the whole source skeleton (a joint without a partner sends its weights to the partner of its
// nearest paired ancestor, else to the receiving skeleton's root) and runs the weight transfer.
// Modal; closing it with its close button pastes nothing. GUI thread only.

#include "exchange/MatchingDialog.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CCharacter;
class CJoint;
class CMesh;

class CSloughToTargetCopySkinDialog : public CSloughToTargetDialog {
 public:
  enum : unsigned {
    PasteButtonName = 635,
    SourceLabel = 638,
    StockLabel = 639,
    TargetLabel = 640,
  };
  static constexpr uint32_t None = 0xFFFFFFFFu;
  static CDialogReg<CSloughToTargetCopySkinDialog> DialogReg;

  explicit CSloughToTargetCopySkinDialog(CRenderControl* parent);
  ~CSloughToTargetCopySkinDialog() override;

  // Opens the window centred in the main window with the keyboard focus; null without a main
  // window.
  static CSloughToTargetCopySkinDialog* Open();

  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;
  bool ForbidViewSelectionSync() const override { return true; }
  bool MustCheckHierarchy() const override { return false; }

  // The sources (joints of the selected copied vertices) and the stock (every joint of the
  // receiving character) of the weight paste's current selections.
  void GetSloughAndStockLists(std::vector<CDataObject*>& sloughs, std::vector<CDataObject*>& stock);
  // The entries of the first mesh's character's "Controllers" that influence, with any weight, a
  // selected vertex of `meshes`.
  static void GetJointOfSelectedVerticesArray(const std::vector<CMesh*>& meshes,
                                              const std::vector<const std::vector<uint32_t>*>& selections,
                                              std::vector<CJoint*>& joints);
  // For every joint of the source character's "JointArray", the index of the receiving joint.
  void ComputeSloughToTargetOrder(std::vector<uint32_t>* order) const;
  // The table of rows `sloughs` paired with `targets` (null: no partner) between two characters.
  static void ComputeOrder(const CCharacter* sloughCharacter, const CCharacter* targetCharacter,
                           const std::vector<CDataObject*>& sloughs, const std::vector<CDataObject*>& targets,
                           std::vector<uint32_t>& order);
  // The index in `character` of the topmost joint above `joint`; None without one.
  static uint32_t GetRootJointIndex(const CCharacter* character, const CJoint* joint);
  // The entry of `index` when set, else that of its parent joint, else `rootIndex`.
  static uint32_t GetCorrectIndexRec(uint32_t index, const CReferenceArray<CJoint>& joints,
                                     const std::vector<uint32_t>* order, uint32_t rootIndex);

  CCharacter* GetSloughCharacter() const { return _sloughCharacter; }
  CCharacter* GetTargetCharacter() const { return _targetCharacter; }

 private:
  // Runs the transfer with the table of the rows; false (with a warning) when the receiving
  // character has no joint to take the weights.
  bool Paste();

  CCharacter* _sloughCharacter = nullptr;
  CCharacter* _targetCharacter = nullptr;
  std::vector<CJoint*> _sloughJointArray;
};
