#pragma once
// Text combos whose items are interface texts and whose selection is a 32-bit integer member of a
// data object (the item index): written through CUserActionEditInt<int> when the object belongs to
// a scene, through an accessor otherwise. CRenderComboTextDataOnScene binds to the member of that
// name on the current document's scene and follows the current document. Without an object the
// combo shows no item and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/controls/RenderComboText.h"

#include <vector>

class CUserActionInfoBase;

// The interface text identifiers of a combo's items.
struct CRenderComboTextDataParam {
  // `count` further unsigned identifiers, e.g. (2, 1261, 1262).
  explicit CRenderComboTextDataParam(unsigned count, ...);
  std::vector<unsigned> ids;
};

class CRenderComboTextData : public CRenderComboText, public CRefOwner {
 public:
  // `items` is kept by address: the caller keeps it alive as long as the combo.
  CRenderComboTextData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                       const CMemberAtomBase& member, const CRenderComboTextDataParam& items);

  void GetString(unsigned index, QString& text) const override;
  int GetCount() override { return int(_items->ids.size()); }
  // The member as the selection (-1 without an object).
  void RefreshValue() override;
  void WriteValue() override;
  // The edit command used when the object belongs to a scene.
  virtual const CUserActionInfoBase& EditAction() const;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 protected:
  CBoundMember _bound;

 private:
  const CRenderComboTextDataParam* _items;
};

class CRenderComboTextDataOnScene : public CRenderComboTextData {
 public:
  // `object` is ignored.
  CRenderComboTextDataOnScene(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                              const CMemberAtomBase& member, const CRenderComboTextDataParam& items);

  const CUserActionInfoBase& EditAction() const override;
  // Rebinds when the current document's scene changed.
  void OnRefresh() override;
};
