// The IK preference node of older preferences files and its hand-over to the skeleton preferences:
// a file written before 19.4.6.9 gives the skeleton node the IK node's eight values; a later file
// keeps the skeleton node's own.
#include "app/preferences/IKPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkeletonPreferences.h"
#include "app/services/AppTools.h"
#include "app/tests/PreferencesFileFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/FileVersion.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Member = CMemberStructAtom<float>;

// The eight values in stored order, under their names on each node.
struct Value {
  const Member* ik;
  const Member* skeleton;
  float stored;
};
const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {&CIKPreferences::__TargetRenderSize, &CSkeletonPreferences::__TargetRenderSize, 7.5f},
      {&CIKPreferences::__BankAngleMax, &CSkeletonPreferences::__BankAngleMax, 40.f},
      {&CIKPreferences::__TwistAngleMax, &CSkeletonPreferences::__TwistAngleMax, 50.f},
      {&CIKPreferences::__RollAngleBackMax, &CSkeletonPreferences::__RollAngleBackMax, 35.f},
      {&CIKPreferences::__RollAnglePreMax, &CSkeletonPreferences::__RollAnglePreMax, 55.f},
      {&CIKPreferences::__RollAngleToesMax, &CSkeletonPreferences::__RollAngleToesMax, 70.f},
      {&CIKPreferences::__RollAngleFullMax, &CSkeletonPreferences::__RollAngleFullMax, 88.f},
      {&CIKPreferences::__SnapAngleThreshold, &CSkeletonPreferences::__SnapAngleThreshold, 4.f},
  };
  return values;
}

float Read(const CDataObject* node, const Member& member) {
  return member.Value(static_cast<const CDataObjectBase*>(node));
}

class IKPreferencesTest : public apptest::PreferencesFileFixture {
 protected:
  // Writes a preferences file of version `year`.`package`.`minor`.`wip` holding a skeleton node
  // whose limits are all 1 and, with `withIK`, an IK node holding the stored values.
  void WriteFile(short year, short package, short minor, short wip, bool withIK) {
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    if (withIK) {
      auto* ik = CIKPreferences::Create_();
      ik->SetParent(document);
      for (const Value& value : Values()) SetMemberValue(ik, *value.ik, value.stored);
    }
    auto* skeleton = CSkeletonPreferences::Create_();
    skeleton->SetParent(document);
    for (const Value& value : Values()) SetMemberValue(skeleton, *value.skeleton, 1.f);
    ASSERT_TRUE(document->Save(_path, nullptr, false, false));
    document->Destroy();
    pomtest::SetFileVersion(_path, year, package, minor, wip);
  }
};

TEST_F(IKPreferencesTest, RegisteredUnderOrderKeyThreeWithoutAPage) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(3.0f), 1u);
  CDataObjectRegBase* registration = registrations.at(3.0f)->GetDataObjectReg();
  EXPECT_EQ(registration, CIKPreferences::ClassReg());
  EXPECT_EQ(registration->GetTypeAtom().GetName(), QStringLiteral("class CIKPreferences"));
  EXPECT_EQ(registration->GetInterfaceInformation(), nullptr);
  const auto* node = CPreferences::Get()->GetPrefNode<CIKPreferences>();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLabel().GetId(), 419);
  for (const Value& value : Values()) EXPECT_EQ(Read(node, *value.ik), 0.f);
}

TEST_F(IKPreferencesTest, AFileOlderThan19_4_6_9HandsItsIKValuesToTheSkeletonNode) {
  struct Case {
    short year, package, minor, wip;
    bool withIK;
    bool handedOver;
  } const cases[] = {
      {19, 4, 6, 8, true, true},   {18, 9, 9, 0, true, true},   {19, 4, 6, 9, true, false},
      {20, 3, 13, 0, true, false}, {19, 4, 6, 8, false, false},  // no IK node: the skeleton node keeps its
                                                                 // own values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << "." << c.package << "." << c.minor << "." << c.wip
                                      << (c.withIK ? " with" : " without") << " an IK node");
    CPreferences::Release();
    WriteFile(c.year, c.package, c.minor, c.wip, c.withIK);
    const CSkeletonPreferences* skeleton = CSkeletonPreferences::Find();
    ASSERT_NE(skeleton, nullptr);
    for (const Value& value : Values()) {
      SCOPED_TRACE(value.skeleton->GetName().toStdString());
      EXPECT_EQ(Read(skeleton, *value.skeleton), c.handedOver ? value.stored : 1.f);
    }
    // The IK node still carries what the file stored.
    const auto* ik = CPreferences::Get()->GetPrefNode<CIKPreferences>();
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(Read(ik, CIKPreferences::__RollAngleFullMax), c.withIK ? 88.f : 0.f);
  }
}

}  // namespace
