// The skinning node of older preferences files: a file written before -1.3.9.9 hands its joint
// limit to the skin workshop settings; a later file keeps the workshop's own.
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/AppTools.h"
#include "app/tests/PreferencesFileFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "skinning/SkinningPreferences.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/FileVersion.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks which joint limit wins when a preferences file holds both the skinning node and the
// workshop node, and what the skinning node's defaults are. WriteFile saves such a file with two
// different limits and then stamps a version on it. The tests release the loaded preferences
// before writing, so that the next lookup reads the new file. The limit found, 3 or 4, tells which
// node it came from.
class SkinningPreferencesTest : public apptest::PreferencesFileFixture {
 protected:
  // A preferences file of the given version: a workshop node with joint limit 3 and a skinning node
  // with limit 4.
  void WriteFile(short year, short package, short minor, short wip) {
    CFileObject* document = CFileObject::Create_();
    // The document exists just to be saved and is destroyed afterwards, so its changes are kept
    // out of undo.
    document->SetUndoSuspended(true);
    auto* workshop = CSkinWorkshopPreferences::Create_();
    workshop->SetParent(document);
    SetMemberValue(workshop, CSkinWorkshopPreferences::__NbMaxJoints, int32_t{3});
    auto* old = CSkinningPreferences::Create_();
    old->SetParent(document);
    SetMemberValue(old, CSkinningPreferences::__NbMaxJoints, int32_t{4});
    ASSERT_TRUE(document->Save(_path, nullptr, false, false));
    document->Destroy();
    // The version is changed in the finished file, because Save takes no version to write. It has
    // to come after Save, which would otherwise overwrite it.
    pomtest::SetFileVersion(_path, year, package, minor, wip);
  }
};

TEST_F(SkinningPreferencesTest, RegisteredUnderOrderKeySixWithItsDefaultsAndNoPage) {
  const auto& registrations = CPreferences::GetRegistrations();
  // The keys are floats, but 6 is held exactly, so finding it by value works. The count is
  // asserted first because at() throws on a missing key.
  ASSERT_EQ(registrations.count(6.0f), 1u);
  CDataObjectRegBase* registration = registrations.at(6.0f)->GetDataObjectReg();
  EXPECT_EQ(registration, CSkinningPreferences::ClassReg());
  EXPECT_EQ(registration->GetInterfaceInformation(), nullptr);
  const auto* node = CPreferences::Get()->GetPrefNode<CSkinningPreferences>();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLabel().GetId(), 428);
  const CDataObjectBase* base = node;
  EXPECT_EQ(CSkinningPreferences::__NbMaxJoints.Value(base), 2);
  EXPECT_EQ(CSkinningPreferences::__FallOff.Value(base), 4.f);
  EXPECT_FALSE(CSkinningPreferences::__IgnoreLeaves.Value(base));
  EXPECT_TRUE(CSkinningPreferences::__UseHierarchy.Value(base));
}

TEST_F(SkinningPreferencesTest, AnOldFileCarriesItsJointLimitIntoTheWorkshopSettings) {
  struct Case {
    short year, package, minor, wip;
    int32_t expected;
  } const cases[] = {{-1, 3, 9, 8, 4}, {-1, 2, 12, 0, 4}, {-1, 3, 9, 9, 3}, {20, 3, 13, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << "." << c.package << "." << c.minor << "." << c.wip);
    // Drops what the former case loaded. Without it Find could answer from the old preferences and
    // not from the file written next.
    CPreferences::Release();
    WriteFile(c.year, c.package, c.minor, c.wip);
    const CSkinWorkshopPreferences* workshop = CSkinWorkshopPreferences::Find();
    ASSERT_NE(workshop, nullptr);
    EXPECT_EQ(workshop->GetNbMaxJoints(), c.expected);
  }
}

}  // namespace
