#pragma once

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderButtonStampBox;
class CRenderButtonStampBoxRedAux;
class CRenderKeyGapSumEdit;
class CRenderKeyList;
class CRenderSizeBar;
class CRenderStackSelButton;
struct InterfaceTexture;

// The Stacker window of the animation context: the create-key and delete-key buttons ("StackerCreateKey",
// "StackerDeleteKey"), the previous and next ghost buttons and the loop button bound to the current
// layer's flags, the quick selection button, the sum of the selected gaps, and the key list of the
// dialog manager's current layer above a size bar. The current layer sets the create and delete
// buttons' picture and tooltips (CAnimStack::StackerDialogUpdateButtons) at every paint; without one
// they show "Base_Stac.png" and the tooltips 679 and 682. A band with a clock picture sits behind the
// quick selection button. Controls are placed by the window's placement entry. GUI thread only.
class CStackerDialog : public CGenericDialog {
 public:
  static CDialogReg<CStackerDialog> DialogReg;
  enum : unsigned { TitleText = 688 };

  explicit CStackerDialog(CRenderControl* parent);

  CRenderButtonStampBox* GetCreateButton() const { return _createButton; }
  CRenderButtonStampBox* GetDeleteButton() const { return _deleteButton; }
  CRenderButtonStampBox* GetPreviousGhostsButton() const { return _previousGhosts; }
  CRenderButtonStampBox* GetNextGhostsButton() const { return _nextGhosts; }
  CRenderButtonStampBoxRedAux* GetLoopButton() const { return _loop; }
  CRenderStackSelButton* GetQuickSelectButton() const { return _quickSelect; }
  CRenderKeyGapSumEdit* GetGapSumEdit() const { return _gapSum; }
  CRenderKeyList* GetKeyList() const { return _keyList; }
  // The pictures (owned by the interface draw engine); null without a render engine or image.
  InterfaceTexture* GetDefaultButtonImage() const { return _defaultImage; }
  InterfaceTexture* GetAudioButtonImage() const { return _audioImage; }

  // The dialog manager's current layer sets both buttons; without one they take the default
  // picture and the tooltips "Create Key: ..." (679) and "Delete Key: ..." (682).
  void UpdateButtons();
  // Follows the current layer: the key list and the buttons.
  void OnRefresh() override;
  void Paint() override;
  QString GetManualEntryURL() const override;

 private:
  CRenderButtonStampBox* _createButton = nullptr;
  CRenderButtonStampBox* _deleteButton = nullptr;
  CRenderButtonStampBox* _previousGhosts = nullptr;
  CRenderButtonStampBox* _nextGhosts = nullptr;
  CRenderButtonStampBoxRedAux* _loop = nullptr;
  CRenderStackSelButton* _quickSelect = nullptr;
  CRenderKeyGapSumEdit* _gapSum = nullptr;
  CRenderKeyList* _keyList = nullptr;
  CRenderSizeBar* _sizeBar = nullptr;
  InterfaceTexture* _defaultImage = nullptr;
  InterfaceTexture* _audioImage = nullptr;
  InterfaceTexture* _clock = nullptr;
};
