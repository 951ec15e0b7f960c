/*
 * Checks what CDummy registers, a plain object displayed as "Folder" with no icon name, and that
 * its opened state starts false and survives a copy together with the name.
 */
#include "ObjectModelTestClasses.h"

#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectIcon.h"

namespace {

class Folder : public ObjectModelTest {};

TEST_F(Folder, RegistrationAndDefaults) {
  CDataObjectRegBase* registration = CDummy::ClassReg();
  EXPECT_EQ(registration->GetDisplayName(), "Folder");
  EXPECT_EQ(registration->GetFlags(), 0u);
  EXPECT_EQ(registration->GetParent(), CDataObject::ClassReg());
  EXPECT_EQ(registration->GetTypeAtom().GetName(), "class CDummy");
  EXPECT_TRUE(registration->GetIcon()->GetName().isEmpty());
  EXPECT_EQ(CDummy::__Opened.GetFlags(), 0x05u);

  CDummy* folder = CDummy::Create_();
  EXPECT_FALSE(folder->IsOpened());
  EXPECT_EQ(folder->GetName(), CAtom("Default name"));
  folder->Destroy();
}

TEST_F(Folder, CopyKeepsOpenedAndName) {
  CDummy* folder = Make<CDummy>("Animations");
  folder->SetOpened(true);
  // Goes through the registration, not CopyHierarchy: the name comes over without a number, and
  // the test destroys the copy itself.
  auto* copy = static_cast<CDummy*>(CDummy::ClassReg()->CreateCopy(folder));
  EXPECT_TRUE(copy->IsOpened());
  EXPECT_EQ(copy->GetName(), CAtom("Animations"));
  copy->Destroy();
}

}  // namespace
