/*
 * Tests how CUserActionManager runs commands: on which thread, with which service calls, log
 * lines, undo steps and cursor requests, and how it treats drags, interactive tools and commands
 * that throw. The test commands are small classes registered through static ActionInfo objects,
 * and they leave traces in file-level vectors and counters. A test starts a command with
 * ExecuteAction, which waits for the worker, then calls AfterMessage to stand for the end of a GUI
 * message; that call closes the undo step and settles which log lines stay. Drags go through
 * BeginMouseAction, ExecuteMouseAction and EndMouseAction instead.
 */
#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/services/ServiceBase.h"
#include "app/services/ServiceBaseInfoBase.h"
#include "app/services/ServiceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/ActionTestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Threads on which the test actions ran, in order. Written on the worker, read after the manager's
// wait has returned (which orders the two).
std::vector<QThread*> gThreads;

// Writes "Value" of a node: (node, value).
class CActionTestSetValue : public CUserAction {
  POM_USER_ACTION(CActionTestSetValue)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    // Preset so that a parameter that could not be read leaves a null node, which is then skipped.
    CActionTestNode* node = nullptr;
    float value = 0.f;
    params.ReadParams(2, new CReadParameterDirect<CActionTestNode*>(&node),
                      new CReadParameterDirect<float>(&value));
    gThreads.push_back(QThread::currentThread());
    if (node) SetMemberValue(node, CActionTestNode::__Value, value);
  }
};
CUserActionInfo<CActionTestSetValue> CActionTestSetValue::ActionInfo("CActionTestSetValue", 0);

// Changes nothing; returns its thread's name as a result.
class CActionTestNothing : public CUserAction {
  POM_USER_ACTION(CActionTestNothing)
 public:
  void Execute(const CParamListBase&, CParamList** results) override {
    gThreads.push_back(QThread::currentThread());
    // A caller that passes no place for results gets none. The list is allocated here and deleted
    // by the caller; 42 is the number the worker test reads back.
    if (results) *results = new CParamList(1, new CParameterDirect<int>(42));
  }
};
CUserActionInfo<CActionTestNothing> CActionTestNothing::ActionInfo("CActionTestNothing", 0);

// The same with the flags under test.
template <unsigned Flags>
class CActionTestFlagged : public CUserAction {
 public:
  // One registration per flag value. Each is defined by an explicit specialization below, because
  // its name and flags are literals that differ between them.
  static CUserActionInfo<CActionTestFlagged> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
  void Execute(const CParamListBase&, CParamList**) override { gThreads.push_back(QThread::currentThread()); }
};
template <>
CUserActionInfo<CActionTestFlagged<0x01>> CActionTestFlagged<0x01>::ActionInfo("CActionTestFlags01", 0x01);
template <>
CUserActionInfo<CActionTestFlagged<0x04>> CActionTestFlagged<0x04>::ActionInfo("CActionTestFlags04", 0x04);
template <>
CUserActionInfo<CActionTestFlagged<0x08>> CActionTestFlagged<0x08>::ActionInfo("CActionTestFlags08", 0x08);
template <>
CUserActionInfo<CActionTestFlagged<0x40>> CActionTestFlagged<0x40>::ActionInfo("CActionTestFlags40", 0x40);

// Runs without parameters only when allowed.
bool gSelfExecAllowed = false;
int gSelfExecRuns = 0;
class CActionTestSelf : public CUserAction {
  POM_USER_ACTION(CActionTestSelf)
 public:
  // Asked by ExecuteActionSelf before SelfExec; a false answer makes that call return false. Both
  // are static, so running without parameters needs no command object.
  static bool CanSelfExec() { return gSelfExecAllowed; }
  static void SelfExec() { ++gSelfExecRuns; }
  void Execute(const CParamListBase&, CParamList**) override {}
};
CUserActionInfo<CActionTestSelf> CActionTestSelf::ActionInfo("CActionTestSelf", 0);

// Declares neither CanSelfExec nor SelfExec.
class CActionTestNoSelf : public CUserAction {
  POM_USER_ACTION(CActionTestNoSelf)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
};
CUserActionInfo<CActionTestNoSelf> CActionTestNoSelf::ActionInfo("CActionTestNoSelf", 0);

// Posts a line of each mode and a progress value from the worker.
class CActionTestReport : public CUserAction {
  POM_USER_ACTION(CActionTestReport)
 public:
  void Execute(const CParamListBase&, CParamList**) override {
    CLogProgressManager* log = CLogProgressManager::Get();
    // The error is posted first, yet the bar test expects the information first, so the order of
    // delivery is not that of posting.
    log->PostLogMessage(QStringLiteral("worker error"), CLogProgressManager::LogError, true);
    log->PostLogMessage(QStringLiteral("worker info"), CLogProgressManager::LogInformation, true);
    // Leaves progress at a value other than 0, so that the tests' check for 0 afterwards means
    // something.
    log->UpdateProgress(50.f);
    log->Flush();
  }
};
CUserActionInfo<CActionTestReport> CActionTestReport::ActionInfo("CActionTestReport", 0);

