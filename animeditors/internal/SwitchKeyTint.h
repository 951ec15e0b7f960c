#pragma once

#include "objectmodel/Colors.h"

class CAnimStack;

namespace animeditors {

// Tint of a switch key's sign in the editors: `textColor` when a selected controller of the
// current character changes its space at `frame` in `stack`, so the user sees which switches are
// theirs; the grey of other layers' switches otherwise (also with nothing selected).
RGBAi SwitchSignTint(const CAnimStack& stack, int frame, const RGBAi& textColor);

}  // namespace animeditors
