#pragma once
// The Skin Atelier: the skinning window of the rigging context. A button per skinning command
// (select-through, bind, smooth processing, rigid or smooth layer, unbind, mirror, copy and paste
// weights, fix, sweep, hide vertices, update skinned meshes, the weight painter), the weight ramp,
// and the weight list with its size bar. It keeps no state: its controls show the scene, the current
// character and the skin settings, which its settings button opens. Opened with the rigging
// context's layout. GUI thread only.

#include "objectmodel/Subscription.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <QString>

class CRenderButtonStampBox;
class CRenderSpinnerWeightZone;
class CSkinningWeightList;

class CSkinWorkshopDialog : public CGenericDialog {
 public:
  static CDialogReg<CSkinWorkshopDialog> DialogReg;
  enum : unsigned { TitleText = 605, SizeBarText = 471 };
  // The buttons in creation order.
  enum EButton {
    SelectThroughButton,
    BindButton,
    SmoothButton,
    SwitchButton,
    UnbindButton,
    MirrorButton,
    CopyButton,
    PasteButton,
    FixButton,
    SweepButton,
    HideButton,
    UpdateButton,
    PainterButton,
    ButtonCount
  };
  // The notification the weight painter sends when a paint setting changes.
  static const CAtom PaintSettingChangedEvent;

  explicit CSkinWorkshopDialog(CRenderControl* parent);

  void OnRefresh() override;
  QString GetManualEntryURL() const override;

  CRenderButtonStampBox* GetButton(int button) const { return _buttons[button]; }
  // The command a button runs, by its registered name.
  static QString CommandOf(int button);
  CRenderSpinnerWeightZone* GetRamp() const { return _ramp; }
  CSkinningWeightList* GetWeightList() const { return _list; }

 private:
  void OnPaintSettingChanged() { InvalidateHierarchy(); }

  CRenderButtonStampBox* _buttons[ButtonCount] = {};
  CRenderSpinnerWeightZone* _ramp = nullptr;
  CSkinningWeightList* _list = nullptr;
  CSubscription<CSkinWorkshopDialog> _paintSettings;
};