// Waits on the worker until the GUI thread has run a queued call: the GUI thread must keep
// processing events while a long command runs. Gives up after a generous time so that a broken
// wait fails instead of hanging.
std::atomic<bool> gQueuedCallRan{false};
std::atomic<bool> gGaveUp{false};
class CActionTestLong : public CUserAction {
  POM_USER_ACTION(CActionTestLong)
 public:
  void Execute(const CParamListBase&, CParamList**) override {
    gThreads.push_back(QThread::currentThread());
    QElapsedTimer clock;
    clock.start();
    while (!gQueuedCallRan.load()) {
      // The limit is 30000 ms. Returning instead of looping on lets ExecuteAction come back, and
      // the test then fails on gGaveUp.
      if (clock.elapsed() > 30000) {
        gGaveUp = true;
        return;
      }
      QThread::msleep(1);
    }
  }
};
CUserActionInfo<CActionTestLong> CActionTestLong::ActionInfo("CActionTestLong", 0);

// Throws after writing a value.
class CActionTestThrow : public CUserAction {
  POM_USER_ACTION(CActionTestThrow)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CActionTestNode* node = nullptr;
    params.ReadParams(1, new CReadParameterDirect<CActionTestNode*>(&node));
    // The write comes before the throw so that there is a change to take back, not just a command
    // that failed early.
    if (node) SetMemberValue(node, CActionTestNode::__Value, 99.f);
    throw std::runtime_error("bad data in \"node\"");
  }
};
CUserActionInfo<CActionTestThrow> CActionTestThrow::ActionInfo("CActionTestThrow", 0);

// Creates a node under a parent and writes its value, then throws: (parent, value).
class CActionTestCreateThenThrow : public CUserAction {
  POM_USER_ACTION(CActionTestCreateThenThrow)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    // The parent and the node may belong to different documents, so one failure can leave changes
    // in two of them that both need reverting.
    CDataObject* parent = nullptr;
    CActionTestNode* node = nullptr;
    params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&parent),
                      new CReadParameterDirect<CActionTestNode*>(&node));
    CActionTestNode* child = CActionTestNode::Create_();
    child->SetName(CAtom("Orphan"));
    child->SetParent(parent);
    SetMemberValue(node, CActionTestNode::__Value, -1.f);
    // An int carries no text, so the report can name the command but no reason, unlike the
    // runtime_error of CActionTestThrow.
    throw 17;  // not even an exception class
  }
};
CUserActionInfo<CActionTestCreateThenThrow> CActionTestCreateThenThrow::ActionInfo(
    "CActionTestCreateThenThrow", 0);

// Writes a value without keeping an undo step (flags 0x02).
class CActionTestNoStep : public CUserAction {
  POM_USER_ACTION(CActionTestNoStep)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CActionTestNode* node = nullptr;
    params.ReadParams(1, new CReadParameterDirect<CActionTestNode*>(&node));
    SetMemberValue(node, CActionTestNode::__Count, 5);
  }
};
CUserActionInfo<CActionTestNoStep> CActionTestNoStep::ActionInfo("CActionTestNoStep", 0x02);

// Writes a value on the calling thread (flags 0x40).
class CActionTestSetHere : public CUserAction {
  POM_USER_ACTION(CActionTestSetHere)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CActionTestNode* node = nullptr;
    params.ReadParams(1, new CReadParameterDirect<CActionTestNode*>(&node));
    SetMemberValue(node, CActionTestNode::__Value, 8.f);
  }
};
CUserActionInfo<CActionTestSetHere> CActionTestSetHere::ActionInfo("CActionTestSetHere", 0x40);

// Interactive tools.
std::vector<std::string> gToolEvents;
// N goes into each event text, so the tests can tell the tools apart and check the order in which
// they are created, activated and destroyed. Logging in the constructor and destructor shows when
// the manager makes and releases a tool object.
template <int N>
class CActionTestTool : public CInteractiveUserAction {
 public:
  static CInteractiveUserActionInfo<CActionTestTool> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
  CActionTestTool() { gToolEvents.push_back("create " + std::to_string(N)); }
  ~CActionTestTool() override { gToolEvents.push_back("destroy " + std::to_string(N)); }
  void OnActivateAction() override { gToolEvents.push_back("activate " + std::to_string(N)); }
  QCursor GetActionCursor() const override { return QCursor(Qt::CrossCursor); }
  void Execute(const CParamListBase&, CParamList**) override {}
};
template <>
CInteractiveUserActionInfo<CActionTestTool<1>> CActionTestTool<1>::ActionInfo("CActionTestToolA", 0);
template <>
CInteractiveUserActionInfo<CActionTestTool<2>> CActionTestTool<2>::ActionInfo("CActionTestToolB", 0);
template <>
CInteractiveUserActionInfo<CActionTestTool<3>> CActionTestTool<3>::ActionInfo("CActionTestToolC", 0);

// Counts the hook calls of the services.
struct CCountingService : CServiceBase {
  static int before, end, finalize;
  void OnBeforeAction() override { ++before; }
  void OnEndAction(CFileObject*) override { ++end; }
  void OnFinalizeAction() override { ++finalize; }
};
int CCountingService::before = 0;
int CCountingService::end = 0;
int CCountingService::finalize = 0;
// A test declares one of these before calling InitServices, which is given no argument; the living
// object is how the service becomes known.
struct CCountingServiceInfo : CServiceBaseInfoBase {
  CServiceBase* CreateService() const override { return new CCountingService; }
};

class UserActionManagerTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // These are globals and statics, so without clearing them the entries of one test would be
    // counted in the next.
    gThreads.clear();
    gToolEvents.clear();
    CCountingService::before = CCountingService::end = CCountingService::finalize = 0;
  }

  static CUserActionManager* Manager() { return CUserActionManager::Get(); }
  static const std::vector<QString>& Lines() { return Manager()->GetLogLines(); }
  static QThread* GuiThread() { return QCoreApplication::instance()->thread(); }
};

// CActionTestSetValue is found as TestSetValue, while CUserActionTestWhole<int> does not begin
// with CAction and keeps its full name.
TEST_F(UserActionManagerTest, RegisteredNamesDropTheLeadingCActionOnly) {
  EXPECT_EQ(CActionTestSetValue::ActionInfo.GetAtom().GetName(), QStringLiteral("TestSetValue"));
  const CAtom name("TestSetValue");
  EXPECT_EQ(CUserActionManager::GetActionInfoBase(&name), &CActionTestSetValue::ActionInfo);
  EXPECT_EQ(CActionTestFlagged<0x40>::ActionInfo.GetFlags(), 0x40u);

  // Names without the prefix are kept whole; a registration leaves the registry with its object.
  {
    // The end of this block destroys the object and with it the registry entry, which the lookup
    // after the block checks.
    CUserActionInfo<CActionTestNothing> whole("CUserActionTestWhole<int>", 0);
    EXPECT_EQ(whole.GetAtom().GetName(), QStringLiteral("CUserActionTestWhole<int>"));
    EXPECT_EQ(CUserActionManager::GetActionInfoBase(&whole.GetAtom()), &whole);
  }
  const CAtom gone("CUserActionTestWhole<int>");
  EXPECT_EQ(CUserActionManager::GetActionInfoBase(&gone), nullptr);

  // A second registration of a name gets the atom but the first keeps the name.
  CUserActionInfo<CActionTestNothing> second("CActionTestSetValue", 0x04);
  EXPECT_EQ(second.GetAtom(), name);
  EXPECT_EQ(CUserActionManager::GetActionInfoBase(&name), &CActionTestSetValue::ActionInfo);
}

TEST_F(UserActionManagerTest, InteractiveRegistrationsMakeNoActionAndRunNothing) {
  const CUserActionInfoBase& info = CActionTestTool<1>::ActionInfo;
  // The registration passed 0 as flags, so the interactive bit is added by
  // CInteractiveUserActionInfo itself.
  EXPECT_EQ(info.GetFlags() & CUserActionInfoBase::FlagInteractive, CUserActionInfoBase::FlagInteractive);
  // A start value other than null shows that CreateAction writes null; an untouched pointer would
  // fail the check. The test does not dereference it.
  CUserAction* action = reinterpret_cast<CUserAction*>(1);
  info.CreateAction(&action);
  EXPECT_EQ(action, nullptr);
  EXPECT_FALSE(info.CanSelfExec());

  // An interactive command given to ExecuteAction is ignored: it leaves no line, no tool object
  // and no pending name.
  Manager()->ExecuteAction(info, CParamList(), nullptr);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(gToolEvents.empty());
  EXPECT_TRUE(Manager()->GetPendingActionName().IsNull());
}

TEST_F(UserActionManagerTest, CommandsRunOnAWorkerAndLogTheirLine) {
  // The name holds blanks, quotes and a letter outside ASCII, so the line has to escape the quotes
  // and keep the rest as it is.
  CActionTestNode* node = MakeNode(QString::fromUtf8("Os \"quoté\" 1"));
  CParamList params(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(0.5f));
  Manager()->ExecuteAction(CActionTestSetValue::ActionInfo, params, nullptr);

  ASSERT_EQ(gThreads.size(), 1u);
  EXPECT_NE(gThreads[0], GuiThread());
  // Readable right after the call because ExecuteAction returns when the worker has finished.
  EXPECT_FLOAT_EQ(node->value, 0.5f);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], QString::fromUtf8("TestSetValue \"Os \\\"quoté\\\" 1\" 0.5\n"));
  EXPECT_EQ(Manager()->GetLogSize(), static_cast<unsigned>(Lines()[0].size()));
  // The message is not closed yet, so its name is still pending although the command itself is
  // done.
  EXPECT_EQ(Manager()->GetPendingActionName(), CActionTestSetValue::ActionInfo.GetAtom());
  EXPECT_FALSE(Manager()->IsActionRunning());

  // Results travel back to the caller.
  CParamList* results = nullptr;
  Manager()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), &results);
  ASSERT_NE(results, nullptr);
  int answer = 0;
  results->ReadParams(1, new CReadParameterDirect<int>(&answer));
  delete results;
  EXPECT_EQ(answer, 42);
  // The first command of the message still names the pending step.
  EXPECT_EQ(Manager()->GetPendingActionName(), CActionTestSetValue::ActionInfo.GetAtom());
}

