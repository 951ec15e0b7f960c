#pragma once
// The welcome dialog shown at start-up: the maker's banner and logo, links to the manual, the
// tutorial videos, the forum and the maker's site, links that open the sample characters' scenes
// (greyed, taking no click, while their scene is not installed),
// and a check box bound to the general preference "SkipWelcomeWindow". It is centred on the main
// window with the same saved position in both interface contexts, also after a drag. Only its
// close button closes it. GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderCheckBoxData;

class CWelcomeDialog : public CGenericDialog {
 public:
  static CDialogReg<CWelcomeDialog> DialogReg;
  // Link identifiers: web pages, then the sample scenes.
  enum : unsigned { LinkManual = 821, LinkTutorials = 827, LinkForum = 816, LinkHome = 828 };
  static const unsigned SampleLinks[5];

  explicit CWelcomeDialog(CRenderControl* parent);

  // The title buttons only: the window keeps its fixed size and layout (no placement table).
  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;
  void OnLoseCapture() override;

  CRenderCheckBoxData* GetSkipBox() const { return _skip; }

  // The sample scene a link opens: <public documents>/Templates/<file>.pom when it exists, else the
  // same file in the resource folder's Templates/ when it exists there (the build writes Nilo.pom and
  // Oskar.pom), else the first; empty for another id.
  static QString SamplePath(unsigned id);
  // The web address a link opens; empty for another id.
  static QString LinkAddress(unsigned id);

 private:
  CRenderCheckBoxData* _skip;
};

// Creates the welcome dialog under `root`, centres it on the main window, stores that position in
// both interface contexts and gives it the keyboard focus.
CWelcomeDialog* OpenWelcomeDialog(CRenderControl* root);
