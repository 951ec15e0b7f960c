#pragma once
// The About window: the product's and the maker's logos, the running program's version, and the
// credit of the Eigen library with a link to its site. Only one is open at a time (the application
// menu looks for an open one first); it stays where it is put and closes from its close button.
// GUI thread only.

#include "ui/controls/RenderText.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

struct VersionNumber;

// A static text showing the running program's version as "Version: 20.3.13.0", or "Version: Beta."
// followed by package, minor and wip when the version year is negative. Computed at every paint.
class CRenderVersionNumber : public CRenderText {
 public:
  CRenderVersionNumber(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                       const RGBAi& colour);
  void GetText(QString& text) override;
  // The text for a given version.
  static QString TextFor(const VersionNumber& version);
};

class CAboutDialog : public CGenericDialog {
 public:
  static CDialogReg<CAboutDialog> DialogReg;
  enum : unsigned {
    NameText = 32,
    ProductLogoText = 18,
    MakerLogoText = 33,
    VersionText = 35,
    EigenText = 22,
    EigenLinkText = 203,
    CloseText = 34,
  };
  // The colour of the version text.
  static const RGBAi VersionColour;
  // The web site of the Eigen library, opened by its link.
  static const char* const EigenAddress;

  explicit CAboutDialog(CRenderControl* parent);

  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;
  void Paint() override;
};

// Opens the About window under `parent` centred in the GL host's client area with the keyboard
// focus, unless one is open already; returns the open one.
CAboutDialog* OpenAboutDialog(CRenderControl* parent);
