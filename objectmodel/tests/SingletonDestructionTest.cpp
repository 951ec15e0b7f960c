#include "objectmodel/SingletonDestruction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

template <int N>
struct Probe {
  static Probe* _Instance;
  static Probe* Get() { return _Instance ? _Instance : (_Instance = new Probe); }
  static Probe* GetOrNot() { return _Instance; }
  static void Release() {
    if (_Instance) Journal().push_back("destroy " + std::to_string(N));
    delete _Instance;
    _Instance = nullptr;
  }
  void OnDestroyMessage() { Journal().push_back("message " + std::to_string(N)); }
};
template <int N>
Probe<N>* Probe<N>::_Instance = nullptr;

// Registers probe destructors, runs DestroyAll and exits 0 when the order was right.
[[noreturn]] void RunDestroyAllAndExit() {
  LastSingletonDestructor<Probe<0>> last;
  SingletonDestructorMsg<Probe<1>> first;
  SingletonDestructor<Probe<2>> neverCreated;
  SingletonDestructorMsg<Probe<3>> third;
  Probe<0>::Get();
  Probe<1>::Get();
  Probe<3>::Get();
  SingletonDestructionManager::DestroyAll();
  const std::vector<std::string> expected = {"message 1", "message 3", "destroy 1", "destroy 3", "destroy 0"};
  const bool ok = Journal() == expected && !Probe<0>::GetOrNot() && !Probe<3>::GetOrNot() &&
                  !SingletonDestructionManager::GetOrNot();
  std::_Exit(ok ? 0 : 1);
}

// DestroyAll frees the process-wide manager, so the test runs it in a freshly started child
// process (the "threadsafe" style re-executes the test binary), untouched by earlier tests.
TEST(SingletonDestruction, MessagesFirstThenRegistrationOrderThenLast) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunDestroyAllAndExit(), testing::ExitedWithCode(0), "");
}

}  // namespace
