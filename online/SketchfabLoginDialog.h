#pragma once
// The hosting service's sign-in window ("SKETCHFAB LOGIN"): user name and hidden password, a link
// to the service's sign-up page and the "Login" button. Opening it forgets the remembered
// credentials; a successful sign-in and account query replace it by the upload window, a failed
// one leaves it open as typed (the reasons are in the log line). GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderStringEdit;
class CRenderStringHiddenEdit;

class CSketchfabLoginDialog : public CGenericDialog {
 public:
  static CDialogReg<CSketchfabLoginDialog> DialogReg;
  enum : unsigned {
    TitleText = 540,
    UserNameEdit = 552,
    PasswordEdit = 543,
    SignUpLink = 534,
    LoginButton = 539,
  };

  explicit CSketchfabLoginDialog(CRenderControl* parent);

  // The title buttons only: the window keeps its fixed size and layout.
  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;

  CRenderStringEdit* GetUserNameEdit() const { return _userName; }
  CRenderStringHiddenEdit* GetPasswordEdit() const { return _password; }

 private:
  CRenderStringEdit* _userName;
  CRenderStringHiddenEdit* _password;
};
