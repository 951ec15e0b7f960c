/*
 * Gives dialogs a common frame, font and row height, and creates their labels, links and input
 * fields. RowHeight() derives one height from the font, and the creating functions use it, so that
 * controls placed side by side line up. Those functions set sizes only and return the new control;
 * placing it is left to the caller.
 */
#include "online/internal/HostingDialogLayout.h"

#include "app/text/LocalString.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/GenericDialog.h"

#include <algorithm>

namespace hostingdialog {

namespace {
// Used both to draw the texts and to measure the row in RowHeight(), so the two stay matched.
constexpr int kInterfaceFont = 3;
}  // namespace

void Frame(CGenericDialog* dialog, int width, int height) {
  dialog->ResizeWindow(width, height);
  dialog->ModifyDialogStyle(CRenderDialog::DialogCloseButton | CRenderDialog::DialogActivationOnlyToFront |
                                CRenderDialog::DialogFixedPosition,
                            CRenderDialog::DialogFoldable);
}

CRenderText* Label(CGenericDialog* dialog, unsigned id) {
  auto* label = new CRenderText(dialog, CLocalString(id), CHostServices::GetFont(kInterfaceFont),
                                CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorHighlight,
                                CRenderEngine::RenderTextOffset);
  label->ModifyStyle(CRenderText::StyleTransparent, 0);
  // A row high, so that the text, centred in it, keeps its descenders.
  label->ResizeWindow(label->GetLocalRect().Width(), std::max(label->GetLocalRect().Height(), RowHeight()));
  return label;
}

CRenderText* Link(CGenericDialog* dialog, unsigned id) {
  auto* link = new CRenderText(dialog, CLocalString(id), CHostServices::GetFont(kInterfaceFont), LinkColour,
                               CInterfaceDrawEngine::colorHighlight, CRenderEngine::RenderTextOffset);
  link->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
  link->ResizeWindow(link->GetLocalRect().Width(), std::max(link->GetLocalRect().Height(), RowHeight()));
  return link;
}

// A `hint` of 0 means none and gives an empty text, so 0 cannot serve as the identifier of a real
// hint.
CRenderStringEdit* Field(CGenericDialog* dialog, unsigned id, unsigned maxLength, unsigned hint, int width) {
  auto* field = new CRenderStringEdit(dialog, CLocalString(id), CHostServices::GetFont(kInterfaceFont),
                                      CRenderEdit::EditFramed, maxLength,
                                      hint ? QString(CLocalString(hint)) : QString());
  field->ResizeWindow(width, RowHeight());
  return field;
}

int RowHeight() {
  // Six more than the font's height, but not below 18: a font height of 10 gives 18, one of 14
  // gives 20.
  return std::max(18, CHostServices::GetFontHeight(kInterfaceFont) + 6);
}

}  // namespace hostingdialog
