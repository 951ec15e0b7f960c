#pragma once
// "ANIMATION RETARGETING": the matching window with a source and a target character combo, a
// stamp button that retargets every animation of the source onto the target, the pairs stored for
// the character pair restored when it opens, and an advice box about reference poses. Opened by
// CActionStartRetargetingDialog (the animation bank's retargeting button, a shortcut). The window
// closes when the current scene changes, when a chosen character goes away or its "Controllers"
// change, or when the current character of its scene changes while another document is current.
// GUI thread only.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "exchange/MatchingDialog.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "ui/controls/RenderComboText.h"
#include "ui/dialogs/RenderMsgBox.h"

#include <memory>
#include <vector>

class CCharacter;
class CPOANImportDialog;
class CRenderButtonStampBox;
class CRetargetingMatching;

// Opens the retargeting window on a scene. Parameter: the scene (CScene*). Flags 0x41. Fewer than
// two characters with matchable rig objects: a warning, no window.
class CActionStartRetargetingDialog : public CUserAction {
  POM_USER_ACTION(CActionStartRetargetingDialog)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // The characters below `scene` (depth first) that are not read from an exchange file, sorted by
  // name, then by identity.
  static std::vector<CCharacter*> SortedCharacters(CDataObject* scene);
};

// Gathers the characters and the object lists and creates or refills the window.
class CPOANDialogCreator {
 public:
  // Keeps the characters that have a matchable rig object, chooses the pair (the given one when
  // it is listed, else the first characters) and fills both lists; false below two characters.
  bool PrepareDialog(std::vector<CCharacter*>& characters, CCharacter* source, CCharacter* target,
                     std::vector<CDataObject*>& sourceObjects, std::vector<CDataObject*>& stockObjects);
  void SetControllersArrays(std::vector<CDataObject*>* stock, std::vector<CDataObject*>* sources) {
    _stockObjects = stock;
    _sourceObjects = sources;
  }
  // Without a window creates, centres and shows a new one (with the advice box unless the user
  // turned it off); with one refills it. Returns the window.
  CPOANImportDialog* StartAndFillDialog(const std::vector<CCharacter*>& characters,
                                        CPOANImportDialog* dialog);

  CCharacter* GetSource() const { return _source; }
  CCharacter* GetTarget() const { return _target; }

 private:
  CCharacter* _source = nullptr;
  CCharacter* _target = nullptr;
  std::vector<CDataObject*>* _sourceObjects = nullptr;
  std::vector<CDataObject*>* _stockObjects = nullptr;
};

class CRenderComboTextStringRetargeting : public CRenderComboTextString, public CRefOwner {
 public:
  CRenderComboTextStringRetargeting(CRenderControl* parent, const CLocalString& label,
                                    std::vector<QString>& names);

  // The user picked another character: the window is refilled for the new pair, or closes when
  // fewer than two characters remain.
  void WriteValue() override;
  void OnRefValueChanged(const CDataObject* object, const CAtom& member) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  CCharacter* GetCharacter() const { return _character.Get(); }
  void SetCharacter(CCharacter* character) { _character = character; }
  // Shows entry `index` without refilling the window.
  void ShowIndex(int index);

 private:
  bool _quiet = false;
  CPOANImportDialog* _dialog;
  CReference<CCharacter> _character;
  CReference<CDataObject> _scene;
};

class CPOANImportDialog : public CSloughToTargetDialog, public CRefOwner {
 public:
  enum : unsigned {
    TitleText = 44,
    RetargetButtonName = 46,
    SourceLabel = 47,
    StockLabel = 48,
    TargetLabel = 49,
    SourceComboName = 39,
    TargetComboName = 43,
  };
  static CDialogReg<CPOANImportDialog> DialogReg;

  explicit CPOANImportDialog(CRenderControl* parent);
  ~CPOANImportDialog() override;

  void SetCharacterList(const std::vector<CCharacter*>& characters, CCharacter* source, CCharacter* target);
  // Restores the pairs of a stored table over the automatic pairing, then checks the hierarchy.
  void OverrideMatchPOAN(CRetargetingMatching* matching);
  void EnableButtons(bool enable) override;
  void OnMenuButtonClicked(unsigned id) override;
  CDataObject* GetCharacterForList(const CSloughToTargetDialogSloughList* list) override;
  CCharacter* GetSourceOrTargetCharacter(bool source) const;
  void OnSelectionChanged() override;
  void OnDestroy() override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  // `object` when it is named `name`, else the first dummy folder below it of that name.
  static CDataObject* RecFindDummy(CDataObject* object, const QString& name);

  const std::vector<CCharacter*>& GetCharacters() const { return _characterArray; }
  CRenderComboTextStringRetargeting* GetSourceCombo() const { return _sourceCombo; }
  CRenderComboTextStringRetargeting* GetTargetCombo() const { return _targetCombo; }
  CRenderButtonStampBox* GetRetargetButton() const { return _retargetButton; }
  bool IsDestroying() const { return _destroying; }

 private:
  std::vector<CCharacter*> _characterArray;
  CRenderComboTextStringRetargeting* _sourceCombo = nullptr;
  CRenderComboTextStringRetargeting* _targetCombo = nullptr;
  CRenderButtonStampBox* _retargetButton = nullptr;
  bool _destroying = false;
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
};

// The advice to align the reference poses before retargeting, with "Do not show again".
class CRenderMsgBoxRetargetingAlignRefPoses : public CRenderMsgBox {
 public:
  enum : unsigned { MessageText = 1022, SkipText = 12 };
  explicit CRenderMsgBoxRetargetingAlignRefPoses(CRenderControl* parent);

  CRenderControl* GetSkipBox() const { return _skip; }
  // Whether the user turned the advice off (the animation bank's preference).
  static bool IsSkipped();

 private:
  CRenderControl* _skip = nullptr;
};
