#include "app/services/ServiceBase.h"
#include "app/services/ServiceBaseInfoBase.h"
#include "app/services/ServiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every hook call of every test service, in order: "<service> before", "<service> end <doc>", ...
std::vector<std::string> gCalls;
int gLiveServices = 0;

class CRecordingService : public CServiceBase {
 public:
  explicit CRecordingService(std::string name) : _name(std::move(name)) { ++gLiveServices; }
  ~CRecordingService() override { --gLiveServices; }
  void OnBeforeAction() override { gCalls.push_back(_name + " before"); }
  void OnEndAction(CFileObject* document) override {
    gCalls.push_back(_name + " end " + std::to_string(reinterpret_cast<uintptr_t>(document)));
  }
  void OnFinalizeAction() override { gCalls.push_back(_name + " finalize"); }

 private:
  std::string _name;
};

class CRecordingServiceInfo : public CServiceBaseInfoBase {
 public:
  explicit CRecordingServiceInfo(std::string name) : _name(std::move(name)) {}
  CServiceBase* CreateService() const override { return new CRecordingService(_name); }

 private:
  std::string _name;
};

// A service that keeps the base's empty before and finalize hooks.
class CEndOnlyService : public CServiceBase {
 public:
  void OnEndAction(CFileObject*) override { gCalls.push_back("end-only end"); }
};
class CEndOnlyServiceInfo : public CServiceBaseInfoBase {
 public:
  CServiceBase* CreateService() const override { return new CEndOnlyService; }
};

// Each test starts from a fresh manager that holds only the test's own registrations: the
// application's real services need a running application and must not be created here.
class ServiceManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    CServiceManager::Release();
    gCalls.clear();
    gLiveServices = 0;
  }
  void TearDown() override { CServiceManager::Release(); }
};

// The manager orders services by their registration's address; this gives the expected names in
// that order.
std::vector<std::string> NamesInAddressOrder(std::vector<std::pair<const void*, std::string>> entries,
                                             const std::string& suffix) {
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (auto& entry : entries) names.push_back(entry.second + suffix);
  return names;
}

TEST_F(ServiceManagerTest, HooksReachNoServiceBeforeInitialisation) {
  CRecordingServiceInfo info("a");
  CServiceManager* manager = CServiceManager::Get();
  manager->OnBeforeAction();
  manager->OnEndAction(nullptr);
  manager->OnFinalizeAction();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gLiveServices, 0);
}

TEST_F(ServiceManagerTest, ActionAndDragCallCounts) {
  auto a = std::make_unique<CRecordingServiceInfo>("a");
  auto b = std::make_unique<CRecordingServiceInfo>("b");
  CServiceManager* manager = CServiceManager::Get();
  manager->InitServices();
  EXPECT_EQ(gLiveServices, 2);
  const auto order = [&](const std::string& suffix) {
    return NamesInAddressOrder({{a.get(), "a"}, {b.get(), "b"}}, suffix);
  };

  // An ordinary action: one before and one finalize per service, in registration order, no end.
  manager->OnBeforeAction();
  manager->OnFinalizeAction();
  std::vector<std::string> expected = order(" before");
  for (const std::string& call : order(" finalize")) expected.push_back(call);
  EXPECT_EQ(gCalls, expected);

  // A drag of three steps over two open documents.
  gCalls.clear();
  auto* doc1 = reinterpret_cast<CFileObject*>(uintptr_t(0x10));
  auto* doc2 = reinterpret_cast<CFileObject*>(uintptr_t(0x20));
  manager->OnBeforeAction();
  for (int step = 0; step < 3; ++step)
    for (CFileObject* doc : {doc1, doc2}) manager->OnEndAction(doc);
  manager->OnFinalizeAction();
  expected = order(" before");
  for (int step = 0; step < 3; ++step)
    for (const char* doc : {" end 16", " end 32"})
      for (const std::string& call : order(doc)) expected.push_back(call);
  for (const std::string& call : order(" finalize")) expected.push_back(call);
  EXPECT_EQ(gCalls, expected);
}

TEST_F(ServiceManagerTest, BaseHooksDoNothingAndOnlyEndIsRequired) {
  CEndOnlyServiceInfo info;
  CServiceManager* manager = CServiceManager::Get();
  manager->InitServices();
  manager->OnBeforeAction();
  manager->OnEndAction(nullptr);
  manager->OnFinalizeAction();
  EXPECT_EQ(gCalls, std::vector<std::string>{"end-only end"});
}

TEST_F(ServiceManagerTest, ServicesLiveFromInitialisationToRelease) {
  auto a = std::make_unique<CRecordingServiceInfo>("a");
  CServiceManager* manager = CServiceManager::Get();
  manager->InitServices();
  manager->InitServices();
  EXPECT_EQ(gLiveServices, 1) << "a second initialisation keeps the services it made";

  // Registering again drops (and destroys) the service until services are initialised anew.
  manager->RegisterService(a.get());
  EXPECT_EQ(gLiveServices, 0);
  manager->OnBeforeAction();
  EXPECT_TRUE(gCalls.empty());
  manager->InitServices();
  EXPECT_EQ(gLiveServices, 1);

  // A registration that goes away takes its service with it.
  auto b = std::make_unique<CRecordingServiceInfo>("b");
  manager->InitServices();
  EXPECT_EQ(gLiveServices, 2);
  b.reset();
  EXPECT_EQ(gLiveServices, 1);
  manager->OnBeforeAction();
  EXPECT_EQ(gCalls, std::vector<std::string>{"a before"});

  CServiceManager::Release();
  EXPECT_EQ(gLiveServices, 0);
  EXPECT_EQ(CServiceManager::GetOrNot(), nullptr);
  a.reset();  // the registration outlives the manager without harm
}

}  // namespace