TEST_F(UserActionManagerTest, SynchronousCommandsRunHereWithoutBookkeeping) {
  CCountingServiceInfo services;
  // Creates the service from the info object above; without it the zero counts below would prove
  // nothing.
  CServiceManager::Get()->InitServices();
  Manager()->ExecuteAction(CActionTestFlagged<0x40>::ActionInfo, CParamList(), nullptr);

  ASSERT_EQ(gThreads.size(), 1u);
  EXPECT_EQ(gThreads[0], GuiThread());
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Manager()->GetPendingActionName().IsNull());
  EXPECT_EQ(Manager()->GetCurrentFlags(), 0x40u);
  Manager()->AfterMessage();
  EXPECT_EQ(CCountingService::before + CCountingService::finalize + CCountingService::end, 0);
}

TEST_F(UserActionManagerTest, RunningByNameAndWithoutParameters) {
  const CAtom unknown("NoSuchCommandAnywhere");
  EXPECT_FALSE(Manager()->ExecuteAction(unknown, CParamList(), nullptr));
  EXPECT_FALSE(Manager()->ExecuteActionSelf(unknown));
  EXPECT_TRUE(Lines().empty());

  EXPECT_TRUE(Manager()->ExecuteAction(CActionTestNothing::ActionInfo.GetAtom(), CParamList(), nullptr));
  EXPECT_EQ(gThreads.size(), 1u);

  // Static so that the lambda below can use it without a capture; it therefore needs clearing by
  // hand.
  static std::vector<QString> reported;
  reported.clear();
  UserActionHooks().sendActionInformation = [](const QString& name) { reported.push_back(name); };
  gSelfExecRuns = 0;
  gSelfExecAllowed = false;
  // The refused call must not be reported either, which is why TestSelf appears once in the list
  // below.
  EXPECT_FALSE(Manager()->ExecuteActionSelf(CActionTestSelf::ActionInfo.GetAtom()));
  EXPECT_EQ(gSelfExecRuns, 0);
  gSelfExecAllowed = true;
  EXPECT_TRUE(Manager()->ExecuteActionSelf(CActionTestSelf::ActionInfo.GetAtom()));
  EXPECT_EQ(gSelfExecRuns, 1);
  // A class without its own SelfExec reports its name and changes nothing.
  EXPECT_TRUE(Manager()->ExecuteActionSelf(CActionTestNoSelf::ActionInfo.GetAtom()));
  EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("TestSelf"), QStringLiteral("TestNoSelf")}));
}

TEST_F(UserActionManagerTest, CommandsThatRecordNothingLoseTheirLineUnlessKept) {
  // The line is written when the command runs and taken back when the message closes, because
  // nothing was recorded and the flags are 0.
  Manager()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), nullptr);
  Manager()->AfterMessage();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Manager()->GetLogSize(), 0u);

  Manager()->ExecuteAction(CActionTestFlagged<0x04>::ActionInfo, CParamList(), nullptr);
  Manager()->AfterMessage();
  EXPECT_EQ(Lines(), (std::vector<QString>{QStringLiteral("TestFlags04\n")}));

  // Two commands in one message: one step under the first name, the flags of the second; only the
  // last line goes.
  Manager()->ExecuteAction(CActionTestFlagged<0x04>::ActionInfo, CParamList(), nullptr);
  // The flags of this second command decide about the message: they are 0, so the last line goes,
  // while the earlier line of the same message stays.
  Manager()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), nullptr);
  EXPECT_EQ(Manager()->GetPendingActionName(), CActionTestFlagged<0x04>::ActionInfo.GetAtom());
  EXPECT_EQ(Manager()->GetCurrentFlags(), 0u);
  Manager()->AfterMessage();
  EXPECT_EQ(Lines(),
            (std::vector<QString>{QStringLiteral("TestFlags04\n"), QStringLiteral("TestFlags04\n")}));
}

TEST_F(UserActionManagerTest, ServicesRunAroundCommandsAsTheFlagsSay) {
  CCountingServiceInfo services;
  CServiceManager::Get()->InitServices();

  // Flags 0x01 and 0x08 each keep the before and finalize hooks from being called; 0x04 has no
  // such effect, and neither does 0.
  struct Case {
    const CUserActionInfoBase* info;
    int before, finalize;
  } cases[] = {
      {&CActionTestNothing::ActionInfo, 1, 1},
      {&CActionTestFlagged<0x01>::ActionInfo, 0, 0},
      {&CActionTestFlagged<0x08>::ActionInfo, 0, 0},
      {&CActionTestFlagged<0x04>::ActionInfo, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info->GetAtom().GetName().toStdString());
    CCountingService::before = CCountingService::end = CCountingService::finalize = 0;
    Manager()->ExecuteAction(*c.info, CParamList(), nullptr);
    EXPECT_EQ(CCountingService::before, c.before);
    // Finalize belongs to the end of the message, not to the command, so it is still 0 here.
    EXPECT_EQ(CCountingService::finalize, 0);
    Manager()->AfterMessage();
    EXPECT_EQ(CCountingService::finalize, c.finalize);
    // The end hook is not called for these commands; the drag test below is where it counts.
    EXPECT_EQ(CCountingService::end, 0);
  }
}

