#include "objectmodel/Atom.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

class CDataObject;  // only its pointer type is named here

namespace {

TEST(Atom, EmptyNameIsZero) {
  CAtomManager* table = CAtomManager::Get();
  EXPECT_EQ(table->FindAtom(QString()), 0u);
  EXPECT_TRUE(table->GetName(0).isEmpty());
  EXPECT_TRUE(CAtom::NullAtom.IsNull());
}

TEST(Atom, DenseInAllocationOrderAndCaseSensitive) {
  CAtomManager* table = CAtomManager::Get();
  const uint32_t before = table->GetCount();
  const uint32_t a = table->AllocAtom("AtomTest_Name");
  const uint32_t b = table->AllocAtom("atomtest_name");
  EXPECT_EQ(a, before);
  EXPECT_EQ(b, before + 1);
  EXPECT_EQ(table->AllocAtom("AtomTest_Name"), a);
  EXPECT_EQ(table->GetName(a), "AtomTest_Name");
  // Ordering is by allocation, not alphabetical.
  EXPECT_TRUE(CAtom(a) < CAtom(b));
}

TEST(Atom, FindNeverAllocates) {
  CAtomManager* table = CAtomManager::Get();
  const uint32_t before = table->GetCount();
  EXPECT_EQ(table->FindAtom("AtomTest_NeverSeen"), 0u);
  EXPECT_EQ(table->GetCount(), before);
  EXPECT_EQ(table->AllocAtom("AtomTest_NeverSeen"), before);
  EXPECT_EQ(table->FindAtom("AtomTest_NeverSeen"), before);
}

TEST(Atom, NamesOutsideBasicPlaneAreKeptExactly) {
  const QString name = QString::fromUtf8(u8"Os_\U0001F9B4_\u00E9");
  CAtom atom(name);
  EXPECT_EQ(atom.GetName(), name);
  EXPECT_EQ(CAtom(name), atom);
}

TEST(TypeAtom, PortableNames) {
  struct Case {
    const CAtom& atom;
    const char* expected;
  };
  const Case cases[] = {
      {CTypeAtom<QString>::GetAtom(), "class QString"},
      {CTypeAtom<CDataObject*>::GetAtom(), "CDataObject*"},
      {CTypeAtom<int>::GetAtom(), "int"},
      {CTypeAtom<unsigned int>::GetAtom(), "unsigned int"},
      {CTypeAtom<unsigned short>::GetAtom(), "unsigned short"},
      {CTypeAtom<unsigned char>::GetAtom(), "unsigned char"},
      {CTypeAtom<float>::GetAtom(), "float"},
      {CTypeAtom<bool>::GetAtom(), "bool"},
      {CTypeAtom<CAtom>::GetAtom(), "class CAtom"},
      {CTypeAtom<std::vector<CAtom>>::GetAtom(), "class std::vector<class CAtom, std::allocator<class CAtom> >"},
      {CTypeAtom<std::string>::GetAtom(),
       "class std::basic_string<class char, std::char_traits<class char>, std::allocator<class char> >"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.atom.GetName(), QString::fromLatin1(c.expected));
  }
  // The same type always gives the same atom.
  EXPECT_EQ(CTypeAtom<QString>::GetAtom(), CAtom("class QString"));
}

TEST(TypeAtom, PortableTypeNameNormalisesBothStandardLibraries) {
  EXPECT_EQ(PortableTypeName("std::__1::vector<CAtom, std::__1::allocator<CAtom> >"),
            "std::vector<class CAtom, std::allocator<class CAtom> >");
  EXPECT_EQ(PortableTypeName("std::__cxx11::basic_string<char>"), "std::basic_string<class char>");
}

}  // namespace
