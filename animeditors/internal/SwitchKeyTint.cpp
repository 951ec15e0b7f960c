/*
 * Chooses a sign's colour by asking the stack about each selected controller in turn; the first
 * one that switches at the frame settles it, and null entries are skipped.
 */
#include "animeditors/internal/SwitchKeyTint.h"

#include "animation/AnimStack.h"
#include "animeditors/StackDrawing.h"
#include "animation/SpaceSwitchingDialog.h"

#include <vector>

namespace animeditors {

RGBAi SwitchSignTint(const CAnimStack& stack, int frame, const RGBAi& textColor) {
  std::vector<CObject3D*> controllers;
  CSpaceSwitchingDialog::GetSelectedControllersOfCurrentCharacter(controllers);
  for (CObject3D* controller : controllers)
    if (controller && stack.IsASwitchKey(frame, controller)) return textColor;
  return StackDrawing::UnswitchedKeyGrey;
}

}  // namespace animeditors