TEST_F(UserActionManagerTest, ServicesSeeADragOnceAndEveryStepPerDocument) {
  NewDocument();  // a second open document, not the current one
  CCountingServiceInfo services;
  CServiceManager::Get()->InitServices();
  CActionTestNode* node = MakeNode(QStringLiteral("Dragged"));

  // A drag is one command spread over several messages. Before and finalize therefore count it
  // once, while the end hook is called for each step and each open document.
  Manager()->BeginMouseAction(CActionTestSetValue::ActionInfo);
  for (int step = 1; step <= 3; ++step) {
    CParamList params(2, new CParameterDirect<CActionTestNode*>(node),
                      new CParameterDirect<float>(float(step)));
    Manager()->ExecuteMouseAction(params, nullptr);
    // The messages between the moves neither close anything nor send "After Command".
    Manager()->AfterMessage();
  }
  Manager()->EndMouseAction();

  EXPECT_EQ(CCountingService::before, 1);
  // 3 steps times 2 open documents gives 6.
  EXPECT_EQ(CCountingService::end, 3 * 2);
  EXPECT_EQ(CCountingService::finalize, 1);
  // The steps ran on this thread.
  EXPECT_EQ(gThreads, std::vector<QThread*>(3, GuiThread()));
}

TEST_F(UserActionManagerTest, CommandsDuringADragAreDiscarded) {
  CActionTestNode* node = MakeNode(QStringLiteral("Dragged"));
  Manager()->BeginMouseAction(CActionTestSetValue::ActionInfo);
  EXPECT_TRUE(Manager()->IsMouseActionOpen());
  CParamList params(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(7.f));
  // Even the very command being dragged is dropped when it comes through ExecuteAction: nothing
  // runs, nothing is logged and the value stays 0.
  Manager()->ExecuteAction(CActionTestSetValue::ActionInfo, params, nullptr);
  EXPECT_TRUE(gThreads.empty());
  EXPECT_TRUE(Lines().empty());
  EXPECT_FLOAT_EQ(node->value, 0.f);
  Manager()->EndMouseAction();
  EXPECT_FALSE(Manager()->IsMouseActionOpen());
}

TEST_F(UserActionManagerTest, AfterCommandFollowsEveryMessageOutsideDrags) {
  CNotificationCounter afterCommand(CUserActionManager::AfterCommandEvent);
  Manager()->ExecuteAction(CActionTestReport::ActionInfo, CParamList(), nullptr);
  EXPECT_EQ(afterCommand.count, 0);
  Manager()->AfterMessage();
  EXPECT_EQ(afterCommand.count, 1);
  EXPECT_FLOAT_EQ(CLogProgressManager::Get()->GetProgress(), 0.f);

  // While the drag is open AfterMessage sends nothing, so the count stays 1; after EndMouseAction
  // the next message counts again.
  Manager()->BeginMouseAction(CActionTestNothing::ActionInfo);
  Manager()->AfterMessage();
  EXPECT_EQ(afterCommand.count, 1);
  Manager()->EndMouseAction();
  Manager()->AfterMessage();
  EXPECT_EQ(afterCommand.count, 2);
}

// Stands for the log bar: records on which thread it is told and what it shows.
struct CRecordingBar : CLogProgressObserver {
  void OnUpdateLog() override {
    threads.push_back(QThread::currentThread());
    shown.push_back(CLogProgressManager::Get()->GetMessages().back());
  }
  std::vector<QThread*> threads;
  std::vector<QString> shown;
};

TEST_F(UserActionManagerTest, WorkerLogLinesReachTheGuiThreadBeforeTheCommandIsClosed) {
  CRecordingBar bar;
  CLogProgressManager::Get()->SetLogObserver(&bar);
  Manager()->ExecuteAction(CActionTestReport::ActionInfo, CParamList(), nullptr);
  // The bar is a local object, so it must be taken out before it goes; a later message would
  // otherwise call into a dead observer.
  CLogProgressManager::Get()->SetLogObserver(nullptr);

  EXPECT_EQ(bar.shown,
            (std::vector<QString>{QStringLiteral("worker info"), QStringLiteral("Error / worker error")}));
  // Both lines were posted on the worker, but the observer is told on the GUI thread, where
  // widgets may be touched.
  EXPECT_EQ(bar.threads, std::vector<QThread*>(2, GuiThread()));
  EXPECT_FLOAT_EQ(CLogProgressManager::Get()->GetProgress(), 0.f);  // no progress bar yet
}

TEST_F(UserActionManagerTest, TheGuiThreadKeepsProcessingEventsDuringALongCommand) {
  // Set before the call is queued; a true left over would end the long command at once.
  gQueuedCallRan = false;
  gGaveUp = false;
  // The queued call also tries to start a second command, which must not run beside the first.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        // This runs from the event loop while the outer ExecuteAction waits. The flag is set after
        // the attempt, so the long command cannot finish before it and the second command really
        // meets a running one.
        CUserActionManager::Get()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), nullptr);
        gQueuedCallRan = true;
      },
      Qt::QueuedConnection);
  Manager()->ExecuteAction(CActionTestLong::ActionInfo, CParamList(), nullptr);
  EXPECT_FALSE(gGaveUp.load());
  EXPECT_TRUE(gQueuedCallRan.load());
  // One entry means the second command did not run at all; it would have noted its thread here.
  ASSERT_EQ(gThreads.size(), 1u);
  EXPECT_NE(gThreads[0], GuiThread());
  EXPECT_EQ(Lines(), std::vector<QString>{QStringLiteral("TestLong\n")});
}

