#pragma once
// The Rig Atelier: the skeleton-building window of the rigging context. Ten icon buttons (create
// and insert joints, which switch their interactive tools; parent, unparent, centre and orient
// joints; the auto-rigger; IK chains, reverse feet and animated cameras, which run their commands)
// and two combos that choose the joint orientation's aim and second axes (with their signs) in the
// skeleton preferences. Opened with the rigging context's layout. GUI thread only.

#include "ui/buttons/InteractiveButtonBehavior.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/edits/RenderComboTextData.h"

#include <QString>

class CRenderButtonStampBox;
class CRenderText;

// The Create Joint button's behaviour: enabled while the current character is in transform mode 2
// or 4 and the scene's last selected object is a joint or a character; its tooltip shows the
// shortcut of "ToggleCreateJointButton".
class CInteractiveButtonBehaviorCreateJoint : public CInteractiveButtonBehavior {
 public:
  explicit CInteractiveButtonBehaviorCreateJoint(CRenderControl* control);
  bool CanActivate() override;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override;
};

// The Insert Joint button's behaviour: enabled while the current character is in transform mode 2
// or 4 and has two joints or more; its tooltip shows the shortcut of "ToggleInsertJointButton".
class CInteractiveButtonBehaviorInsertJoint : public CInteractiveButtonBehavior {
 public:
  explicit CInteractiveButtonBehaviorInsertJoint(CRenderControl* control);
  bool CanActivate() override;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override;
};

class CSkeletonDialog : public CGenericDialog {
 public:
  static CDialogReg<CSkeletonDialog> DialogReg;
  enum : unsigned { TitleText = 484 };
  // The buttons in creation order.
  enum EButton {
    CreateJointButton,
    InsertJointButton,
    ParentButton,
    UnparentButton,
    CenterButton,
    AutoRigButton,
    OrientButton,
    IKButton,
    ReverseFootButton,
    CameraButton,
    ButtonCount
  };

  explicit CSkeletonDialog(CRenderControl* parent);

  QString GetManualEntryURL() const override;

  CRenderButtonStampBox* GetButton(int button) const { return _buttons[button]; }
  // The command a button runs, by its registered name; empty for the two tool buttons.
  static QString CommandOf(int button);
  CRenderComboTextData* GetAimCombo() const { return _aim; }
  CRenderComboTextData* GetSecondAxisCombo() const { return _second; }

 private:
  CRenderButtonStampBox* _buttons[ButtonCount] = {};
  CRenderComboTextData* _aim = nullptr;
  CRenderComboTextData* _second = nullptr;
  // The six items of both combos: "X", "Y", "Z", "-X", "-Y", "-Z".
  CRenderComboTextDataParam _axisItems;
};
