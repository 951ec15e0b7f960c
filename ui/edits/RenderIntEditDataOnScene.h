#pragma once
// Unsigned integer edit of a member of the current document's scene: bound to the member of the
// given member's name on that scene (a descriptor of any class with that name serves), following
// the current document, written through CUserActionEditIntOnScene<unsigned int>.

#include "ui/edits/RenderIntEditData.h"

class CRenderIntEditDataOnScene : public CRenderIntEditData<unsigned int> {
 public:
  // `object` is ignored.
  CRenderIntEditDataOnScene(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                            const CMemberAtomBase& member,
                            const CRenderIntEditDataParam<unsigned int>& param);

  void ExecuteAction(unsigned int value) override;
  // Rebinds when the current document's scene changed.
  void OnRefresh() override;
};