// Runs the value-writing command from inside its own Execute: (node).
class CActionTestNested : public CUserAction {
  POM_USER_ACTION(CActionTestNested)
 public:
  void Execute(const CParamListBase& params, CParamList**) override {
    CActionTestNode* node = nullptr;
    params.ReadParams(1, new CReadParameterDirect<CActionTestNode*>(&node));
    // Noted before the inner call, so index 0 is the outer command and index 1 the inner one.
    gThreads.push_back(QThread::currentThread());
    CParamList inner(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(4.f));
    // This call comes from the worker itself. Handing it to the worker and waiting there would
    // block for good, so it has to run in place, on the same thread.
    CUserActionManager::Get()->ExecuteAction(CActionTestSetValue::ActionInfo, inner, nullptr);
  }
};
CUserActionInfo<CActionTestNested> CActionTestNested::ActionInfo("CActionTestNested", 0);

TEST_F(UserActionManagerTest, ACommandStartedByARunningCommandRunsInsideIt) {
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  Manager()->ExecuteAction(CActionTestNested::ActionInfo,
                           CParamList(1, new CParameterDirect<CActionTestNode*>(node)), nullptr);
  Manager()->AfterMessage();
  ASSERT_EQ(gThreads.size(), 2u);
  EXPECT_EQ(gThreads[1], gThreads[0]);
  EXPECT_NE(gThreads[0], GuiThread());
  EXPECT_FLOAT_EQ(node->value, 4.f);
  // The inner command adds neither a line nor a step name of its own; replaying TestNested runs it
  // again anyway.
  EXPECT_EQ(Lines(), std::vector<QString>{QStringLiteral("TestNested \"Node\"\n")});
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(_document, 0).GetName(), QStringLiteral("TestNested"));
}

// A thread that is neither the GUI thread nor the command worker (audio, network) must not change
// documents beside them: its command is refused with a warning and nothing is run or logged.
TEST_F(UserActionManagerTest, ACommandFromAnotherThreadIsRefusedWithAWarning) {
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  // A QtMessageHandler is a plain function pointer, so the lambda cannot capture and needs a
  // static list.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
      });
  std::thread other([&] {
    Manager()->ExecuteAction(
        CActionTestSetValue::ActionInfo,
        CParamList(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(3.f)),
        nullptr);
  });
  // The join orders the other thread's writes before the checks and before the handler is put
  // back.
  other.join();
  // The handler is global to the process; left in place, it would swallow the warnings of later
  // tests.
  qInstallMessageHandler(previous);

  EXPECT_TRUE(gThreads.empty());
  EXPECT_FLOAT_EQ(node->value, 0.f);
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("refused"))) << warnings[0].toStdString();
  // The GUI thread still runs it.
  Manager()->ExecuteAction(
      CActionTestSetValue::ActionInfo,
      CParamList(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(3.f)), nullptr);
  EXPECT_FLOAT_EQ(node->value, 3.f);
}

TEST_F(UserActionManagerTest, AThrowingCommandIsReportedAndLeavesNoLine) {
  CActionTestNode* node = MakeNode(QStringLiteral("Target"));
  CParamList params(1, new CParameterDirect<CActionTestNode*>(node));
  Manager()->ExecuteAction(CActionTestThrow::ActionInfo, params, nullptr);
  EXPECT_FALSE(Manager()->IsActionRunning());
  // The line goes with the failure itself; AfterMessage has not been called yet.
  EXPECT_TRUE(Lines().empty());

  const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error / The command TestThrow failed")));
  EXPECT_TRUE(messages[0].contains(QStringLiteral("bad data in \"node\"")));
  EXPECT_EQ(CLogProgressManager::Get()->GetModes()[0], CLogProgressManager::LogError);

  // The message still closes normally, and the line of an earlier message stays.
  Manager()->AfterMessage();
  // Flags 0x04 leave a line that stays. The failing command after it may take back its own line,
  // but not this one from a message already closed.
  Manager()->ExecuteAction(CActionTestFlagged<0x04>::ActionInfo, CParamList(), nullptr);
  Manager()->AfterMessage();
  Manager()->ExecuteAction(CActionTestThrow::ActionInfo, params, nullptr);
  Manager()->AfterMessage();
  EXPECT_EQ(Lines(), (std::vector<QString>{QStringLiteral("TestFlags04\n")}));
}

