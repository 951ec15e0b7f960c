/*
 * Registers the folder class and its one member, and sends changes of that member through its
 * descriptor, even during construction.
 */
#include "objectmodel/Dummy.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CDummy, CDataObject, "Folder", 0, "");
POM_MEMBER(CDummy, Opened, _opened, CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);

CDummy::CDummy() {
  SetOpened(false);
}

void CDummy::SetOpened(bool opened) {
  SetMemberValue(this, __Opened, opened);
}
