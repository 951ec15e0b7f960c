#pragma once
// The Mixer window: the current animation's layers (the layer list, each row with its weight
// slider and switches) under a row of buttons that create layers (keyed or audio), duplicate,
// merge, extract and delete layers. Each button is enabled as its command allows and runs it when clicked;
// the list follows the dialog manager's current animation by itself. Opened by the dialog manager (animation
// context). GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderButtonStampBox;
class CStackerListCtrl;

class CMixerDialog : public CGenericDialog {
 public:
  // Names (texts) of the window and its children.
  enum : unsigned {
    TitleText = 350,
    ListText = 351,
    CreateText = 341,
    CreateAudioText = 340,
    DuplicateText = 344,
    MergeText = 346,
    ExtractText = 345,
    DeleteText = 342,
    SizeBarText = 471,
  };
  static CDialogReg<CMixerDialog> DialogReg;

  explicit CMixerDialog(CRenderControl* parent);

  QString GetManualEntryURL() const override;

  CStackerListCtrl* GetList() const { return _list; }
  CRenderButtonStampBox* GetCreateButton() const { return _create; }
  CRenderButtonStampBox* GetCreateAudioButton() const { return _createAudio; }
  CRenderButtonStampBox* GetDuplicateButton() const { return _duplicate; }
  CRenderButtonStampBox* GetMergeButton() const { return _merge; }
  CRenderButtonStampBox* GetExtractButton() const { return _extract; }
  CRenderButtonStampBox* GetDeleteButton() const { return _delete; }

 private:
  CStackerListCtrl* _list;
  CRenderButtonStampBox* _create;
  CRenderButtonStampBox* _createAudio;
  CRenderButtonStampBox* _duplicate;
  CRenderButtonStampBox* _merge;
  CRenderButtonStampBox* _extract;
  CRenderButtonStampBox* _delete;
};