TEST_F(UserActionManagerTest, ACameraMoveSetsTheActiveToolAsideAndGivesItBack) {
  CNotificationCounter changed(CUserActionManager::InteractiveCommandChangedEvent);
  // The tool class and flags are ordinary ones, so the name CameraMove is what the special
  // treatment rests on.
  CInteractiveUserActionInfo<CActionTestTool<3>> cameraMove("CActionCameraMove", 0);

  Manager()->BeginInteractiveAction(CActionTestTool<1>::ActionInfo);
  // Kept to prove that the same object comes back, not a new tool of the same class.
  CInteractiveUserAction* paint = Manager()->GetActiveTool();
  ASSERT_NE(paint, nullptr);
  Manager()->BeginInteractiveAction(cameraMove);
  EXPECT_EQ(Manager()->GetSuspendedTool(), paint);
  Manager()->EndInteractiveAction();
  EXPECT_EQ(Manager()->GetActiveTool(), paint);
  EXPECT_EQ(Manager()->GetSuspendedTool(), nullptr);
  // Three changes: the first tool, the camera move, and the first tool given back.
  EXPECT_EQ(changed.count, 3);
  // Tool 1 is neither destroyed nor activated a second time; it stays alive while it is set aside.
  EXPECT_EQ(gToolEvents,
            (std::vector<std::string>{"create 1", "activate 1", "create 3", "activate 3", "destroy 3"}));

  // Another tool replaces the active one.
  gToolEvents.clear();
  Manager()->BeginInteractiveAction(CActionTestTool<2>::ActionInfo);
  // The old tool is destroyed before the new one is created, so the two do not exist together.
  EXPECT_EQ(gToolEvents, (std::vector<std::string>{"destroy 1", "create 2", "activate 2"}));

  // A tool started while a camera move holds another tool aside ends both.
  Manager()->BeginInteractiveAction(cameraMove);
  gToolEvents.clear();
  Manager()->BeginInteractiveAction(CActionTestTool<1>::ActionInfo);
  // The camera move goes first, then the tool it held aside, and only then is the new one made.
  // Nothing is left to come back to.
  EXPECT_EQ(gToolEvents, (std::vector<std::string>{"destroy 3", "destroy 2", "create 1", "activate 1"}));
  EXPECT_EQ(Manager()->GetSuspendedTool(), nullptr);

  Manager()->EndInteractiveAction();
  EXPECT_EQ(Manager()->GetActiveTool(), nullptr);
  Manager()->EndInteractiveAction();  // nothing active: nothing happens
}

TEST_F(UserActionManagerTest, TheCursorFollowsTheActiveTool) {
  static std::vector<std::pair<int, int>> requests;  // (flags, kind)
  requests.clear();
  UserActionHooks().refreshCursorOwner = [](int flags, int kind, const QCursor&) {
    requests.emplace_back(flags, kind);
  };
  Manager()->BeginInteractiveAction(CActionTestTool<1>::ActionInfo);
  Manager()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), nullptr);
  Manager()->AfterMessage();
  Manager()->EndInteractiveAction();
  Manager()->ExecuteAction(CActionTestNothing::ActionInfo, CParamList(), nullptr);
  Manager()->AfterMessage();
  EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{2, 6}, {7, 0}, {2, 0}}));
}

// The value-writing command with its parameters.
struct SetValue {
  // Used as a temporary: SetValue(node, 1.f).params lives until the end of the full expression,
  // which covers the call because ExecuteAction waits for the worker.
  SetValue(CActionTestNode* node, float value)
      : params(2, new CParameterDirect<CActionTestNode*>(node), new CParameterDirect<float>(value)) {}
  CParamList params;
};

class UserActionUndoTest : public UserActionManagerTest {
 protected:
  // Plays one command as a whole message, so its step is closed and its line settled on return.
  // Tests that need two commands in one message call the manager directly.
  void Run(const CUserActionInfoBase& info, const CParamListBase& params) {
    Manager()->ExecuteAction(info, params, nullptr);
    Manager()->AfterMessage();
  }
  static CUndoRedoManager* Undo() { return CUndoRedoManager::Get(); }
  // The index counts back from the newest step, which is 0.
  QString UndoName(uint32_t n) const { return Undo()->GetUndoCmdName(_document, n).GetName(); }
};

TEST_F(UserActionUndoTest, EachMessageClosesOneStepUnderItsFirstCommandsName) {
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  Run(CActionTestSetValue::ActionInfo, SetValue(node, 1.f).params);
  Run(CActionTestSetValue::ActionInfo, SetValue(node, 2.f).params);
  EXPECT_EQ(UndoName(0), QStringLiteral("TestSetValue"));
  EXPECT_EQ(UndoName(1), QStringLiteral("TestSetValue"));
  EXPECT_EQ(Lines().size(), 2u);

  // Two commands of one message: one step, named by the first.
  CParamList count(1, new CParameterDirect<CActionTestNode*>(node));
  // This command records nothing itself but comes first, so its name goes on the step that holds
  // the change to 3.
  Manager()->ExecuteAction(CActionTestFlagged<0x04>::ActionInfo, CParamList(), nullptr);
  Manager()->ExecuteAction(CActionTestSetValue::ActionInfo, SetValue(node, 3.f).params, nullptr);
  Manager()->AfterMessage();
  EXPECT_EQ(UndoName(0), QStringLiteral("TestFlags04"));
  EXPECT_EQ(UndoName(1), QStringLiteral("TestSetValue"));
  // Three messages gave the steps 0, 1 and 2, so 3 is past the end and its name is null.
  EXPECT_TRUE(Undo()->GetUndoCmdName(_document, 3).IsNull());
  // Both lines of the last message stay because it recorded a change: 2 + 2.
  EXPECT_EQ(Lines().size(), 4u);

  Undo()->Undo(_document);
  EXPECT_FLOAT_EQ(node->value, 2.f);
}

TEST_F(UserActionUndoTest, ACommandThatKeepsNoStepStillChangesTheData) {
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  Run(CActionTestNoStep::ActionInfo, CParamList(1, new CParameterDirect<CActionTestNode*>(node)));
  EXPECT_EQ(node->count, 5);
  EXPECT_FALSE(Undo()->CanUndo(_document));
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Manager()->CurrentActionIsUndoRedoDiscarded());
}

