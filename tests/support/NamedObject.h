#pragma once

#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"

#include <QString>

namespace pomtest {

// A new data object of class T named `name` under `parent`, through the undoable
// reparent.
template <class T>
T* MakeNamed(const QString& name, CDataObject* parent) {
  T* object = T::Create_();
  object->SetName(CAtom(name));
  object->SetParent(parent);
  return object;
}

template <class T>
T* MakeNamed(const char* name, CDataObject* parent) {
  return MakeNamed<T>(QString::fromUtf8(name), parent);
}

}  // namespace pomtest
