#pragma once
// Radio group head that keeps the selected index in an unsigned 8-bit member of a data object,
// written through an accessor. Without its object it reports 0 and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/buttons/RenderRadioButton.h"

class CRenderRadioButtonData : public CRenderRadioButton, public CRefOwner {
 public:
  CRenderRadioButtonData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                         const CMemberAtomBase& member);

  // A whole group of `count` buttons under `parent`: the head named `name`, then buttons named by
  // the following text identifiers. The caller positions them.
  static CRenderRadioButtonData* BuildRadioButton(CRenderControl* parent, const CLocalString& name,
                                                  CDataObject* object, const CMemberAtomBase& member,
                                                  unsigned char count);

  unsigned char GetValue() override;
  void SetValue(unsigned char value) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefresh() override;

 private:
  CBoundMember _bound;
  // A change notice from another thread, turned into a repaint on the GUI thread.
  std::atomic<bool> _stale{false};
};
