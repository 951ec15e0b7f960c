#pragma once
// Factories of the controls of a property page row: each makes one control bound to one member of
// one object under a parent (which owns it). CControlFactory<T> builds T(parent, label, object,
// member); CControlFactoryParam<T, P> keeps a copy of a parameter record and passes it as a fifth
// argument.

#include "app/text/LocalString.h"

class CDataObject;
class CMemberAtomBase;
class CRenderControl;

class CControlFactoryBase {
 public:
  virtual ~CControlFactoryBase() = default;
  // A new control under `parent` (never null).
  virtual CRenderControl* Create(CRenderControl* parent, const CLocalString& label, CDataObject* object,
                                 const CMemberAtomBase& member) = 0;
};

template <class T>
class CControlFactory : public CControlFactoryBase {
 public:
  CRenderControl* Create(CRenderControl* parent, const CLocalString& label, CDataObject* object,
                         const CMemberAtomBase& member) override {
    return new T(parent, label, object, member);
  }
};

template <class T, class P>
class CControlFactoryParam : public CControlFactoryBase {
 public:
  explicit CControlFactoryParam(const P& parameter) : _parameter(new P(parameter)) {}
  ~CControlFactoryParam() override { delete _parameter; }
  CControlFactoryParam(const CControlFactoryParam&) = delete;
  CControlFactoryParam& operator=(const CControlFactoryParam&) = delete;

  CRenderControl* Create(CRenderControl* parent, const CLocalString& label, CDataObject* object,
                         const CMemberAtomBase& member) override {
    return new T(parent, label, object, member, *_parameter);
  }

 private:
  P* _parameter;
};
