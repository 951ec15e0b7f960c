#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/Subscription.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A subscriber with one subscription; what it does when called is set by the test.
class CListener {
 public:
  CListener(const char* atom, std::vector<std::string>* log, std::string name)
      : subscription(CAtom(atom), this, &CListener::OnNotify), _log(log), _name(std::move(name)) {}
  void OnNotify() {
    _log->push_back(_name);
    if (action) action();
  }

  CSubscription<CListener> subscription;
  std::function<void()> action;

 private:
  std::vector<std::string>* _log;
  std::string _name;
};

class NotifyDispatcher : public testing::Test {
 protected:
  // Each test starts with a fresh bus.
  void SetUp() override { CNotifyDispatcher::Release(); }
  void TearDown() override { CNotifyDispatcher::Release(); }
  std::vector<std::string> log;
};

TEST_F(NotifyDispatcher, SendCallsSubscribersInOrder) {
  EXPECT_FALSE(CNotifyDispatcher::Get()->Send(CAtom("Nobody Listens")));
  CListener first("Test Event", &log, "first"), second("Test Event", &log, "second");
  CListener other("Other Event", &log, "other");
  EXPECT_TRUE(CNotifyDispatcher::Get()->Send(CAtom("Test Event")));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

  // A disabled subscription is not called and does not count as reacting.
  log.clear();
  first.subscription.SetEnabled(false);
  second.subscription.SetEnabled(false);
  EXPECT_FALSE(CNotifyDispatcher::Get()->Send(CAtom("Test Event")));
  EXPECT_TRUE(log.empty());
}

TEST_F(NotifyDispatcher, SubscriptionChangesDuringASend) {
  auto second = std::make_unique<CListener>("Test Event", &log, "second");
  std::unique_ptr<CListener> late;
  CListener first("Test Event", &log, "first");  // subscribed after `second`
  second->action = [&] {
    // Unsubscribes a later entry and subscribes a new one: neither is called by this send.
    CNotifyDispatcher::Get()->Unsubscribe(&first.subscription);
    late = std::make_unique<CListener>("Test Event", &log, "late");
  };
  CNotifyDispatcher::Get()->Send(CAtom("Test Event"));
  EXPECT_EQ(log, std::vector<std::string>{"second"});
  second->action = nullptr;
  log.clear();
  CNotifyDispatcher::Get()->Send(CAtom("Test Event"));
  EXPECT_EQ(log, (std::vector<std::string>{"second", "late"}));

  // A subscriber destroying itself while called.
  log.clear();
  second->action = [&] { second.reset(); };
  CNotifyDispatcher::Get()->Send(CAtom("Test Event"));
  CNotifyDispatcher::Get()->Send(CAtom("Test Event"));
  EXPECT_EQ(log, (std::vector<std::string>{"second", "late", "late"}));
}

TEST_F(NotifyDispatcher, PostSendsOncePerAtomAtTheFlush) {
  // Atoms allocated in this order get increasing identifiers.
  const CAtom early("Posted Early"), late("Posted Late");
  CListener onEarly("Posted Early", &log, "early"), onLate("Posted Late", &log, "late");
  CNotifyDispatcher* bus = CNotifyDispatcher::Get();
  bus->Post(late);
  bus->Post(early);
  bus->Post(late);
  bus->Post(late);
  EXPECT_TRUE(log.empty());
  bus->SendPostedEvents();
  // Once each, in ascending order of identifiers rather than of posting.
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));

  // An atom posted while posted atoms are sent is delivered before the flush returns.
  log.clear();
  onEarly.action = [&] { bus->Post(late); };
  bus->Post(early);
  bus->SendPostedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
  EXPECT_FALSE(bus->HasPosted());
}

TEST_F(NotifyDispatcher, IdleAndSubscriptionsOutlivingTheBus) {
  CListener idle("Idle", &log, "idle");
  EXPECT_TRUE(CNotifyDispatcher::Get()->OnIdle());
  EXPECT_EQ(log, std::vector<std::string>{"idle"});
  auto survivor = std::make_unique<CListener>("Test Event", &log, "survivor");
  CNotifyDispatcher::Release();
  EXPECT_TRUE(survivor->subscription.GetAtom().IsNull());
  survivor.reset();  // does not reach the destroyed bus
  EXPECT_EQ(CNotifyDispatcher::GetOrNot(), nullptr);
}

}  // namespace
