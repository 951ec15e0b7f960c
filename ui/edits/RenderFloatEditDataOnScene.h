#pragma once
// Float edit of a member of the current document's scene: bound to the member of the given member's
// name on that scene (a descriptor of any class with that name serves), following the current
// document, written through CUserActionEditFloatOnScene.

#include "ui/edits/RenderFloatEditData.h"

class CRenderFloatEditDataOnScene : public CRenderFloatEditData {
 public:
  // `object` is ignored in both forms.
  CRenderFloatEditDataOnScene(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                              const CMemberAtomBase& member, CRenderingFont* font, unsigned flags);
  CRenderFloatEditDataOnScene(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                              const CMemberAtomBase& member, const CRenderFloatEditDataParam& param);

  void ExecuteAction(float value) override;
  // Rebinds when the current document's scene changed.
  void OnRefresh() override;
};
