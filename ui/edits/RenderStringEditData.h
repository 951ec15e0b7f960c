#pragma once
// Name edit bound to an atom member of one data object: shows the atom's name and writes the
// interned text through CUserActionEditString (a renamed object keeps a unique name among its
// siblings). An object's "Name" is read-only (shown, disabled) while the object's "Flags" member
// has bit 0x10. Without an object it shows nothing, is disabled and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/controls/RenderEdit.h"

class CRenderStringEditData : public CRenderEdit, public CRefOwner {
 public:
  enum EValueState { ValueEditable = 0, ValueNone = 1, ValueReadOnly = 2 };
  static constexpr unsigned FlagNameLocked = 0x10;

  // The interface text font, framed, the engine's string-edit width.
  CRenderStringEditData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                        const CMemberAtomBase& member);

  int ReadValue(CAtom* out) const;
  void WriteValue(const CAtom& value);

  void ValidateValue(bool force) override;
  void RefreshValue() override;
  QString GetToolTipText(unsigned) override;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  CBoundMember _bound;
};
