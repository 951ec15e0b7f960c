// Keys and tangent lists as values: defaults, copies and the names they are stored under.

#include "animation/AnimTrackBase.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListMRS.h"
#include "animation/TangentInfoMRS.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SmartPointer.h"
#include "objectmodel/SmartStructReg.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class KeyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { keymathtest::PrepareAdapters(); }
};

CKeyMRS* NewKey() {
  return static_cast<CKeyMRS*>(CKeyMRS::SmartStructReg()->CreateValue());
}

const CMRSKey kValue(Vec3f(1.f, -2.f, 3.5f), Quatf(0.f, 1.f, 0.f, 0.f), Vec3f(2.f, 2.f, 0.5f));

TEST_F(KeyTest, TangentModesDefaultToUnifiedSplineOnNineChannels) {
  const CTangentInfo info;
  EXPECT_EQ(info.TangentMode, 0x100u);
  EXPECT_EQ(info.GetInType(), CTangentInfo::Spline);
  EXPECT_EQ(info.GetOutType(), CTangentInfo::Spline);
  EXPECT_TRUE(info.IsUnified());

  CTangentInfo edited;
  edited.SetType(CTangentInfo::Clamped, true);
  edited.SetType(0x1F, false);  // only the low four bits count
  edited.SetUnified(false);
  EXPECT_EQ(edited.TangentMode, 0xF3u);

  CSmartPointer<CTangentInfoListBase> list(
      static_cast<CTangentInfoListBase*>(CTangentInfoListMRS::SmartStructReg()->CreateValue()));
  ASSERT_EQ(list->GetChannelCount(), 9u);
  for (const CTangentInfo& channel : list->TangentInfoChannels) EXPECT_EQ(channel.TangentMode, 0x100u);
  list->TangentInfoChannels[4].SetType(CTangentInfo::Stepped, false);
  // A copy keeps the class and the modes.
  CSmartPointer<CTangentInfoListBase> copy(list);
  EXPECT_EQ(copy->SmartStructRegVirtual(), CTangentInfoListMRS::SmartStructReg());
  EXPECT_EQ(copy->TangentInfoChannels[4].TangentMode, 0x150u);
}

// Copy construction keeps only the id; assignment and CreateCopy keep value and references.
TEST_F(KeyTest, CopyConstructionKeepsOnlyTheId) {
  CSmartPointer<CKeyBase> key(NewKey());
  auto* source = static_cast<CKeyMRS*>(key.Get());
  // Pointers made by a registration are taken as the pointer's class: the base part comes first.
  EXPECT_EQ(static_cast<void*>(key.Get()), static_cast<void*>(source));
  EXPECT_EQ(source->GetKeyId(), CKeyBase::NoKeyId);
  source->SetKeyId(12);
  source->SetMRS(kValue);

  const CKeyMRS constructed(*source);
  EXPECT_EQ(constructed.GetKeyId(), 12);
  EXPECT_TRUE(CMRSKey::IsEqual(constructed.GetMRS(), CMRSKey()));

  CKeyMRS assigned;
  assigned = *source;
  EXPECT_EQ(assigned.GetKeyId(), 12);
  EXPECT_TRUE(CMRSKey::IsEqual(assigned.GetMRS(), kValue));

  CSmartPointer<CKeyBase> copy(key);
  ASSERT_EQ(copy->SmartStructRegVirtual(), CKeyMRS::SmartStructReg());
  EXPECT_NE(copy.Get(), key.Get());
  EXPECT_EQ(copy->GetKeyId(), 12);
  EXPECT_TRUE(CMRSKey::IsEqual(static_cast<CKeyMRS*>(copy.Get())->GetMRS(), kValue));
}

// A pass over many keys (the conversion to a new reference pose) reads each key's class pointer and
// value: in a pooled key both lie in its first 64-byte line, so each key costs one line.
TEST_F(KeyTest, ClassPointerAndValueShareThePooledKeysFirstCacheLine) {
  CSmartPointer<CKeyBase> key(NewKey());
  const auto start = reinterpret_cast<uintptr_t>(key.Get());
  const auto value = reinterpret_cast<uintptr_t>(&static_cast<CKeyMRS*>(key.Get())->MRS());
  EXPECT_EQ(start % 64, 0u);
  EXPECT_LE(value + sizeof(CMRSKey) - start, 64u);
}

// The stored names a document's class table records for keys, tangent lists and track lists.
TEST_F(KeyTest, StoredUnderTheirNames) {
  struct Case {
    const CMemberAtomBase* member;
    const char* storedType;
  };
  const Case cases[] = {
      {&CKeyMRS::__Key, "CMRSKey"},
      {&CTangentInfo::__TangentMode, "uint"},
      {&CTangentInfoListBase::__TangentInfoChannels, "vector<CTangentInfo>"},
      {&CMRSTangentInfo::__TangentInfo, "Tuple<CTangentInfo,9>"},
      {&CAnimTrackBase::__KeyList, "vector<Key>"},
      {&CAnimTrackBase::__TInList, "vector<Key>"},
      {&CAnimTrackBase::__TOutList, "vector<Key>"},
      {&CAnimTrackBase::__TangentInfoArray, "vector<TangentInfoList>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member->GetName().toStdString());
    ASSERT_NE(c.member->GetSerializer(), nullptr);
    EXPECT_EQ(c.member->GetSerializer()->GetNameAtom().GetName(), QString::fromLatin1(c.storedType));
  }
  const std::vector<CMemberAtomBase*>& members = CKeyMRS::SmartStructReg()->GetOwnMembers();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1]->GetName(), QStringLiteral("Space"));
  EXPECT_EQ(members[2]->GetName(), QStringLiteral("TrackMRS"));
  EXPECT_EQ(CKeyMRS::SmartStructReg()->GetParent(), CKeyBase::SmartStructReg());
  EXPECT_EQ(CTangentInfoListMRS::SmartStructReg()->GetParent(), CTangentInfoListBase::SmartStructReg());
}

}  // namespace