TEST_F(UserActionUndoTest, ASynchronousCommandClosesNoStepOfItsOwn) {
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  Run(CActionTestSetHere::ActionInfo, CParamList(1, new CParameterDirect<CActionTestNode*>(node)));
  EXPECT_FLOAT_EQ(node->value, 8.f);
  // AfterMessage ran, but a synchronous command leaves nothing for it to close.
  EXPECT_FALSE(Undo()->CanUndo(_document));
  // Its change joins the step of the next command.
  Run(CActionTestSetValue::ActionInfo, SetValue(node, 9.f).params);
  EXPECT_EQ(UndoName(0), QStringLiteral("TestSetValue"));
  Undo()->Undo(_document);
  // Back to 0 and not to 8: the synchronous write was recorded and waited for the next step, so
  // both are undone together.
  EXPECT_FLOAT_EQ(node->value, 0.f);
}

TEST_F(UserActionUndoTest, ADragIsOneLineAndOneStep) {
  CActionTestNode* node = MakeNode(QStringLiteral("Dragged"));
  Manager()->BeginMouseAction(CActionTestSetValue::ActionInfo);
  for (float value : {1.f, 2.f, 3.f}) {
    Manager()->ExecuteMouseAction(SetValue(node, value).params, nullptr);
    EXPECT_FLOAT_EQ(node->value, value);
    // The step's line is not held between the moves.
    EXPECT_TRUE(Lines().empty());
    // Stands for the GUI message between two moves; it must not close a step, or the drag would
    // fall into three.
    Manager()->AfterMessage();
  }
  Manager()->EndMouseAction();
  Manager()->AfterMessage();
  // The line carries the last value, so replaying it gives the end of the drag without its way
  // there.
  EXPECT_EQ(Lines(), std::vector<QString>{QStringLiteral("TestSetValue \"Dragged\" 3\n")});
  EXPECT_EQ(UndoName(0), QStringLiteral("TestSetValue"));
  EXPECT_TRUE(Undo()->GetUndoCmdName(_document, 1).IsNull());
  Undo()->Undo(_document);
  EXPECT_FLOAT_EQ(node->value, 0.f);

  // A drag that ends where it began leaves neither a step nor a line.
  Undo()->Redo(_document);
  // Drops the held line of the first drag, so that the check for an empty list is about the second
  // drag. The redo before it has put the value back to 3.
  Manager()->RemoveAction();
  Manager()->BeginMouseAction(CActionTestSetValue::ActionInfo);
  Manager()->ExecuteMouseAction(SetValue(node, 5.f).params, nullptr);
  // From 3 to 5 and back to 3 ends where the drag began, so there is no net change to keep.
  Manager()->ExecuteMouseAction(SetValue(node, 3.f).params, nullptr);
  Manager()->EndMouseAction();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(UndoName(0), QStringLiteral("TestSetValue"));
  EXPECT_TRUE(Undo()->GetUndoCmdName(_document, 1).IsNull());
}

TEST_F(UserActionUndoTest, AThrowingCommandLeavesTheDocumentsAsTheyWere) {
  CFileObject* second = NewDocument();
  CActionTestNode* node = MakeNode(QStringLiteral("Node"));
  CActionTestNode* other = MakeNode(QStringLiteral("Other"), second);

  // Alone: the created child and the value are gone.
  Run(CActionTestCreateThenThrow::ActionInfo, CParamList(2, new CParameterDirect<CDataObject*>(second),
                                                         new CParameterDirect<CActionTestNode*>(node)));
  EXPECT_FLOAT_EQ(node->value, 0.f);
  EXPECT_EQ(second->GetChildCount(), 1u);
  EXPECT_FALSE(Undo()->CanUndo(_document));
  EXPECT_FALSE(Undo()->CanUndo(second));
  EXPECT_TRUE(Lines().empty());

  // After a command of the same message: the message is reverted as a whole.
  Manager()->ExecuteAction(CActionTestSetValue::ActionInfo, SetValue(other, 4.f).params, nullptr);
  // The message now holds a good change in the second document and a failed command in the first.
  // The good one is reverted too, since the step cannot keep half of what the message did.
  Manager()->ExecuteAction(CActionTestCreateThenThrow::ActionInfo,
                           CParamList(2, new CParameterDirect<CDataObject*>(_document),
                                      new CParameterDirect<CActionTestNode*>(node)),
                           nullptr);
  Manager()->AfterMessage();
  EXPECT_FLOAT_EQ(other->value, 0.f);
  EXPECT_FLOAT_EQ(node->value, 0.f);
  EXPECT_EQ(_document->GetChildCount(), 1u);
  EXPECT_FALSE(Undo()->CanUndo(_document));
  EXPECT_FALSE(Undo()->CanUndo(second));
  EXPECT_TRUE(Lines().empty());

  const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], QStringLiteral("Error / The command TestCreateThenThrow failed and was undone."));

  // The next command works as usual.
  Run(CActionTestSetValue::ActionInfo, SetValue(node, 6.f).params);
  EXPECT_EQ(UndoName(0), QStringLiteral("TestSetValue"));
  // The failed messages left nothing behind that would add a line or a step.
  EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
