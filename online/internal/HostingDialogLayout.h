#pragma once
// What the two hosting windows share: their frame, labels, links and fields.

#include "objectmodel/Colors.h"

class CGenericDialog;
class CRenderStringEdit;
class CRenderText;

namespace hostingdialog {

constexpr int Margin = 12;
// The links' colour.
const RGBAi LinkColour{26, 170, 217, 255};

// Sizes the dialog, gives it a close button and a fixed place, no fold.
void Frame(CGenericDialog* dialog, int width, int height);
// A transparent label in the interface font showing the text of `id`.
CRenderText* Label(CGenericDialog* dialog, unsigned id);
// A link showing the text of `id`; a click reports `id` to the dialog.
CRenderText* Link(CGenericDialog* dialog, unsigned id);
// A framed single-line field named `id`, `width` wide, at most `maxLength` characters, whose hint
// is the text of `hint` (none for 0).
CRenderStringEdit* Field(CGenericDialog* dialog, unsigned id, unsigned maxLength, unsigned hint, int width);
// The height of a field row.
int RowHeight();

}  // namespace hostingdialog
