#pragma once
// The data-privacy notice shown once at start-up: the message box with a title, an inner panel,
// the privacy-policy address as a link (which opens the page and leaves the box open and modal)
// and an OK button that records "SkipUserDataConsentMsgBox" in the general preferences.

#include "ui/dialogs/RenderMsgBox.h"

class CRenderText;

class CUserDataConsentMsgBox : public CRenderMsgBox {
 public:
  // The link's name; a click on it reports this identifier.
  static constexpr unsigned LinkId = 803;

  CUserDataConsentMsgBox(CRenderControl* parent, const QString& message, unsigned flags,
                         const CLocalString& okCaption);

  void Paint() override;
  // The link opens the privacy-policy page; then as the message box.
  void OnMenuButtonClicked(unsigned id) override;
  // Sets "SkipUserDataConsentMsgBox" of the general preferences.
  void OnMenuButtonOkClicked() override;

  CRenderText* GetLink() const { return _link; }

 private:
  CRenderText* _link = nullptr;
};
