#include "objectmodel/Atom.h"

#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <string>
#include <thread>
#include <vector>

class CDataObject;  // only its pointer type is named here

namespace {

TEST(Atom, EmptyNameIsZero) {
  CAtomManager* table = CAtomManager::Get();
  EXPECT_EQ(table->FindAtom(QString()), 0u);
  EXPECT_TRUE(table->GetName(0).isEmpty());
  EXPECT_TRUE(CAtom::NullAtom.IsNull());
}

// A name no earlier test and no earlier repetition of a test has allocated: the table only grows,
// and a test that runs again (--gtest_repeat) must not find its names from the run before.
QString FreshName(const char* stem) {
  static int counter = 0;
  return QStringLiteral("AtomTest_%1_%2").arg(QLatin1String(stem)).arg(++counter);
}

TEST(Atom, DenseInAllocationOrderAndCaseSensitive) {
  CAtomManager* table = CAtomManager::Get();
  const QString name = FreshName("Name");
  const uint32_t before = table->GetCount();
  const uint32_t a = table->AllocAtom(name);
  const uint32_t b = table->AllocAtom(name.toLower());
  EXPECT_EQ(a, before);
  EXPECT_EQ(b, before + 1);
  EXPECT_EQ(table->AllocAtom(name), a);
  EXPECT_EQ(table->GetName(a), name);
  EXPECT_EQ(table->GetName(b), name.toLower());
  EXPECT_EQ(table->GetCount(), before + 2);
  // Ordering is by allocation, not alphabetical.
  EXPECT_TRUE(CAtom(a) < CAtom(b));
}

TEST(Atom, FindNeverAllocates) {
  CAtomManager* table = CAtomManager::Get();
  const QString name = FreshName("NeverSeen");
  const uint32_t before = table->GetCount();
  EXPECT_EQ(table->FindAtom(name), 0u);
  EXPECT_EQ(table->GetCount(), before);
  EXPECT_EQ(table->AllocAtom(name), before);
  EXPECT_EQ(table->FindAtom(name), before);
}

// Commands make atoms on their worker thread while the GUI thread makes and reads others. Threads
// allocate names of their own and names they share, find them and read them back while the table
// grows past several of its blocks; every name must get exactly one identifier.
TEST(Atom, ThreadsAllocateFindAndReadConcurrently) {
  constexpr int kThreads = 6;
  constexpr int kShared = 3000;
  constexpr int kOwn = 3000;
  const QString run = FreshName("Threads");
  CAtomManager* table = CAtomManager::Get();
  const uint32_t before = table->GetCount();
  std::vector<std::vector<uint32_t>> shared(kThreads, std::vector<uint32_t>(kShared));
  std::vector<std::vector<uint32_t>> own(kThreads, std::vector<uint32_t>(kOwn));
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kShared; ++i) {
        // Threads walk the shared names from different ends, so that they race on new ones.
        const int k = t % 2 ? kShared - 1 - i : i;
        const QString name = run + QStringLiteral("_shared_%1").arg(k);
        shared[t][k] = CAtom(name).GetId();
        const QString mine = run + QStringLiteral("_own_%1_%2").arg(t).arg(i);
        own[t][i] = CAtomManager::Get()->AllocAtom(mine);
        if (CAtomManager::Get()->FindAtom(mine) != own[t][i]) ++mismatches[t];
        if (CAtom(shared[t][k]).GetName() != name || CAtom(own[t][i]).GetName() != mine) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<uint32_t> ids;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(shared[t], shared[0]) << "thread " << t << " got other identifiers for the shared names";
    ids.insert(own[t].begin(), own[t].end());
  }
  ids.insert(shared[0].begin(), shared[0].end());
  // Every name got its own identifier, and together they fill the range the table grew by.
  ASSERT_EQ(ids.size(), size_t(kThreads * kOwn + kShared));
  EXPECT_EQ(table->GetCount(), before + ids.size());
  EXPECT_EQ(*ids.begin(), before);
  EXPECT_EQ(*ids.rbegin(), before + ids.size() - 1);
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
      {CTypeAtom<std::vector<CAtom>>::GetAtom(),
       "class std::vector<class CAtom, std::allocator<class CAtom> >"},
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
