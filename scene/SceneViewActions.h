#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Makes an animation its character's current animation. Parameters: the character and the
// animation, both `CDataObject*` (the application core knows them as data objects). Nothing when
// the first is not a character or the second is neither an animation nor null.
class CActionSetCurrentAnim : public CUserAction {
  POM_USER_ACTION(CActionSetCurrentAnim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Switches the view layout of the current document's scene. Parameter: the layout (`unsigned char`).
class CActionToggleLayout : public CUserAction {
  POM_USER_ACTION(CActionToggleLayout)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The layout switch itself, also called directly by the view commands: the single-view layout 0
  // keeps the camera of the view that had the focus, every other layout gets camera index -1.
  // Nothing without a current document or scene, or for a layout above CScene::LayoutFourViews.
  static void ToggleLayout(unsigned char layout);
};
