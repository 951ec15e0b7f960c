#pragma once
// Integer edit over T (int, unsigned int, unsigned short) bound to one member of one data object;
// writes through CUserActionEditInt<T> when the object belongs to a scene. Without an object it
// shows no value, is disabled and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/edits/RenderIntEditBase.h"

template <class T>
struct CRenderIntEditDataParam;

template <class T>
class CRenderIntEditData : public CRenderIntEditBase<T>, public CRefOwner {
 public:
  // The interface text font, the parameter's range, framed, right-aligned, six font heights wide.
  CRenderIntEditData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                     const CMemberAtomBase& member, const CRenderIntEditDataParam<T>& param);

  int ReadValue(T* out) const override;
  void WriteValue(T value) override;
  virtual void ExecuteAction(T value);

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 protected:
  CBoundMember _bound;
};

extern template class CRenderIntEditData<int>;
extern template class CRenderIntEditData<unsigned int>;
extern template class CRenderIntEditData<unsigned short>;
